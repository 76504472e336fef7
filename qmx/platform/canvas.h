// The raster canvas: pen, brush and font drawing on 32-bit pixels.
//
// A canvas draws into a pixel surface that a bitmap or a printer page owns.
// Pixels hold colours in `TColor` layout (0x00BBGGRR); every drawing
// operation is clipped to the surface, so any coordinates are safe.
//
// Conventions every caller relies on:
// - `LineTo` draws from the current position to the point, leaving out the
//   end point, which becomes the current position. Lines are rasterised
//   along their major axis, one pixel per step, so horizontal, vertical and
//   45-degree lines have exactly the pixels one expects.
// - `Rectangle` and `Ellipse` take a box (x1, y1, x2, y2) whose right and
//   bottom edges are x2 - 1 and y2 - 1. The brush fills the shape first, then
//   the pen outlines it. `Polygon` fills by the even-odd rule, then outlines
//   the closed path.
// - A pen of width w > 1 stamps a w x w square at every pixel of the path
//   (the square reaches (w - 1) / 2 pixels left of and above the pixel); a
//   zero-length line draws nothing with a width-1 pen and one such square
//   with a wider pen. Dashed and dotted styles apply to width-1 lines,
//   rectangle and polygon outlines; a wider pen draws solid, as the classic
//   platform does, and ellipse outlines are always solid (their pixels have
//   no drawing order for a pattern to follow). `psClear` draws no
//   outline; `psInsideFrame` keeps the outline of rectangles and ellipses
//   inside their box.
// - `clNone` draws nothing; system colours ($FF0000nn) resolve through a
//   fixed table of classic defaults; `clDefault` draws black.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/font.h"
#include "qmx/platform/graphics_types.h"
#include "qmx/platform/scalar_types.h"
#include "qmx/platform/string.h"

namespace qmx {

// A surface or graphic that cannot be created (an impossible size).
QMX_DECLARE_EXCEPTION(EOutOfResources, Exception);

// The brush styles the library draws with: a solid fill or none.
enum TBrushStyle : std::uint8_t { bsSolid, bsClear };

struct TSize {
  Integer cx = 0;
  Integer cy = 0;
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

// The pixel colour a `TColor` draws with (0x00BBGGRR), or false for clNone.
bool ResolveColor(TColor color, std::uint32_t& rgb);

class TPen {
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor value) { FColor = value; }
  // At least 1; smaller values become 1.
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value) { FWidth = value < 1 ? 1 : value; }
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle value) { FStyle = value; }

 private:
  TColor FColor = 0x00000000;
  Integer FWidth = 1;
  TPenStyle FStyle = psSolid;
};

class TBrush {
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor value) { FColor = value; }
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle value) { FStyle = value; }

 private:
  TColor FColor = 0x00FFFFFF;
  TBrushStyle FStyle = bsSolid;
};

// Width x height pixels, row by row from the top, each 0x00BBGGRR.
struct TPixelSurface {
  Integer Width = 0;
  Integer Height = 0;
  std::vector<std::uint32_t> Pixels;
};

// The text metrics of a canvas's font, in pixels. `PitchAndFamily` has
// bit value 4 set for a TrueType font.
struct TTextMetric {
  Integer Height = 0;
  Integer Ascent = 0;
  Integer Descent = 0;
  Integer AveCharWidth = 0;
  Integer MaxCharWidth = 0;
  std::uint8_t PitchAndFamily = 0;
};

inline constexpr std::uint8_t TMPF_TRUETYPE = 4;

// One run of a mask: `Length` pixels of row `Row` from column `Column`, both
// relative to the point the mask is drawn at.
struct TMaskRun {
  std::int32_t Row = 0;
  std::int32_t Column = 0;
  std::int32_t Length = 0;
  friend constexpr bool operator==(const TMaskRun&, const TMaskRun&) = default;
};

class TCanvas {
 public:
  // A canvas on `surface`, which must outlive it. `isPrinterCanvas` marks the
  // printer's canvas; its font starts at `pixelsPerInch` (0: the screen's).
  explicit TCanvas(TPixelSurface* surface, bool isPrinterCanvas = false, Integer pixelsPerInch = 0);
  virtual ~TCanvas() = default;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen& Pen() { return FPen; }
  const TPen& Pen() const { return FPen; }
  TBrush& Brush() { return FBrush; }
  const TBrush& Brush() const { return FBrush; }
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }

  bool IsPrinterCanvas() const { return FIsPrinterCanvas; }
  // The drawable area: (0, 0, width, height) of the surface.
  TRect ClipRect() const;

  // The colour of pixel (x, y); clNone outside the surface.
  TColor Pixel(Integer x, Integer y) const;
  // Sets pixel (x, y) to `color`; ignored outside the surface or for clNone.
  void SetPixel(Integer x, Integer y, TColor color);

  TPoint PenPos() const { return FPenPos; }
  // How far the pen's dash pattern has run since the last MoveTo.
  std::int64_t DashPosition() const { return FDashPos; }
  // Puts the pen at `penPos` with its dash pattern at `dashPosition`, as a
  // line drawn elsewhere would have left it; draws nothing.
  void SetPenState(TPoint penPos, std::int64_t dashPosition);
  void MoveTo(Integer x, Integer y);
  // A line from PenPos to (x, y) without its end point; then PenPos = (x, y).
  void LineTo(Integer x, Integer y);

  // The box (x1, y1, x2, y2) filled with the brush and outlined with the pen;
  // the right and bottom edges are x2 - 1 and y2 - 1. Reversed corners are
  // put in order; an empty box draws nothing.
  void Rectangle(Integer x1, Integer y1, Integer x2, Integer y2);
  // The ellipse inscribed in the same box: the pixels whose centres lie in
  // it, so the shape is symmetric about both axes of the box and stays
  // inside it.
  void Ellipse(Integer x1, Integer y1, Integer x2, Integer y2);
  // The closed polygon through `points`: filled by the even-odd rule, then
  // outlined from each point to the next and from the last to the first.
  // Fewer than two points draw nothing.
  void Polygon(std::span<const TPoint> points);
  // Fills `rect` (right and bottom edges excluded) with the brush; nothing
  // with a clear brush.
  void FillRect(const TRect& rect);
  // Sets every pixel of `runs`, placed relative to (x, y), to `color`
  // (clipped; nothing for clNone). Pen, brush and pen position stay as they
  // are: a shape drawn once can be stamped again this way.
  void DrawMask(Integer x, Integer y, std::span<const TMaskRun> runs, TColor color);

  // The width and height of `text` in the canvas's font: the sum of the
  // advances, and ascender minus descender.
  TSize TextExtent(StringView text);
  Integer TextWidth(StringView text) { return TextExtent(text).cx; }
  Integer TextHeight(StringView text) { return TextExtent(text).cy; }
  // Writes `text` in the font's colour with its top-left corner at (x, y);
  // with a solid brush the text's box is filled with the brush colour first.
  // Glyphs are drawn without antialiasing.
  void TextOut(Integer x, Integer y, StringView text);
  TTextMetric TextMetrics();


 private:
  friend class TCanvasPainter;

  TPixelSurface* FSurface;
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  TPoint FPenPos;
  bool FIsPrinterCanvas;
  // How far the dash pattern has run since the last MoveTo.
  std::int64_t FDashPos = 0;
};

}  // namespace qmx

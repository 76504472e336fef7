#include "qmx/decorations/plot_marks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "qmx/decorations/internal/mark_stamps.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/printer.h"
#include "qmx/platform/screen.h"

namespace qmx {

namespace {

// The 7 x 7 patterns of marks 1 to 6 and 18 on canvases other than the
// printer's, row by row from the top, '#' for a pixel in the pen colour.
struct Pattern {
  Byte mark;
  std::array<std::string_view, 7> rows;
};

constexpr std::array<Pattern, 7> kPatterns = {{
    {1, {".......", ".......", "...#...", "..###..", "...#...", ".......", "......."}},
    {2, {".......", "...#...", "...#...", ".#####.", "...#...", "...#...", "......."}},
    {3, {"...#...", "...#...", "...#...", "#######", "...#...", "...#...", "...#..."}},
    {4, {".......", ".......", "..#.#..", "...#...", "..#.#..", ".......", "......."}},
    {5, {".......", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "......."}},
    {6, {"#.....#", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "#.....#"}},
    {18, {"#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#"}},
}};

struct Offset {
  Integer dx, dy;
};

// v + d kept within the Integer range: a mark or frame at the very edge of
// the coordinate range is drawn clipped instead of wrapping around.
Integer Shift(Integer v, std::int64_t d) {
  return static_cast<Integer>(std::clamp<std::int64_t>(v + d, INT32_MIN, INT32_MAX));
}

// Draws relative to the mark's centre.
class MarkPainter {
 public:
  MarkPainter(TCanvas& canvas, Integer x, Integer y) : c_(canvas), x_(x), y_(y) {}

  void Line(Offset a, Offset b) {
    c_.MoveTo(X(a.dx), Y(a.dy));
    c_.LineTo(X(b.dx), Y(b.dy));
  }

  // Move to the first point, then line to each of the others.
  void Path(std::initializer_list<Offset> points) {
    auto it = points.begin();
    c_.MoveTo(X(it->dx), Y(it->dy));
    for (++it; it != points.end(); ++it) c_.LineTo(X(it->dx), Y(it->dy));
  }

  void Pixel(Offset p) { c_.SetPixel(X(p.dx), Y(p.dy), c_.Pen().Color()); }

  void Pattern(const std::array<std::string_view, 7>& rows) {
    const TColor color = c_.Pen().Color();
    for (Integer r = 0; r < 7; ++r) {
      for (Integer col = 0; col < 7; ++col) {
        if (rows[r][col] == '#') c_.SetPixel(X(col - 3), Y(r - 3), color);
      }
    }
  }

  // A filled shape: the brush takes the pen colour; the current brush
  // style decides whether the inside is filled.
  void Fill() { c_.Brush().SetColor(c_.Pen().Color()); }

  void Rectangle(Integer x1, Integer y1, Integer x2, Integer y2) { c_.Rectangle(X(x1), Y(y1), X(x2), Y(y2)); }
  void Ellipse(Integer x1, Integer y1, Integer x2, Integer y2) { c_.Ellipse(X(x1), Y(y1), X(x2), Y(y2)); }
  void Polygon(std::initializer_list<Offset> points) {
    std::array<TPoint, 4> pts{};
    std::size_t n = 0;
    for (const Offset& p : points) pts[n++] = {X(p.dx), Y(p.dy)};
    c_.Polygon(std::span<const TPoint>(pts.data(), n));
  }

  void BrushClear() { c_.Brush().SetStyle(bsClear); }
  void BrushSolid() { c_.Brush().SetStyle(bsSolid); }

 private:
  Integer X(Integer dx) const { return Shift(x_, dx); }
  Integer Y(Integer dy) const { return Shift(y_, dy); }

  TCanvas& c_;
  Integer x_, y_;
};

void DrawPattern(MarkPainter& p, Byte mark) {
  for (const Pattern& pattern : kPatterns) {
    if (pattern.mark == mark) p.Pattern(pattern.rows);
  }
}

// The triangles of marks 40 to 47: open for the even codes, filled for the
// odd ones.
void Triangle(MarkPainter& p, bool open, Offset a, Offset b, Offset c) {
  if (open) {
    p.BrushClear();
    p.Polygon({a, b, c});
    p.BrushSolid();
  } else {
    p.Fill();
    p.Polygon({a, b, c});
  }
}

void DrawShape(TCanvas& canvas, Byte mark, Integer x, Integer y) {
  MarkPainter p(canvas, x, y);
  const bool printer = canvas.IsPrinterCanvas();
  switch (mark) {
    case 0: p.Pixel({0, 0}); break;
    case 1: case 2: case 3: {
      if (!printer) {
        DrawPattern(p, mark);
        break;
      }
      const Integer a = mark + 1;
      p.Line({-a, 0}, {a, 0});
      p.Line({0, -a}, {0, a});
      break;
    }
    case 4: case 5: case 6: {
      if (!printer) {
        DrawPattern(p, mark);
        break;
      }
      const Integer a = mark - 2;
      p.Line({-a, -a}, {a, a});
      p.Line({-a, a}, {a, -a});
      break;
    }
    case 7: case 8: case 9: {
      const Integer a = mark - 6;
      p.Fill();
      p.Rectangle(-a, -a, a + 1, a + 1);
      break;
    }
    case 10: case 11: case 12: {
      const Integer a = mark - 9;
      p.Path({{-a, -a}, {-a, a}, {a, a}, {a, -a}, {-a, -a}});
      break;
    }
    case 13:
      p.Path({{-3, 0}, {0, 3}, {3, 0}, {0, -3}, {-3, 0}});
      p.Pixel({0, 0});
      break;
    case 14: case 15: {
      const Integer a = mark - 12;
      p.Fill();
      p.Polygon({{-a, 0}, {0, a}, {a, 0}, {0, -a}});
      break;
    }
    case 16: case 17: {
      const Integer a = mark - 14;
      p.BrushClear();
      p.Ellipse(-a, -a, a + 1, a + 1);
      p.BrushSolid();
      break;
    }
    case 18:
      if (!printer) {
        DrawPattern(p, mark);
        break;
      }
      for (Integer i = 1; i <= 7; ++i) {
        for (Integer j = 1; j <= 7; ++j) {
          if ((i + j) % 2 == 0) p.Line({i - 4, j - 4}, {i - 4, j - 4});
        }
      }
      break;
    case 19: p.Path({{-3, 0}, {0, 3}, {3, 0}, {0, -3}, {-3, 0}}); break;
    case 20: case 21: {
      const Integer a = mark - 17;
      p.Line({0, 0}, {-a, a});
      p.Line({0, 0}, {a, a});
      break;
    }
    case 22: case 23: {
      const Integer a = mark - 19;
      p.Line({0, 0}, {-a, -a});
      p.Line({0, 0}, {a, -a});
      break;
    }
    case 24: p.Fill(); p.Ellipse(-3, -3, 4, 4); break;
    case 25:
      if (printer) {
        p.Line({-3, -3}, {3, 3});
        p.Line({-3, -2}, {2, 3});
        p.Line({-2, -3}, {3, 2});
        p.Line({-3, 3}, {3, -3});
        p.Line({-3, 2}, {2, -3});
        p.Line({-2, 3}, {3, -2});
      } else {
        p.Line({-3, -3}, {4, 4});
        p.Line({-3, -2}, {3, 4});
        p.Line({-2, -3}, {4, 3});
        p.Line({-3, 3}, {4, -4});
        p.Line({-3, 2}, {3, -4});
        p.Line({-2, 3}, {4, -3});
      }
      break;
    case 26: p.Fill(); p.Ellipse(-2, -2, 3, 3); break;
    case 27: p.BrushClear(); p.Ellipse(-2, -2, 2, 2); p.BrushSolid(); break;
    case 28: p.Fill(); p.Ellipse(-2, -2, 2, 2); break;
    case 29: case 30: {
      const Integer a = mark - 27;
      p.Fill();
      p.Polygon({{-a, 0}, {0, a}, {a, 0}});
      break;
    }
    case 31: case 32: {
      const Integer a = mark - 29;
      p.BrushClear();
      p.Polygon({{-a, 0}, {0, a}, {a, 0}});
      p.BrushSolid();
      break;
    }
    case 33: p.BrushClear(); p.Polygon({{-4, -3}, {0, 4}, {4, -3}}); p.BrushSolid(); break;
    case 34: p.Fill(); p.Polygon({{-4, -3}, {0, 4}, {4, -3}}); break;
    case 35: p.BrushClear(); p.Polygon({{-4, 3}, {0, -4}, {4, 3}}); p.BrushSolid(); break;
    case 36: p.Fill(); p.Polygon({{-4, 3}, {0, -4}, {4, 3}}); break;
    case 37:
      p.Line({-3, 0}, {4, 0});
      p.Line({0, 0}, {0, -8});
      break;
    case 38:
      p.Line({-3, -2}, {4, -2});
      p.Line({-3, 2}, {4, 2});
      p.Line({0, -2}, {0, 2});
      break;
    case 39:
      p.BrushClear();
      p.Ellipse(-3, -3, 4, 4);
      p.BrushSolid();
      p.Line({-3, 0}, {4, 0});
      p.Line({0, -3}, {0, 4});
      break;
    case 40: case 41: Triangle(p, mark == 40, {3, -2}, {-2, 0}, {3, 2}); break;
    case 42: case 43: Triangle(p, mark == 42, {4, -3}, {-3, 0}, {4, 3}); break;
    case 44: case 45: Triangle(p, mark == 44, {-3, -2}, {2, 0}, {-3, 2}); break;
    case 46: case 47: Triangle(p, mark == 46, {-4, -3}, {3, 0}, {-4, 3}); break;
    case 48:
      p.BrushClear();
      p.Rectangle(-3, -3, 4, 4);
      p.BrushSolid();
      p.Line({-3, 0}, {4, 0});
      p.Line({0, -3}, {0, 4});
      break;
    case 49:
      p.BrushClear();
      p.Rectangle(-2, -2, 3, 3);
      p.BrushSolid();
      p.Line({-4, 0}, {5, 0});
      p.Line({0, -4}, {0, 5});
      break;
    case 50:
      p.BrushSolid();
      p.Line({-4, 0}, {5, 0});
      p.Line({0, -4}, {0, 5});
      p.Line({-3, -3}, {4, 4});
      p.Line({-3, 3}, {4, -4});
      break;
    case 51:
      p.BrushSolid();
      p.Line({-4, 0}, {5, 0});
      p.Line({0, -4}, {0, 5});
      p.Line({-1, -3}, {2, -3});
      p.Line({-1, 3}, {2, 3});
      p.Line({-3, -1}, {-3, 2});
      p.Line({3, -1}, {3, 2});
      break;
    default: break;
  }
}

void DrawCharacterMark(TCanvas& canvas, Byte mark, Integer x, Integer y) {
  // 200 to 209 stand for the digits; other codes are characters of the
  // Windows-1252 code page (the printable ASCII range below 128).
  const std::uint8_t code = mark >= 200 && mark <= 209 ? static_cast<std::uint8_t>(mark - 152) : mark;
  const String text(1, Cp1252ToChar(code));
  const TSize size = canvas.TextExtent(text);
  canvas.Font().SetColor(canvas.Pen().Color());
  canvas.Brush().SetStyle(bsClear);
  canvas.TextOut(Shift(x, -(size.cx / 2)), Shift(y, -(size.cy / 2)), text);
}

// A drawn mark as a mask, with the state its drawing leaves behind.
struct MarkStamp {
  bool stampable = false;  // false: the mark is drawn with primitives
  std::vector<TMaskRun> runs;
  bool movesPen = false;  // the mark draws lines: the pen ends where they end
  Offset penEnd{0, 0};
  std::int64_t dashPosition = 0;
  TBrushStyle brushAfter = bsSolid;
};

constexpr Byte kShapeMarks = 52;
constexpr Integer kMaxStampWidth = 16;
constexpr int kPenStyles = psInsideFrame + 1;
// Marks reach at most 9 pixels from their centre; a pen of width w widens
// that by less than w. Points this far inside the coordinate range never
// have the mark's offsets clamped.
constexpr Integer kStampReach = 12;
constexpr Integer kStampCoordinateLimit = INT32_MAX - 2 * (kStampReach + kMaxStampWidth);
// The masks kept at most; the table of every combination is emptied when
// they hold more.
constexpr std::size_t kStampBudget = std::size_t{4} << 20;

// Every combination of mark, pen width, pen style, brush style and canvas
// kind has its own slot.
std::size_t StampSlot(Byte mark, Integer width, TPenStyle penStyle, TBrushStyle brushStyle, bool printer) {
  std::size_t slot = mark;
  slot = slot * kMaxStampWidth + static_cast<std::size_t>(width - 1);
  slot = slot * kPenStyles + penStyle;
  slot = slot * 2 + brushStyle;
  return slot * 2 + (printer ? 1 : 0);
}
constexpr std::size_t kStampSlots = std::size_t{kShapeMarks} * kMaxStampWidth * kPenStyles * 2 * 2;

void DrawShapeKeepingBrushColor(TCanvas& canvas, Byte mark, Integer x, Integer y) {
  const TColor brushColor = canvas.Brush().Color();
  DrawShape(canvas, mark, x, y);
  canvas.Brush().SetColor(brushColor);
}

// Draws the mark on a scratch canvas wide enough for it, in one colour on
// another, with a third brush colour that must never show, and reads the
// mask and the final state back.
MarkStamp MakeStamp(Byte mark, Integer width, TPenStyle penStyle, TBrushStyle brushStyle, bool printer) {
  constexpr std::uint32_t kPaper = 0x00000000, kInk = 0x00FFFFFF, kBrush = 0x00808080;
  const Integer reach = kStampReach + width;
  const Integer side = 2 * reach + 1;
  TPixelSurface surface{side, side, std::vector<std::uint32_t>(static_cast<std::size_t>(side) * side, kPaper)};
  TCanvas canvas(&surface, printer, TFont::kDefaultPixelsPerInch);
  canvas.Pen().SetColor(kInk);
  canvas.Pen().SetWidth(width);
  canvas.Pen().SetStyle(penStyle);
  canvas.Brush().SetColor(kBrush);
  canvas.Brush().SetStyle(brushStyle);
  const TPoint away{INT32_MIN, INT32_MIN};
  canvas.MoveTo(away.X, away.Y);
  DrawShapeKeepingBrushColor(canvas, mark, reach, reach);

  MarkStamp stamp;
  for (Integer y = 0; y < side; ++y) {
    for (Integer x = 0; x < side;) {
      const std::uint32_t p = surface.Pixels[static_cast<std::size_t>(y) * side + x];
      if (p == kPaper) {
        ++x;
        continue;
      }
      // Another colour, or ink at the scratch canvas's edge, means the
      // mark is not what this mask would stamp.
      if (p != kInk || x == 0 || y == 0 || x == side - 1 || y == side - 1) return MarkStamp{};
      const Integer from = x;
      while (x < side && surface.Pixels[static_cast<std::size_t>(y) * side + x] == kInk) ++x;
      if (x == side) return MarkStamp{};
      stamp.runs.push_back({y - reach, from - reach, x - from});
    }
  }
  stamp.stampable = true;
  stamp.movesPen = canvas.PenPos() != away;
  if (stamp.movesPen) {
    stamp.penEnd = {canvas.PenPos().X - reach, canvas.PenPos().Y - reach};
    stamp.dashPosition = canvas.DashPosition();
  }
  stamp.brushAfter = canvas.Brush().Style();
  return stamp;
}

// The masks made so far, shared by the whole process behind one mutex that
// is held while a mask is looked up (or made) and stamped; a canvas is used
// from one thread at a time, and two canvases on two threads take turns
// here for the few dozen row fills a mark costs. Masks are never changed
// once made, and the table is emptied only under the mutex.
class StampCache {
 public:
  bool Stamp(TCanvas& canvas, Byte mark, Integer x, Integer y) {
    const Integer width = canvas.Pen().Width();
    const TPenStyle penStyle = canvas.Pen().Style();
    const TBrushStyle brushStyle = canvas.Brush().Style();
    if (mark >= kShapeMarks || width > kMaxStampWidth || penStyle >= kPenStyles || brushStyle > bsClear ||
        x < -kStampCoordinateLimit || x > kStampCoordinateLimit || y < -kStampCoordinateLimit ||
        y > kStampCoordinateLimit) {
      return false;
    }
    const bool printer = canvas.IsPrinterCanvas();
    std::lock_guard<std::mutex> lock(mutex_);
    if (slots_.empty()) slots_.resize(kStampSlots);
    std::unique_ptr<MarkStamp>& slot = slots_[StampSlot(mark, width, penStyle, brushStyle, printer)];
    if (!slot) {
      auto made = std::make_unique<MarkStamp>(MakeStamp(mark, width, penStyle, brushStyle, printer));
      const std::size_t cost = sizeof(MarkStamp) + made->runs.size() * sizeof(TMaskRun);
      if (bytes_ + cost > kStampBudget) {
        for (auto& s : slots_) s.reset();
        bytes_ = 0;
      }
      bytes_ += cost;
      slot = std::move(made);
    }
    const MarkStamp& stamp = *slot;
    if (!stamp.stampable) return false;
    canvas.DrawMask(x, y, stamp.runs, canvas.Pen().Color());
    if (stamp.movesPen) canvas.SetPenState({x + stamp.penEnd.dx, y + stamp.penEnd.dy}, stamp.dashPosition);
    canvas.Brush().SetStyle(stamp.brushAfter);
    return true;
  }

  std::size_t Bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<MarkStamp>> slots_;
  std::size_t bytes_ = 0;
};

StampCache& Stamps() {
  static StampCache cache;
  return cache;
}

}  // namespace

namespace detail {

void DrawShapeMarkDirect(TCanvas& canvas, Byte markType, Integer x, Integer y) {
  DrawShapeKeepingBrushColor(canvas, markType, x, y);
}

bool StampShapeMark(TCanvas& canvas, Byte markType, Integer x, Integer y) {
  return Stamps().Stamp(canvas, markType, x, y);
}

std::size_t MarkStampBytes() { return Stamps().Bytes(); }

std::size_t MarkStampBudget() { return kStampBudget; }

}  // namespace detail

void DrawMarkOnCanvas(TCanvas& canvas, Byte markType, Integer x, Integer y) {
  if (markType >= kShapeMarks) {
    DrawCharacterMark(canvas, markType, x, y);
    return;
  }
  if (!detail::StampShapeMark(canvas, markType, x, y)) DrawShapeKeepingBrushColor(canvas, markType, x, y);
}

std::unique_ptr<TBitmap> CreateMarkAsBitmap(Byte markType, TColor markColor, TColor bkgColor, Integer margin) {
  margin = std::clamp<Integer>(margin, 0, 255);
  const Integer side = 2 * margin + 7;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(side, side);
  TCanvas& canvas = bitmap->Canvas();
  canvas.Pen().SetColor(bkgColor);
  canvas.Brush().SetColor(bkgColor);
  canvas.Brush().SetStyle(bsSolid);
  canvas.Rectangle(0, 0, side, side);
  canvas.Pen().SetColor(markColor);
  DrawMarkOnCanvas(canvas, markType, margin + 3, margin + 3);
  return bitmap;
}

void DrawRectangle(TCanvas& canvas, Integer x1, Integer y1, Integer x2, Integer y2) {
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x1, y2);
  canvas.LineTo(x2, y2);
  canvas.LineTo(x2, y1);
  canvas.LineTo(x1, y1);
}

void DrawFrame(TCanvas& canvas, TFrameStyle frameStyle, Integer left, Integer top, Integer right, Integer bottom,
               TColor highlightColor, TColor lightColor, TColor shadowColor, TColor darkShadowColor,
               TColor simpleColor) {
  struct Colors {
    TColor outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
  };
  Colors c{};
  switch (frameStyle) {
    case fsSimple:
      canvas.Pen().SetColor(simpleColor);
      DrawRectangle(canvas, left, top, right, bottom);
      return;
    case fsLowered: c = {shadowColor, highlightColor, darkShadowColor, lightColor}; break;
    case fsRaised: c = {highlightColor, darkShadowColor, lightColor, shadowColor}; break;
    case fsEmbossed: c = {highlightColor, shadowColor, shadowColor, highlightColor}; break;
    case fsEngraved: c = {shadowColor, highlightColor, highlightColor, shadowColor}; break;
    default: return;  // fsNone and values outside the enumeration draw nothing
  }
  const Integer l = left, t = top, r = right, b = bottom;
  canvas.Pen().SetColor(c.outerTopLeft);
  canvas.MoveTo(l, b);
  canvas.LineTo(l, t);
  canvas.LineTo(Shift(r, 1), t);
  canvas.MoveTo(r, Shift(t, 1));
  canvas.Pen().SetColor(c.outerBottomRight);
  canvas.LineTo(r, b);
  canvas.LineTo(Shift(l, -1), b);
  canvas.Pen().SetColor(c.innerTopLeft);
  canvas.MoveTo(Shift(l, 1), Shift(b, -1));
  canvas.LineTo(Shift(l, 1), Shift(t, 1));
  canvas.LineTo(r, Shift(t, 1));
  canvas.MoveTo(Shift(r, -1), Shift(t, 2));
  canvas.Pen().SetColor(c.innerBottomRight);
  canvas.LineTo(Shift(r, -1), Shift(b, -1));
  canvas.LineTo(l, Shift(b, -1));
}

void SetCanvasFontSizeScaled(TCanvas& canvas, Integer size) {
  TFont& font = canvas.Font();
  const Integer screenPpi = Screen().PixelsPerInch();
  if (font.PixelsPerInch() == screenPpi) {
    font.SetSize(size);
    return;
  }
  const Integer saved = font.PixelsPerInch();
  font.SetPixelsPerInch(screenPpi);
  font.SetSize(size);
  // The size fixes the height in pixels at the screen's resolution; the
  // height stays when the font's own resolution comes back.
  font.SetHeight(font.PixelHeight());
  font.SetPixelsPerInch(saved);
}

bool FontIsTrueType(StringView fontName) {
  if (Screen().Fonts().IndexOf(fontName) < 0) {
    throw EQMXError(u"Font \"" + String(fontName) + u"\" is not installed");
  }
  // A canvas on a fresh memory surface, as compatible with the screen as
  // any: its metrics tell the font's format.
  TPixelSurface surface;
  TCanvas canvas(&surface, false, Screen().PixelsPerInch());
  canvas.Font().SetName(String(fontName));
  const TTextMetric metrics = canvas.TextMetrics();
  return (metrics.PitchAndFamily & TMPF_TRUETYPE) != 0;
}

void PrintBitmap(const TBitmap& bitmap, Integer x, Integer y) {
  std::uint32_t infoSize = 0, imageSize = 0;
  GetDIBSizes(bitmap, infoSize, imageSize);
  // Both buffers are released when this function is left, normally or by
  // an error of the printer.
  TDIBBuffer info(infoSize);
  TDIBBuffer bits(imageSize);
  if (!GetDIB(bitmap, info.Bytes(), bits.Bytes())) return;
  TCanvas& canvas = Printer().Canvas();
  const Integer w = bitmap.Width(), h = bitmap.Height();
  StretchDIBits(canvas, x, y, w, h, 0, 0, w, h, bits.Bytes(), info.Bytes(), DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace qmx

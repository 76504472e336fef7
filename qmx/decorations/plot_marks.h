// Plot marks and canvas helpers for chart components.
//
// `DrawMarkOnCanvas` draws one of 52 small data-point symbols (mark types 0
// to 51) or a single character (52 to 255) centred on a point, in the
// canvas's pen colour; `CreateMarkAsBitmap` renders a mark into a new bitmap
// for legends and buttons. `DrawFrame` and `DrawRectangle` draw flat and
// three-dimensional frames from single lines, `SetCanvasFontSizeScaled` sizes
// a canvas font as on the screen, `FontIsTrueType` asks the font's format and
// `PrintBitmap` puts a bitmap on the printer's page pixel for pixel.
//
// The marks, relative to the centre (X, Y):
//    0 dot                            24, 26, 28 filled circles (7, 5, 4 px)
//    1-3 plus (5, 7, 9 px)            25 thick diagonal cross
//    4-6 diagonal cross (5, 7, 9 px)  27 open circle (4 px)
//    7-9 filled square (3, 5, 7 px)   29, 30 filled triangle, apex down
//   10-12 open square (3, 5, 7 px)    31, 32 open triangle, apex down
//   13 diamond with centre dot        33, 34 larger triangle, apex down
//   14, 15 filled diamond             35, 36 larger triangle, apex up
//   16, 17 open circle (5, 7 px)      37 inverted T;  38 I-beam
//   18 checkerboard                   39 circle with plus
//   19 open diamond                   40-47 triangles pointing left/right,
//   20, 21 wedge opening downwards          open (even) and filled (odd)
//   22, 23 wedge opening upwards      48 square with plus; 49 small square
//                                        with long plus; 50 eight-armed star;
//                                        51 target
// On the printer's canvas the plus, the diagonal cross and the checkerboard
// (1-6, 18) are drawn with lines; on other canvases they are fixed 7 x 7
// pixel patterns.
#pragma once

#include <memory>

#include "qmx/foundation/types.h"
#include "qmx/platform/bitmap.h"
#include "qmx/platform/canvas.h"
#include "qmx/platform/graphics_types.h"
#include "qmx/platform/string.h"

namespace qmx {

// Draws mark `markType` centred on (x, y) in the pen colour (and pen width
// and style for its lines). Marks 0 to 51 keep the brush colour; the open
// shapes (16, 17, 27, 31-33, 35, 39, 40, 42, 44, 46, 48, 49) and marks 50
// and 51 leave the brush style solid, the others leave it as it was. Marks
// 52 to 255 write the character of that code (200 to 209: the digits "0" to
// "9"; 128 to 255 in the Windows-1252 code page) centred on the point in the
// pen colour; they leave the font colour at the pen colour and the brush
// style clear.
void DrawMarkOnCanvas(TCanvas& canvas, Byte markType, Integer x, Integer y);

// A new bitmap of (2 Margin + 7) pixels square, filled with `bkgColor`, with
// the mark drawn in `markColor` at its centre. Margin is limited to 0..255.
// The caller owns the bitmap.
std::unique_ptr<TBitmap> CreateMarkAsBitmap(Byte markType, TColor markColor, TColor bkgColor, Integer margin);

// The four lines (X1, Y1)-(X1, Y2)-(X2, Y2)-(X2, Y1)-(X1, Y1) with the
// current pen (each line leaves out its end point, so the path closes
// exactly).
void DrawRectangle(TCanvas& canvas, Integer x1, Integer y1, Integer x2, Integer y2);

// A frame around (left, top, right, bottom) in the given style: fsNone draws
// nothing and leaves the pen alone; fsSimple draws DrawRectangle in
// `simpleColor`; the three-dimensional styles draw two nested frames whose
// top-left and bottom-right sides take the colours
//   fsLowered  shadow / highlight, then dark shadow / light
//   fsRaised   highlight / dark shadow, then light / shadow
//   fsEmbossed highlight / shadow, then shadow / highlight
//   fsEngraved shadow / highlight, then highlight / shadow
// The pen colour stays at the last colour used.
void DrawFrame(TCanvas& canvas, TFrameStyle frameStyle, Integer left, Integer top, Integer right, Integer bottom,
               TColor highlightColor, TColor lightColor, TColor shadowColor, TColor darkShadowColor,
               TColor simpleColor);

// Sets the canvas font's size in points as on the screen: when the font's
// resolution differs from the screen's, the text keeps the pixel height the
// size has at the screen's resolution (on the printer's canvas, text comes
// out in screen-sized pixels).
void SetCanvasFontSizeScaled(TCanvas& canvas, Integer size);

// True when the installed font `fontName` is a TrueType font. Raises
// EQMXError when no installed font has that name (compared ignoring case).
bool FontIsTrueType(StringView fontName);

// Puts the bitmap's pixels on the printer's current page with its top-left
// corner at printer pixel (x, y), one printer pixel per bitmap pixel. The
// caller runs the print job; outside a job the printer raises EPrinter. The
// intermediate buffers are released on every path.
void PrintBitmap(const TBitmap& bitmap, Integer x, Integer y);

}  // namespace qmx

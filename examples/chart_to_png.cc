// A chart drawn to PNG: two data series with plot marks on a bitmap's
// canvas, and a text label and a crosshair drawn where their settings
// objects say (the library keeps the settings; the program draws them).
//
//   usage: chart_to_png OUT.png
#include <iostream>
#include <string>

#include "qmx/qmx.h"

using namespace qmx;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: chart_to_png OUT.png\n";
    return 2;
  }
  TBitmap chart;  // a new bitmap is white
  chart.SetSize(400, 260);
  TCanvas& c = chart.Canvas();
  auto X = [](double i) { return 60 + static_cast<int>(45 * i); };  // data to pixels
  auto Y = [](double v) { return 220 - static_cast<int>(2 * v); };

  // Axes with ticks and numbers; the brush is clear so text has no box.
  c.Brush().SetStyle(bsClear);
  c.MoveTo(40, 20);
  c.LineTo(40, 220);
  c.LineTo(390, 220);
  for (int v = 0; v <= 100; v += 25) {
    c.MoveTo(35, Y(v));
    c.LineTo(40, Y(v));
    c.TextOut(8, Y(v) - 7, FromUtf8(std::to_string(v)));
  }
  for (int i = 0; i < 8; ++i) c.TextOut(X(i) - 3, 226, FromUtf8(std::to_string(i)));

  // Two series: lines in the series colour, then a mark on every point.
  const double a[8] = {20, 35, 55, 80, 62, 50, 41, 30}, b[8] = {70, 64, 52, 45, 38, 42, 57, 66};
  const struct { const double* v; Byte mark; TColor color; } series[] = {{a, 9, 0xC04000}, {b, 16, 0x0000C0}};
  for (const auto& s : series) {
    c.Pen().SetColor(s.color);
    c.MoveTo(X(0), Y(s.v[0]));
    for (int i = 1; i < 8; ++i) c.LineTo(X(i), Y(s.v[i]));
    c.Brush().SetStyle(bsSolid);  // filled marks fill with the pen colour
    for (int i = 0; i < 8; ++i) DrawMarkOnCanvas(c, s.mark, X(i), Y(s.v[i]));
  }

  // A text label at the maximum of the first series, in a box above it.
  TCustomTextLabel label;
  label.SetCaption(u"maximum");
  label.SetPosX(3);  // data coordinates
  label.SetPosY(a[3]);
  label.SetColorBkg(0xCCFFFF);
  const TSize size = c.TextExtent(label.Caption());
  const int lx = X(label.PosX()) - size.cx / 2 - 4, ly = Y(label.PosY()) - size.cy - 12;
  c.Pen().SetColor(label.ColorBrd());
  c.Brush().SetColor(label.ColorBkg());
  c.Rectangle(lx, ly, lx + size.cx + 8, ly + size.cy + 4);
  c.Brush().SetStyle(bsClear);
  c.TextOut(lx + 4, ly + 2, label.Caption());

  // A crosshair on a point of the second series: dashed lines across.
  TCrossHair cross;
  cross.SetPos(5, b[5]);
  cross.SetCrossHColor(0x008000);
  cross.SetCrossHLineType(psDash);
  c.Pen().SetColor(cross.Color());
  c.Pen().SetStyle(cross.LineType());
  c.MoveTo(41, Y(cross.PosY()));
  c.LineTo(390, Y(cross.PosY()));
  c.MoveTo(X(cross.PosX()), 20);
  c.LineTo(X(cross.PosX()), 220);
  c.Pen().SetStyle(psSolid);

  DrawFrame(c, fsRaised, 0, 0, 399, 259, 0xFFFFFF, 0xE3E3E3, 0xA0A0A0, 0x696969, 0);
  chart.SaveToPng(FromUtf8(argv[1]));  // raises when the file cannot be written
  std::cout << "wrote " << argv[1] << " (" << chart.Width() << " x " << chart.Height() << ")\n";
  std::cout << "pixel at the first mark: $" << ToUtf8(ColorToHexStr(chart.Pixel(X(0), Y(a[0])))) << "\n";
  return 0;
}

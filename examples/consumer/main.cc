#include <iostream>

#include "qmx/qmx.h"

int main() {
  qmx::String name = qmx::StripLTBlanks(u"  sample 1  ");
  std::cout << qmx::ToUtf8(name) << "\n";
  std::cout << qmx::ToUtf8(qmx::MonthLong[qmx::lgGerman][3].ToString()) << "\n";
  // Drawing: a plot mark and a text measure, which reach libpng, fontconfig
  // and FreeType through the library (a static library must bring them).
  qmx::TBitmap mark;
  mark.SetSize(7, 7);
  qmx::DrawMarkOnCanvas(mark.Canvas(), 9, 3, 3);
  const bool drawn = mark.Pixel(3, 3) == mark.Canvas().Pen().Color() && mark.Canvas().TextWidth(u"x") > 0;
  return qmx::ProcStat == 0 && drawn ? 0 : 1;
}

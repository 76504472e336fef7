// Colours and a palette: convert a colour between RGB, HSI, CMYK and grey,
// name it, spread a palette over a colour array and save the array as a
// palette file.
//
//   usage: colors_and_palette PALETTE-FILE
#include <cstdio>
#include <iostream>

#include "qmx/qmx.h"

using namespace qmx;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: colors_and_palette PALETTE-FILE\n";
    return 2;
  }
  // TColor holds red in its low byte, then green, then blue.
  const TColor orange = RGBToColor(255, 128, 0);
  std::cout << "orange is $" << ToUtf8(ColorToHexStr(orange)) << " (" << RedOf(orange) << ", "
            << GreenOf(orange) << ", " << BlueOf(orange) << ")\n";

  double hue = 0, sat = 0, intens = 0;
  RGBtoHSI(RedOf(orange), GreenOf(orange), BlueOf(orange), hue, sat, intens);
  std::printf("HSI: hue %.1f, saturation %.2f, intensity %.2f\n", hue, sat, intens);

  double c = 0, m = 0, y = 0, k = 0;
  RGBtoCMY(255, 128, 0, c, m, y);
  CMYtoCMYK(c, m, y, k);  // takes the common black out of C, M and Y
  std::printf("CMYK: %.2f %.2f %.2f %.2f\n", c, m, y, k);
  std::cout << "grey level " << ColorToGray(orange) << ", halfway to blue $"
            << ToUtf8(ColorToHexStr(InterpolateColor(orange, RGBToColor(0, 0, 255), 0.5))) << "\n";
  std::cout << "$0000FF is named \"" << ToUtf8(ObtainColorName(0x0000FF)) << "\"\n";

  // A palette: the rainbow anchors spread over 16 entries (numbered from 1).
  TColorArray palette;
  palette.SetSize(16);
  palette.FillByInterpolation(0, ColorArray_Rainbow);
  std::cout << "rainbow over 16 entries:";
  for (Integer i = 1; i <= palette.Size(); i += 5) std::cout << " $" << ToUtf8(ColorToHexStr(palette.ColorElem(i)));
  std::cout << "\n";
  // Saved as a palette file and read back by the nearest colour search.
  if (!palette.StoreOnFile(1, palette.Size(), FromUtf8(argv[1]))) {
    std::cerr << "cannot write " << argv[1] << "\n";
    return 1;
  }
  double distance = 0;
  const Integer nearest = palette.ColorToIndex(orange, distance);
  std::printf("nearest entry to orange: %d (distance %.1f)\n", static_cast<int>(nearest), distance);
  return 0;
}

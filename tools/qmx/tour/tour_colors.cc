// Tour step: colour conversions, named colours and a palette file written
// into the tour folder and read back.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "qmx/colors/color_array.h"
#include "qmx/colors/color_math.h"
#include "qmx/colors/color_tables.h"
#include "qmx/platform/conversions.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Adds a "$" in front of the library's hex text for the notes.
std::string Hex(TColor c) { return "$" + ToUtf8(ColorToHexStr(c)); }

// Reads the whole file in binary mode. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The notes are collected into colors.txt, written at the end. The tables and checks go to the
// tour as well.
void RunColorsStep(TourContext& tour) {
  std::string report = "Colour conversions, named colours and a palette file\n\n";
  auto note = [&](const std::string& line) {
    tour.Line(line);
    report += line + "\n";
  };

  // Blending: channels truncated.
  const TColor blend = InterpolateColor(0x000000, 0x0000FF, 0.5);
  note("InterpolateColor($000000, $0000FF, 0.5) = " + Hex(blend));
  tour.Check(blend == 0x00007F, "127.5 is truncated to 127");

  // HSI both ways, with the half-to-even rounding of 127.5.
  Integer r, g, b;
  HSItoRGB(240, 1, 0.5, r, g, b);
  note("HSItoRGB(240, 1, 0.5) = " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
  tour.Check(r == 0 && g == 0 && b == 128, "blue at half intensity rounds 127.5 to 128");
  double hue, sat, intens;
  RGBtoHSI(255, 128, 0, hue, sat, intens);
  note("RGBtoHSI(255, 128, 0): hue " + ToUtf8(FloatToStr(hue)) + ", saturation " + ToUtf8(FloatToStr(sat)) +
       ", intensity " + ToUtf8(FloatToStr(intens)));
  // The expected hue is 60 · 128 / 255 ≈ 30.118 degrees, compared within 1e-12; saturation and
  // intensity must be exactly 1.
  tour.Check(std::abs(hue - 60.0 * 128 / 255) < 1e-12 && sat == 1 && intens == 1, "orange: hue 30.1 degrees");
  // v takes 52 values (0, 5, ..., 255) and w takes 16 values (0, 17, ..., 255), giving the 832
  // colours the check names. Blue runs as 255 − v.
  int roundTripMisses = 0;
  for (Integer v = 0; v < 256; v += 5) {
    for (Integer w = 0; w < 256; w += 17) {
      const TColor c = RGBToColor(v, w, 255 - v);
      RGBtoHSI(RedOf(c), GreenOf(c), BlueOf(c), hue, sat, intens);
      HSItoRGB(hue, sat, intens, r, g, b);
      if (RGBToColor(r, g, b) != c) ++roundTripMisses;
    }
  }
  tour.Check(roundTripMisses == 0, "RGB -> HSI -> RGB gives 832 sample colours back exactly");

  // CMYK and grey.
  double c = 0.25, m = 0.5, y = 0.75, k = 0;
  // Converts in place: the smallest of the three, 0.25, moves to K and is taken from each, giving
  // 0, 0.25 and 0.5. These are exact in binary, so == holds.
  CMYtoCMYK(c, m, y, k);
  note("CMYtoCMYK(0.25, 0.5, 0.75) = " + ToUtf8(FloatToStr(c)) + " " + ToUtf8(FloatToStr(m)) + " " +
       ToUtf8(FloatToStr(y)) + ", K " + ToUtf8(FloatToStr(k)));
  tour.Check(c == 0 && m == 0.25 && y == 0.5 && k == 0.25, "the common part goes to K");
  // TColor keeps red in the low byte. Lime 0x00FF00 gives 0.59 · 255 = 150.45, so 150; 0xFF0000 is
  // blue, giving 0.11 · 255 = 28.05, so 28.
  note("grey of lime = " + std::to_string(ColorToGray(0x00FF00)) + ", of blue = " + std::to_string(ColorToGray(0xFF0000)));
  tour.Check(ColorToGray(0x00FF00) == 150 && ColorToGray(0xFF0000) == 28, "grey levels 0.3 R + 0.59 G + 0.11 B");

  // Wavelengths and names.
  const TColor green550 = WavelengthToColor(550, 1);
  note("WavelengthToColor(550, 1) = " + Hex(green550) + ", 440 nm = " + Hex(WavelengthToColor(440, 0.8)));
  tour.Check(green550 == 0x0000FF92 && WavelengthToColor(440, 0.8) == 0x00FF0000, "colours of the spectrum");
  note("ObtainColorName: $00808080 = " + ToUtf8(ObtainColorName(0x808080)) +
       ", $00F0CAA6 = " + ToUtf8(ObtainColorName(0xF0CAA6)) + ", $00ABCDEF = " + ToUtf8(ObtainColorName(0xABCDEF)));
  // A colour missing from the named table comes back as eight hex digits without the "$".
  tour.Check(ObtainColorName(0x808080) == u"Gray" && ObtainColorName(0xF0CAA6) == u"SkyBlue" &&
                 ObtainColorName(0xABCDEF) == u"00ABCDEF",
             "names of the named table, hexadecimal text otherwise");
  tour.Check(AllQMXColors.size() == 466 && X11Colors.size() == 145 && PredefinedColors.size() == 47,
             "table sizes 466, 145 and 47");

  // A palette of 64 entries in 8 bands, written and read back.
  TColorArray palette;
  palette.Resize(64);
  // The entries are indexed from 1 to Size. The set counts the distinct colours that 8 levels
  // spread over 64 entries produce, and the check accepts either 8 or 9.
  palette.FillByInterpolation(8, ColorArray_Geo1);
  std::set<TColor> bands;
  for (Integer ix = 1; ix <= palette.Size(); ++ix) bands.insert(palette.ColorElem(ix));
  note("Geo1 over 64 entries in 8 bands shows " + std::to_string(bands.size()) + " colours");
  tour.Check(bands.size() == 8 || bands.size() == 9, "8 levels give 8 or 9 bands");
  const std::filesystem::path file = tour.Folder() / "palette_geo1.txt";
  const bool stored = palette.StoreOnFile(1, 64, FromUtf8(file.string()));
  tour.Check(stored, "stored palette_geo1.txt");
  const std::string bytes = ReadAll(file);
  // The expected size is 6 + 64 · 10 = 646 bytes: the header "1 64" with CR LF, then per entry
  // eight hex digits and CR LF.
  tour.Check(bytes.size() == 6 + 64 * 10 && bytes.compare(0, 6, "1 64\r\n") == 0,
             "the file has the line \"1 64\" and 64 entry lines with CR LF");
  // Starts at size 5 so that loading has to resize. The 66 notifications the check expects are one
  // for the resize, 64 for the entries and one at the end.
  TColorArray back;
  back.Resize(5);
  int changes = 0;
  back.OnChange = [&](TObject*) { ++changes; };
  const bool loaded = back.LoadFromFile(FromUtf8(file.string()), true);
  note("read back: " + std::string(loaded ? "ok" : "failed") + ", Size " + std::to_string(back.Size()) +
       ", OnChange " + std::to_string(changes) + " times");
  tour.Check(loaded && back.IsEqual(palette), "the palette survives the round trip");
  tour.Check(changes == 66, "one notification for the resize, each entry and the end");
  Double distance = 0;
  // Returns the index of the nearest entry and sets `distance`. Anchor 5 must be one of the stored
  // colours, so the distance is exactly 0.
  const Integer nearest = back.ColorToIndex(ColorArray_Geo1[5], distance);
  note("entry nearest to anchor 5 (" + Hex(ColorArray_Geo1[5]) + "): " + std::to_string(nearest) + ", distance " +
       ToUtf8(FloatToStr(distance)));
  tour.Check(back.ColorElem(nearest) == ColorArray_Geo1[5] && distance == 0, "anchor 5 is one of the bands");

  // The conversions above as colours to look at.
  Integer hr = 0, hg = 0, hb = 0;
  HSItoRGB(240, 1, 0.5, hr, hg, hb);
  Byte cr = 0, cg = 0, cb = 0;
  CMYtoRGB(0.25, 0.5, 0.75, cr, cg, cb);
  std::vector<std::vector<std::string>> swatches = {
      {"InterpolateColor($000000, $0000FF, 0.5)", CssColor(blend)},
      {"HSItoRGB(240, 1, 0.5)", CssColor(RGBToColor(hr, hg, hb))},
      {"CMYtoRGB(0.25, 0.5, 0.75)", CssColor(RGBToColor(cr, cg, cb))},
      {"ColorToGrayColor(lime)", CssColor(ColorToGrayColor(0x00FF00))},
      {"InvertColor(orange)", CssColor(InvertColor(RGBToColor(255, 128, 0)))},
      {"WavelengthToColor(550, 1)", CssColor(green550)},
      {"WavelengthToColor(440, 0.8)", CssColor(WavelengthToColor(440, 0.8))},
      {"ObtainColorName: SkyBlue", CssColor(0xF0CAA6)},
  };
  // Adds a swatch only where a run of equal entries begins, so each band appears once, in palette
  // order.
  for (Integer ix = 1; ix <= palette.Size(); ++ix) {  // the bands in the palette's order
    if (ix == 1 || palette.ColorElem(ix) != palette.ColorElem(ix - 1)) {
      swatches.push_back({"Geo1 over 64 entries in 8 levels: entry " + std::to_string(ix),
                          CssColor(palette.ColorElem(ix))});
    }
  }
  tour.Table({"Colour conversions", {"conversion", "colour"}, swatches});

  // A damaged header is refused without touching the array.
  const std::filesystem::path damaged = tour.Folder() / "palette_damaged.txt";
  // The header asks for 2e9 entries. The load must refuse before changing `back`, which is still
  // compared with the palette afterwards.
  tour.WriteFile("palette_damaged.txt", "1 2000000000\r\n00FF0000\r\n");
  const bool refused = !back.LoadFromFile(FromUtf8(damaged.string()), true);
  tour.Check(refused && back.IsEqual(palette), "a header asking for 2e9 entries is refused, the palette kept");

  tour.WriteFile("colors.txt", report);
}

}  // namespace

// Order 90 runs this step after the checksums step at 85 and before the decorations step at 100.
QMX_TOUR_STEP(90, "Colours: conversions, named colours and palette files", &RunColorsStep);

}  // namespace qmx::tool

// Colour arithmetic and conversions on `TColor` values.
//
// Stateless functions: blending two or three colours, swapping and
// inverting channels, hexadecimal text both ways, RGB to and from the HSI
// (hexcone hue, saturation, intensity), CMY and CMYK models, grey levels, a
// normalised colour distance, random colours drawn from the library's
// shared generator, and the display colour of a visible wavelength.
//
// Red is bits 0-7 of a `TColor`, green bits 8-15, blue bits 16-23. Unless a
// function says otherwise only the low 24 bits of an input colour are read,
// so the platform's special values (system colours, clNone, clDefault) act
// as the RGB colour in their low 24 bits, and every colour built here has
// bits 24-31 clear. A channel value beyond 0..255 keeps its low 8 bits.
//
// Intermediate arithmetic is done in extended precision. "Round" means to
// the nearest integer with halves to the even neighbour, "truncate" toward
// zero. No input leads to undefined behaviour: a NaN where a fraction or a
// model value (saturation, intensity, C, M, Y) is expected counts as 0, and
// results that would not fit an integer are limited before conversion.
#pragma once

#include "qmx/foundation/types.h"
#include "qmx/platform/graphics_types.h"
#include "qmx/platform/string.h"

namespace qmx {

// ---- Channels ----------------------------------------------------------------

// The colour with the low 8 bits of r, g and b as its channels.
constexpr TColor RGBToColor(Integer r, Integer g, Integer b) {
  return (static_cast<TColor>(r) & 0xFFu) | ((static_cast<TColor>(g) & 0xFFu) << 8) |
         ((static_cast<TColor>(b) & 0xFFu) << 16);
}
constexpr Integer RedOf(TColor c) { return static_cast<Integer>(c & 0xFFu); }
constexpr Integer GreenOf(TColor c) { return static_cast<Integer>((c >> 8) & 0xFFu); }
constexpr Integer BlueOf(TColor c) { return static_cast<Integer>((c >> 16) & 0xFFu); }

// ---- Blending -----------------------------------------------------------------

// Per channel truncate(c1 + (c2 - c1) x fraction), fraction limited to 0..1
// (NaN counts as 0): 0 gives color1's RGB part, 1 color2's.
TColor InterpolateColor(TColor color1, TColor color2, Double fraction);

// A blend along color1 -> color2 -> color3: fraction (limited to 0..1, NaN as
// 0) up to 0.5 blends color1 into color2, above 0.5 color2 into color3. 0.5
// gives color2 exactly, 1 gives color3.
TColor Interpolate3Colors(TColor color1, TColor color2, TColor color3, Double fraction);

// The truncated channel means: InterpolateColor(color1, color2, 0.5).
TColor MeanColor(TColor color1, TColor color2);

// The colour with red and blue swapped; bits 24-31 cleared.
TColor ReverseRGBColor(TColor color);

// Every channel c replaced by 255 - c; bits 24-31 cleared.
TColor InvertColor(TColor color);

// ---- Hexadecimal text ------------------------------------------------------

// Eight upper-case hexadecimal digits of all 32 bits, most significant first,
// no prefix: $00C0C0C0 gives "00C0C0C0".
String ColorToHexStr(TColor color);

// Reads hexadecimal text after removing blanks (code 32) at both ends: an
// optional leading "$", further blanks, then digits up to the first other
// character, in 32-bit arithmetic (digits beyond the eighth shift the first
// ones out). Returns 0 when no digit is read ("0x10" gives 0: reading stops
// at the x).
TColor HexStrToColor(StringView hexStr);

// ---- Colour models ---------------------------------------------------------

// Hexcone HSI to RGB. sat and intens are limited to 0..1 (NaN as 0); a hue
// outside 0 <= hue < 360 (NaN too) counts as 0. The channels are rounded
// to 0..255.
void HSItoRGB(Double hue, Double sat, Double intens, Integer& r, Integer& g, Integer& b);

// RGB to hexcone HSI; the inputs are not limited. intens = max / 255, sat =
// (max - min) / max, hue in degrees 0 <= hue < 360. Black gives hue 0 and
// sat 0; a grey (max = min, max <> 0) gives hue -1 (undefined) and sat 0.
// Ties for the largest channel go to red before green, green before blue.
void RGBtoHSI(Integer r, Integer g, Integer b, Double& hue, Double& sat, Double& intens);

// R = round(255 x (1 - c)) and so on, c, m and y limited to 0..1 (NaN as 0).
void CMYtoRGB(Double c, Double m, Double y, Byte& r, Byte& g, Byte& b);

// c = 1 - r/255, m = 1 - g/255, y = 1 - b/255.
void RGBtoCMY(Byte r, Byte g, Byte b, Double& c, Double& m, Double& y);

// Adds k to each of c, m, y, then limits each to 0..1 (NaN as 0).
void CMYKtoCMY(Double& c, Double& m, Double& y, Double k);

// Limits c, m, y to 0..1 (NaN as 0), takes k as the smallest of them and
// subtracts it from each.
void CMYtoCMYK(Double& c, Double& m, Double& y, Double& k);

// ---- Grey ---------------------------------------------------------------------

// round(0.3 r + 0.59 g + 0.11 b); a result beyond the Integer range (only for
// channel values far outside 0..255) is limited to it.
Integer RGBtoGray(Integer r, Integer g, Integer b);
// The colour whose three channels are the low 8 bits of RGBtoGray(r, g, b).
TColor RGBtoGrayColor(Integer r, Integer g, Integer b);
// RGBtoGray of the channels of color.
Integer ColorToGray(TColor color);
// RGBtoGrayColor of the channels of color.
TColor ColorToGrayColor(TColor color);

// ---- Distance and random colours --------------------------------------------

// sqrt((dR^2 + dG^2 + dB^2) / (3 x 255^2)), in 0..1: 0 for equal RGB parts,
// 1 for black against white.
Double RGBColorDistance(TColor color1, TColor color2);

// A colour drawn from the shared generator: blue, then green, then red,
// each uniform on 0..255.
TColor RandomColor();

// Each channel Low + Random(High - Low + 1), drawn blue, green, red, low 8
// bits kept. A High below its Low gives Low for that channel (the generator
// still steps once).
TColor RandomColor(Byte rLow, Byte rHigh, Byte gLow, Byte gHigh, Byte bLow, Byte bHigh);

// ---- Wavelength -----------------------------------------------------------

// The display colour of light of `waveLength` nanometres (0 outside
// 380 <= waveLength < 780): a piecewise linear spectrum dimmed towards both
// ends, each channel round(255 x (F x base)^gamma). With gamma <= 0 a
// channel above 255 keeps its low 8 bits; a channel that is not finite
// (gamma NaN, or an overflow for a huge negative gamma) is 0.
TColor WavelengthToColor(Integer waveLength, Double gamma);

}  // namespace qmx

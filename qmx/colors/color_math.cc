/*
 * Converts and blends TColor values: linear blends between two or three colours, hexadecimal text
 * in both directions, RGB to and from the HSI, CMY and CMYK models, grey levels, a normalised RGB
 * distance, random colours and a colour for a visible wavelength. The functions share no state
 * apart from whatever Random draws from. Fractions and model components pass through Clamp01
 * first, so NaN or out-of-range inputs become 0 or 1 before any conversion to an integer.
 */
#include "qmx/colors/color_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "qmx/platform/random.h"
#include "qmx/strings/string_utils.h"

namespace qmx {

namespace {

constexpr Char kBlank = u' ';

// x limited to 0..1; NaN counts as 0, so that no NaN reaches a conversion
// to an integer.
Extended Clamp01(Extended x) {
  if (!(x > 0)) return 0;  // also NaN
  return x > 1 ? 1 : x;
}

// round(255 x value) for value in 0..1, halves to the even neighbour.
Integer RoundChannel(Extended value) { return static_cast<Integer>(std::nearbyint(255 * value)); }

// c1 + (c2 - c1) x f, truncated; f in 0..1 keeps the result within c1..c2.
Integer BlendChannel(Integer c1, Integer c2, Extended f) {
  // The cast truncates toward zero in both directions: blending 0 to 3 with f = 0.5 gives 1.5,
  // which becomes 1, and blending 3 to 0 also gives 1.5, which becomes 1.
  return static_cast<Integer>(c1 + static_cast<Extended>(c2 - c1) * f);
}

// Gives the value of one hexadecimal digit in either letter case, or -1 for any other character;
// HexStrToColor stops reading at the first -1.
Integer HexDigitValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// One output channel of WavelengthToColor: the low 8 bits of
// round(255 x (f x base)^gamma); 0 when f or base is 0 or the value is not
// finite.
Integer WavelengthChannel(Extended f, Extended base, Extended gamma) {
  if (f == 0 || base == 0) return 0;
  // exp(gamma x log(x)) is x^gamma for positive x. With f and base both 1, log gives 0, so the
  // channel is 255 for any gamma.
  const Extended value = 255 * std::exp(gamma * std::log(f * base));
  if (!std::isfinite(value)) return 0;
  // fmod is exact, so this is the low 8 bits of the rounded value however
  // large it is.
  return static_cast<Integer>(std::fmod(std::nearbyint(value), Extended{256}));
}

}  // namespace

// ---- Blending -----------------------------------------------------------------

TColor InterpolateColor(TColor color1, TColor color2, Double fraction) {
  // Fraction 0 gives color1's channels and fraction 1 gives color2's. The result is rebuilt from
  // the red, green and blue channels alone.
  const Extended f = Clamp01(fraction);
  return RGBToColor(BlendChannel(RedOf(color1), RedOf(color2), f),
                    BlendChannel(GreenOf(color1), GreenOf(color2), f),
                    BlendChannel(BlueOf(color1), BlueOf(color2), f));
}

TColor Interpolate3Colors(TColor color1, TColor color2, TColor color3, Double fraction) {
  const Extended f = Clamp01(fraction);
  // The first half of the range blends color1 towards color2, and the second half blends color2
  // towards color3, each with its own 0..1 weight. Fraction 0.75 gives weight 0.5 between color2
  // and color3. Exactly 0.5 takes this branch with weight 1, which gives color2.
  if (f <= 0.5L) {
    const Extended w = 2 * f;
    return RGBToColor(BlendChannel(RedOf(color1), RedOf(color2), w),
                      BlendChannel(GreenOf(color1), GreenOf(color2), w),
                      BlendChannel(BlueOf(color1), BlueOf(color2), w));
  }
  const Extended w = 2 * (f - 0.5L);
  return RGBToColor(BlendChannel(RedOf(color2), RedOf(color3), w),
                    BlendChannel(GreenOf(color2), GreenOf(color3), w),
                    BlendChannel(BlueOf(color2), BlueOf(color3), w));
}

// Because BlendChannel truncates, the mean rounds down per channel: 0 and 3 give 1.
TColor MeanColor(TColor color1, TColor color2) { return InterpolateColor(color1, color2, 0.5); }

TColor ReverseRGBColor(TColor color) { return RGBToColor(BlueOf(color), GreenOf(color), RedOf(color)); }

// Complements the low 24 bits and clears the high byte: 0x123456 gives 0xEDCBA9, whatever its high
// byte was.
TColor InvertColor(TColor color) { return ~color & 0x00FFFFFFu; }

// ---- Hexadecimal text ------------------------------------------------------

String ColorToHexStr(TColor color) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  // Always eight upper-case digits, including the high byte, filled from the lowest nibble at
  // index 7 leftwards: 0xABCDEF gives 00ABCDEF.
  String s(8, u'0');
  for (int i = 7; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = kDigits[color & 0xFu];
    color >>= 4;
  }
  return s;
}

TColor HexStrToColor(StringView hexStr) {
  // After StripLTBlanks, one optional '$' and any spaces after it are skipped. Digits are then
  // read up to the first non-hex character. A string with no digits gives 0.
  const String s = StripLTBlanks(hexStr);
  std::size_t pos = 0;
  if (!s.empty() && s[0] == u'$') pos = 1;
  while (pos < s.size() && s[pos] == kBlank) ++pos;
  std::uint32_t value = 0;
  for (; pos < s.size(); ++pos) {
    const Integer digit = HexDigitValue(s[pos]);
    if (digit < 0) break;
    // Overflow wraps in unsigned arithmetic, so only the last eight digits count: 123456789 gives
    // 0x23456789.
    value = value * 16u + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// ---- Colour models ---------------------------------------------------------

void HSItoRGB(Double hue, Double sat, Double intens, Integer& r, Integer& g, Integer& b) {
  const Extended s = Clamp01(sat);
  const Extended v = Clamp01(intens);
  Extended h = hue;
  // A hue outside 0..360, including the -1 that RGBtoHSI returns for grey, is read as 0.
  if (!(h >= 0 && h < 360)) h = 0;  // also NaN
  // Zero saturation gives grey at the intensity: intens 0.5 gives 127.5 on each channel, which
  // rounds to the even 128.
  if (s == 0) {
    r = g = b = RoundChannel(v);
    return;
  }
  // Each 60 degrees of hue is one sector, and f is the position inside it. Hue 90 at full
  // saturation and intensity gives sector 1 and f 0.5, so red q = 0.5 becomes 128, green is 255
  // and blue is 0.
  h /= 60;
  // h < 6 holds for every double hue below 360; the limit only guards it.
  const int sector = std::min(static_cast<int>(h), 5);
  const Extended f = h - sector;
  const Extended p = v * (1 - s);
  const Extended q = v * (1 - s * f);
  const Extended t = v * (1 - s * (1 - f));
  Extended red = 0, green = 0, blue = 0;
  switch (sector) {
    case 0: red = v, green = t, blue = p; break;
    case 1: red = q, green = v, blue = p; break;
    case 2: red = p, green = v, blue = t; break;
    case 3: red = p, green = q, blue = v; break;
    case 4: red = t, green = p, blue = v; break;
    default: red = v, green = p, blue = q; break;
  }
  r = RoundChannel(red);
  g = RoundChannel(green);
  b = RoundChannel(blue);
}

void RGBtoHSI(Integer r, Integer g, Integer b, Double& hue, Double& sat, Double& intens) {
  // The largest channel: ties go to red before green, green before blue.
  enum { kRed, kGreen, kBlue } largest = kRed;
  Integer maxValue = r;
  if (g > maxValue) {
    maxValue = g;
    largest = kGreen;
  }
  if (b > maxValue) {
    maxValue = b;
    largest = kBlue;
  }
  const Integer minValue = std::min({r, g, b});
  // Differences in 64 bits: channel values are not limited.
  const Extended delta = static_cast<Extended>(static_cast<std::int64_t>(maxValue) - minValue);
  intens = static_cast<Double>(static_cast<Extended>(maxValue) / 255);
  // Black has no saturation or hue, so both are 0.
  if (maxValue == 0) {
    sat = 0;
    hue = 0;
    return;
  }
  const Extended s = delta / maxValue;
  sat = static_cast<Double>(s);
  // Equal channels above 0 have no defined hue; -1 marks this case.
  if (s == 0) {
    hue = -1;
    return;
  }
  Extended h = 0;
  switch (largest) {
    // r 255, g 0, b 255 picks red by the tie rule, so h = (0 - 255) / 255 = -1. That is -60
    // degrees, which becomes 300 below.
    case kRed: h = (static_cast<std::int64_t>(g) - b) / delta; break;
    case kGreen: h = 2 + (static_cast<std::int64_t>(b) - r) / delta; break;
    case kBlue: h = 4 + (static_cast<std::int64_t>(r) - g) / delta; break;
  }
  h *= 60;
  if (h < 0) h += 360;
  hue = static_cast<Double>(h);
}

void CMYtoRGB(Double c, Double m, Double y, Byte& r, Byte& g, Byte& b) {
  // Each channel is the complement of its component: c 0 gives red 255, and c 1 gives 0.
  r = static_cast<Byte>(RoundChannel(1 - Clamp01(c)));
  g = static_cast<Byte>(RoundChannel(1 - Clamp01(m)));
  b = static_cast<Byte>(RoundChannel(1 - Clamp01(y)));
}

void RGBtoCMY(Byte r, Byte g, Byte b, Double& c, Double& m, Double& y) {
  c = static_cast<Double>(1 - static_cast<Extended>(r) / 255);
  m = static_cast<Double>(1 - static_cast<Extended>(g) / 255);
  y = static_cast<Double>(1 - static_cast<Extended>(b) / 255);
}

void CMYKtoCMY(Double& c, Double& m, Double& y, Double k) {
  // Adds the black part back into each component and limits the sum to 1: c 0.2 with k 0.5 gives
  // 0.7, and c 0.8 with k 0.5 gives 1.
  c = static_cast<Double>(Clamp01(static_cast<Extended>(c) + k));
  m = static_cast<Double>(Clamp01(static_cast<Extended>(m) + k));
  y = static_cast<Double>(Clamp01(static_cast<Extended>(y) + k));
}

void CMYtoCMYK(Double& c, Double& m, Double& y, Double& k) {
  c = static_cast<Double>(Clamp01(c));
  m = static_cast<Double>(Clamp01(m));
  y = static_cast<Double>(Clamp01(y));
  // The smallest component becomes k and is removed from all three, so at least one of c, m, y
  // ends at 0: 0.3, 0.5, 0.9 give k 0.3 and about 0, 0.2, 0.6.
  Double smallest = c;
  if (m < smallest) smallest = m;
  if (y < smallest) smallest = y;
  k = smallest;
  c -= k;
  m -= k;
  y -= k;
}

// ---- Grey ---------------------------------------------------------------------

Integer RGBtoGray(Integer r, Integer g, Integer b) {
  // The weights sum to 1, so equal channels keep their level: 100, 100, 100 gives 100. Limiting
  // the result to the Integer range keeps very large channel values from overflowing the
  // conversion.
  const Extended sum = 0.3L * r + 0.59L * g + 0.11L * b;
  const Extended level = std::nearbyint(sum);
  constexpr Extended kLow = std::numeric_limits<Integer>::min();
  constexpr Extended kHigh = std::numeric_limits<Integer>::max();
  return static_cast<Integer>(std::clamp(level, kLow, kHigh));
}

TColor RGBtoGrayColor(Integer r, Integer g, Integer b) {
  const Integer level = RGBtoGray(r, g, b);
  return RGBToColor(level, level, level);
}

Integer ColorToGray(TColor color) { return RGBtoGray(RedOf(color), GreenOf(color), BlueOf(color)); }

TColor ColorToGrayColor(TColor color) { return RGBtoGrayColor(RedOf(color), GreenOf(color), BlueOf(color)); }

// ---- Distance and random colours --------------------------------------------

Double RGBColorDistance(TColor color1, TColor color2) {
  const Integer dr = RedOf(color1) - RedOf(color2);
  const Integer dg = GreenOf(color1) - GreenOf(color2);
  const Integer db = BlueOf(color1) - BlueOf(color2);
  // 195075 is 3 x 255 squared, the largest possible sum, so the result runs from 0 for equal
  // colours to 1 for black against white.
  const Integer sum = dr * dr + dg * dg + db * db;
  return static_cast<Double>(std::sqrt(static_cast<Extended>(sum) / 195075));
}

TColor RandomColor() {
  // Blue is drawn first, then green, then red, so a given sequence of Random results always maps
  // to the same colour.
  const Integer b = Random(256);
  const Integer g = Random(256);
  const Integer r = Random(256);
  return RGBToColor(r, g, b);
}

TColor RandomColor(Byte rLow, Byte rHigh, Byte gLow, Byte gHigh, Byte bLow, Byte bHigh) {
  // Random(n) gives 0 for n <= 0, so a High below its Low yields Low.
  const Integer b = bLow + Random(bHigh - bLow + 1);
  const Integer g = gLow + Random(gHigh - gLow + 1);
  const Integer r = rLow + Random(rHigh - rLow + 1);
  return RGBToColor(r, g, b);
}

// ---- Wavelength -----------------------------------------------------------

TColor WavelengthToColor(Integer waveLength, Double gamma) {
  const Extended l = waveLength;
  Extended red = 0, green = 0, blue = 0;
  // Each range ramps one channel while another stays full: 465 gives green 0.5 with blue 1.
  // Wavelengths outside 380..779 leave all channels 0, which gives black.
  if (waveLength >= 380 && waveLength < 440) {
    red = (440 - l) / 60;
    blue = 1;
  } else if (waveLength >= 440 && waveLength < 490) {
    green = (l - 440) / 50;
    blue = 1;
  } else if (waveLength >= 490 && waveLength < 510) {
    green = 1;
    blue = (510 - l) / 20;
  } else if (waveLength >= 510 && waveLength < 580) {
    red = (l - 510) / 70;
    green = 1;
  } else if (waveLength >= 580 && waveLength < 645) {
    red = 1;
    green = (645 - l) / 65;
  } else if (waveLength >= 645 && waveLength < 780) {
    red = 1;
  }
  // The eye's sensitivity falls off towards both ends of the spectrum.
  Extended f = 1;
  // Above 700 the factor falls from 1 to 0.3 at 780, and below 420 it rises from 0.3 at 380. At
  // 750, f = 0.3 + 0.7 x 30 / 80 = 0.5625.
  if (waveLength > 700) {
    f = 0.3L + 0.7L * (780 - l) / 80;
  } else if (waveLength < 420) {
    f = 0.3L + 0.7L * (l - 380) / 40;
  }
  // Only wavelengths beyond 780 make f negative, and their channels are already 0, so every
  // channel returns 0 early.
  if (f < 0) f = 0;
  const Extended g = gamma;
  return RGBToColor(WavelengthChannel(f, red, g), WavelengthChannel(f, green, g),
                    WavelengthChannel(f, blue, g));
}

}  // namespace qmx

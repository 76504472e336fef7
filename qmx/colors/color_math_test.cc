#include "qmx/testing/test_support.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "qmx/colors/color_math.h"
#include "qmx/platform/random.h"

namespace qmx {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr Integer kIntMax = std::numeric_limits<Integer>::max();
constexpr Integer kIntMin = std::numeric_limits<Integer>::min();

// ---- Blending -----------------------------------------------------------------

TEST(ColorMathTest, InterpolateColorTruncatesAndClampsTheFraction) {
  struct Case {
    TColor c1, c2;
    double fraction;
    TColor expected;
  };
  const Case cases[] = {
      {0x000000, 0x0000FF, 0.5, 0x00007F},          // 127.5 truncated
      {0x000000, 0x0000FF, 2.0, 0x0000FF},          // above 1 acts as 1
      {0x000000, 0x0000FF, -1.0, 0x000000},         // below 0 acts as 0
      {0x0000FF, 0x000000, 0.3, 0x0000B2},          // 255 - 76.5 = 178.5 -> 178
      {0x102030, 0x405060, 0.0, 0x102030},
      {0x102030, 0x405060, 1.0, 0x405060},
      {0x000000, 0xFFFFFF, 0.25, 0x3F3F3F},         // 63.75 -> 63
      {0xFF102030, 0x7F405060, 0.0, 0x102030},      // the high byte is dropped
      {0xFF102030, 0x7F405060, 1.0, 0x405060},
      {0x000000, 0x0000FF, kNaN, 0x000000},         // NaN counts as 0
      {0x000000, 0x0000FF, kInf, 0x0000FF},
      {0x000000, 0x0000FF, -kInf, 0x000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.c1 << " " << c.c2 << " " << c.fraction);
    EXPECT_EQ(InterpolateColor(c.c1, c.c2, c.fraction), c.expected);
  }
}

TEST(ColorMathTest, Interpolate3ColorsPassesThroughTheMiddleColour) {
  const TColor c1 = 0x000000, c2 = 0x0000C8, c3 = 0x640064;  // red 0, 200, 100
  EXPECT_EQ(Interpolate3Colors(c1, c2, c3, 0.0), c1);
  EXPECT_EQ(Interpolate3Colors(c1, c2, c3, 0.5), c2);
  EXPECT_EQ(Interpolate3Colors(c1, c2, c3, 1.0), c3);
  EXPECT_EQ(Interpolate3Colors(c1, c2, c3, 0.25), 0x000064u);  // half way to c2: 100
  // Half way from c2 to c3: red 200 - 50 = 150, blue 0 + 50 = 50.
  EXPECT_EQ(Interpolate3Colors(c1, c2, c3, 0.75), 0x320096u);
  EXPECT_EQ(Interpolate3Colors(c1, c2, c3, 7.0), c3);
  EXPECT_EQ(Interpolate3Colors(c1, c2, c3, -7.0), c1);
  EXPECT_EQ(Interpolate3Colors(c1, c2, c3, kNaN), c1);
  EXPECT_EQ(Interpolate3Colors(0xFF000000 | c1, 0xFF000000 | c2, c3, 0.5), c2);
}

TEST(ColorMathTest, MeanReverseAndInvert) {
  EXPECT_EQ(MeanColor(0x000000, 0xFFFFFF), 0x7F7F7Fu);
  EXPECT_EQ(MeanColor(0x102030, 0x302010), 0x202020u);
  EXPECT_EQ(MeanColor(0xFF000000, 0xFF000003), 0x000001u);
  EXPECT_EQ(InvertColor(0xFF00000F), 0x00FFFFF0u);
  EXPECT_EQ(InvertColor(0x000000), 0xFFFFFFu);
  EXPECT_EQ(InvertColor(clNone), 0x000000u);
  EXPECT_EQ(InvertColor(0x00123456), 0x00EDCBA9u);
  EXPECT_EQ(ReverseRGBColor(0x00ABCDEF), 0x00EFCDABu);
  EXPECT_EQ(ReverseRGBColor(0xFF123456), 0x00563412u);
  EXPECT_EQ(RGBToColor(256, -1, 0x1FF), 0xFFFF00u);  // low 8 bits of each channel
}

// ---- Hexadecimal text ------------------------------------------------------

TEST(ColorMathTest, ColorToHexStrWritesAllThirtyTwoBits) {
  EXPECT_EQ(ColorToHexStr(0), u"00000000");
  EXPECT_EQ(ColorToHexStr(0x00C0C0C0), u"00C0C0C0");
  EXPECT_EQ(ColorToHexStr(0xFF00000F), u"FF00000F");
  EXPECT_EQ(ColorToHexStr(0xDEADBEEF), u"DEADBEEF");
  EXPECT_EQ(ColorToHexStr(clNone), u"1FFFFFFF");
}

TEST(ColorMathTest, HexStrToColorReadsUpToTheFirstNonDigit) {
  struct Case {
    const char16_t* text;
    TColor expected;
  };
  const Case cases[] = {
      {u"", 0},
      {u"    ", 0},
      {u"00FF0000", 0x00FF0000},
      {u"$00FF0000", 0x00FF0000},
      {u"ff0000", 0x00FF0000},
      {u"  $1f  ", 31},
      {u"0x10", 0},          // stops at the x
      {u"$ 1F", 0x1F},       // blanks after the $ are skipped
      {u"1F G2", 0x1F},
      {u"$", 0},
      {u"$$1", 0},
      {u"123456789", 0x23456789},  // the ninth digit shifts the first out
      {u"FFFFFFFFF", 0xFFFFFFFF},
      {u"aBcDeF", 0xABCDEF},
      {u"\t1F", 0},          // only code 32 is a blank
      {u"1F\t", 0x1F},
      {u"-1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(HexStrToColor(c.text), c.expected);
  }
}

TEST(ColorMathTest, HexTextRoundTrips) {
  for (TColor c : {0x00000000u, 0x00ABCDEFu, 0xFF00000Fu, 0xFFFFFFFFu, 0x12345678u}) {
    EXPECT_EQ(HexStrToColor(ColorToHexStr(c)), c);
  }
}

// ---- HSI ---------------------------------------------------------------------

TEST(ColorMathTest, HSItoRGBKnownAnswers) {
  struct Case {
    double hue, sat, intens;
    Integer r, g, b;
  };
  const Case cases[] = {
      {360, 1, 1, 255, 0, 0},        // 360 is taken as 0
      {240, 1, 0.5, 0, 0, 128},      // 127.5 rounds to the even 128
      {0, 0, 0.5, 128, 128, 128},
      {120, 1, 1, 0, 255, 0},
      {60, 1, 1, 255, 255, 0},
      {30, 1, 1, 255, 128, 0},       // t = 0.5
      {90, 0.5, 1, 191, 255, 128},   // q = 0.75 (191.25), p = 0.5 (127.5)
      {300, 1, 1, 255, 0, 255},
      {180, 1, 0.2, 0, 51, 51},
      {-10, 1, 1, 255, 0, 0},        // negative hue -> 0
      {kNaN, 1, 1, 255, 0, 0},
      {kInf, 1, 1, 255, 0, 0},
      {120, 2, 1, 0, 255, 0},        // sat limited to 1
      {120, 1, 5, 0, 255, 0},        // intensity limited to 1
      {120, 1, -1, 0, 0, 0},
      {120, -3, 1, 255, 255, 255},   // sat 0: grey
      {120, kNaN, 0.2, 51, 51, 51},  // NaN saturation counts as 0
      {120, 1, kNaN, 0, 0, 0},
      {359.99999999999994, 1, 1, 255, 0, 0},  // the last sector, f almost 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hue << " " << c.sat << " " << c.intens);
    Integer r = -1, g = -1, b = -1;
    HSItoRGB(c.hue, c.sat, c.intens, r, g, b);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
  }
}

TEST(ColorMathTest, RGBtoHSIKnownAnswers) {
  struct Case {
    Integer r, g, b;
    double hue, sat, intens;
  };
  const Case cases[] = {
      {128, 128, 128, -1, 0, 128.0 / 255},  // grey: hue undefined
      {0, 0, 0, 0, 0, 0},
      {0, 0, 255, 240, 1, 1},
      {255, 0, 0, 0, 1, 1},
      {255, 255, 0, 60, 1, 1},    // tie of red and green goes to red
      {0, 255, 255, 180, 1, 1},   // tie of green and blue goes to green
      {255, 0, 255, 300, 1, 1},   // tie of red and blue goes to red: -60 + 360
      {10, 20, 30, 210, 20.0 / 30, 30.0 / 255},
      {255, 0, 128, 360 - 60 * 128.0 / 255, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.r << " " << c.g << " " << c.b);
    double hue = 99, sat = 99, intens = 99;
    RGBtoHSI(c.r, c.g, c.b, hue, sat, intens);
    EXPECT_DOUBLE_EQ(hue, c.hue);
    EXPECT_DOUBLE_EQ(sat, c.sat);
    EXPECT_DOUBLE_EQ(intens, c.intens);
  }
}

TEST(ColorMathTest, RGBtoHSITakesUnlimitedChannels) {
  double hue = 0, sat = 0, intens = 0;
  // The largest channel is red (-10); delta 20; sat = 20 / -10.
  RGBtoHSI(-10, -20, -30, hue, sat, intens);
  EXPECT_DOUBLE_EQ(hue, 30);
  EXPECT_DOUBLE_EQ(sat, -2);
  EXPECT_DOUBLE_EQ(intens, -10.0 / 255);
  // The extreme channels: the difference needs more than 32 bits.
  RGBtoHSI(kIntMax, kIntMin, 0, hue, sat, intens);
  EXPECT_TRUE(std::isfinite(hue) && std::isfinite(sat) && std::isfinite(intens));
  EXPECT_GE(hue, 0);
  EXPECT_LT(hue, 360);
  EXPECT_NEAR(sat, 2.0, 1e-9);
}

TEST(ColorMathTest, RGBtoHSItoRGBRoundTripsExactly) {
  // Every channel level that is a multiple of 3 (0 and 255 among them) and
  // the levels next to the ends and the middle, in all combinations: each
  // colour comes back exactly; hue stays in 0 <= hue < 360, or is -1 for
  // greys.
  std::vector<Integer> levels;
  for (Integer v = 0; v <= 255; v += 3) levels.push_back(v);
  for (Integer v : {1, 2, 127, 128, 253, 254}) levels.push_back(v);
  int failures = 0;
  for (Integer r : levels) {
    for (Integer g : levels) {
      for (Integer b : levels) {
        double hue, sat, intens;
        RGBtoHSI(r, g, b, hue, sat, intens);
        Integer r2, g2, b2;
        HSItoRGB(hue, sat, intens, r2, g2, b2);
        const bool hueOk = hue == -1 ? (r == g && g == b && r != 0) : (hue >= 0 && hue < 360);
        if ((r2 != r || g2 != g || b2 != b || !hueOk) && ++failures <= 5) {
          ADD_FAILURE() << r << " " << g << " " << b << " -> " << hue << " " << sat << " " << intens << " -> "
                        << r2 << " " << g2 << " " << b2;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// ---- CMY and CMYK ------------------------------------------------------------

TEST(ColorMathTest, CMYConversions) {
  struct Case {
    double c, m, y;
    Byte r, g, b;
  };
  const Case cases[] = {
      {0, 0, 0, 255, 255, 255},
      {1, 1, 1, 0, 0, 0},
      {0.5, 0.5, 0.5, 128, 128, 128},   // 127.5 rounds to the even 128
      {0.25, 0.75, 0.8, 191, 64, 51},   // 191.25, 63.75, 51
      {-1, 2, kNaN, 255, 0, 255},       // limited; NaN counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.c << " " << c.m << " " << c.y);
    Byte r = 1, g = 1, b = 1;
    CMYtoRGB(c.c, c.m, c.y, r, g, b);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
  }
  double c = 9, m = 9, y = 9;
  RGBtoCMY(255, 0, 51, c, m, y);
  EXPECT_DOUBLE_EQ(c, 0);
  EXPECT_DOUBLE_EQ(m, 1);
  EXPECT_DOUBLE_EQ(y, 0.8);
  // CMY of every grey level converts back exactly.
  for (int v = 0; v < 256; ++v) {
    RGBtoCMY(static_cast<Byte>(v), 0, 255, c, m, y);
    Byte r, g, b;
    CMYtoRGB(c, m, y, r, g, b);
    ASSERT_EQ(r, v);
    ASSERT_EQ(g, 0);
    ASSERT_EQ(b, 255);
  }
}

TEST(ColorMathTest, CMYKConversions) {
  double c = 0.25, m = 0.5, y = 0.75, k = -1;
  CMYtoCMYK(c, m, y, k);
  EXPECT_EQ(k, 0.25);
  EXPECT_EQ(c, 0.0);
  EXPECT_EQ(m, 0.25);
  EXPECT_EQ(y, 0.5);

  c = 1.5, m = -1, y = 0.5;
  CMYtoCMYK(c, m, y, k);  // limited first to (1, 0, 0.5)
  EXPECT_EQ(k, 0.0);
  EXPECT_EQ(c, 1.0);
  EXPECT_EQ(m, 0.0);
  EXPECT_EQ(y, 0.5);

  c = kNaN, m = 0.5, y = 0.5;
  CMYtoCMYK(c, m, y, k);
  EXPECT_EQ(k, 0.0);
  EXPECT_EQ(c, 0.0);
  EXPECT_EQ(m, 0.5);

  c = 0.25, m = 0.5, y = 0.875;
  CMYKtoCMY(c, m, y, 0.25);
  EXPECT_EQ(c, 0.5);
  EXPECT_EQ(m, 0.75);
  EXPECT_EQ(y, 1.0);  // 1.125 limited

  c = 0.5, m = 0.5, y = 0.5;
  CMYKtoCMY(c, m, y, -0.75);
  EXPECT_EQ(c, 0.0);
  c = 0.5;
  CMYKtoCMY(c, m, y, kNaN);
  EXPECT_EQ(c, 0.0);

  // CMY -> CMYK -> CMY gives the limited values back.
  c = 0.125, m = 0.625, y = 0.375;
  CMYtoCMYK(c, m, y, k);
  CMYKtoCMY(c, m, y, k);
  EXPECT_EQ(c, 0.125);
  EXPECT_EQ(m, 0.625);
  EXPECT_EQ(y, 0.375);
}

// ---- Grey ---------------------------------------------------------------------

TEST(ColorMathTest, GreyLevels) {
  EXPECT_EQ(RGBtoGray(255, 255, 255), 255);
  EXPECT_EQ(RGBtoGray(0, 255, 0), 150);   // 150.45
  EXPECT_EQ(RGBtoGray(0, 0, 255), 28);    // 28.05
  EXPECT_EQ(RGBtoGray(0, 0, 0), 0);
  EXPECT_EQ(RGBtoGray(10, 20, 30), 18);   // 3 + 11.8 + 3.3 = 18.1
  EXPECT_EQ(RGBtoGray(100, 100, 100), 100);
  EXPECT_EQ(RGBtoGray(-100, 0, 0), -30);
  EXPECT_EQ(RGBtoGrayColor(0, 255, 0), 0x969696u);
  EXPECT_EQ(RGBtoGrayColor(300, 300, 300), 0x2C2C2Cu);  // 300 keeps its low 8 bits
  EXPECT_EQ(ColorToGray(0x0000FF00), 150);
  EXPECT_EQ(ColorToGray(0xFF00FF00), 150);  // the high byte is not read
  EXPECT_EQ(ColorToGrayColor(0x00FF0000), 0x1C1C1Cu);
  // Channels far outside 0..255 give a limited level, not an overflow.
  EXPECT_EQ(RGBtoGray(kIntMax, kIntMax, kIntMax), kIntMax);
  EXPECT_EQ(RGBtoGray(kIntMin, kIntMin, kIntMin), kIntMin);
}

// ---- Distance and random colours --------------------------------------------

TEST(ColorMathTest, ColourDistance) {
  EXPECT_EQ(RGBColorDistance(0x000000, 0xFFFFFF), 1.0);
  EXPECT_EQ(RGBColorDistance(0xFFFFFF, 0x000000), 1.0);
  EXPECT_EQ(RGBColorDistance(0x123456, 0x123456), 0.0);
  EXPECT_EQ(RGBColorDistance(0xFF000000, 0x00000000), 0.0);  // the high byte is not read
  EXPECT_DOUBLE_EQ(RGBColorDistance(0x000000, 0x0000FF), std::sqrt(1.0 / 3));
  EXPECT_DOUBLE_EQ(RGBColorDistance(0x000000, 0x030405), std::sqrt(50.0 / 195075));
}

TEST(ColorMathTest, RandomColourDrawsBlueGreenRed) {
  RandSeed = 12345;
  const TColor c = RandomColor();
  RandSeed = 12345;
  const Integer b = Random(256);
  const Integer g = Random(256);
  const Integer r = Random(256);
  EXPECT_EQ(c, RGBToColor(r, g, b));
  EXPECT_EQ(c >> 24, 0u);

  RandSeed = 777;
  const TColor ranged = RandomColor(0, 0, 10, 19, 200, 255);
  RandSeed = 777;
  const Integer rb = 200 + Random(56);
  const Integer rg = 10 + Random(10);
  const Integer rr = 0 + Random(1);
  EXPECT_EQ(ranged, RGBToColor(rr, rg, rb));
}

TEST(ColorMathTest, RangedRandomColourStaysInItsRanges) {
  RandSeed = 4711;
  std::set<Integer> reds, greens, blues;
  for (int i = 0; i < 2000; ++i) {
    const TColor c = RandomColor(10, 13, 100, 100, 250, 255);
    reds.insert(RedOf(c));
    greens.insert(GreenOf(c));
    blues.insert(BlueOf(c));
  }
  EXPECT_EQ(reds, (std::set<Integer>{10, 11, 12, 13}));
  EXPECT_EQ(greens, (std::set<Integer>{100}));
  EXPECT_EQ(blues, (std::set<Integer>{250, 251, 252, 253, 254, 255}));

  // A High below its Low gives Low, and the generator still steps.
  RandSeed = 99;
  EXPECT_EQ(RandomColor(50, 10, 60, 20, 70, 30), RGBToColor(50, 60, 70));
  std::uint32_t expectedSeed = 99;
  for (int i = 0; i < 3; ++i) expectedSeed = expectedSeed * 134775813u + 1u;
  EXPECT_EQ(RandSeed, expectedSeed);
}

// ---- Wavelength -----------------------------------------------------------

TEST(ColorMathTest, WavelengthKnownAnswers) {
  struct Case {
    Integer nm;
    double gamma;
    TColor expected;
  };
  const Case cases[] = {
      {379, 0.8, 0},
      {780, 0.8, 0},
      {379, -1, 0},
      {780, 0, 0},
      {440, 0.8, 0x00FF0000},
      {645, 0.8, 0x000000FF},
      {550, 1, 0x0000FF92},    // red 40/70 -> 145.7
      {410, 1, 0x00D20069},    // F 0.825: red 105.19, blue 210.38
      {740, 1, 0x000000A6},    // F 0.65: red 165.75
      {600, 1, 0x0000B1FF},    // green 45/65 -> 176.54
      {550, 0, 0x0000FFFF},    // gamma 0: every lit channel 255
      {550, -1, 0x0000FFBE},   // red 446.25 keeps its low 8 bits: 190
      {550, -1e6, 0x0000FF00}, // red overflows to infinity: 0
      {550, kNaN, 0},
      {kIntMin, 1, 0},
      {kIntMax, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.nm << " nm, gamma " << c.gamma);
    EXPECT_EQ(WavelengthToColor(c.nm, c.gamma), c.expected);
  }
}

}  // namespace
}  // namespace qmx

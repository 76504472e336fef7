/*
 * Tests for the formatters declared in qmx/strings/format.h. Most tests walk tables of arguments
 * and expected texts, wrapping each row in SCOPED_TRACE so a failure names its arguments. The
 * strff suites are parameterised on a global switch in detail that turns the exact-decimal core's
 * fixed-point path on or off. Two randomized tests compare strff with glibc printf run under a "C"
 * numeric locale. The locale tests install a comma decimal separator, first in the C++ global
 * locale and then in the C locale, and check that every output still uses ".". Each test restores
 * any global state it changes.
 */
#include "qmx/strings/format.h"

#include <locale.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "qmx/strings/internal/exact_decimal.h"
#include "qmx/testing/test_support.h"

namespace qmx {
namespace {

// Used for the infinity and not-a-number rows. The sign of kNaN is flipped in one row to show that
// no minus is written for it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Next double toward zero (the lower neighbour for positive x). Below and Above probe the boundary
// on each side of powers of ten.
double Below(double x) { return std::nextafter(x, 0.0); }
double Above(double x) { return std::nextafter(x, kInf); }

// ---- strff ------------------------------------------------------------------

struct StrffCase {
  // Stored as long double so that rows such as 0.1L and 1.0L / 3 reach the Extended parameter
  // without first being rounded to double. Rows written as double literals pass the double's exact
  // value instead.
  long double x;
  Integer w;
  Integer d;
  const char16_t* expected;
};

void CheckStrff(const std::vector<StrffCase>& cases) {
  for (const StrffCase& c : cases) {
    // The value is printed as a double, so extended digits beyond double precision do not show in
    // the trace.
    SCOPED_TRACE(::testing::Message() << "strff(" << static_cast<double>(c.x) << ", " << c.w << ", " << c.d << ")");
    EXPECT_EQ(strff(c.x, c.w, c.d), String(c.expected));
  }
}

// The strff tests run twice: with the core's fixed-point form allowed, and
// with every value on its multi-limb form.
class StrffTest : public ::testing::TestWithParam<bool> {
 protected:
  // The flag is global, so TearDown sets it back to true. Tests outside this suite then always run
  // with the fixed-point path on, whichever instance ran last.
  void SetUp() override { detail::gExactDecimalFixedPointEnabled = GetParam(); }
  void TearDown() override { detail::gExactDecimalFixedPointEnabled = true; }
};

INSTANTIATE_TEST_SUITE_P(BothDigitPaths, StrffTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Gives the two instances readable names in the test output instead of
                           // numeric indices.
                           return info.param ? std::string("FixedPoint") : std::string("Limbs");
                         });

// Zero fill puts the minus in front of the fill. For example, -12.5 with W = -8 and D = 2 gives
// "-0012.50", still 8 characters. A field narrower than the text, such as 12.5 in width 3, leaves
// the text whole.
TEST_P(StrffTest, FixedFields) {
  CheckStrff({
      {3.14159, 8, 2, u"    3.14"},
      {3.14159, -8, 2, u"00003.14"},
      {-3.14159, -8, 2, u"-0003.14"},
      {-12.5, -8, 2, u"-0012.50"},
      {-3.14159, 8, 2, u"   -3.14"},
      {12.5, 3, 2, u"12.50"},  // never cut
      {-12.5, -3, 2, u"-12.50"},
      {0.5, 0, 3, u"0.500"},
      {0.04, 0, 1, u"0.0"},
      {0.06, 0, 1, u"0.1"},
      {123456789.0, 0, 0, u"123456789"},
      {0, 5, 0, u"    0"},
      {0, -5, 2, u"00.00"},
      {9.996, 0, 2, u"10.00"},  // rounding carries into a new integer digit
      {-0.996, 0, 2, u"-1.00"},
      {1e-300, 0, 3, u"0.000"},
      {0.0005, 0, 3, u"0.001"},  // the double is above 0.0005: not a tie
  });
}

TEST_P(StrffTest, ScientificFields) {
  CheckStrff({
      {1.5, 12, -2, u" 1.50000E+00"},
      {1.5E150, 12, -2, u"************"},
      {-1.5E150, 12, -2, u"************"},
      {1.5E-150, 12, -2, u"************"},
      {-1.5E-5, 12, -2, u"-1.50000E-05"},
      {1.5, -12, -2, u"01.50000E+00"},  // the blank sign position is zero-filled
      {-1.5, -12, -2, u"-1.50000E+00"},
      {0, 12, -2, u" 0.00000E+00"},
      {9.9999996, 12, -2, u" 1.00000E+01"},  // the mantissa carries into the exponent
      {1e99, 12, -2, u" 1.00000E+99"},
      {9.99999e99, 12, -2, u" 9.99999E+99"},
      {9.999996e99, 12, -2, u"************"},  // rounds to 1.00000E+100
      {1e-99, 12, -2, u" 1.00000E-99"},
      {1e100, 12, -2, u"************"},
      {123.456, 8, -2, u" 1.2E+02"},
      {123.456, 9, -2, u" 1.23E+02"},
      {2.0, 7, -2, u" 2.E+00"},  // no fraction digit left: still one digit
      {2.0, 3, -2, u" 2.E+00"},  // narrower fields grow rather than lose the value
      {2.0, 0, -2, u" 2.E+00"},
      {2.5, 7, -2, u" 2.E+00"},  // tie to even
      {3.5, 7, -2, u" 4.E+00"},
      {1.5, 12, -1, u" 1.50000E+00"},  // any negative decimals: exponent form
      {1.5, 12, -7, u" 1.50000E+00"},
      {0.1L, 30, -2, u" 1.00000000000000000001355E-01"},  // extended digits kept
      {0.1, 30, -2, u" 1.00000000000000005551115E-01"},   // the double's exact digits
  });
}

// Each row rounds the stored binary value a single time. Ties occur only when that value is
// exactly halfway, as for 0.125, 0.375 and the x.5 integers. 1e23 as a double is
// 99999999999999991611392. The cast to long double keeps that value, while the literal 1e23L is
// exact because 5^23 fits in a 64-bit mantissa.
TEST_P(StrffTest, RoundsTheExactBinaryValueOnceTiesToEven) {
  CheckStrff({
      {0.125, 0, 2, u"0.12"},  // exact half: to the even 2
      {0.375, 0, 2, u"0.38"},  // exact half: to the even 8
      {2.5, 0, 0, u"2"},
      {3.5, 0, 0, u"4"},
      {0.5, 0, 0, u"0"},
      {1.5, 0, 0, u"2"},
      {-2.5, 0, 0, u"-2"},
      // 0.015 is stored below 0.015 and 1.005 below 1.005: no tie, round down.
      {0.015, 0, 2, u"0.01"},
      {1.005, 0, 2, u"1.00"},
      // 2.675 is stored as 2.67499999999999982236431605997495353221893310546875.
      {2.675, 0, 2, u"2.67"},
      {2.675, 0, 50, u"2.67499999999999982236431605997495353221893310546875"},
      // One rounding from the binary value: 0.4999... never becomes 0.5 then 1.
      {0.49999999999999994, 0, 0, u"0"},
      {static_cast<long double>(1e23), 0, 0, u"99999999999999991611392"},
      {1e23L, 0, 0, u"100000000000000000000000"},
      {0.1, 0, 55, u"0.1000000000000000055511151231257827021181583404541015625"},
      {0.1, 0, 57, u"0.100000000000000005551115123125782702118158340454101562500"},
      {0.1L, 0, 22, u"0.1000000000000000000014"},
      // The extended argument keeps its precision.
      {1.0L / 3, 0, 19, u"0.3333333333333333333"},
      {1.0 / 3, 0, 19, u"0.3333333333333333148"},
  });
}

// NAN is written without a sign even for -kNaN. -0.005 is stored slightly beyond -0.005, so it
// rounds away to -0.01 and keeps its minus. -0.001 rounds to zero and loses it.
TEST_P(StrffTest, NotFiniteValuesAndSignedZero) {
  CheckStrff({
      {kNaN, 8, 2, u"     NAN"},
      {-kNaN, 8, 2, u"     NAN"},
      {kInf, 8, 2, u"     INF"},
      {-kInf, 8, 2, u"    -INF"},
      {kInf, -8, 2, u"     INF"},  // words are not zero-filled
      {kInf, 12, -2, u"         INF"},
      {-kInf, -12, -2, u"        -INF"},
      {kInf, 0, 0, u"INF"},
      {-0.0, 0, 1, u"0.0"},       // no minus sign on a value that is zero
      {-0.001, 6, 2, u"  0.00"},  // nor on one that rounds to zero
      {-0.001, -6, 2, u"000.00"},
      {-0.005, 0, 2, u"-0.01"},  // stored just beyond -0.005
      {-0.0, 12, -2, u" 0.00000E+00"},
  });
}

// Widths and decimal counts of INT_MAX or INT_MIN must be clamped rather than allocated.
TEST_P(StrffTest, HugeArgumentsAreClampedAndNeverRaise) {
  EXPECT_EQ(strff(1.5, INT_MAX, 1).size(), static_cast<std::size_t>(kMaxFieldWidth));
  EXPECT_EQ(strff(1.5, INT_MAX, 1).substr(kMaxFieldWidth - 4), u" 1.5");
  // INT_MIN asks for zero fill, so the clamped field is "-" followed by zeros and ends in "01.5".
  const String zeroFilled = strff(-1.5, INT_MIN, 1);
  EXPECT_EQ(zeroFilled.size(), static_cast<std::size_t>(kMaxFieldWidth));
  EXPECT_EQ(zeroFilled.substr(0, 3), u"-00");
  EXPECT_EQ(zeroFilled.substr(kMaxFieldWidth - 4), u"01.5");
  const String manyDecimals = strff(0.5, 0, INT_MAX);
  // The text is "0." plus kMaxDecimals digits, hence the + 2.
  EXPECT_EQ(manyDecimals.size(), static_cast<std::size_t>(kMaxDecimals) + 2);
  EXPECT_EQ(manyDecimals.substr(0, 4), u"0.50");
  // Width 4096 asks for 4089 fraction digits. The value's exact binary expansion ends well before
  // that, so the tail is zeros.
  const String wideSci = strff(1.0 / 3, INT_MAX, -2);
  EXPECT_EQ(wideSci.size(), static_cast<std::size_t>(kMaxFieldWidth));
  EXPECT_EQ(wideSci.substr(0, 20), u" 3.33333333333333314");
  EXPECT_EQ(wideSci.substr(kMaxFieldWidth - 8), u"0000E-01");
  // The largest extended in fixed notation: all 4933 integer digits.
  const String largest = strff(LDBL_MAX, 0, 0);
  // LDBL_MAX is about 1.19E+4932, which has 4933 integer digits in fixed notation.
  EXPECT_EQ(largest.size(), 4933u);
  EXPECT_EQ(largest.substr(0, 21), u"118973149535723176502");
  EXPECT_EQ(strff(LDBL_MAX, 12, -2), u"************");
  // The exponents of LDBL_MAX and denorm_min lie far beyond two digits, so the whole field is
  // asterisks. With 3 decimals, denorm_min rounds to zero.
  EXPECT_EQ(strff(std::numeric_limits<long double>::denorm_min(), 12, -2), u"************");
  EXPECT_EQ(strff(std::numeric_limits<long double>::denorm_min(), 0, 3), u"0.000");
}

// glibc's printf converts exactly and rounds ties to even in the default
// rounding mode; it serves as an independent reference, run under the "C"
// numeric locale.
std::string Printf(const char* format, int precision, long double x) {
  // uselocale changes the numeric locale for this thread only, which keeps the reference in "C"
  // even while a locale test has changed the process locale. The previous locale is restored and
  // the new one freed afterwards.
  locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  locale_t old = uselocale(c);
  // 6000 characters exceed the 4933 integer digits of the largest extended plus sign and point, so
  // the output is never truncated. Each requested decimal adds one more character.
  std::vector<char> buf(6000 + static_cast<std::size_t>(precision));
  std::snprintf(buf.data(), buf.size(), format, precision, x);
  uselocale(old);
  freelocale(c);
  return buf.data();
}

// Fixed output with 0..30 decimals is compared against printf "%Lf" for random values. ASSERT
// stops at the first mismatch instead of reporting up to 4000 of them.
TEST_P(StrffTest, FixedMatchesAnExactReference) {
  std::mt19937_64 rng(99);
  std::uniform_int_distribution<int> exponent(-80, 120);
  std::uniform_int_distribution<int> decimals(0, 30);
  for (int i = 0; i < 4000; ++i) {
    // The random shift of 0..59 bits yields mantissas from 64 bits down to a few. ldexp then
    // scales them by 2^-80 to 2^120.
    const std::uint64_t m = rng() >> (rng() % 60);  // long and short mantissas
    long double x = std::ldexp(static_cast<long double>(m), exponent(rng));
    // Odd iterations are negated and every third iteration is rounded to double. Since 2 and 3 are
    // coprime, all four combinations of sign and precision occur.
    if (i % 2 != 0) x = -x;
    if (i % 3 == 0) x = static_cast<double>(x);
    const int d = decimals(rng);
    std::string expected = Printf("%.*Lf", d, x);
    // A value that rounds to zero carries no minus sign here.
    if (expected[0] == '-' && expected.find_first_not_of("-0.") == std::string::npos) expected.erase(0, 1);
    ASSERT_EQ(ToUtf8(strff(x, 0, d)), expected) << "x=" << static_cast<double>(x) << " d=" << d;
  }
}

// Widths 8..40 ask printf for 1..33 fraction digits. Binary exponents of ±400 reach decimal
// exponents beyond ±100, so asterisk fields are also exercised.
TEST_P(StrffTest, ScientificMatchesAnExactReference) {
  std::mt19937_64 rng(12345);
  std::uniform_int_distribution<int> exponent(-400, 400);
  std::uniform_int_distribution<int> width(8, 40);
  for (int i = 0; i < 4000; ++i) {
    // The | 1 keeps the mantissa non-zero, so every value has a defined decimal exponent.
    const std::uint64_t m = (rng() >> (rng() % 60)) | 1;  // never zero
    long double x = std::ldexp(static_cast<long double>(m), exponent(rng));
    if (i % 2 != 0) x = -x;
    const int w = width(rng);
    // printf writes at least two exponent digits, so stoi reads the whole exponent. Magnitudes of
    // 100 or more mean the whole field is asterisks.
    const std::string ref = Printf("%.*Le", w - 7, x);  // "-d.ddde+XX"
    const std::size_t e = ref.find('e');
    const int exp10 = std::stoi(ref.substr(e + 1));
    std::string expected;
    if (std::abs(exp10) >= 100) {
      expected.assign(static_cast<std::size_t>(w), '*');
    } else {
      // The reference is rebuilt in strff's layout. A blank takes the sign position for
      // non-negative values, negatives keep printf's "-", then an upper-case E follows with
      // exactly two exponent digits. For example, printf's "1.50000e+00" becomes " 1.50000E+00".
      if (x >= 0) expected += ' ';
      expected.append(ref, 0, e);
      expected += exp10 < 0 ? "E-" : "E+";
      expected += static_cast<char>('0' + std::abs(exp10) / 10);
      expected += static_cast<char>('0' + std::abs(exp10) % 10);
    }
    ASSERT_EQ(ToUtf8(strff(x, w, -2)), expected) << "x=" << static_cast<double>(x) << " w=" << w;
  }
}

// ---- strffForcePlus -----------------------------------------------------------

TEST(StrffForcePlusTest, PlacesThePlusSign) {
  // Some worked rows. 125 with W = -6 is "000125" from strff, and its first fill zero becomes
  // "+00125". With 0.5 and W = -4, the text "0.50" has no fill (its "0" precedes "."), so it grows
  // to "+0.50". The asterisk field has neither blank nor zero, so it grows to 13 characters.
  const StrffCase cases[] = {
      {3.14159, 8, 2, u"   +3.14"},
      {0, 0, 0, u"+0"},
      {-2, 5, 0, u"   -2"},
      {125, -6, 0, u"+00125"},  // a fill zero becomes the sign
      {0.5, 0, 1, u"+0.5"},     // "0." is not fill: the text grows
      {0.5, -4, 2, u"+0.50"},
      {0.5, -5, 2, u"+0.50"},  // "00.50": the first fill zero is replaced
      {12, 0, 0, u"+12"},
      {1.5, 12, -2, u"+1.50000E+00"},  // the blank sign position takes it
      {1.5, -12, -2, u"+1.50000E+00"},
      {-1.5, 12, -2, u"-1.50000E+00"},
      {-0.0, 0, 0, u"+0"},       // -0.0 is not below zero
      {-0.001, 5, 2, u" 0.00"},  // negative values are left alone
      {kNaN, 5, 0, u"  NAN"},
      {kInf, 5, 0, u" +INF"},
      {kInf, 0, 0, u"+INF"},
      {-kInf, 5, 0, u" -INF"},
      {1.5E150, 12, -2, u"+************"},
  };
  for (const StrffCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "strffForcePlus(" << static_cast<double>(c.x) << ", " << c.w << ", " << c.d
                                      << ")");
    EXPECT_EQ(strffForcePlus(c.x, c.w, c.d), String(c.expected));
  }
}

// ---- FormatData ------------------------------------------------------------------

struct FormatCase {
  // These cases use double because FormatData and SigDigStr take Double.
  double x;
  Integer w;
  Integer d;
  const char16_t* expected;
};

// Values past the limits switch to strff(x, W + 6, -2). 5000000000 with D = 0 exceeds 999999999,
// so the field is 16 characters with 9 fraction digits. 0.05 with D = 1 is below 0.1, giving width
// 14 and 7 fraction digits.
TEST(FormatDataTest, FixedWhileTheValueFits) {
  const FormatCase cases[] = {
      {500000000, 10, 0, u" 500000000"},
      {999999999, 10, 0, u" 999999999"},           // hi(0) itself: fixed
      {5000000000.0, 10, 0, u" 5.000000000E+09"},  // width W + 6
      {999999999.5, 10, 0, u" 9.999999995E+08"},
      {0.05, 8, 1, u" 5.0000000E-02"},  // below lo(1) = 0.1
      {0.1, 8, 1, u"     0.1"},         // lo(1) itself: fixed
      {0, 8, 3, u"   0.000"},
      {1, 8, 0, u"       1"},
      {0.99, 8, 0, u" 9.9000000E-01"},
      {0.99999999, 12, 8, u"  0.99999999"},
      {0.999999991, 12, 8, u" 9.99999991000E-01"},
      {-5.5, 6, 2, u" -5.50"},
      {-0.001, 6, 2, u"-1.00000E-03"},
      {0.00000001, 12, 8, u"  0.00000001"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "FormatData(" << c.x << ", " << c.w << ", " << c.d << ")");
    EXPECT_EQ(FormatData(c.x, c.w, c.d), String(c.expected));
  }
}

TEST(FormatDataTest, DecimalsOutsideZeroToEightGiveTheScientificForm) {
  for (double x : {0.0, 1.0, 123.456, -0.5}) {
    for (Integer d : {9, -1, -2, 100, INT_MIN}) {
      SCOPED_TRACE(::testing::Message() << x << " d=" << d);
      // Each pair of arguments gives the same text as the scientific field of width 8 + 6 = 14,
      // zero included.
      EXPECT_EQ(FormatData(x, 8, d), strff(x, 14, -2));
    }
  }
  EXPECT_EQ(FormatData(0, 8, 9), u" 0.0000000E+00");
}

TEST(FormatDataTest, OddArgumentsNeverRaise) {
  // Infinity is above the upper limit, so it takes the scientific field of width 4 + 6. NaN fails
  // every comparison and stays in the fixed branch of width 4.
  EXPECT_EQ(FormatData(kInf, 4, 2), u"       INF");  // above hi: the width-10 field
  EXPECT_EQ(FormatData(kNaN, 4, 2), u" NAN");        // fails every comparison: fixed
  EXPECT_EQ(FormatData(1.5, -8, 2), u"1.50");        // negative width: no padding
  // In both branches, and for either sign of the width, the field is clamped to kMaxFieldWidth
  // characters.
  EXPECT_EQ(FormatData(1.5, INT_MAX, 2).size(), static_cast<std::size_t>(kMaxFieldWidth));
  EXPECT_EQ(FormatData(1e20, INT_MAX, 2).size(), static_cast<std::size_t>(kMaxFieldWidth));
  EXPECT_EQ(FormatData(1e20, INT_MIN, 2).size(), static_cast<std::size_t>(kMaxFieldWidth));
}

// ---- SigDigStr ---------------------------------------------------------------------

TEST(SigDigStrTest, SignificantDigitsInAField) {
  // Each row is checked through both overloads. strip = false gives the same text, so the
  // three-argument form does not strip. For example, 1.23e12 with S = 3 needs the scientific
  // field, max(10, 3 + 6) = 10 wide, with 3 fraction digits. The width of 0.000123's field is 9 =
  // S + 6, since that exceeds W = 8.
  const FormatCase cases[] = {
      // d is the number of significant digits
      {0, 8, 3, u"    0.00"},          {0, 8, 0, u"       0"},  // fewer than one digit: no decimals
      {3.14159, 10, 3, u"      3.14"}, {-3.14159, 10, 3, u"     -3.14"},
      {12345.6, 10, 3, u"     12346"},                                  // more integer digits than S, fits in W
      {1.23e12, 10, 3, u" 1.230E+12"},                                  // does not fit: max(W, S + 6) wide
      {0.0123, 10, 3, u"    0.0123"},  {0.000123, 8, 3, u" 1.23E-04"},  // too many leading zeros for W
      {0.001234, 8, 3, u" 0.00123"},   {0.01234, 8, 3, u"  0.0123"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "SigDigStr(" << c.x << ", " << c.w << ", " << c.d << ")");
    EXPECT_EQ(SigDigStr(c.x, c.w, c.d), String(c.expected));
    EXPECT_EQ(SigDigStr(c.x, c.w, c.d, false), String(c.expected));
  }
}

TEST(SigDigStrTest, PowersOfTenAndTheirNeighbours) {
  // e = floor(log10|x| + 1) is the number of integer digits: the powers of
  // ten have one more than their lower neighbours, which then get one more
  // decimal.
  const FormatCase cases[] = {
      {0.1, 10, 3, u"     0.100"},
      {Below(0.1), 10, 3, u"    0.1000"},
      {Above(0.1), 10, 3, u"     0.100"},
      {1, 8, 3, u"    1.00"},
      {Below(1), 8, 3, u"   1.000"},
      {Above(1), 8, 3, u"    1.00"},
      {10, 8, 3, u"    10.0"},
      {Below(10), 8, 3, u"   10.00"},
      {Above(10), 8, 3, u"    10.0"},
      {1000, 10, 5, u"    1000.0"},
      {Below(1000), 10, 5, u"   1000.00"},
      {Above(1000), 10, 5, u"    1000.0"},
      {1e15, 20, 17, u"  1000000000000000.0"},
      {Below(1e15), 20, 17, u"  999999999999999.88"},  // .875: tie to even
      {Above(1e15), 20, 17, u"  1000000000000000.1"},
  };
  for (const FormatCase& c : cases) {
    // hexfloat prints the exact bits, so a neighbour produced by Below or Above can be told apart
    // from the power of ten in the trace.
    SCOPED_TRACE(::testing::Message() << "SigDigStr(" << std::hexfloat << c.x << ", " << c.w << ", " << c.d << ")");
    EXPECT_EQ(SigDigStr(c.x, c.w, c.d), String(c.expected));
  }
}

TEST(SigDigStrTest, StripRemovesTheBlanks) {
  // Stripping removes only the field's padding; the digits and exponent are untouched.
  EXPECT_EQ(SigDigStr(3.14159, 10, 3, true), u"3.14");
  EXPECT_EQ(SigDigStr(1.23e12, 10, 3, true), u"1.230E+12");
  EXPECT_EQ(SigDigStr(0, 8, 3, true), u"0.00");
}

TEST(SigDigStrTest, OddArgumentsNeverRaise) {
  EXPECT_EQ(SigDigStr(kNaN, 10, 3), u"       NAN");
  EXPECT_EQ(SigDigStr(-kInf, 4, 3, true), u"-INF");
  // A negative width leads to the scientific field max(-5, 3 + 6) = 9 characters wide.
  EXPECT_EQ(SigDigStr(3.14159, -5, 3), u" 3.14E+00");  // a negative width never holds the digits
  EXPECT_EQ(SigDigStr(3.14159, 10, -3), u"         3");
  EXPECT_EQ(SigDigStr(3.14159, INT_MIN, INT_MAX).size(), static_cast<std::size_t>(kMaxFieldWidth));
  EXPECT_EQ(SigDigStr(3.14159, INT_MAX, INT_MIN).size(), static_cast<std::size_t>(kMaxFieldWidth));
  EXPECT_EQ(SigDigStr(1e300, INT_MAX, 3).size(), static_cast<std::size_t>(kMaxFieldWidth));
  // denorm_min's exponent is below -99, so the 30-character field is all asterisks. Stripping has
  // no blanks to remove from it.
  EXPECT_EQ(SigDigStr(std::numeric_limits<double>::denorm_min(), 30, 3, true), String(30, u'*'));
}

// ---- AutoFormatData ---------------------------------------------------------

struct AutoCase {
  double x;
  Integer n;
  const char16_t* expected;
};

// Each row is checked through both overloads, so the two-argument form writes ".". The trace shows
// the value both in hexfloat and in decimal.
void CheckAuto(const std::vector<AutoCase>& cases) {
  for (const AutoCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "AutoFormatData(" << std::hexfloat << c.x << " = " << std::defaultfloat << c.x
                                      << ", " << c.n << ")");
    EXPECT_EQ(AutoFormatData(c.x, c.n), String(c.expected));
    EXPECT_EQ(AutoFormatData(c.x, c.n, false), String(c.expected));
  }
}

// Worked rows. 123.456 has 3 integer digits, so N = 4 leaves one decimal. 9.9999 is given two
// decimals from its one integer digit before rounding, so it becomes 10.00. 1.0 / 3 with N =
// INT_MIN is clamped to 2 digits and gives "0.3". The asterisk field is 12 = N + 6 wide.
TEST(AutoFormatDataTest, SignificantDigitsWithoutBlanks) {
  CheckAuto({
      {123.456, 4, u"123.5"},
      {-123.456, 4, u"-123.5"},
      {0.5, 3, u"0.50"},
      {0.0123, 3, u"1.23E-02"},
      {-0.0123, 3, u"-1.23E-02"},
      {0, 1, u"0.0"},  // N clamped to 2
      {0, 3, u"0.00"},
      {-0.0, 3, u"0.00"},
      {0, 16, u"0.000000000000000"},
      {0, 99, u"0.000000000000000"},  // N clamped to 16
      {1.0 / 3, 99, u"0.333333333333333"},
      {1.0 / 3, INT_MIN, u"0.3"},
      {12345.678, 3, u"1.23E+04"},
      {99.5, 3, u"99.5"},
      {9.9999, 3, u"10.00"},          // the rounding carries: one digit more
      {1.5e300, 6, u"************"},  // beyond two exponent digits: the whole field
      {kNaN, 6, u"NAN"},
      {kInf, 6, u"INF"},
      {-kInf, 6, u"-INF"},
  });
}

// Below(0.1) is not above 0.1, so it takes the scientific form and rounds up to 1.00E-01.
// Above(1000) with N = 3 is not below 10^2 and is scientific as well.
TEST(AutoFormatDataTest, PowersOfTenAndTheirNeighbours) {
  // The exponent is ln|x| / ln 10 rounded to a Double: exact powers of ten
  // give whole numbers. Magnitudes strictly between 0.1 and 10^(N-1) are
  // fixed.
  CheckAuto({
      {0.1, 3, u"1.00E-01"},  // 0.1 itself is not above 0.1
      {Below(0.1), 3, u"1.00E-01"},
      {Above(0.1), 3, u"0.10"},
      {1, 3, u"1.00"},
      {Below(1), 3, u"1.00"},
      {Above(1), 3, u"1.00"},
      {10, 3, u"10.0"},
      {Below(10), 3, u"10.00"},  // its logarithm is below 1: two decimals
      {Above(10), 3, u"10.0"},
      {100, 3, u"1.00E+02"},  // 10^(N-1) itself is not below 10^(N-1)
      {Below(100), 3, u"1.00E+02"},
      {1000, 3, u"1.00E+03"},
      {Below(1000), 3, u"1.00E+03"},
      {Above(1000), 3, u"1.00E+03"},
      {1000, 5, u"1000.0"},
      {Below(1000), 5, u"1000.0"},
      {Above(1000), 5, u"1000.0"},
      {1e15, 16, u"1.000000000000000E+15"},
      {Below(1e15), 16, u"9.999999999999999E+14"},
      {Above(1e15), 16, u"1.000000000000000E+15"},
      {1e14, 16, u"100000000000000.0"},
      {Above(1e14), 16, u"100000000000000.0"},
  });
}

TEST(AutoFormatDataTest, CommaReplacesThePoint) {
  // The comma replaces the point in the scientific mantissa too.
  EXPECT_EQ(AutoFormatData(1.5, 3, true), u"1,50");
  EXPECT_EQ(AutoFormatData(0.0123, 3, true), u"1,23E-02");
  EXPECT_EQ(AutoFormatData(1.5, 3, false), u"1.50");
}

// ---- The decimal separator never follows the locale ---------------------------

struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  std::string do_grouping() const override { return "\3"; }
  char do_thousands_sep() const override { return '.'; }
};

// Both locale tests call this, covering one call of each function that writes a decimal point.
// CreateParList's doubles go through AutoFormatData with 3 digits.
void ExpectPointFormats() {
  EXPECT_EQ(strff(1234.5, 0, 2), u"1234.50");
  EXPECT_EQ(strff(1.5, 12, -2), u" 1.50000E+00");
  EXPECT_EQ(FormatData(1234.5, 8, 1), u"  1234.5");
  EXPECT_EQ(SigDigStr(3.14159, 6, 3), u"  3.14");
  EXPECT_EQ(AutoFormatData(1234.5678, 6), u"1234.57");
  EXPECT_EQ(TimeString(3723.456, 0), u"01:02:03.45");
  EXPECT_EQ(CreateParList({1.5, 2.25}, false), u"[1.50,2.25]");
}

TEST(FormatLocaleTest, CppGlobalLocaleWithCommaIsIgnored) {
  // std::locale::global returns the locale it replaces. EXPECT failures do not leave the test, so
  // the restore below always runs.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  ExpectPointFormats();
  std::locale::global(previous);
}

// Restores the C locale and LOCPATH of the process when it goes.
class CLocaleGuard {
 public:
  // setlocale with nullptr only queries the current name. The name is copied because a later
  // setlocale call may overwrite the returned text.
  CLocaleGuard() : locale_(setlocale(LC_ALL, nullptr)) {
    const char* p = std::getenv("LOCPATH");
    hadLocPath_ = p != nullptr;
    if (hadLocPath_) locPath_ = p;
  }
  // LOCPATH is restored before setlocale, so the restoring call resolves names with the process's
  // original path.
  ~CLocaleGuard() {
    if (hadLocPath_) {
      setenv("LOCPATH", locPath_.c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
    setlocale(LC_ALL, locale_.c_str());
  }

 private:
  std::string locale_;
  std::string locPath_;
  // Separates an unset LOCPATH from one set to an empty value, so the destructor can choose
  // between unsetenv and setenv.
  bool hadLocPath_ = false;
};

// True when the C locale of the process now has "," as decimal separator.
bool SetCommaLocale(const char* name) {
  // A locale may load but still use "." as its separator, so the separator is checked as well as
  // the return value.
  return setlocale(LC_ALL, name) != nullptr && std::string(localeconv()->decimal_point) == ",";
}

TEST(FormatLocaleTest, CLocaleWithCommaIsIgnored) {
  // dir is declared before guard, so guard's destructor runs first and restores the locale while
  // the compiled files still exist.
  testing::TempDir dir;
  const CLocaleGuard guard;
  const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8",  "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                                    "ru_RU.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8", "de_DE",      "fr_FR"};
  std::string found;
  for (const char* name : candidates) {
    if (SetCommaLocale(name)) {
      found = name;
      break;
    }
  }
  // Machines with only C.UTF-8 installed: compile the German locale into a
  // temporary folder and load it from there (glibc reads LOCPATH on every
  // setlocale).
  if (found.empty()) {
    // localedef writes the compiled locale into the temporary folder. Its output is discarded, and
    // a non-zero status from system means it failed.
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + dir.File("de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      setenv("LOCPATH", dir.Path().c_str(), 1);
      if (SetCommaLocale("de_DE.UTF-8")) found = "de_DE.UTF-8 (compiled with localedef)";
    }
  }
  if (found.empty()) {
    // GTEST_SKIP leaves the test; guard and dir still restore the environment and clean up.
    GTEST_SKIP() << "no locale with a comma decimal separator is installed (tried de_DE, fr_FR, nl_NL, ru_RU, "
                    "es_ES, it_IT) and localedef could not compile one; the C++ locale test covers the rest";
  }
  SCOPED_TRACE(found);
  // The locale really is in force: printf follows it.
  char buf[16];
  // Checks that printf now writes "3,25". A passing ExpectPointFormats then cannot be explained by
  // the locale still being "C".
  std::snprintf(buf, sizeof buf, "%.2f", 3.25);
  EXPECT_STREQ(buf, "3,25");
  ExpectPointFormats();
}

// ---- TimeString ---------------------------------------------------------------

TEST(TimeStringTest, Formats) {
  // 3723.456 s is 1 h 2 min 3.456 s. Hundredths are cut, not rounded: 3.456 gives ".45" and 59.999
  // gives "59.99". Formats 2, 3 and 5 pad hours with a blank; formats 0, 1 and 4 pad them with a
  // zero.
  struct Case {
    double t;
    int format;
    const char16_t* expected;
  };
  // For the 12-hour rows, 00:05 is "12:05a", 12:00 is "12:00p" and 13:05 is " 1:05p". The duration
  // for +infinity and 1e300 is clamped to 3.6e15 s, which is 10^12 hours.
  const Case cases[] = {
      {3723.456, 0, u"01:02:03.45"},
      {3723.456, 1, u"01:02:03"},
      {3723.456, 2, u" 1h02"},
      {3723.456, 3, u" 1h02'03\""},
      {3723.456, 4, u"01:02"},
      {3723.456, 5, u" 1:02a"},
      {-5, 1, u"00:00:00"},
      {-5, 0, u"00:00:00.00"},
      {kNaN, 0, u"00:00:00.00"},
      {3600 * 13 + 60 * 5, 5, u" 1:05p"},
      {300, 5, u"12:05a"},
      {3600 * 12, 5, u"12:00p"},
      {3600 * 11 + 59 * 60, 5, u"11:59a"},
      {3600 * 23 + 60 * 7, 5, u"11:07p"},
      {10, 9, u""},
      {10, 6, u""},
      {10, 255, u""},
      {0.5, 0, u"00:00:00.50"},
      {59.999, 0, u"00:00:59.99"},
      {3600 * 10 + 1, 2, u"10h00"},
      {3600 * 100 + 61, 1, u"100:01:01"},
      {3600 * 100 + 61, 3, u"100h01'01\""},
      {3600.0 * 70000 + 7, 1, u"70000:00:07"},  // more than 65535 hours: written in full
      {kInf, 4, u"1000000000000:00"},
      {1e300, 4, u"1000000000000:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "TimeString(" << c.t << ", " << c.format << ")");
    // The int is narrowed to Byte, so 255 reaches TimeString as the largest format number and
    // still gives "".
    EXPECT_EQ(TimeString(c.t, static_cast<Byte>(c.format)), String(c.expected));
  }
}

// ---- Boolean and three-valued texts ---------------------------------------------

TEST(BoolToStrTest, EveryStyle) {
  const char16_t* const expected[][2] = {
      {u"TRUE", u"FALSE"}, {u"T", u"F"},   {u".T.", u".F."}, {u"1", u"0"},
      {u"-1", u"0"},       {u"FF", u"00"}, {u"YES", u"NO"},  {u"GOOD", u"BAD"},
  };
  for (int style = 0; style < 8; ++style) {
    SCOPED_TRACE(style);
    EXPECT_EQ(BoolToStr(true, style), String(expected[style][0]));
    EXPECT_EQ(BoolToStr(false, style), String(expected[style][1]));
  }
  // Every style outside 0..7, negatives and both ends of the Integer range included, gives the
  // pair of style 0.
  for (Integer style : {8, 99, -1, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(style);
    EXPECT_EQ(BoolToStr(true, style), u"TRUE");
    EXPECT_EQ(BoolToStr(false, style), u"FALSE");
  }
}

TEST(TriStateTest, StrToTriStateRecognisesTheTexts) {
  struct Case {
    const char16_t* text;
    TTriState expected;
  };
  // Only blanks are stripped, so a leading tab makes the text unknown. Single letters and "1.0"
  // are not accepted. "0" reads as tsUndefined, which matches the text style 1 writes for it.
  const Case cases[] = {
      {u"true", tsTrue},        {u"TRUE", tsTrue},     {u"  YES ", tsTrue}, {u"1", tsTrue},
      {u"+1", tsTrue},          {u"Yes", tsTrue},      {u"false", tsFalse}, {u" False", tsFalse},
      {u"-1", tsFalse},         {u"NO", tsFalse},      {u"0", tsUndefined}, {u"unknown", tsUndefined},
      {u"", tsUndefined},       {u"   ", tsUndefined}, {u"t", tsUndefined}, {u"y", tsUndefined},
      {u"\ttrue", tsUndefined},  // tabs are not blanks
      {u"tru e", tsUndefined},  {u"1.0", tsUndefined},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(StrToTriState(c.text), c.expected);
  }
}

TEST(TriStateTest, TriStateToStrTable) {
  const char16_t* const expected[][3] = {
      {u"false", u"true", u""},
      {u"-1", u"1", u"0"},
      {u"no", u"yes", u"unknown"},
  };
  for (int style = 0; style < 3; ++style) {
    SCOPED_TRACE(style);
    EXPECT_EQ(TriStateToStr(tsFalse, style), String(expected[style][0]));
    EXPECT_EQ(TriStateToStr(tsTrue, style), String(expected[style][1]));
    EXPECT_EQ(TriStateToStr(tsUndefined, style), String(expected[style][2]));
  }
  EXPECT_EQ(TriStateToStr(tsTrue, 3), u"true");
  EXPECT_EQ(TriStateToStr(tsFalse, -1), u"false");
  // 7 lies outside the enumeration, so it gets the tsUndefined text of style 2.
  EXPECT_EQ(TriStateToStr(static_cast<TTriState>(7), 2), u"unknown");
}

// Covers all three values in every style, out-of-range styles included (they write style 0). Each
// text is also checked padded with blanks and upper-cased. Style 0 writes "" for tsUndefined, and
// "" reads back as tsUndefined.
TEST(TriStateTest, EveryWrittenTextReadsBack) {
  for (Integer style : {0, 1, 2, 3, -1, 100}) {
    for (TTriState t : {tsFalse, tsTrue, tsUndefined}) {
      SCOPED_TRACE(::testing::Message() << "style " << style << " value " << static_cast<int>(t));
      EXPECT_EQ(StrToTriState(TriStateToStr(t, style)), t);
      EXPECT_EQ(StrToTriState(u"  " + TriStateToStr(t, style) + u" "), t);
      EXPECT_EQ(StrToTriState(AsciiUpperCase(TriStateToStr(t, style))), t);
    }
  }
}

TEST(BinStringTest, PicksOneOfTwo) {
  EXPECT_EQ(BinString(true, u"on", u"off"), u"on");
  EXPECT_EQ(BinString(false, u"on", u"off"), u"off");
  EXPECT_EQ(BinString(false, u"on", u""), u"");
}

// ---- CreateParList ------------------------------------------------------------

TEST(CreateParListTest, Integers) {
  struct Case {
    TIntArray a;
    bool trailingComma;
    Integer maxItems;
    const char16_t* expected;
  };
  // A maxItems of 0 or less, or at least the length, lists every item. For example, maxItems 2 of
  // three items gives "[1,2,...]".
  const Case cases[] = {
      {{1, 2, 3}, false, 0, u"[1,2,3]"},
      {{1, 2, 3}, false, 2, u"[1,2,...]"},
      {{1, 2, 3}, true, 0, u"[1,2,3],"},
      {{1, 2, 3}, true, 1, u"[1,...],"},
      {{1, 2, 3}, false, 3, u"[1,2,3]"},  // maxItems = length: nothing left out
      {{1, 2, 3}, false, 9, u"[1,2,3]"},
      {{1, 2, 3}, false, -1, u"[1,2,3]"},
      {{}, false, 0, u"[]"},
      {{}, true, 5, u"[],"},
      {{-5, 0, INT_MIN, INT_MAX}, false, 0, u"[-5,0,-2147483648,2147483647]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.expected));
    EXPECT_EQ(CreateParList(c.a, c.trailingComma, c.maxItems), String(c.expected));
  }
  // The two-argument forms always list every item. An empty span gives "[]".
  EXPECT_EQ(CreateParList({1, 2, 3}, false), u"[1,2,3]");
  EXPECT_EQ(CreateParList({7}, true), u"[7],");
  const TIntArray v{4, 5};
  EXPECT_EQ(CreateParList(std::span<const Integer>(v), false), u"[4,5]");
  EXPECT_EQ(CreateParList(std::span<const Integer>(), false), u"[]");
}

TEST(CreateParListTest, Doubles) {
  // Each item goes through AutoFormatData, so digits 3 turns -2 into "-2.00" and 0.0123 into
  // "1.23E-02". With digits 4 every mantissa gets three decimals.
  EXPECT_EQ(CreateParList(TDoubleArray{1.5, 0.0123, -2}, false, 0, 3), u"[1.50,1.23E-02,-2.00]");
  EXPECT_EQ(CreateParList(TDoubleArray{1.5, 0.0123, -2}, false, 2, 4), u"[1.500,1.230E-02,...]");
  EXPECT_EQ(CreateParList(TDoubleArray{1.5}, true, 0, 1), u"[1.5],");  // digits clamped to 2
  EXPECT_EQ(CreateParList(TDoubleArray{}, false, 0, 3), u"[]");
  // With 3 digits, 100.0 is not below 10^2, so it is written in scientific form.
  EXPECT_EQ(CreateParList({1.5, 0.0123, 100.0}, false), u"[1.50,1.23E-02,1.00E+02]");
  EXPECT_EQ(CreateParList({0.25}, true), u"[0.25],");
  const TDoubleArray v{3.14159};
  EXPECT_EQ(CreateParList(std::span<const Double>(v), false), u"[3.14]");
}

// ---- SortableNumericString ---------------------------------------------------------

TEST(SortableNumericStringTest, AlignsOnTheCharacter) {
  struct Case {
    const char16_t* s;
    Char c;
    Integer n;
    const char16_t* expected;
  };
  // Worked row: " 12.5" is stripped to "12.5", whose "." stands in column 3. Two blanks bring it
  // to column 5. A text without the character gets n blanks. A column of zero or less only strips.
  const Case cases[] = {
      {u" 12.5", u'.', 5, u"  12.5"},
      {u"125", u'.', 5, u"     125"},
      {u"1234.5", u'.', 5, u"1234.5"},  // already in column 5
      {u"123456.5", u'.', 5, u"123456.5"},
      {u"  1.5  ", u'.', 3, u" 1.5"},
      {u"1,5", u',', 4, u"  1,5"},
      {u"", u'.', 2, u"  "},
      {u"   ", u'.', 0, u""},
      {u"1.5", u'.', -3, u"1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.s));
    EXPECT_EQ(SortableNumericString(c.s, c.c, c.n), String(c.expected));
  }
  // "1.5" has its "." in column 2 and n is clamped to 4096. That gives 4094 blanks plus 3
  // characters, kMaxFieldWidth + 1 in all.
  EXPECT_EQ(SortableNumericString(u"1.5", u'.', INT_MAX).size(), static_cast<std::size_t>(kMaxFieldWidth) + 1);
}

}  // namespace
}  // namespace qmx

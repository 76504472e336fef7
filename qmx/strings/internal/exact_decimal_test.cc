#include "qmx/strings/internal/exact_decimal.h"

#include <locale.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "qmx/testing/test_support.h"

namespace qmx::detail {
namespace {

// The first `keep` rounded digits and the point position after rounding.
struct Rounded {
  std::string digits;
  int point;
};

Rounded RoundTo(long double x, int keep) {
  const ExactDecimal exact(x);
  String out;
  const bool carry = exact.AppendRounded(out, keep);
  return {ToUtf8(out), exact.PointPosition() + (carry ? 1 : 0)};
}

// glibc's printf converts long doubles exactly and rounds ties to even in
// the default rounding mode: an independent reference for the digits. It
// runs under the "C" numeric locale whatever the process has set.
class CNumericLocale {
 public:
  CNumericLocale() : c_(newlocale(LC_NUMERIC_MASK, "C", nullptr)), old_(uselocale(c_)) {}
  ~CNumericLocale() {
    uselocale(old_);
    freelocale(c_);
  }

 private:
  locale_t c_;
  locale_t old_;
};

Rounded PrintfRound(long double x, int keep) {
  CNumericLocale c;
  std::vector<char> buf(static_cast<std::size_t>(keep) + 64);
  std::snprintf(buf.data(), buf.size(), "%.*Le", keep - 1, std::fabs(x));
  const std::string s(buf.data());
  const std::size_t e = s.find('e');
  std::string digits = s.substr(0, 1) + (keep > 1 ? s.substr(2, e - 2) : "");
  return {digits, std::stoi(s.substr(e + 1)) + 1};
}

// Every test runs twice: with the fixed-point form allowed, and with every
// value forced onto the multi-limb form.
class ExactDecimalTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { gExactDecimalFixedPointEnabled = GetParam(); }
  void TearDown() override { gExactDecimalFixedPointEnabled = true; }
};

INSTANTIATE_TEST_SUITE_P(BothForms, ExactDecimalTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("FixedPoint") : std::string("Limbs");
                         });

TEST_P(ExactDecimalTest, TakesTheExpectedForm) {
  struct Case {
    long double x;
    bool fixedPoint;  // when allowed
  };
  const Case cases[] = {
      {123.456L, true},
      {0.1L, true},
      {1e-18L, true},
      {1e19L, true},
      {18446744073709551615.0L, true},   // 2^64 - 1: the largest integer part
      {18446744073709551616.0L, false},  // 2^64
      {1e-19L, false},                   // more than 124 fraction bits
      {static_cast<long double>(1e-300), false},
      {static_cast<long double>(1e300), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.x));
    EXPECT_EQ(ExactDecimal(c.x).UsesFixedPoint(), c.fixedPoint && GetParam());
  }
}

TEST_P(ExactDecimalTest, KnownExpansions) {
  struct Case {
    long double x;
    const char* digits;  // every significant digit of the exact value
    int point;
  };
  const Case cases[] = {
      {0.125L, "125", 0},
      {2.5L, "25", 1},
      {1024.0L, "1024", 4},
      // The double nearest 0.1 and the extended nearest 0.1.
      {static_cast<long double>(0.1), "1000000000000000055511151231257827021181583404541015625", 0},
      {0.1L, "1000000000000000000013552527156068805425093160010874271392822265625", 0},
      // 1e23 is not a double; the nearest one is below it. It is an extended.
      {static_cast<long double>(1e23), "99999999999999991611392", 23},
      {1e23L, "1", 24},
      {18446744073709551615.0L, "18446744073709551615", 20},  // 2^64 - 1
      {18446744073709551616.0L, "18446744073709551616", 20},  // 2^64
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    const ExactDecimal exact(c.x);
    EXPECT_EQ(exact.PointPosition(), c.point);
    const int n = static_cast<int>(std::string(c.digits).size());
    String out;
    EXPECT_FALSE(exact.AppendRounded(out, n));
    EXPECT_EQ(ToUtf8(out), c.digits);
    // Asking for more digits gives zeros after the end of the expansion.
    out.clear();
    exact.AppendRounded(out, n + 3);
    EXPECT_EQ(ToUtf8(out), std::string(c.digits) + "000");
  }
}

TEST_P(ExactDecimalTest, ExtremesOfTheFormat) {
  // Smallest double denormal 2^-1074 = 4.9406564584124654417656879286822137...e-324.
  Rounded r = RoundTo(static_cast<long double>(std::numeric_limits<double>::denorm_min()), 35);
  EXPECT_EQ(r.digits, "49406564584124654417656879286822137");
  EXPECT_EQ(r.point, -323);
  // Smallest extended denormal 2^-16445 = 3.6451995318824746025...e-4951.
  r = RoundTo(std::numeric_limits<long double>::denorm_min(), 20);
  EXPECT_EQ(r.digits, "36451995318824746025");
  EXPECT_EQ(r.point, -4950);
  const ExactDecimal tiny(std::numeric_limits<long double>::denorm_min());
  EXPECT_EQ(tiny.DigitCount(), 11495);  // 5^16445 has 11,495 digits
  // Largest extended 1.18973149535723176502e+4932.
  r = RoundTo(LDBL_MAX, 21);
  EXPECT_EQ(r.digits, "118973149535723176502");
  EXPECT_EQ(r.point, 4933);
  // Largest denormal: 63 mantissa bits times 5^16445, the longest expansion.
  const long double bigDenormal = LDBL_MIN - std::numeric_limits<long double>::denorm_min();
  const ExactDecimal longest(bigDenormal);
  EXPECT_EQ(longest.DigitCount(), 11514);
  EXPECT_EQ(RoundTo(bigDenormal, 40).digits, PrintfRound(bigDenormal, 40).digits);
}

TEST_P(ExactDecimalTest, TiesGoToTheEvenNeighbour) {
  struct Case {
    long double x;
    int keep;
    const char* digits;
    int point;
  };
  const Case cases[] = {
      {0.125L, 2, "12", 0},  // exact half, 2 is even
      {0.375L, 2, "38", 0},  // exact half, 7 is odd
      {2.5L, 1, "2", 1},
      {3.5L, 1, "4", 1},
      {9.5L, 1, "1", 2},  // carry: 10
      {999.5L, 3, "100", 4},
      {0.1L, 20, "10000000000000000000", 0},
      {0.1L, 22, "1000000000000000000014", 0},  // ...00135 rounds up: not a tie
      {1.25L, 2, "12", 1},
      {1.35L, 2, "14", 1},  // 1.35L is above 1.35
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<double>(c.x) << " keep " << c.keep);
    const Rounded r = RoundTo(c.x, c.keep);
    EXPECT_EQ(r.digits, c.digits);
    EXPECT_EQ(r.point, c.point);
  }
}

TEST_P(ExactDecimalTest, RoundingBeforeTheFirstDigit) {
  EXPECT_FALSE(ExactDecimal(0.5L).RoundsUpBeforeFirstDigit());  // tie: to 0
  EXPECT_TRUE(ExactDecimal(0.5000001L).RoundsUpBeforeFirstDigit());
  EXPECT_TRUE(ExactDecimal(0.6L).RoundsUpBeforeFirstDigit());
  EXPECT_FALSE(ExactDecimal(0.4999999L).RoundsUpBeforeFirstDigit());
  EXPECT_FALSE(ExactDecimal(500.0L).RoundsUpBeforeFirstDigit());
  EXPECT_TRUE(ExactDecimal(500.5L).RoundsUpBeforeFirstDigit());          // non-zero beyond the top limb digit
  EXPECT_TRUE(ExactDecimal(5000000000.25L).RoundsUpBeforeFirstDigit());  // non-zero in a lower limb
  EXPECT_FALSE(ExactDecimal(0.0L).RoundsUpBeforeFirstDigit());
  EXPECT_TRUE(ExactDecimal(0.0L).IsZero());
}

// Zero has no digit storage; rounding it must not look for any (this read
// before the digits once) and gives zeros.
TEST_P(ExactDecimalTest, ZeroRoundsToZeros) {
  for (const long double zero : {0.0L, -0.0L}) {
    for (const int keep : {1, 3, 20}) {
      SCOPED_TRACE(keep);
      const Rounded r = RoundTo(zero, keep);
      EXPECT_EQ(r.digits, std::string(static_cast<std::size_t>(keep), '0'));
    }
  }
}

TEST_P(ExactDecimalTest, MatchesPrintfOverTheWholeRange) {
  std::mt19937_64 rng(20240611);
  // Half the values over the whole exponent range, half where the
  // fixed-point form applies.
  std::uniform_int_distribution<int> exponent(-16440, 16380);
  std::uniform_int_distribution<int> nearOne(-124, 63);
  std::uniform_int_distribution<int> keepDist(1, 45);
  for (int i = 0; i < 3000; ++i) {
    const std::uint64_t m = rng() | (std::uint64_t{1} << 63);
    const long double x = std::ldexp(static_cast<long double>(m), (i % 2 == 0 ? exponent(rng) : nearOne(rng)) - 63);
    const int keep = keepDist(rng);
    const Rounded mine = RoundTo(x, keep);
    const Rounded ref = PrintfRound(x, keep);
    ASSERT_EQ(mine.digits, ref.digits) << "x=" << static_cast<double>(x) << " keep=" << keep;
    ASSERT_EQ(mine.point, ref.point) << "x=" << static_cast<double>(x) << " keep=" << keep;
  }
}

TEST_P(ExactDecimalTest, MatchesPrintfOnShortMantissasAndTies) {
  // Short mantissas make exact halves at the rounding digit common.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::uniform_int_distribution<std::uint64_t> mantissa(1, 4095);
  std::uniform_int_distribution<int> keepDist(1, 12);
  for (int i = 0; i < 5000; ++i) {
    const long double x = std::ldexp(static_cast<long double>(mantissa(rng)), exponent(rng));
    const int keep = keepDist(rng);
    const Rounded mine = RoundTo(x, keep);
    const Rounded ref = PrintfRound(x, keep);
    ASSERT_EQ(mine.digits, ref.digits) << "x=" << static_cast<double>(x) << " keep=" << keep;
    ASSERT_EQ(mine.point, ref.point) << "x=" << static_cast<double>(x) << " keep=" << keep;
  }
}

TEST(ExactDecimalFormsTest, BothFormsGiveTheSameDigits) {
  std::mt19937_64 rng(3);
  std::uniform_int_distribution<int> exponent(-124, 63);
  std::uniform_int_distribution<int> keepDist(1, 60);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t m = (rng() >> (rng() % 64)) | 1;
    const long double x = std::ldexp(static_cast<long double>(m), exponent(rng));
    const int keep = keepDist(rng);
    gExactDecimalFixedPointEnabled = true;
    const ExactDecimal fast(x);
    gExactDecimalFixedPointEnabled = false;
    const ExactDecimal slow(x);
    gExactDecimalFixedPointEnabled = true;
    ASSERT_EQ(fast.PointPosition(), slow.PointPosition()) << static_cast<double>(x);
    ASSERT_EQ(fast.DigitCount(), slow.DigitCount()) << static_cast<double>(x);
    ASSERT_EQ(fast.RoundsUpBeforeFirstDigit(), slow.RoundsUpBeforeFirstDigit()) << static_cast<double>(x);
    String a;
    String b;
    ASSERT_EQ(fast.AppendRounded(a, keep), slow.AppendRounded(b, keep)) << static_cast<double>(x);
    ASSERT_EQ(a, b) << static_cast<double>(x) << " keep " << keep;
  }
}

}  // namespace
}  // namespace qmx::detail

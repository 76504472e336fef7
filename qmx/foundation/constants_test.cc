#include "qmx/testing/test_support.h"

#include "qmx/foundation/constants.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace qmx {
namespace {

// Number of representable long doubles from a to b (0 if equal); gives up
// beyond `limit` and returns limit + 1.
int UlpSteps(long double a, long double b, int limit = 8) {
  if (a == b) return 0;
  const long double target = b;
  long double x = a;
  const long double dir = a < b ? std::numeric_limits<long double>::infinity()
                                : -std::numeric_limits<long double>::infinity();
  for (int steps = 1; steps <= limit; ++steps) {
    x = std::nextafter(x, dir);
    if (x == target) return steps;
  }
  return limit + 1;
}

std::string Sig20(long double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.19Le", v);
  return buf;
}

struct ConstantCase {
  const char* name;
  Extended value;
  // Reference to 40 significant digits (independent multiple-precision
  // computation); the compiler rounds it to the nearest extended value.
  Extended reference;
  // The published value of the constant, to 20 significant digits.
  const char* published;
};

// Mathematical constants and the logarithms of the limits.
const ConstantCase kConstants[] = {
    {"uc_e", uc_e, 2.718281828459045235360287471352662497757L, "2.7182818284590452352"},
    {"uc_etom1", uc_etom1, 0.3678794411714423215955237701614608674458L, "0.36787944117144232161"},
    {"uc_lg2", uc_lg2, 0.3010299956639811952137388947244930267682L, "0.30102999566398119520"},
    {"uc_lg5", uc_lg5, 0.6989700043360188047862611052755069732318L, "0.69897000433601880480"},
    {"uc_lge", uc_lge, 0.4342944819032518276511289189166050822944L, "0.43429448190325182765"},
    {"uc_lgPi", uc_lgPi, 0.4971498726941338543512682882908988736517L, "0.49714987269413385437"},
    {"uc_ln10", uc_ln10, 2.302585092994045684017991454684364207601L, "2.3025850929940456840"},
    {"uc_ln2", uc_ln2, 0.6931471805599453094172321214581765680755L, "0.69314718055994530937"},
    {"uc_lnPi", uc_lnPi, 1.144729885849400174143427351353058711647L, "1.1447298858494001741"},
    {"uc_PiH", uc_PiH, 1.570796326794896619231321691639751442099L, "1.5707963267948966193"},
    {"uc_PiSqr", uc_PiSqr, 9.869604401089358618834490999876151135314L, "9.8696044010893586185"},
    {"uc_Pitom1", uc_Pitom1, 0.3183098861837906715377675267450287240689L, "0.31830988618379067151"},
    {"uc_sqrt2", uc_sqrt2, 1.414213562373095048801688724209698078570L, "1.4142135623730950489"},
    {"uc_sqrt2pi", uc_sqrt2pi, 2.506628274631000502415765284811045253007L, "2.5066282746310005023"},
    {"uc_sqrt2pitom1", uc_sqrt2pitom1, 0.3989422804014326779399460599343818684759L,
     "0.39894228040143267793"},
    {"uc_GoldenR", uc_GoldenR, 1.618033988749894848204586834365638117720L, "1.6180339887498948481"},
    {"uc_lnMinDouble", uc_lnMinDouble, -744.4281322176367012472284719845078156232L,
     "-744.42813221763670128"},
    {"uc_lnMaxDouble", uc_lnMaxDouble, 709.7268368932282410737729112059729382691L,
     "709.72683689322824108"},
    {"uc_lnMaxExtended", uc_lnMaxExtended, 11356.44498882643763843677780662656503698L,
     "11356.444988826437639"},
    {"uc_lnMinExtended", uc_lnMinExtended, -11398.81786156805811725546872888021015150L,
     "-11398.817861568058117"},
    {"uc_lnMinReal", uc_lnMinReal, -88.73610788977535333353638615501265669855L,
     "-88.736107889775353331"},
    {"uc_lnMaxReal", uc_lnMaxReal, 88.02886178483590638891521844119460221683L,
     "88.028861784835906394"},
    {"uc_lnMinSingle", uc_lnMinSingle, -103.2108640766238913988316023453320402055L,
     "-103.21086407662389140"},
    {"uc_lnMaxSingle", uc_lnMaxSingle, 88.72200896539585169833245056265277878490L,
     "88.722008965395851701"},
};

TEST(UniversalConstantsTest, EachIsTheStoredTwentyDigitFigure) {
  for (const ConstantCase& c : kConstants) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value, std::strtold(c.published, nullptr)) << Sig20(c.value) << " vs " << c.published;
  }
}

TEST(UniversalConstantsTest, EachLiesWithinOneUnitOfItsDefinition) {
  for (const ConstantCase& c : kConstants) {
    SCOPED_TRACE(c.name);
    EXPECT_LE(UlpSteps(c.value, c.reference), 1) << Sig20(c.value) << " vs " << Sig20(c.reference);
  }
  // The stored e and sqrt 2 are one unit below and above the nearest values.
  EXPECT_EQ(UlpSteps(uc_e, 2.718281828459045235360287471352662497757L), 1);
  EXPECT_LT(uc_e, 2.718281828459045235360287471352662497757L);
  EXPECT_GT(uc_sqrt2, 1.414213562373095048801688724209698078570L);
  // uc_ln10, on which the number formatter relies, is the nearest value.
  EXPECT_EQ(uc_ln10, 2.302585092994045684017991454684364207601L);
}

TEST(UniversalConstantsTest, MatchTheMathLibraryConstantsWithinOneUnit) {
  EXPECT_LE(UlpSteps(uc_e, M_El), 1);
  EXPECT_LE(UlpSteps(uc_lge, M_LOG10El), 1);
  EXPECT_LE(UlpSteps(uc_ln2, M_LN2l), 1);
  EXPECT_EQ(uc_ln10, M_LN10l);
  EXPECT_LE(UlpSteps(uc_PiH, M_PI_2l), 1);
  EXPECT_LE(UlpSteps(uc_Pitom1, M_1_PIl), 1);
  EXPECT_LE(UlpSteps(uc_sqrt2, M_SQRT2l), 1);
}

TEST(UniversalConstantsTest, AgreeWithTheirDefinitionsComputedAtRunTime) {
  const long double pi = M_PIl;
  struct Case {
    const char* name;
    Extended value;
    long double computed;
  } cases[] = {
      {"uc_etom1", uc_etom1, 1.0L / M_El},
      {"uc_lg2", uc_lg2, std::log10(2.0L)},
      {"uc_lg5", uc_lg5, std::log10(5.0L)},
      {"uc_lgPi", uc_lgPi, std::log10(pi)},
      {"uc_lnPi", uc_lnPi, std::log(pi)},
      {"uc_PiSqr", uc_PiSqr, pi * pi},
      {"uc_sqrt2pi", uc_sqrt2pi, std::sqrt(2.0L * pi)},
      {"uc_sqrt2pitom1", uc_sqrt2pitom1, 1.0L / std::sqrt(2.0L * pi)},
      {"uc_GoldenR", uc_GoldenR, (1.0L + std::sqrt(5.0L)) / 2.0L},
      {"uc_lnMinDouble", uc_lnMinDouble, std::log(5.0e-324L)},
      {"uc_lnMaxDouble", uc_lnMaxDouble, std::log(1.7e308L)},
      {"uc_lnMaxExtended", uc_lnMaxExtended, std::log(1.1e4932L)},
      // 3.6e-4951 is a denormal with few significant bits; take its
      // logarithm from the decimal form instead.
      {"uc_lnMinExtended", uc_lnMinExtended, std::log(3.6L) - 4951 * M_LN10l},
      {"uc_lnMinReal", uc_lnMinReal, std::log(2.9e-39L)},
      {"uc_lnMaxReal", uc_lnMaxReal, std::log(1.7e38L)},
      {"uc_lnMinSingle", uc_lnMinSingle, std::log(1.5e-45L)},
      {"uc_lnMaxSingle", uc_lnMaxSingle, std::log(3.4e38L)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A few rounding steps of the run-time arithmetic, and the stored
    // figure's own unit, separate the two.
    EXPECT_LE(UlpSteps(c.value, c.computed), 3) << Sig20(c.value) << " vs " << Sig20(c.computed);
  }
}

TEST(UniversalConstantsTest, LimitsAreTheRoundedDecimalFigures) {
  struct Case {
    const char* name;
    Extended value;
    const char* text;
  } cases[] = {
      {"uc_MinReal", uc_MinReal, "2.9e-39"},       {"uc_MaxReal", uc_MaxReal, "1.7e+38"},
      {"uc_MinSingle", uc_MinSingle, "1.5e-45"},   {"uc_MaxSingle", uc_MaxSingle, "3.4e+38"},
      {"uc_MinDouble", uc_MinDouble, "5.0e-324"},  {"uc_MaxDouble", uc_MaxDouble, "1.7e+308"},
      {"uc_MaxExtended", uc_MaxExtended, "1.1e+4932"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value, std::strtold(c.text, nullptr));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1Le", c.value);
    EXPECT_STREQ(buf, c.text);
  }
  // The rounded figures lie inside the ranges of their formats.
  EXPECT_LT(uc_MaxDouble, static_cast<long double>(DBL_MAX));
  EXPECT_TRUE(std::isfinite(static_cast<double>(uc_MaxDouble)));
  EXPECT_LT(uc_MaxSingle, static_cast<long double>(FLT_MAX));
  EXPECT_LT(uc_MaxExtended, LDBL_MAX);
  EXPECT_GT(static_cast<double>(uc_MinDouble), 0.0);
  EXPECT_GT(static_cast<float>(uc_MinSingle), 0.0f);
}

TEST(UniversalConstantsTest, MinExtendedIsTheSmallestDenormal) {
  EXPECT_GT(uc_MinExtended, 0.0L);
  EXPECT_EQ(uc_MinExtended, std::numeric_limits<long double>::denorm_min());
  EXPECT_EQ(uc_MinExtended, std::ldexp(1.0L, -16445));
  volatile long double halving = uc_MinExtended;  // computed at run time
  halving = halving / 2;
  EXPECT_EQ(halving, 0.0L);
  EXPECT_EQ(Sig20(uc_MinExtended), "3.6451995318824746025e-4951");
  EXPECT_EQ(std::fpclassify(uc_MinExtended), FP_SUBNORMAL);
}

// ---- ln(n!) ----------------------------------------------------------------

TEST(LnFactorialTest, PublishedEntries) {
  ASSERT_EQ(uc_LnFactorial.size(), 1001u);
  EXPECT_EQ(uc_LnFactorial[0], 0.0);
  EXPECT_EQ(uc_LnFactorial[1], 0.0);
  EXPECT_EQ(uc_LnFactorial[2], 0.693147180559945);
  EXPECT_EQ(uc_LnFactorial[3], 1.79175946922806);
  EXPECT_EQ(uc_LnFactorial[1000], 5912.12817848816);
}

TEST(LnFactorialTest, EntriesAreRoundedToFifteenDigitsNotExact) {
  // ln 6 = 1.7917594692280550008...; the table keeps 15 digits, so its entry
  // is the double nearest to 1.79175946922806, not the nearest to ln 6.
  EXPECT_NE(uc_LnFactorial[3], std::log(6.0));
  EXPECT_NE(uc_LnFactorial[2], std::log(2.0));
}

TEST(LnFactorialTest, EveryEntryMatchesLogGammaWithinFifteenDigitRounding) {
  for (int n = 2; n <= 1000; ++n) {
    SCOPED_TRACE(n);
    const double entry = uc_LnFactorial[static_cast<std::size_t>(n)];
    const long double exact = std::lgamma(static_cast<long double>(n) + 1.0L);
    EXPECT_NEAR(entry / exact, 1.0, 1e-14);
    // Rounding to 15 significant digits moves the value by at most half a
    // unit of the 15th digit; converting that decimal to a double adds at
    // most half a double step, and lgammal itself errs by a few long double
    // steps.
    const long double unit = std::pow(10.0L, std::floor(std::log10(exact)) - 14);
    const long double slack = exact * (0.5L * DBL_EPSILON + 1e-17L);
    EXPECT_LE(std::fabs(entry - exact), 0.5L * unit + slack);
    // And the entry is the double of a 15-digit decimal: printing it with 15
    // digits and reading it back gives the same double.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", entry);
    EXPECT_EQ(std::strtod(buf, nullptr), entry) << buf;
  }
}

TEST(LnFactorialTest, GrowsLikeTheSumOfLogarithms) {
  // ln(n!) - ln((n-1)!) = ln n, up to the 15-digit rounding of both entries.
  for (int n = 2; n <= 1000; ++n) {
    SCOPED_TRACE(n);
    const double step = uc_LnFactorial[static_cast<std::size_t>(n)] -
                        uc_LnFactorial[static_cast<std::size_t>(n - 1)];
    const double entry = uc_LnFactorial[static_cast<std::size_t>(n)];
    const double unit = std::pow(10.0, std::floor(std::log10(entry)) - 14);
    EXPECT_NEAR(step, std::log(static_cast<double>(n)), unit + 4 * DBL_EPSILON * entry);
  }
}

}  // namespace
}  // namespace qmx

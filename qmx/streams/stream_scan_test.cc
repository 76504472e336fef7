#include "qmx/testing/test_support.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "qmx/foundation/types.h"
#include "qmx/platform/conversions.h"
#include "qmx/streams/stream_scan.h"
#include "qmx/testing/byte_streams.h"
#include "qmx/testing/stream_maker.h"

namespace qmx {
namespace {

using testing::RestOf;
using testing::StreamKind;
using testing::StreamMaker;
using namespace std::string_literals;

constexpr double kLimit = 1.7e308;

class StreamScanners : public ::testing::TestWithParam<StreamKind> {
 protected:
  std::unique_ptr<TStream> Make(const std::string& bytes) { return maker_.Make(GetParam(), bytes); }
  StreamMaker maker_;
};

INSTANTIATE_TEST_SUITE_P(Kinds, StreamScanners, ::testing::ValuesIn(testing::kAllStreamKinds),
                         [](const auto& info) { return std::string(testing::StreamKindName(info.param)); });

// Keeps the process-wide decimal separator for the length of a test.
class SeparatorScope {
 public:
  explicit SeparatorScope(Char separator) : saved_(FormatSettings.DecimalSeparator) {
    FormatSettings.DecimalSeparator = separator;
  }
  ~SeparatorScope() { FormatSettings.DecimalSeparator = saved_; }

 private:
  Char saved_;
};

TEST_P(StreamScanners, DecimalIntegers) {
  struct Case {
    std::string bytes;
    Integer value;
    std::string rest;
  };
  const Case cases[] = {
      {"  -42,x", -42, "x"},
      {"+7", 7, ""},
      {"\t5", 0, "5"},  // tabs are not skipped
      {"- 5", 0, "5"},
      {"+-3", 0, "3"},
      {"\r\n \n12 34", 12, "34"},
      {"", 0, ""},
      {"   ", 0, ""},
      {"abc", 0, "bc"},
      {"007;", 7, ""},
      {"12345678901x", 2147483647, ""},  // held at the 32-bit limit, all digits consumed
      {"2147483647 ", 2147483647, ""},
      {"2147483648 ", 2147483647, ""},
      {"-2147483648 ", -2147483647 - 1, ""},
      {"-2147483649 ", -2147483647 - 1, ""},
      {"-99999999999999999999999999", -2147483647 - 1, ""},
      {"4294967296", 2147483647, ""},  // would wrap to 0
      {"\xB2\x31", 0, "1"},            // superscript two is no digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto s = Make(c.bytes);
    EXPECT_EQ(ScanStreamDecimal(*s), c.value);
    EXPECT_EQ(RestOf(*s), c.rest);
  }
}

TEST_P(StreamScanners, DecimalIntegersInARow) {
  auto s = Make("12 -3\r\n+45\n\n  6");
  EXPECT_EQ(ScanStreamDecimal(*s), 12);
  EXPECT_EQ(ScanStreamDecimal(*s), -3);
  EXPECT_EQ(ScanStreamDecimal(*s), 45);
  EXPECT_EQ(ScanStreamDecimal(*s), 6);
  EXPECT_EQ(ScanStreamDecimal(*s), 0);
}

struct FPCase {
  std::string bytes;
  bool allowExponent;
  int mode;
  double value;
  std::string rest;
};

void CheckFP(std::unique_ptr<TStream> s, const FPCase& c) {
  const double v = ScanStreamFPNum(*s, c.allowExponent, c.mode);
  EXPECT_EQ(v, c.value);
  EXPECT_EQ(std::signbit(v), std::signbit(c.value));
  EXPECT_EQ(RestOf(*s), c.rest);
}

TEST_P(StreamScanners, FloatingPointNumbers) {
  const FPCase cases[] = {
      {" -1.5e3;x", true, 1, -1500, "x"},
      {"1,25 x", true, 2, 1.25, "x"},
      {"1,25 x", true, 1, 1, "25 x"},
      {"1,25 x", true, 3, 1.25, "x"},
      {"1.25 x", true, 3, 1.25, "x"},
      {"1.25 x", true, 2, 1, "25 x"},
      {"1.5", true, 5, 1, "5"},  // no separator accepted
      {"1,5", true, -1, 1, "5"},
      {"2E5", false, 1, 2, "5"},
      {"2e5", true, 1, 200000, ""},
      {"1.2.3", true, 1, 0, "3"},  // a second separator fails
      {"abc", true, 1, 0, "bc"},
      {"-", true, 1, 0, ""},
      {"+", true, 1, 0, ""},
      {"+5 ", true, 1, 5, ""},
      {"+-5", true, 1, 0, "5"},
      {"1E999", true, 1, kLimit, ""},
      {"-1E999 ", true, 1, -kLimit, ""},
      {"1E x", true, 1, 0, "x"},
      {"1E", true, 1, 0, ""},
      {"1E-", true, 1, 0, ""},
      {"E5", true, 1, 0, "5"},
      {"5.", true, 1, 5, ""},
      {".5x", true, 1, 0.5, ""},
      {"-.5x", true, 1, -0.5, ""},
      {".x", true, 1, 0, ""},
      {"-0", true, 1, -0.0, ""},
      {"5-x", true, 1, 5, "x"},  // a sign ends the number and is consumed
      {"1.5,x", true, 1, 1.5, "x"},
      {"1E+5,", true, 1, 100000, ""},
      {"1e-2 ", true, 1, 0.01, ""},
      {"1E5E7", true, 1, 100000, "7"},
      {"1E5.7", true, 3, 100000, "7"},
      {"1.E2 ", true, 1, 100, ""},
      {"\t\n\r 3 ", true, 1, 3, ""},
      {"0.1;", true, 1, 0.1, ""},
      {"9007199254740993;", true, 1, 9007199254740992.0, ""},  // halfway: to even
      {"1.7976931348623157e308 ", true, 1, kLimit, ""},         // the largest double, held at the limit
      {"1.69e308 ", true, 1, 1.69e308, ""},
      {"4.9e-324 ", true, 1, 4.9e-324, ""},
      {"1e-400 ", true, 1, 0, ""},
      {"-1e-400 ", true, 1, -0.0, ""},
      {"1E-4201x", true, 1, 0, ""},
      {"1E4201", true, 1, kLimit, ""},
  };
  for (const FPCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bytes << " exp " << c.allowExponent << " mode " << c.mode);
    CheckFP(Make(c.bytes), c);
  }
}

// The exponent keeps its leading digits while they are worth at most 4200:
// with 400 zeros after the point, 1E4201 is read as 1E420, that is 1e19.
TEST_P(StreamScanners, ExponentKeepsItsLeadingDigitsUpTo4200) {
  const std::string small = "0." + std::string(400, '0') + "1";
  CheckFP(Make(small + "E4201;x"), {"", true, 1, 1e19, "x"});
  CheckFP(Make(small + "E4200;x"), {"", true, 1, kLimit, "x"});
  CheckFP(Make(small + "E42012345 x"), {"", true, 1, 1e19, "x"});
  CheckFP(Make(small + "E+0420;x"), {"", true, 1, 1e19, "x"});
  // Exponent digits far beyond 32 bits do not wrap around into digits
  // that are collected again.
  CheckFP(Make(small + "E4201" + std::string(40, '9') + ";x"), {"", true, 1, 1e19, "x"});
  CheckFP(Make(small + "E4201" + std::string(40, '0') + ";x"), {"", true, 1, 1e19, "x"});
}

TEST_P(StreamScanners, ManyDigits) {
  CheckFP(Make(std::string(400, '1') + " x"), {"", true, 1, kLimit, "x"});
  CheckFP(Make("0." + std::string(5000, '3') + " x"), {"", true, 1, 1.0 / 3.0, "x"});
}

// Codes other than 1, 2 and 3 take no separator, 0 included, and the
// process-wide separator setting plays no part.
TEST_P(StreamScanners, OtherSeparatorCodesAcceptNone) {
  for (const char16_t setting : {u'.', u',', u'\u00B7'}) {
    SeparatorScope scope(setting);
    for (const int mode : {0, 4, -1, 255}) {
      SCOPED_TRACE(mode);
      CheckFP(Make("1.25 x"), {"", true, mode, 1, "25 x"});
      CheckFP(Make("1,25 x"), {"", true, mode, 1, "25 x"});
      CheckFP(Make("1\xB7" "25 x"), {"", true, mode, 1, "25 x"});
      CheckFP(Make("12e2 x"), {"", true, mode, 1200, "x"});
    }
  }
}

// Every prefix of a number ends the scan cleanly at the end of the stream.
TEST_P(StreamScanners, PrefixesOfNumbers) {
  const std::string text = " -12,345.678e-12;";
  for (std::size_t n = 0; n <= text.size(); ++n) {
    const std::string prefix = text.substr(0, n);
    SCOPED_TRACE(prefix);
    auto s = Make(prefix);
    const double v = ScanStreamFPNum(*s, true, dsBoth);
    EXPECT_TRUE(std::isfinite(v));
    // The comma is the separator; the point after it is a second one.
    EXPECT_EQ(s->Position(), static_cast<std::int64_t>(std::min(n, text.find('.') + 1)));
    if (n >= 6 && n <= 8) {
      EXPECT_EQ(v, -std::stod("12." + text.substr(5, n - 5)));
    }
    auto t = Make(prefix);
    ScanStreamDecimal(*t);
    EXPECT_EQ(t->Position(), static_cast<std::int64_t>(std::min(n, text.find(',', 0) + 1)));
  }
}

TEST(StreamScanBadInput, GarbageAndLongRuns) {
  std::mt19937 rng(99);
  std::string garbage(20000, '\0');
  for (char& c : garbage) c = static_cast<char>(rng());
  TStringStream s{std::string_view(garbage)};
  std::size_t calls = 0;
  while (s.Position() < s.Size()) {
    const double v = ScanStreamFPNum(s, true, dsBoth);
    ASSERT_TRUE(std::isfinite(v));
    ASSERT_LE(std::fabs(v), kLimit);
    ScanStreamDecimal(s);
    ASSERT_LE(++calls, garbage.size());
  }
  // A long run of white space or of digits is read through.
  TStringStream blanks{std::string(1 << 20, ' ') + "8"};
  EXPECT_EQ(ScanStreamDecimal(blanks), 8);
  TStringStream digits{std::string(1 << 20, '9') + "x"};
  EXPECT_EQ(ScanStreamDecimal(digits), 2147483647);
  EXPECT_EQ(digits.Position(), digits.Size());
}

}  // namespace
}  // namespace qmx

#include "qmx/testing/test_support.h"

#include <cmath>
#include <limits>

#include "qmx/dstruct/internal/numeric_text.h"
#include "qmx/platform/conversions.h"

namespace qmx::detail {
namespace {

TEST(IsIntText, AcceptsASignAndDigitsOnly) {
  struct Case {
    const char16_t* text;
    bool expected;
  };
  const Case cases[] = {
      {u"0", true},    {u"5", true},      {u"+7", true},   {u"-0012", true}, {u"+12", true},
      {u"1234567890123456789012", true},  // length is not limited
      {u"", false},    {u"-", false},     {u"+", false},   {u" 1", false},   {u"1 ", false},
      {u"1 2", false}, {u"1.0", false},   {u"a", false},   {u"--1", false},  {u"1-", false},
      {u"+-1", false}, {u"\uFF11", false},  // a full-width digit is not a digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(IsIntText(c.text), c.expected);
  }
}

TEST(ScanIntText, ReadsAndLeavesThePositionAfterTheNumber) {
  struct Case {
    const char16_t* text;
    Integer start;
    Integer value;
    Integer stop;
  };
  const Case cases[] = {
      {u"  -42abc", 1, -42, 6},  // pos on the a
      {u"7", 1, 7, 2},
      {u"7", 2, 0, 2},            // beyond the end: 0, pos unchanged
      {u"", 1, 0, 1},             // empty: 0, pos unchanged
      {u"", 5, 0, 5},
      {u"+15 20", 1, 15, 4},
      {u"+15 20", 4, 20, 7},      // the blank before 20 is skipped
      {u"abc", 1, 0, 1},          // no digits: 0, pos on the a
      {u"-x", 1, 0, 2},           // the sign is consumed
      {u"  ", 1, 0, 2},           // a blank in the last position is not skipped
      {u" ", 1, 0, 1},
      {u"12", 0, 12, 3},          // a position below 1 counts as 1
      {u"12", -5, 12, 3},
      {u"1\t2", 1, 1, 2},         // a tab is not a blank
      {u"\t2", 1, 0, 1},
      {u"007", 1, 7, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text) + " from " + std::to_string(c.start));
    Integer pos = c.start;
    EXPECT_EQ(ScanIntText(c.text, pos), c.value);
    EXPECT_EQ(pos, c.stop);
  }
}

TEST(ScanIntText, WrapsAroundModulo2To32) {
  struct Case {
    const char16_t* text;
    Integer value;
  };
  const Case cases[] = {
      {u"2147483647", 2147483647},
      {u"2147483648", std::numeric_limits<Integer>::min()},
      {u"-2147483648", std::numeric_limits<Integer>::min()},
      {u"4294967295", -1},
      {u"4294967296", 0},
      {u"4294967297", 1},
      {u"-4294967297", -1},
      // 10^20 mod 2^32 = 1661992960
      {u"100000000000000000000", 1661992960},
      // A very long digit string still ends and still wraps: 10^40 mod 2^32 = 0
      {u"10000000000000000000000000000000000000000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    Integer pos = 1;
    EXPECT_EQ(ScanIntText(c.text, pos), c.value);
    EXPECT_EQ(pos, static_cast<Integer>(std::u16string_view(c.text).size()) + 1);
  }
}

TEST(IsNumText, TestsForALeadingNumber) {
  struct Case {
    const char16_t* text;
    bool expected;
  };
  const Case cases[] = {
      {u" 3.25", true},   {u"3,25", true},   {u",5", false},   {u"1E+", true},     {u"12abc", true},
      {u"1.5 kg", true},  {u".", true},      {u"1E", true},    {u"", false},       {u"   ", false},
      {u"-x", false},     {u"1.2.3", false}, {u"E5", false},   {u"-1.5e3", true},  {u"+.5", true},
      {u"- 1", false},    {u"1e 5", false},  {u"1E+-5", false}, {u"1E5.3", true},  {u"1.E5", true},
      {u"1..2", false},   {u"1E.5", false},  {u"3-", true},    {u"1ee", false},    {u"++1", false},
      {u"1E4200", true},  {u"1E4201", false}, {u"1E-4201", false}, {u"1E00004200", true},
      {u"1E99999999999999999999", false},  // a long exponent neither overflows nor passes
      {u"\u0661", false},  // an Arabic-Indic digit is not a digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(IsNumText(c.text), c.expected);
  }
}

TEST(ScanNumText, ReadsTheNumberAndStopsOnTheNextCharacter) {
  struct Case {
    const char16_t* text;
    Integer start;
    double value;
    Integer stop;
  };
  const Case cases[] = {
      {u"1,5", 1, 1.5, 4},
      {u"2.", 1, 2, 3},
      {u"-1.5e3xyz", 1, -1500, 7},  // pos on the x
      {u"abc", 1, 0, 1},
      {u" 2,5 kg", 1, 2.5, 5},      // pos on the blank after the number
      {u"x=12.5;", 3, 12.5, 7},
      {u".5", 1, 0.5, 3},
      {u".", 1, 0, 2},              // a lone separator reads as 0
      {u"2E", 1, 2, 3},             // an exponent letter without digits is ignored
      {u"2E+", 1, 2, 4},
      {u"2e-3", 1, 0.002, 5},
      {u"1.2.3", 1, 0, 4},          // the second point is an error: 0, pos on it
      {u"", 1, 0, 1},
      {u"5", 3, 0, 3},              // beyond the end
      {u"  -7", 1, -7, 5},
      {u"7", 0, 7, 2},              // a position below 1 counts as 1
      {u"1E-400", 1, 0, 7},         // underflow gives 0
      {u"0.000001E-320", 1, 0, 14},
      {u"123456789012345678901234567890", 1, 1.2345678901234568e29, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    Integer pos = c.start;
    EXPECT_EQ(ScanNumText(c.text, pos), c.value);
    EXPECT_EQ(pos, c.stop);
  }
}

TEST(ScanNumText, ClampsToPlusMinus1Point7E308) {
  struct Case {
    const char16_t* text;
    double value;
  };
  const Case cases[] = {
      {u"1E5000", 1.7E308},     {u"-1E5000", -1.7E308},  {u"1E309", 1.7E308},
      {u"1.75E308", 1.7E308},   {u"-1.75e308", -1.7E308}, {u"1.6E308", 1.6E308},
      {u"1E4200", 1.7E308},     {u"1E-5000", 0},         {u"0.00001E314", 1.7E308},
      {u"0.00001E313", 1E308},
      {u"1E99999999999999999999", 1.7E308},  // exponent digits saturate
      {u"100000e-330", 0},  // 1E-325 is below the smallest double
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    Integer pos = 1;
    EXPECT_EQ(ScanNumText(c.text, pos), c.value);
    EXPECT_EQ(pos, static_cast<Integer>(std::u16string_view(c.text).size()) + 1);
  }
}

TEST(NumericText, IndependentOfFormatSettings) {
  // The library's separator setting changes the general conversions only;
  // the helpers read characters (std::from_chars never consults a locale).
  FormatSettings.DecimalSeparator = u',';
  Integer pos = 1;
  const double dot = ScanNumText(u"3.75", pos);
  pos = 1;
  const double comma = ScanNumText(u"3,75", pos);
  const bool leadingComma = IsNumText(u",75");
  const bool leadingDot = IsNumText(u".75");
  FormatSettings.DecimalSeparator = u'.';
  EXPECT_EQ(dot, 3.75);
  EXPECT_EQ(comma, 3.75);
  EXPECT_FALSE(leadingComma);
  EXPECT_TRUE(leadingDot);
}

}  // namespace
}  // namespace qmx::detail

/*
 * Tests the integer and float conversions, the separator taken from `FormatSettings`, and a few
 * `TStringList` rules. Failed parses must leave the output variable untouched. The fixture resets
 * the process-wide separator after each float test.
 */
#include "qmx/testing/test_support.h"

#include <clocale>
#include <cmath>
#include <limits>

#include "qmx/platform/conversions.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/string_list.h"

namespace qmx {
namespace {

TEST(IntConversions, WriteAndReadDecimal) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(-42), u"-42");
  // The minimum int64 needs all 20 characters of the buffer text.
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808");
  struct Case {
    const char16_t* text;
    std::int64_t value;
  };
  const Case good[] = {{u"12", 12},      {u"  -7 ", -7},          {u"+5", 5},
                       {u"$1F", 31},     {u"0x1f", 31},           {u"-$10", -16},
                       {u"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                       {u"-9223372036854775808", std::numeric_limits<std::int64_t>::min()}};
  for (const Case& c : good) {
    SCOPED_TRACE(ToUtf8(c.text));
    std::int64_t v = -1;
    EXPECT_TRUE(TryStrToInt64(c.text, v));
    EXPECT_EQ(v, c.value);
  }
  // Rejected inputs include an empty or blank string, a lone sign or prefix, a fraction, trailing
  // letters, 2^63, and a non-ASCII digit that `ToAscii` refuses.
  for (const char16_t* bad : {u"", u" ", u"-", u"1.5", u"12a", u"9223372036854775808", u"$", u"0x", u"\u0661"}) {
    SCOPED_TRACE(ToUtf8(bad));
    std::int64_t v = 77;
    EXPECT_FALSE(TryStrToInt64(bad, v));
    // The sentinel shows a failed parse does not write `value`.
    EXPECT_EQ(v, 77);
  }
}

TEST(IntConversions, StrToIntRaisesWithTheText) {
  try {
    StrToInt(u"abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'abc' is not a valid integer value");
  }
  EXPECT_THROW(StrToInt(u"2147483648"), EConvertError);
  EXPECT_EQ(StrToInt(u"-2147483648"), std::numeric_limits<std::int32_t>::min());
  // The same text that `StrToInt` rejects fits the 64-bit reader.
  EXPECT_EQ(StrToInt64(u"2147483648"), 2147483648LL);
}

class FloatConversionTest : public ::testing::Test {
 protected:
  // The separator is process-wide, so it is reset even when a test fails partway, so that later
  // tests do not see ','.
  void TearDown() override { FormatSettings.DecimalSeparator = u'.'; }
};

TEST_F(FloatConversionTest, GeneralFormat) {
  struct Case {
    double value;
    const char16_t* text;
  };
  // The cases cover the form switch at exponent 15 and below -4, round-ups that change the form,
  // denormals, and 0.1+0.2 collapsing to 0.3 at 15 digits.
  const Case cases[] = {
      {0, u"0"},
      {1, u"1"},
      {-2.5, u"-2.5"},
      {0.1, u"0.1"},
      {1.0 / 3, u"0.333333333333333"},
      {2.0 / 3, u"0.666666666666667"},
      {123456789012345.0, u"123456789012345"},
      {1234567890123456.0, u"1.23456789012346E15"},
      {1e20, u"1E20"},
      {0.0001, u"0.0001"},
      {0.00001, u"1E-5"},
      {1.5e-6, u"1.5E-6"},
      {1e-6, u"1E-6"},
      {100, u"100"},
      {-0.0, u"0"},
      {1.7e308, u"1.7E308"},
      {5e-324, u"4.94065645841247E-324"},
      // Rounding to 15 digits decides the form: a value that rounds up to
      // the next power of ten takes that power's form.
      {999999999999999.9, u"1E15"},
      {999999999999999.4, u"999999999999999"},
      {0.000099999999999999999, u"0.0001"},
      {9.99999999999999e-5, u"9.99999999999999E-5"},
      {123456.7890123456789, u"123456.789012346"},
      {0.1 + 0.2, u"0.3"},
      {-1e-300, u"-1E-300"},
      {1.5e300, u"1.5E300"},
      {12345678901234567890.0, u"1.23456789012346E19"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FloatToStr(c.value), c.text);
  }
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), u"NAN");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), u"-INF");
  EXPECT_EQ(SingleToStr(0.1f), u"0.1");
  EXPECT_EQ(SingleToStr(1.0f / 3), u"0.3333333");
}

TEST_F(FloatConversionTest, SeparatorComesFromSettingsNotFromTheCLocale) {
  // The C locale is changed to show that it has no effect on the output.
  std::setlocale(LC_NUMERIC, "C.UTF-8");
  FormatSettings.DecimalSeparator = u',';
  EXPECT_EQ(FloatToStr(2.5), u"2,5");
  EXPECT_EQ(FloatToStr(1.5e-6), u"1,5E-6");
  EXPECT_EQ(StrToFloat(u"2,5"), 2.5);
  // With ',' as separator, '.' is no longer accepted.
  EXPECT_THROW(StrToFloat(u"2.5"), EConvertError);
  FormatSettings.DecimalSeparator = u'.';
  EXPECT_EQ(FloatToStr(2.5), u"2.5");
  std::setlocale(LC_NUMERIC, "C");
}

TEST_F(FloatConversionTest, ReadsWhatItWrites) {
  for (double v : {0.1, -123.456, 1e300, 2.5e-300, 1.0 / 7, 6.02214076e23, 4.9e-324}) {
    SCOPED_TRACE(v);
    const double back = StrToFloat(FloatToStr(v));
    // The tolerance is relative, because 15 digits do not always reproduce a double exactly.
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
  }
}

TEST_F(FloatConversionTest, ParsingAcceptsOnlyNumbers) {
  struct Case {
    const char16_t* text;
    double value;
  };
  // A single mantissa digit on either side of the separator is enough ("-.5", "5."). "1e-400"
  // underflows to 0.
  const Case good[] = {{u" 1.5 ", 1.5}, {u"-.5", -0.5}, {u"5.", 5}, {u"1e3", 1000},
                       {u"1E-2", 0.01}, {u"+2", 2},      {u"1e-400", 0}, {u"INF", INFINITY}};
  for (const Case& c : good) {
    SCOPED_TRACE(ToUtf8(c.text));
    double v = -1;
    EXPECT_TRUE(TryStrToFloat(c.text, v));
    EXPECT_EQ(v, c.value);
  }
  // The rejected forms include a comma while '.' is the separator, a blank between sign and
  // digits, hex, and overflow.
  for (const char16_t* bad : {u"", u".", u"e5", u"1e", u"1.2.3", u"1,5", u"abc", u"1e400", u"- 1", u"0x10"}) {
    SCOPED_TRACE(ToUtf8(bad));
    double v = 7;
    EXPECT_FALSE(TryStrToFloat(bad, v));
    EXPECT_EQ(v, 7);
  }
  double nan = 0;
  EXPECT_TRUE(TryStrToFloat(u"NAN", nan));
  EXPECT_TRUE(std::isnan(nan));
  try {
    StrToFloat(u"x1");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'x1' is not a valid floating point value");
  }
}

// ---- TStringList ----------------------------------------------------------

TEST(StringList, IndexOfIgnoresCaseUnderTheLocale) {
  TStringList list{u"Apfel", u"\u00C4rger", u"Birne"};
  // The match ignores case beyond ASCII, so the upper and lower forms of the umlaut match.
  EXPECT_EQ(list.IndexOf(u"\u00E4RGER"), 1);
  EXPECT_EQ(list.IndexOf(u"birne"), 2);
  EXPECT_EQ(list.IndexOf(u"Kiwi"), -1);
  // Indexes out of range read as an empty string rather than raising.
  EXPECT_EQ(list[5], u"");
  EXPECT_EQ(list.Strings(-1), u"");
}

TEST(StringList, SortedListKeepsOrderAndFindsByHalving) {
  TStringList list;
  list.Add(u"pear");
  list.Add(u"Apple");
  list.SetSorted(true);
  EXPECT_EQ(list[0], u"Apple");
  EXPECT_EQ(list.Add(u"banana"), 1);
  // In a sorted list, the position comes from the order, so "zebra" goes last at index 3.
  EXPECT_EQ(list.Insert(0, u"zebra"), 3);  // the index is ignored when sorted
  EXPECT_EQ(list.IndexOf(u"BANANA"), 1);
  EXPECT_EQ(list.IndexOf(u"cherry"), -1);
  list.Delete(0);
  // A delete out of range is ignored, so the count drops only once.
  list.Delete(99);
  EXPECT_EQ(list.Count(), 3);
  // `Text` ends every line, the last one included, with CR LF.
  EXPECT_EQ(list.Text(), u"banana\r\npear\r\nzebra\r\n");
}

TEST(StringList, UnsortedInsertClampsIndex) {
  TStringList list;
  EXPECT_EQ(list.Insert(-5, u"a"), 0);
  // An unsorted insert clamps its index to 0..Count.
  EXPECT_EQ(list.Insert(99, u"b"), 1);
  list.SetStrings(0, u"c");
  // A set out of range is ignored.
  list.SetStrings(7, u"ignored");
  EXPECT_EQ(list.Text(), u"c\r\nb\r\n");
}

}  // namespace
}  // namespace qmx

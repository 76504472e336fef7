/*
 * Checks the text conversions of the platform string layer: UTF-8 in both directions with
 * malformed input and lone surrogates, the Windows-1252 mapping, ASCII-only case changes, the test
 * printer for String values, and the fixed-capacity ShortString with its code-page bytes, cut-off
 * and out-of-range access. Each test stands alone and uses only public functions.
 */
#include "qmx/testing/test_support.h"

#include <sstream>

#include "qmx/platform/short_string.h"
#include "qmx/platform/string.h"

namespace qmx {
namespace {

TEST(Utf8, RoundTripsEveryPlane) {
  const String text = u"a\u00E4\u20AC\U0001F600z";
  EXPECT_EQ(ToUtf8(text), "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
}

TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    String expected;
  };
  // Each row pairs malformed bytes with the expected text; the trace set at the top of the loop
  // names the failing row in the test output.
  const Case cases[] = {
      {"stray continuation", "a\x80" "b", u"a\uFFFDb"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
      {"truncated at end", "ab\xE2\x82", u"ab\uFFFD"},
      {"truncated before ASCII", "\xE2\x82z", u"\uFFFDz"},
      {"invalid lead byte", "\xFF", u"\uFFFD"},
      {"empty", "", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FromUtf8(c.bytes), c.expected);
  }
}

// A surrogate half without its partner, whether leading, trailing or alone, is written as the same
// three replacement bytes rather than dropped.
TEST(Utf8, UnpairedSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(ToUtf8(String(1, Char(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(ToUtf8(String{Char(0xDC00), u'x'}), "\xEF\xBF\xBDx");
  EXPECT_EQ(ToUtf8(String{Char(0xD83D)}), "\xEF\xBF\xBD");
}

// Every byte value must survive FromCp1252 then ToCp1252; the size assertion stops the test before
// the comparison if a byte was lost or turned into two units.
TEST(Cp1252, AllBytesRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const String text = FromCp1252(all);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(ToCp1252(text), all);
}

TEST(Cp1252, KnownMappings) {
  EXPECT_EQ(Cp1252ToChar(0x80), u'\u20AC');
  EXPECT_EQ(Cp1252ToChar(0x9F), u'\u0178');
  EXPECT_EQ(Cp1252ToChar(0xE4), u'\u00E4');
  EXPECT_EQ(Cp1252ToChar(0x81), u'\u0081');  // undefined byte keeps its value
  EXPECT_EQ(CharToCp1252(u'\u2014'), 0x97);
  EXPECT_EQ(CharToCp1252(u'\u4E2D'), '?');
  EXPECT_EQ(CharToCp1252(u'\u4E2D', 0), 0);
  EXPECT_FALSE(IsCp1252Char(u'\u0080'));  // C1 control replaced by the euro sign
  EXPECT_TRUE(IsCp1252Char(u'\u0081'));
  EXPECT_EQ(ToCp1252(u"\u00E4\u4E2D"), "\xE4?");
}

TEST(AsciiCase, OnlyAsciiLettersChange) {
  EXPECT_EQ(AsciiUpperCase(u"abz\u00E4["), u"ABZ\u00E4[");
  EXPECT_EQ(AsciiLowerCase(u"ABZ\u00C4@"), u"abz\u00C4@");
}

TEST(StringPrinter, ShowsReadableText) {
  std::ostringstream os;
  // Printable characters stay as UTF-8, while tab, quote and backslash are escaped; the lone
  // surrogate has no UTF-8 form, so it appears as its hex code.
  testing::PrintString(u"J\u00E4nner\t\"x\"\\\U0001F600" + String(1, Char(0xD800)), &os);
  EXPECT_EQ(os.str(), "u\"J\xC3\xA4nner\\t\\\"x\\\"\\\\\xF0\x9F\x98\x80\\xD800\"");
}

// ---- ShortString ----------------------------------------------------------

TEST(ShortString, ConstexprFromUtf8MapsToCodePage) {
  // The UTF-8 literal becomes one code-page byte per character at compile time, so four capacity
  // holds three bytes; Byte counts from 1, so Byte(2) is the second character.
  constexpr ShortString<4> jan("J\xC3\xA4n");
  static_assert(jan.Length() == 3);
  static_assert(jan.Byte(2) == 0xE4);
  EXPECT_EQ(jan.Bytes(), "J\xE4n");
  EXPECT_EQ(jan.ToString(), u"J\u00E4n");
  constexpr ShortString<8> euro("\xE2\x82\xAC" "5");
  EXPECT_EQ(euro.Bytes(), "\x80" "5");
}

TEST(ShortString, CutsAtMaximumLength) {
  constexpr ShortString<3> cut("abcdef");
  EXPECT_EQ(cut.ToString(), u"abc");
  const ShortString<2> fromText(StringView(u"xyz"));
  EXPECT_EQ(fromText.ToString(), u"xy");
  EXPECT_EQ(ShortString<255>(StringView(String(300, u'q'))).Length(), 255u);
}

TEST(ShortString, UnmappableCharactersBecomeQuestionMarks) {
  const ShortString<10> s(StringView(u"a\u4E2Db"));
  EXPECT_EQ(s.Bytes(), "a?b");
}

TEST(ShortString, AllBytesRoundTripThroughString) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const auto s = ShortString<255>::FromBytes(all);
  const String text = s;
  const ShortString<255> back{StringView(text)};
  EXPECT_EQ(back.Bytes(), all);
  EXPECT_TRUE(back == s);
}

TEST(ShortString, ByteOutsideRangeIsZeroAndEmptyIsEmpty) {
  constexpr ShortString<5> s("ab");
  // Because Byte counts from 1, index 0 lies outside the range just as index 3 does for a two-byte
  // value; both give 0.
  EXPECT_EQ(s.Byte(0), 0);
  EXPECT_EQ(s.Byte(3), 0);
  EXPECT_EQ(s.Byte(99), 0);
  EXPECT_TRUE(ShortString<5>().Empty());
  EXPECT_EQ(ShortString<5>().ToString(), u"");
}

}  // namespace
}  // namespace qmx

/*
 * Table-driven tests for the qmx string helpers. Each group fills an array of cases (function,
 * inputs, expected result) and loops over it, with SCOPED_TRACE so a failure names the call and
 * its arguments. Search and index functions return 1-based positions and 0 for "not found", as the
 * expected values show. Two local reference models, ReferenceSet and ReplaceByDeleteAndInsert, are
 * checked against the library on inputs drawn from a fixed-seed generator, so every run sees the
 * same cases. A final test calls every function on an empty view.
 */
#include "qmx/testing/test_support.h"

#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "qmx/strings/string_utils.h"

namespace qmx {
namespace {

// ---- One-text functions ---------------------------------------------------

struct TextCase {
  const char* name;
  // The pointer type must match String(StringView) exactly, so that each listed function can be
  // stored by taking its address.
  String (*fn)(StringView);
  String input;
  String expected;
};

TEST(StringUtils, OneTextFunctions) {
  // The cases require that StripLTBlanks removes only spaces and empties an all-space text. The
  // one-sided strips keep one space of an all-space text ("   " gives " "). Tabs and newlines
  // count as text, not blanks.
  const TextCase cases[] = {
      {"StripLTBlanks", StripLTBlanks, u"   ", u""},
      {"StripLTBlanks", StripLTBlanks, u"", u""},
      {"StripLTBlanks", StripLTBlanks, u"  a b  ", u"a b"},
      {"StripLTBlanks", StripLTBlanks, u"a", u"a"},
      {"StripLTBlanks", StripLTBlanks, u" a", u"a"},
      {"StripLTBlanks", StripLTBlanks, u"a ", u"a"},
      {"StripLTBlanks", StripLTBlanks, u"\tab\t", u"\tab\t"},
      {"StripLTBlanks", StripLTBlanks, u" \t \n ", u"\t \n"},
      {"StripLeadingBlanks", StripLeadingBlanks, u"   ", u" "},
      {"StripLeadingBlanks", StripLeadingBlanks, u" ", u" "},
      {"StripLeadingBlanks", StripLeadingBlanks, u"", u""},
      {"StripLeadingBlanks", StripLeadingBlanks, u"  a ", u"a "},
      {"StripLeadingBlanks", StripLeadingBlanks, u"  ab", u"ab"},
      {"StripLeadingBlanks", StripLeadingBlanks, u"\t a", u"\t a"},
      {"StripLeadingBlanks", StripLeadingBlanks, u" \ta", u"\ta"},
      {"StripTrailingBlanks", StripTrailingBlanks, u"   ", u" "},
      {"StripTrailingBlanks", StripTrailingBlanks, u"", u""},
      {"StripTrailingBlanks", StripTrailingBlanks, u" a  ", u" a"},
      {"StripTrailingBlanks", StripTrailingBlanks, u"a\t ", u"a\t"},
      {"StripTrailingBlanks", StripTrailingBlanks, u"a \t", u"a \t"},
      {"EnsureTrailingBkSlash", EnsureTrailingBkSlash, u"C:\\a", u"C:\\a\\"},
      {"EnsureTrailingBkSlash", EnsureTrailingBkSlash, u"C:\\", u"C:\\"},
      {"EnsureTrailingBkSlash", EnsureTrailingBkSlash, u"a/", u"a/\\"},
      {"EnsureTrailingBkSlash", EnsureTrailingBkSlash, u"", u""},
      {"ReverseString", ReverseString, u"abc", u"cba"},
      {"ReverseString", ReverseString, u"a", u"a"},
      {"ReverseString", ReverseString, u"", u""},
      {"ReverseString", ReverseString, u"ab cd", u"dc ba"},
      {"RemoveControlChars", RemoveControlChars, String(u"a\x01" u"b\tc\x1F d\x7F\x80\u00A0", 11),
       u"abc d\x7F\x80\u00A0"},
      {"RemoveControlChars", RemoveControlChars, String(u"\0x\r\n", 4), u"x"},
      {"RemoveControlChars", RemoveControlChars, u"", u""},
  };
  // Each case runs in its own trace scope, so a failing EXPECT_EQ reports the function name and
  // its input converted to UTF-8.
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "(\"" + ToUtf8(c.input) + "\")");
    EXPECT_EQ(c.fn(c.input), c.expected);
  }
}

// ---- Character + text functions -------------------------------------------

struct CharTextCase {
  const char* name;
  // Takes the character first and the text second, the same order the library functions use.
  String (*fn)(Char, StringView);
  Char c;
  String input;
  String expected;
};

TEST(StringUtils, CharAndTextFunctions) {
  // The strips are asymmetric. StripLeadingChars empties "xxx", but StripTrailingChars keeps one
  // character of an all-x text ("xxx" gives "x"). Both compare case-sensitively. The two Ensure
  // functions leave an empty text empty instead of returning the lone character.
  const CharTextCase cases[] = {
      {"StripLeadingChars", StripLeadingChars, u'x', u"xxx", u""},
      {"StripLeadingChars", StripLeadingChars, u'x', u"xxaxx", u"axx"},
      {"StripLeadingChars", StripLeadingChars, u'x', u"axx", u"axx"},
      {"StripLeadingChars", StripLeadingChars, u'x', u"", u""},
      {"StripLeadingChars", StripLeadingChars, u'X', u"xxa", u"xxa"},
      {"StripLeadingChars", StripLeadingChars, u' ', u"  a", u"a"},
      {"StripTrailingChars", StripTrailingChars, u'x', u"xxx", u"x"},
      {"StripTrailingChars", StripTrailingChars, u'x', u"x", u"x"},
      {"StripTrailingChars", StripTrailingChars, u'x', u"axxx", u"a"},
      {"StripTrailingChars", StripTrailingChars, u'x', u"xax", u"xa"},
      {"StripTrailingChars", StripTrailingChars, u'x', u"", u""},
      {"StripTrailingChars", StripTrailingChars, u'x', u"aX", u"aX"},
      {"EnsureTrailingChar", EnsureTrailingChar, u';', u"a", u"a;"},
      {"EnsureTrailingChar", EnsureTrailingChar, u';', u"a;", u"a;"},
      {"EnsureTrailingChar", EnsureTrailingChar, u';', u";a", u";a;"},
      {"EnsureTrailingChar", EnsureTrailingChar, u';', u"", u""},
      {"EnsureLeadingChar", EnsureLeadingChar, u'/', u"a", u"/a"},
      {"EnsureLeadingChar", EnsureLeadingChar, u'/', u"/a", u"/a"},
      {"EnsureLeadingChar", EnsureLeadingChar, u'/', u"a/", u"/a/"},
      {"EnsureLeadingChar", EnsureLeadingChar, u'/', u"", u""},
  };
  for (const CharTextCase& c : cases) {
    // String(1, c.c) turns the single character into a one-character text, so ToUtf8 can print it
    // in the trace.
    SCOPED_TRACE(std::string(c.name) + "('" + ToUtf8(String(1, c.c)) + "', \"" + ToUtf8(c.input) + "\")");
    EXPECT_EQ(c.fn(c.c, c.input), c.expected);
  }
}

// ---- Fixed width ----------------------------------------------------------

struct WidthCase {
  const char* name;
  // The width is a Byte, so a width test can reach at most 255.
  String (*fn)(StringView, Byte);
  String input;
  Byte n;
  String expected;
};

TEST(StringUtils, FixedWidth) {
  // A text longer than the width is cut to its first n characters by all three functions;
  // RightString does not keep the tail ("abcdef", 3 gives "abc"). When CenterString pads, it puts
  // the smaller half on the left. For "ab" at width 5 the padding is 3: 1 space goes left and 2 go
  // right.
  const WidthCase cases[] = {
      {"LeftString", LeftString, u"ab", 4, u"ab  "},
      {"LeftString", LeftString, u"abcdef", 3, u"abc"},
      {"LeftString", LeftString, u"abc", 3, u"abc"},
      {"LeftString", LeftString, u"abc", 0, u""},
      {"LeftString", LeftString, u"", 2, u"  "},
      {"LeftString", LeftString, u"", 0, u""},
      {"RightString", RightString, u"abcdef", 3, u"abc"},
      {"RightString", RightString, u"ab", 4, u"  ab"},
      {"RightString", RightString, u"ab", 2, u"ab"},
      {"RightString", RightString, u"ab", 0, u""},
      {"RightString", RightString, u"", 3, u"   "},
      {"CenterString", CenterString, u"ab", 5, u" ab  "},
      {"CenterString", CenterString, u"ab", 6, u"  ab  "},
      {"CenterString", CenterString, u"ab", 3, u"ab "},
      {"CenterString", CenterString, u"ab", 2, u"ab"},
      {"CenterString", CenterString, u"abcdef", 3, u"abc"},
      {"CenterString", CenterString, u"a", 4, u" a  "},
      {"CenterString", CenterString, u"", 3, u"   "},
      {"CenterString", CenterString, u"", 0, u""},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "(\"" + ToUtf8(c.input) + "\", " + std::to_string(c.n) + ")");
    EXPECT_EQ(c.fn(c.input, c.n), c.expected);
  }
}

// At the largest Byte width, centring "x" leaves 254 spaces to split, 127 on each side. The
// 300-character text is cut to exactly 255 characters.
TEST(StringUtils, FixedWidthReachesTheFullByteRange) {
  EXPECT_EQ(LeftString(u"x", 255), u"x" + String(254, u' '));
  EXPECT_EQ(RightString(u"x", 255), String(254, u' ') + u"x");
  EXPECT_EQ(CenterString(u"x", 255), String(127, u' ') + u"x" + String(127, u' '));
  const String long300(300, u'q');
  EXPECT_EQ(LeftString(long300, 255), String(255, u'q'));
  EXPECT_EQ(CenterString(long300, 255), String(255, u'q'));
}

// MultiChar never returns an empty text. Any count of 0 or less, including INT_MIN, gives one
// character. Any count above 255, including INT_MAX, gives 255.
TEST(StringUtils, MultiCharClampsTheCountTo1Through255) {
  const struct {
    Integer n;
    std::size_t length;
  } cases[] = {{0, 1}, {-5, 1}, {INT_MIN, 1}, {1, 1}, {3, 3}, {254, 254}, {255, 255}, {256, 255}, {1000, 255}, {INT_MAX, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(MultiChar(u'-', c.n), String(c.length, u'-'));
  }
  // A character outside Latin-1 is repeated as the single UTF-16 unit it is.
  EXPECT_EQ(MultiChar(u'\u20AC', 2), u"\u20AC\u20AC");
}

// The cases require abbreviation exactly when the length exceeds n. The result is the first n-2
// characters plus "..", e.g. "abcdefgh" at 5 gives "abc" + "..". For n below 3 only ".." is left.
// An empty text with n = -1 also gives "..", since 0 > -1. INT_MIN must not overflow into a long
// result.
TEST(StringUtils, AbbrevString) {
  const struct {
    String input;
    Integer n;
    String expected;
  } cases[] = {
      {u"abcdefgh", 5, u"abc.."}, {u"abcdef", 5, u"abc.."}, {u"abcde", 5, u"abcde"}, {u"abc", 10, u"abc"},
      {u"abc", 2, u".."},         {u"abc", 1, u".."},       {u"abc", 0, u".."},      {u"abc", -3, u".."},
      {u"abc", INT_MIN, u".."},   {u"abc", INT_MAX, u"abc"}, {u"ab", 2, u"ab"},       {u"abc", 3, u"abc"},
      {u"", 0, u""},              {u"", 5, u""},            {u"", -1, u".."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.input) + ", " + std::to_string(c.n));
    EXPECT_EQ(AbbrevString(c.input, c.n), c.expected);
  }
}

// ---- Searching ------------------------------------------------------------

struct NumberedPosCase {
  // Text to look for; an empty sub never matches.
  String sub;
  String s;
  // 1-based position where the search begins; values below 1 act as 1.
  Integer start;
  // Which occurrence to return, counting from start; values of 0 or less find nothing.
  Integer n;
  bool ignoreCase;
  // 1-based position of that occurrence, or 0.
  Integer expected;
};

TEST(StringUtils, NumberedPos) {
  // In "xabyabzab", "ab" sits at 2, 5 and 8. With start 3 and n 2, the first hit is 5 and the
  // second is 8. A match beginning exactly at start counts. Positions count UTF-16 code units, so
  // in "a😀b😀" the second emoji begins at unit 5. Ignoring case folds only ASCII letters, so Ä does
  // not match ä, and š does not match Š.
  const NumberedPosCase cases[] = {
      {u"ab", u"xabyabzab", 1, 2, false, 5},
      {u"ab", u"xabyabzab", 3, 2, false, 8},
      {u"ab", u"xabyabzab", 1, 4, false, 0},
      {u"ab", u"xabyabzab", 1, 3, false, 8},
      {u"ab", u"xabyabzab", 1, 1, false, 2},
      {u"ab", u"xabyabzab", 2, 1, false, 2},
      {u"ab", u"xabyabzab", 3, 1, false, 5},
      // start below 1 counts as 1
      {u"ab", u"xabyabzab", 0, 1, false, 2},
      {u"ab", u"xabyabzab", -7, 2, false, 5},
      {u"ab", u"xabyabzab", INT_MIN, 3, false, 8},
      // start at and beyond the end
      {u"b", u"xabyabzab", 9, 1, false, 9},
      {u"ab", u"xabyabzab", 9, 1, false, 0},
      {u"ab", u"xabyabzab", 10, 1, false, 0},
      {u"ab", u"xabyabzab", INT_MAX, 1, false, 0},
      // n <= 0 and an empty sub find nothing
      {u"ab", u"xabyabzab", 1, 0, false, 0},
      {u"ab", u"xabyabzab", 1, -1, false, 0},
      {u"ab", u"xabyabzab", 1, INT_MIN, false, 0},
      {u"", u"xabyabzab", 1, 1, false, 0},
      {u"", u"", 1, 1, false, 0},
      {u"a", u"", 1, 1, false, 0},
      {u"abc", u"ab", 1, 1, false, 0},
      // occurrences never overlap
      {u"aa", u"aaaa", 1, 2, false, 3},
      {u"aa", u"aaa", 1, 2, false, 0},
      {u"aa", u"aaaa", 2, 1, false, 2},
      {u"aa", u"aaaa", 2, 2, false, 0},
      // ASCII case
      {u"AB", u"xabyABzAb", 1, 1, false, 5},
      {u"AB", u"xabyABzAb", 1, 3, true, 8},
      {u"ab", u"xabyABzAb", 1, 2, true, 5},
      {u"\u00C4", u"\u00E4\u00C4", 1, 1, true, 2},
      {u"\u00C4", u"\u00E4", 1, 1, true, 0},
      // characters above 255 and surrogates are matched as they are
      {u"\U0001F600", u"a\U0001F600b\U0001F600", 1, 2, false, 5},
      {u"\u0161", u"Sa\u0160\u0161", 1, 1, true, 4},
  };
  for (const NumberedPosCase& c : cases) {
    // The trace line spells out all five arguments, since the cases differ only in start, n and
    // case handling.
    SCOPED_TRACE(ToUtf8(c.sub) + " in " + ToUtf8(c.s) + " start " + std::to_string(c.start) + " n " +
                 std::to_string(c.n) + (c.ignoreCase ? " ignoring case" : ""));
    EXPECT_EQ(NumberedPos(c.sub, c.s, c.start, c.n, c.ignoreCase), c.expected);
  }
}

// PosLast returns the last match of a non-overlapping scan from the left, not the rightmost
// possible start. In "aaaaa", "aa" matches at 1 and 3, so the answer is 3 rather than 4. The
// search is case-sensitive.
TEST(StringUtils, PosLastScansNonOverlappingFromTheLeft) {
  const struct {
    String sub;
    String s;
    Integer expected;
  } cases[] = {
      {u"..", u"ab..cd..ef", 7}, {u"aa", u"aaa", 1},  {u"aa", u"aaaa", 3}, {u"aa", u"aaaaa", 3},
      {u"b", u"abab", 4},        {u"abc", u"abc", 1}, {u"x", u"abc", 0},   {u"", u"abc", 0},
      {u"", u"", 0},             {u"a", u"", 0},      {u"A", u"aaa", 0},   {u"abcd", u"abc", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.sub) + " in " + ToUtf8(c.s));
    EXPECT_EQ(PosLast(c.sub, c.s), c.expected);
  }
}

TEST(StringUtils, StringIxWithAList) {
  // Without a flag StringIx compares case-sensitively. The flag true also means case-sensitive,
  // and false ignores ASCII case. The result is the 1-based index of the first entry equal to the
  // whole text: duplicates give the first, and a prefix of an entry does not match.
  EXPECT_EQ(StringIx(u"B", {u"a", u"b"}), 0);
  EXPECT_EQ(StringIx(u"B", false, {u"a", u"b"}), 2);
  EXPECT_EQ(StringIx(u"B", true, {u"a", u"b"}), 0);
  EXPECT_EQ(StringIx(u"b", {u"a", u"b", u"b"}), 2);
  EXPECT_EQ(StringIx(u"a", {u"a", u"b"}), 1);
  EXPECT_EQ(StringIx(u"", {u"a", u""}), 2);
  EXPECT_EQ(StringIx(u"", {}), 0);
  EXPECT_EQ(StringIx(u"a", false, {}), 0);
  EXPECT_EQ(StringIx(u"ab", {u"a", u"abc"}), 0);
  EXPECT_EQ(StringIx(u"AbC", false, {u"x", u"aBc"}), 2);
  // only ASCII letters fold
  EXPECT_EQ(StringIx(u"\u00C4", false, {u"\u00E4"}), 0);
  EXPECT_EQ(StringIx(u"\u00C4", false, {u"\u00E4", u"\u00C4"}), 2);
}

TEST(StringUtils, StringIxWithAnArrayOfText) {
  // The list holds "Two" at 2 and "two" at 4, which lets the cases tell a case-sensitive hit (4)
  // from a case-ignoring one (2).
  const TStrArray list = {u"one", u"Two", u"three", u"two"};
  EXPECT_EQ(StringIx(u"two", list), 4);
  EXPECT_EQ(StringIx(u"two", true, list), 4);
  EXPECT_EQ(StringIx(u"two", false, list), 2);
  EXPECT_EQ(StringIx(u"THREE", false, list), 3);
  EXPECT_EQ(StringIx(u"four", false, list), 0);
  EXPECT_EQ(StringIx(u"one", TStrArray{}), 0);
  // A span overload is exercised too. subspan(1) drops "one", so the remaining list has no match
  // and gives 0.
  EXPECT_EQ(StringIx(u"one", std::span<const String>(list).subspan(1)), 0);
}

TEST(StringUtils, FindFirstNonBlankAndDigit) {
  const struct {
    String s;
    Integer nonBlank;
    Integer digit;
  } cases[] = {
      {u"  x", 3, 0},   {u"   ", 0, 0}, {u"", 0, 0},           {u"x", 1, 0},
      {u"\t x", 1, 0},  {u" 7", 2, 2},  {u"abc7d9", 1, 4},     {u"0", 1, 1},
      {u"  a9", 3, 4},  {u"\u0663", 1, 0}, {u"\uFF11x1", 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.s));
    EXPECT_EQ(FindFirstNonBlank(c.s), c.nonBlank);
    EXPECT_EQ(FindFirstDigit(c.s), c.digit);
  }
}

TEST(StringUtils, TestAllChar) {
  // An empty text is never "all a". Matching is case-sensitive, so "A" fails for 'a'.
  EXPECT_FALSE(TestAllChar(u"", u'a'));
  EXPECT_TRUE(TestAllChar(u"a", u'a'));
  EXPECT_TRUE(TestAllChar(u"aaa", u'a'));
  EXPECT_FALSE(TestAllChar(u"aab", u'a'));
  EXPECT_FALSE(TestAllChar(u"baa", u'a'));
  EXPECT_FALSE(TestAllChar(u"A", u'a'));
  EXPECT_TRUE(TestAllChar(u"   ", u' '));
}

TEST(StringUtils, EqualAnsiStringsFoldsCaseUnderTheLocale) {
  const struct {
    String a;
    String b;
    bool equal;
  } cases[] = {
      {u"abc", u"ABC", true},
      {u"abc", u"abd", false},
      {u"ab", u"abc", false},
      {u"abc", u"ab", false},
      {u"", u"", true},
      {u"a", u"", false},
      {u"\u00E4\u00F6\u00FC", u"\u00C4\u00D6\u00DC", true},  // äöü / ÄÖÜ
      {u"stra\u00DFe", u"STRASSE", false},                  // one character is not two
      {u"\u00E4", u"a", false},
      // each text ends at its first NUL
      {String(u"ab\0x", 4), String(u"AB\0y", 4), true},
      {String(u"ab\0", 3), u"ab", true},
      {u"", String(u"\0abc", 4), true},
      {String(u"a\0", 2), u"ab", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.a) + " vs " + ToUtf8(c.b));
    EXPECT_EQ(EqualAnsiStrings(c.a, c.b), c.equal);
    // Both argument orders are checked, so the comparison is required to be symmetric.
    EXPECT_EQ(EqualAnsiStrings(c.b, c.a), c.equal);
  }
}

// ---- Character sets -------------------------------------------------------

struct CharSetCase {
  // The text whose characters are tested against the set.
  String s;
  // The set, written as plain characters mixed with the macros //dig, //lc, //uc, //31dwn and
  // //128up.
  String charSet;
  // True if any character of s lies in the set.
  bool contains;
  // True if any character of s lies outside the set. For an empty s, both this and contains are
  // false.
  bool containsOtherThan;
};

TEST(StringUtils, StringContainsWithMacros) {
  // An empty set contains nothing, so every character of a non-empty text counts as "other than".
  // Macros match only in full and in lower case, with two slashes; "//DIG", "//di" and "/dig" are
  // read character by character as plain text.
  const CharSetCase cases[] = {
      {u"abc", u"//dig", false, true},
      {u"123", u"//dig", true, false},
      {u"12a", u"//dig", true, true},
      {u"a1", u"//dig", true, true},
      {u"", u"//dig", false, false},
      {u"", u"", false, false},
      {u"abc", u"", false, true},
      {u"3.5e+2", u"//dig.,+-", true, true},
      {u"3.5,+2", u"//dig.,+-", true, false},
      {u"helloworld", u"//lc", true, false},
      {u"Hello", u"//lc", true, true},
      {u"HELLO", u"//lc", false, true},
      {u"HELLO", u"//uc", true, false},
      {u"Hello", u"//uc//lc", true, false},
      {u"Hello1", u"//uc//lc", true, true},
      {u"Hello1", u"//lc//dig//uc", true, false},
      // 0..31 and 128..255, with their borders
      {String(u"\0\x1F", 2), u"//31dwn", true, false},
      {u"\t ", u"//31dwn", true, true},
      {u" ", u"//31dwn", false, true},
      {u"\x80\u00FF", u"//128up", true, false},
      {u"\x7F", u"//128up", false, true},
      {u"\u00E9t\u00E9", u"//128up", true, true},
      {u"\u00E9t\u00E9", u"//128up//lc", true, false},
      // plain characters stand for themselves
      {u"x", u"xyz", true, false},
      {u"/", u"//dig", false, true},
      {u"d", u"//dig", false, true},
      {u"dig", u"dig", true, false},
      // an incomplete or differently cased macro is plain text
      {u"/", u"//di", true, false},
      {u"5", u"//DIG", false, true},
      {u"D/", u"//DIG", true, false},
      {u"5", u"/dig", false, true},
      {u"/", u"/dig", true, false},
  };
  for (const CharSetCase& c : cases) {
    SCOPED_TRACE("\"" + ToUtf8(c.s) + "\" / \"" + ToUtf8(c.charSet) + "\"");
    EXPECT_EQ(StringContains(c.s, c.charSet), c.contains);
    EXPECT_EQ(StringContainsOtherThan(c.s, c.charSet), c.containsOtherThan);
  }
}

TEST(StringUtils, CharSetMacrosNextToSlashesExpandOnce) {
  // The already-documented patterns are checked here. In "//d//dig", the first "//d" is not a
  // macro, so '/' and 'd' join the set as plain characters while the later "//dig" adds the
  // digits. A set built only from macros contains no '/'.
  const CharSetCase cases[] = {
      // "///dig" is "/" plus the digits
      {u"/", u"///dig", true, false},
      {u"5", u"///dig", true, false},
      {u"d", u"///dig", false, true},
      // "////lc": the first "//lc" starts at the third '/', leaving "//" + a..z
      {u"/", u"////lc", true, false},
      {u"q/", u"////lc", true, false},
      {u"l", u"////lc", true, false},
      {u"L", u"////lc", false, true},
      // a repeated macro expands on a later pass
      {u"/", u"//lc//lc", false, true},
      {u"z", u"//lc//lc", true, false},
      // leftovers next to a macro stay plain characters
      {u"/", u"//d//dig", true, false},
      {u"d", u"//d//dig", true, false},
      {u"i", u"//d//dig", false, true},
      {u"9", u"//d//dig", true, false},
      {String(u"/\0", 2), u"////31dwn", true, false},
      {u"\u00FF/", u"///128up", true, false},
      {u"/", u"//31dwn//128up//uc//lc//dig", false, true},
  };
  for (const CharSetCase& c : cases) {
    SCOPED_TRACE("\"" + ToUtf8(c.s) + "\" / \"" + ToUtf8(c.charSet) + "\"");
    EXPECT_EQ(StringContains(c.s, c.charSet), c.contains);
    EXPECT_EQ(StringContainsOtherThan(c.s, c.charSet), c.containsOtherThan);
  }
}

// The set a charSet stands for, read left to right: a macro where one begins,
// else the character itself. Macros never overlap one another and their
// expansions hold no '/', so this single scan gives the same set as the
// pass-by-pass expansion.
std::set<unsigned> ReferenceSet(StringView charSet) {
  // One macro name with the inclusive code range it expands to.
  struct Macro {
    StringView name;
    unsigned first;
    unsigned last;
  };
  const Macro macros[] = {{u"//dig", '0', '9'},   {u"//lc", 'a', 'z'},     {u"//uc", 'A', 'Z'},
                          {u"//31dwn", 0, 31},    {u"//128up", 128, 255}};
  std::set<unsigned> set;
  // The index advances inside the body: by a macro's length when one matches, otherwise by one
  // character.
  for (std::size_t i = 0; i < charSet.size();) {
    bool macro = false;
    for (const Macro& m : macros) {
      // substr clamps at the end of the view, so a partial macro near the end compares unequal and
      // falls through to plain characters. No macro name is a prefix of another, so at most one
      // can match at a given index.
      if (charSet.substr(i, m.name.size()) == m.name) {
        for (unsigned code = m.first; code <= m.last; ++code) set.insert(code);
        i += m.name.size();
        macro = true;
        break;
      }
    }
    // A plain character goes in by its code; characters above 255 may be inserted but are never
    // probed, since the test checks only codes 0 to 255.
    if (!macro) set.insert(charSet[i++]);
  }
  return set;
}

TEST(StringUtils, CharSetExpansionMatchesALeftToRightReading) {
  // Char sets built from slashes, macro names and their pieces, so that
  // macros sit next to stray slashes and half macros.
  const StringView pieces[] = {u"/",  u"//", u"dig", u"lc",    u"uc",     u"31dwn", u"128up",
                               u"d",  u"1",  u"3",   u"//dig", u"//lc",   u"//uc",  u"//31dwn",
                               u"//128up", u"x", u"//d", u"//1"};
  // A linear congruential generator with a fixed seed. The high bits are taken by the shift before
  // the modulo, and the fixed seed makes all 400 rounds repeatable.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 400; ++round) {
    String charSet;
    // Each set joins 0 to 11 random pieces, so empty sets and long chains of stray slashes both
    // occur.
    const std::uint32_t count = next(12);
    for (std::uint32_t k = 0; k < count; ++k) charSet.append(pieces[next(std::size(pieces))]);
    SCOPED_TRACE(ToUtf8(charSet));
    const std::set<unsigned> expected = ReferenceSet(charSet);
    // Every code 0 to 255 is probed as a one-character text. A member must be reported as
    // contained and not as "other than", and a non-member the reverse. ASSERT ends the test at the
    // first disagreement.
    for (unsigned code = 0; code < 256; ++code) {
      const String one(1, static_cast<Char>(code));
      const bool member = expected.count(code) != 0;
      ASSERT_EQ(StringContains(one, charSet), member) << "code " << code;
      ASSERT_EQ(StringContainsOtherThan(one, charSet), !member) << "code " << code;
    }
  }
}

TEST(StringUtils, CharSetWithManyMacrosExpandsFully) {
  String charSet;
  // The set is 500 copies of "/" + //128up + //dig, 6500 characters in all. '/', the digits and
  // 128 to 255 must all be present after full expansion.
  for (int i = 0; i < 500; ++i) charSet += u"///128up//dig";
  EXPECT_FALSE(StringContainsOtherThan(u"/0\u0080\u00FF9", charSet));
  EXPECT_TRUE(StringContainsOtherThan(u"a", charSet));
  // Every 'd' in the set belongs to a //dig macro that is consumed, so 'd' itself is not a member.
  EXPECT_FALSE(StringContains(u"d", charSet));
}

TEST(StringUtils, CharactersAbove255AreNeverMembers) {
  // Characters above 255 are not members even when they are written into the set literally; this
  // includes both halves of the emoji, which is why "😀" against "😀" is false. They count as "other
  // than" any set.
  const CharSetCase cases[] = {
      // U+0161 and U+0100 must not fall onto the slots of 'a' (0x61) or NUL
      {u"\u0161", u"a", false, true},
      {u"a", u"\u0161", false, true},
      {u"\u0100", String(u"\0", 1), false, true},
      {u"\u0100", u"//31dwn", false, true},
      {u"\u0161", u"\u0161", false, true},
      {u"\U0001F600", u"\U0001F600", false, true},
      {u"\U0001F600", u"//128up", false, true},
      // they are skipped on the way to a member
      {u"\u0161a", u"a", true, true},
      {u"\u20ACa", u"//lc", true, true},
      {u"a\u20AC", u"//lc", true, true},
      {u"ab", u"\u20ACab", true, false},
      {u"\u00FF", u"//128up\u0161", true, false},
  };
  for (const CharSetCase& c : cases) {
    SCOPED_TRACE("\"" + ToUtf8(c.s) + "\" / \"" + ToUtf8(c.charSet) + "\"");
    EXPECT_EQ(StringContains(c.s, c.charSet), c.contains);
    EXPECT_EQ(StringContainsOtherThan(c.s, c.charSet), c.containsOtherThan);
  }
}

// ---- Counting -------------------------------------------------------------

TEST(StringUtils, CountCharInString) {
  // caseSensitive set to false folds only ASCII letters. The '@'/'`' case exists because 0x40 and
  // 0x60 differ by 0x20, just like 'A' and 'a', yet must not be folded.
  const struct {
    Char c;
    String s;
    bool caseSensitive;
    Integer expected;
  } cases[] = {
      {u'a', u"banana", true, 3},       {u'A', u"banana", true, 0},  {u'A', u"bAnana", false, 3},
      {u'a', u"bAnAnA", false, 3},      {u'n', u"", true, 0},        {u'n', u"", false, 0},
      {u'\t', u"a\tb\t", true, 2},      {u'1', u"1a1A", false, 2},
      {u'\u00E4', u"\u00C4\u00E4\u00C4", false, 1},  // only ASCII letters fold
      {u'@', u"@`@", false, 2},                      // '@' and '`' are not letters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(String(1, c.c)) + " in " + ToUtf8(c.s));
    EXPECT_EQ(CountCharInString(c.c, c.s, c.caseSensitive), c.expected);
  }
}

TEST(StringUtils, CountStringInString) {
  // Occurrences are counted without overlap: "aa" in "aaaaa" counts 2. An empty sub counts 0
  // rather than one per position.
  const struct {
    String sub;
    String s;
    bool caseSensitive;
    Integer expected;
  } cases[] = {
      {u"aa", u"aaaa", true, 2},      {u"aa", u"aaa", true, 1},     {u"aa", u"aaaaa", true, 2},
      {u"AA", u"aaAa", false, 2},     {u"AA", u"aaAa", true, 0},    {u"ab", u"ab ab ab", true, 3},
      {u"", u"abc", true, 0},         {u"", u"", false, 0},         {u"a", u"", true, 0},
      {u"abcd", u"abc", true, 0},     {u"\u00C4", u"\u00E4", false, 0},
      {u"xY", u"XyxYXY", false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.sub) + " in " + ToUtf8(c.s) + (c.caseSensitive ? "" : " ignoring case"));
    EXPECT_EQ(CountStringInString(c.sub, c.s, c.caseSensitive), c.expected);
  }
}

// ---- Replacing and removing -----------------------------------------------

TEST(StringUtils, ReplaceStringInString) {
  // Matches are found left to right without overlap, and the inserted text is never searched
  // again. So "a" replaced by "aa" stops, and "xyx" with x replaced by "xyx" becomes "xyx" + "y" +
  // "xyx". An empty oldText returns the input unchanged.
  const struct {
    String s;
    String oldText;
    String newText;
    bool ignoreCase;
    String expected;
  } cases[] = {
      {u"aXa", u"a", u"aa", false, u"aaXaa"},
      {u"aaaa", u"aa", u"b", false, u"bb"},
      {u"aaa", u"aa", u"b", false, u"ba"},
      {u"ab", u"b", u"bb", false, u"abb"},
      {u"xyx", u"x", u"xyx", false, u"xyxyxyx"},
      {u"abc", u"", u"X", false, u"abc"},
      {u"abc", u"", u"X", true, u"abc"},
      {u"abc", u"b", u"", false, u"ac"},
      {u"abc", u"abc", u"", false, u""},
      {u"abc", u"abcd", u"x", false, u"abc"},
      {u"", u"a", u"b", false, u""},
      {u"", u"", u"", false, u""},
      {u"a.b.c", u".", u"::", false, u"a::b::c"},
      // ASCII case: matching ignores it, the inserted text and the rest keep theirs
      {u"ABab", u"ab", u"x", true, u"xx"},
      {u"ABab", u"ab", u"x", false, u"ABx"},
      {u"AbcABC", u"b", u"[b]", true, u"A[b]cA[b]C"},
      {u"Hello HELLO", u"hello", u"Bye", true, u"Bye Bye"},
      {u"\u00C4\u00E4", u"\u00E4", u"a", true, u"\u00C4a"},
      {u"a\U0001F600b", u"\U0001F600", u"-", false, u"a-b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.s) + ": " + ToUtf8(c.oldText) + " -> " + ToUtf8(c.newText));
    EXPECT_EQ(ReplaceStringInString(c.s, c.oldText, c.newText, c.ignoreCase), c.expected);
  }
}

// The replacement as a step-by-step rewrite: find the next match at or after
// the search start, delete it, insert the new text, continue after it.
String ReplaceByDeleteAndInsert(String s, const String& oldText, const String& newText, bool ignoreCase) {
  // An empty oldText would otherwise match at every position forever.
  if (oldText.empty()) return s;
  const String needle = ignoreCase ? AsciiLowerCase(oldText) : oldText;
  std::size_t start = 0;
  for (;;) {
    const String haystack = ignoreCase ? AsciiLowerCase(s) : s;
    const std::size_t p = haystack.find(needle, start);
    if (p == String::npos) return s;
    s.erase(p, oldText.size());
    s.insert(p, newText);
    start = p + newText.size();
  }
}

TEST(StringUtils, ReplaceStringInStringAgreesWithDeleteAndInsert) {
  std::uint32_t seed = 99;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // An alphabet of only a, A, b, B makes matches and overlaps frequent and gives ignoreCase
  // something to fold.
  const Char alphabet[] = {u'a', u'A', u'b', u'B'};
  auto randomText = [&](std::uint32_t maxLength) {
    String t;
    // Lengths run from 0 to maxLength, so oldText is sometimes empty and the empty-pattern rule is
    // covered too.
    const std::uint32_t length = next(maxLength + 1);
    for (std::uint32_t i = 0; i < length; ++i) t.push_back(alphabet[next(4)]);
    return t;
  };
  for (int round = 0; round < 2000; ++round) {
    const String s = randomText(12);
    const String oldText = randomText(3);
    const String newText = randomText(4);
    const bool ignoreCase = next(2) == 1;
    SCOPED_TRACE(ToUtf8(s) + ": " + ToUtf8(oldText) + " -> " + ToUtf8(newText) + (ignoreCase ? " ignoring case" : ""));
    // The library result must equal the step-by-step model for every case drawn.
    ASSERT_EQ(ReplaceStringInString(s, oldText, newText, ignoreCase),
              ReplaceByDeleteAndInsert(s, oldText, newText, ignoreCase));
  }
}

TEST(StringUtils, LongTextsTakeOnePass) {
  // A rewrite in place or a lower-casing per match would make these
  // quadratic: minutes instead of milliseconds.
  const std::size_t length = 400000;
  // 400000 characters keeps a linear pass fast but makes any quadratic approach impractically
  // slow.
  const String as(length, u'a');
  EXPECT_EQ(ReplaceStringInString(as, u"a", u"bB", false), [&] {
    String r;
    for (std::size_t i = 0; i < length; ++i) r += u"bB";
    return r;
  }());
  EXPECT_EQ(ReplaceStringInString(as, u"A", u"", true), u"");
  // Every character matches "A" when case is ignored, so occurrence 400000 sits at position
  // 400000. Likewise "AA" counts 200000 and the last "a" is at 400000.
  EXPECT_EQ(NumberedPos(u"A", as, 1, static_cast<Integer>(length), true), static_cast<Integer>(length));
  EXPECT_EQ(CountStringInString(u"AA", as, false), static_cast<Integer>(length / 2));
  EXPECT_EQ(PosLast(u"a", as), static_cast<Integer>(length));
}

TEST(StringUtils, CharReplacementAndRemoval) {
  // Character replacement and removal are case-sensitive and act on single UTF-16 units, such as
  // €.
  EXPECT_EQ(ReplaceCharInString(u"a.b.c", u'.', u','), u"a,b,c");
  EXPECT_EQ(ReplaceCharInString(u"Aa", u'a', u'b'), u"Ab");
  EXPECT_EQ(ReplaceCharInString(u"abc", u'x', u'y'), u"abc");
  EXPECT_EQ(ReplaceCharInString(u"", u'x', u'y'), u"");
  EXPECT_EQ(ReplaceCharInString(u"a\u20ACb", u'\u20AC', u'E'), u"aEb");

  EXPECT_EQ(RemoveCharInString(u"banana", u'a'), u"bnn");
  EXPECT_EQ(RemoveCharInString(u"aaa", u'a'), u"");
  EXPECT_EQ(RemoveCharInString(u"Aa", u'a'), u"A");
  EXPECT_EQ(RemoveCharInString(u"", u'a'), u"");

  const struct {
    String s;
    Char c;
    String expected;
  } runs[] = {
      {u"a,,,b,,c", u',', u"a,b,c"}, {u",,a,,", u',', u",a,"}, {u"aaa", u'a', u"a"},
      {u"abc", u',', u"abc"},        {u"a, ,b", u',', u"a, ,b"}, {u"", u',', u""},
      {u"  a  b ", u' ', u" a b "},  {u"a\t\tb", u' ', u"a\t\tb"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(ToUtf8(r.s));
    EXPECT_EQ(RemoveMultiChars(r.s, r.c), r.expected);
  }
}

// ---- Text outside ASCII ---------------------------------------------------

TEST(StringUtils, CharactersAbove255PassThroughUntouched) {
  // odd is five UTF-16 units, with the emoji taking two. So LeftString at 7 adds 2 spaces and
  // RightString at 6 adds 1, and widths count code units.
  const String odd = u"\u00E9\u20AC\U0001F600\u0161";  // é € 😀 š
  EXPECT_EQ(StripLTBlanks(u"  " + odd + u"  "), odd);
  EXPECT_EQ(StripLeadingBlanks(u" " + odd), odd);
  EXPECT_EQ(StripTrailingBlanks(odd + u" "), odd);
  EXPECT_EQ(LeftString(odd, 7), odd + u"  ");
  EXPECT_EQ(RightString(odd, 6), u" " + odd);
  EXPECT_EQ(ReplaceCharInString(odd, u'a', u'b'), odd);
  EXPECT_EQ(ReplaceStringInString(odd, u"x", u"y", true), odd);
  EXPECT_EQ(RemoveControlChars(odd), odd);
  EXPECT_EQ(RemoveMultiChars(odd + odd, u'\u20AC'), odd + odd);
  EXPECT_EQ(RemoveCharInString(odd, u'\u0161'), u"\u00E9\u20AC\U0001F600");
  EXPECT_EQ(EnsureTrailingBkSlash(odd), odd + u"\\");
  EXPECT_EQ(CountCharInString(u'\u0161', odd + odd, false), 2);
  // A lone surrogate is a character of its own and is kept.
  const String lone = u"a\xD800" u"b";
  EXPECT_EQ(RemoveControlChars(lone), lone);
  EXPECT_EQ(StripLTBlanks(u" " + lone), lone);
}

TEST(StringUtils, ReverseStringKeepsSurrogatePairsWhole) {
  const struct {
    String s;
    String expected;
  } cases[] = {
      {u"a\U0001F600b", u"b\U0001F600a"},
      {u"\U0001F600\U0001F601", u"\U0001F601\U0001F600"},
      {u"\u00E9\u20AC", u"\u20AC\u00E9"},
      // lone surrogates are single characters
      {u"\xD800x", u"x\xD800"},
      {u"x\xDC00", u"\xDC00x"},
      // a lone high surrogate before a pair, and a lone low one after it
      {u"\xD800\xD800\xDC00", u"\xD800\xDC00\xD800"},
      {u"\xD800\xDC00\xDC00", u"\xDC00\xD800\xDC00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.s));
    EXPECT_EQ(ReverseString(c.s), c.expected);
    // Reversing twice must give back the input, which holds only if pairs are never split.
    EXPECT_EQ(ReverseString(ReverseString(c.s)), c.s);
  }
}

// ---- Empty inputs ---------------------------------------------------------

TEST(StringUtils, EmptyInputsForEveryFunction) {
  // A default-constructed view is empty. Every lambda below captures it by reference, so each
  // function sees the same empty input.
  const StringView e;
  const struct {
    const char* call;
    std::function<String()> fn;
    String expected;
  } texts[] = {
      {"StripLTBlanks", [&] { return StripLTBlanks(e); }, u""},
      {"StripLeadingBlanks", [&] { return StripLeadingBlanks(e); }, u""},
      {"StripTrailingBlanks", [&] { return StripTrailingBlanks(e); }, u""},
      {"StripLeadingChars", [&] { return StripLeadingChars(u'x', e); }, u""},
      {"StripTrailingChars", [&] { return StripTrailingChars(u'x', e); }, u""},
      {"EnsureTrailingBkSlash", [&] { return EnsureTrailingBkSlash(e); }, u""},
      {"EnsureTrailingChar", [&] { return EnsureTrailingChar(u'x', e); }, u""},
      {"EnsureLeadingChar", [&] { return EnsureLeadingChar(u'x', e); }, u""},
      {"LeftString 3", [&] { return LeftString(e, 3); }, u"   "},
      {"RightString 2", [&] { return RightString(e, 2); }, u"  "},
      {"CenterString 3", [&] { return CenterString(e, 3); }, u"   "},
      {"AbbrevString 0", [&] { return AbbrevString(e, 0); }, u""},
      {"ReverseString", [&] { return ReverseString(e); }, u""},
      {"ReplaceCharInString", [&] { return ReplaceCharInString(e, u'a', u'b'); }, u""},
      {"ReplaceStringInString", [&] { return ReplaceStringInString(e, u"a", u"b", true); }, u""},
      {"ReplaceStringInString all empty", [&] { return ReplaceStringInString(e, e, e, false); }, u""},
      {"RemoveCharInString", [&] { return RemoveCharInString(e, u'a'); }, u""},
      {"RemoveMultiChars", [&] { return RemoveMultiChars(e, u'a'); }, u""},
      {"RemoveControlChars", [&] { return RemoveControlChars(e); }, u""},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.call);
    EXPECT_EQ(t.fn(), t.expected);
  }
  const struct {
    const char* call;
    std::function<Integer()> fn;
    Integer expected;
  } numbers[] = {
      {"NumberedPos empty s", [&] { return NumberedPos(u"a", e, 1, 1, false); }, 0},
      {"NumberedPos empty sub", [&] { return NumberedPos(e, u"abc", 1, 1, true); }, 0},
      {"PosLast empty s", [&] { return PosLast(u"a", e); }, 0},
      {"PosLast empty sub", [&] { return PosLast(e, u"a"); }, 0},
      {"StringIx empty list", [&] { return StringIx(e, {}); }, 0},
      {"StringIx empty s", [&] { return StringIx(e, true, {u"x", u""}); }, 2},
      {"FindFirstNonBlank", [&] { return FindFirstNonBlank(e); }, 0},
      {"FindFirstDigit", [&] { return FindFirstDigit(e); }, 0},
      {"TestAllChar", [&] { return static_cast<Integer>(TestAllChar(e, u'a')); }, 0},
      {"EqualAnsiStrings", [&] { return static_cast<Integer>(EqualAnsiStrings(e, e)); }, 1},
      {"StringContains", [&] { return static_cast<Integer>(StringContains(e, u"//dig")); }, 0},
      {"StringContainsOtherThan", [&] { return static_cast<Integer>(StringContainsOtherThan(e, u"")); }, 0},
      {"StringContains empty set", [&] { return static_cast<Integer>(StringContains(u"a", e)); }, 0},
      {"CountCharInString", [&] { return CountCharInString(u'a', e, false); }, 0},
      {"CountStringInString", [&] { return CountStringInString(u"a", e, true); }, 0},
      {"CountStringInString empty sub", [&] { return CountStringInString(e, u"abc", true); }, 0},
  };
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.call);
    EXPECT_EQ(n.fn(), n.expected);
  }
}

}  // namespace
}  // namespace qmx

#include "qmx/testing/test_support.h"

#include <clocale>
#include <climits>
#include <string>
#include <vector>

#include "qmx/strings/words.h"

namespace qmx {
namespace {

// Restores the process-wide separator set when a test that changes it ends.
class WordSepsGuard {
 public:
  WordSepsGuard() : saved_(WordSeps) {}
  ~WordSepsGuard() { WordSeps = saved_; }
  WordSepsGuard(const WordSepsGuard&) = delete;
  WordSepsGuard& operator=(const WordSepsGuard&) = delete;

 private:
  TByteCharSet saved_;
};

// ---- Character classes ------------------------------------------------------

TEST(CharacterClasses, TableOfCharacters) {
  struct Case {
    Char c;
    bool digit, letter, digitLetter, hex, umlaut;
  };
  const Case cases[] = {
      {u'0', true, false, true, true, false},       {u'9', true, false, true, true, false},
      {u'/', false, false, false, false, false},    {u':', false, false, false, false, false},
      {u'A', false, true, true, true, false},       {u'F', false, true, true, true, false},
      {u'G', false, true, true, false, false},      {u'Z', false, true, true, false, false},
      {u'a', false, true, true, true, false},       {u'f', false, true, true, true, false},
      {u'g', false, true, true, false, false},      {u'z', false, true, true, false, false},
      {u'@', false, false, false, false, false},    {u'[', false, false, false, false, false},
      {u'`', false, false, false, false, false},    {u'{', false, false, false, false, false},
      {u' ', false, false, false, false, false},    {u'\0', false, false, false, false, false},
      {u'\u00E4', false, false, false, false, true}, {u'\u00F6', false, false, false, false, true},
      {u'\u00FC', false, false, false, false, true}, {u'\u00C4', false, false, false, false, true},
      {u'\u00D6', false, false, false, false, true}, {u'\u00DC', false, false, false, false, true},
      {u'\u00DF', false, false, false, false, true}, {u'\u00E9', false, false, false, false, false},
      {u'\u00EB', false, false, false, false, false},
      // Other scripts' digits and letters are not ASCII digits and letters.
      {u'\u0663', false, false, false, false, false}, {u'\uFF21', false, false, false, false, false},
      {u'\uFF10', false, false, false, false, false},
      // A character above 255 whose low byte is an ASCII digit.
      {u'\u0130', false, false, false, false, false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<int>(tc.c));
    EXPECT_EQ(IsDigit(tc.c), tc.digit);
    EXPECT_EQ(IsLetter(tc.c), tc.letter);
    EXPECT_EQ(IsDigitLetter(tc.c), tc.digitLetter);
    EXPECT_EQ(IsHexChar(tc.c), tc.hex);
    EXPECT_EQ(IsUmlaut(tc.c), tc.umlaut);
  }
}

// ---- Case ---------------------------------------------------------------------

TEST(ChangeCase, SwapsCaseOfEveryCharacter) {
  struct Case {
    String in, expected;
  };
  const Case cases[] = {
      {u"", u""},
      {u"Hello World", u"hELLO wORLD"},
      {u"\u00E4", u"\u00C4"},
      {u"\u00C4rger \u00FCber \u00D6l", u"\u00E4RGER \u00DCBER \u00F6L"},
      {u"123 !?-", u"123 !?-"},
      // ß has no single upper-case character, so it is its own upper case and
      // goes to its lower case, itself.
      {u"Stra\u00DFe", u"sTRA\u00DFE"},
      // Greek: the final sigma upper-cases to Σ.
      {u"\u03A3\u03C3\u03C2", u"\u03C3\u03A3\u03A3"},
      // A lone surrogate is kept.
      {String(1, static_cast<Char>(0xD800)), String(1, static_cast<Char>(0xD800))},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(ToUtf8(tc.in));
    EXPECT_EQ(ChangeCase(tc.in), tc.expected);
    // Swapping twice gives the text back for these (all letters have a pair).
    if (tc.in.find(u'\u03C2') == String::npos) {
      EXPECT_EQ(ChangeCase(ChangeCase(tc.in)), tc.in);
    }
  }
}

TEST(ChangeCase, MapsSurrogatePairsAsOneCharacter) {
  // DESERET CAPITAL LETTER LONG I (U+10400) and its small letter (U+10428).
  EXPECT_EQ(ChangeCase(u"\U00010400x"), u"\U00010428X");
  EXPECT_EQ(ChangeCase(u"\U00010428"), u"\U00010400");
}

TEST(ChangeCase, IgnoresTheProcessLocale) {
  const char* current = std::setlocale(LC_ALL, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  const String upper = ChangeCase(u"\u00E4\u00F6\u00FC");
  const String lower = ChangeCase(u"\u00C4\u00D6\u00DC");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(upper, u"\u00C4\u00D6\u00DC");
  EXPECT_EQ(lower, u"\u00E4\u00F6\u00FC");
}

TEST(CapitalizeString, UpperCasesTheFirstLetterOfEveryWord) {
  struct Case {
    String in, expected;
  };
  const Case cases[] = {
      {u"hello wORLD-x1y", u"Hello WORLD-X1y"},
      {u"", u""},
      {u"a", u"A"},
      {u"x.y,z", u"X.Y,Z"},
      {u"don't stop", u"Don'T Stop"},
      {u"tab\tsep", u"Tab\tSep"},
      // The rest of a word is never lower-cased.
      {u"mIXED cASE", u"MIXED CASE"},
      // Digits and characters above 127 are word characters: a word that
      // begins with one keeps it, and the next letter is not the first.
      {u"2nd place", u"2nd Place"},
      {u"x1y 1ab", u"X1y 1ab"},
      {u"\u00E9t\u00E9 \u00E0 la", u"\u00E9t\u00E9 \u00E0 La"},
      {u"\u00E4bc ab\u00E4cd", u"\u00E4bc Ab\u00E4cd"},
      // Letters above 127 are never changed, even at a word start.
      {u"\u00FCber", u"\u00FCber"},
      {u"  two  blanks", u"  Two  Blanks"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(ToUtf8(tc.in));
    EXPECT_EQ(CapitalizeString(tc.in), tc.expected);
  }
}

TEST(IsAbbreviation, ComparesLongestCapitalRunWithLowerCaseAndDigits) {
  struct Case {
    String in;
    bool expected;
  };
  const Case cases[] = {
      {u"NASA", true},      {u"Nasa", false},   {u"USBstick", false},  // m = 3, n = 5
      {u"", false},         {u"A", false},      {u"AB", true},
      {u"ABc", true},       {u"ABcd", false},   {u"A-B", false},  // the run is broken
      {u"GmbH", false},     {u"HTTP2", true},   {u"US-ABC", true},
      {u"ABC123", false},   {u"ABC12", true},   {u"\u00C4\u00D6\u00DC", false},
      {u"a NATO b", true},  {u"abcXY", false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(ToUtf8(tc.in));
    EXPECT_EQ(IsAbbreviation(tc.in), tc.expected);
  }
}

// ---- Separators and words ----------------------------------------------------------

TEST(WordSeps, HoldsExactlyTheDefaultSeparators) {
  const std::u16string members = u"\"#%'()*+,-./:;<=>[\\]{}";
  TByteCharSet expected;
  expected.Include(0);
  expected.Include(10);
  expected.Include(13);
  expected.Include(u' ');
  for (Char c : members) expected.Include(c);
  EXPECT_EQ(expected.Count(), 26);
  EXPECT_EQ(WordSeps, expected);
  EXPECT_EQ(kDefaultWordSeps, expected);
  for (Char c : String(u"\t!?&_@$~`|^\x7F\x0B\x0C")) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_FALSE(WordSeps.Contains(c));
  }
}

TEST(WordSeps, CharactersAbove255AreNeverMembers) {
  WordSepsGuard guard;
  // Their low bytes are NUL, LF, blank and ",".
  for (Char c : {u'\u0100', u'\u010A', u'\u0120', u'\u012C', u'\uFF0C'}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_FALSE(WordSeps.Contains(c));
    WordSeps.Include(c);
    EXPECT_FALSE(WordSeps.Contains(c));
  }
  EXPECT_EQ(WordSeps, kDefaultWordSeps);
  WordSeps.Exclude(u'\u0120');
  EXPECT_TRUE(WordSeps.Contains(u' '));
}

TEST(CountWords, CountsRunsOfTwoOrMoreFollowedByASeparator) {
  struct Case {
    String in;
    Integer expected;
  };
  const Case cases[] = {
      {u"one two", 1},
      {u"one two ", 2},
      {u"I am here.", 2},
      {u"one two.", 2},
      {u"a b c ", 0},
      {u"", 0},
      {u"ab", 0},
      {u"ab ", 1},
      {u"one  two  ", 2},
      {u"one,two;three\n", 3},
      {u"(hi)", 1},
      {u"e-mail ", 1},
      {String(u"x\0yz\0", 5), 1},
      // Tab, "!" and "?" are not separators.
      {u"one\ttwo ", 1},
      {u"wow! yes? ", 2},
      // A character above 255 is a word character even if its low byte is
      // a blank.
      {u"ab\u0120cd ", 1},
      {u"\u00E4\u00F6 \u00FC ", 1},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(ToUtf8(tc.in));
    EXPECT_EQ(CountWords(tc.in), tc.expected);
  }
}

TEST(CountWords, FollowsChangesOfWordSeps) {
  WordSepsGuard guard;
  EXPECT_EQ(CountWords(u"wow!yes!"), 0);
  WordSeps.Include(u'!');
  EXPECT_EQ(CountWords(u"wow!yes!"), 2);
  EXPECT_EQ(CountWords(u"ab-cd "), 2);
  WordSeps.Exclude(u'-');
  EXPECT_EQ(CountWords(u"ab-cd "), 1);
  EXPECT_EQ(ExtractWordFromString(u"my e-mail!", 5), u"e-mail");
  WordSeps.Clear();
  EXPECT_EQ(CountWords(u"one two three "), 0);
}

TEST(CountWords, HandlesLongTexts) {
  String text;
  for (int i = 0; i < 200000; ++i) text += u"word ";
  EXPECT_EQ(CountWords(text), 200000);
  // One run far longer than any counter would need.
  EXPECT_EQ(CountWords(String(3000000, u'x') + u"."), 1);
}

TEST(ExtractWordFromString, FindsTheWordAroundAPosition) {
  struct Case {
    String s;
    Integer pos;
    String expected;
    Integer startIx, endIx;
  };
  const Case cases[] = {
      {u"hello world", 3, u"hello", 1, 5},
      {u"hello world", 1, u"hello", 1, 5},
      {u"hello world", 5, u"hello", 1, 5},
      {u"hello world", 6, u" ", 6, 6},
      {u"hello world", 7, u"world", 7, 11},
      {u"hello world", 11, u"world", 7, 11},
      {u"hello world", 0, u"", 0, 0},
      {u"hello world", 12, u"", 0, 0},
      {u"hello world", -5, u"", 0, 0},
      {u"hello world", INT_MAX, u"", 0, 0},
      {u"hello world", INT_MIN, u"", 0, 0},
      {u"", 1, u"", 0, 0},
      {u"(abc)", 1, u"(", 1, 1},
      {u"(abc)", 3, u"abc", 2, 4},
      {u"(abc)", 5, u")", 5, 5},
      {u"x", 1, u"x", 1, 1},
      {u"a\tb c", 2, u"a\tb", 1, 3},
      {u"\u00E4\u0120\u00F6.x", 2, u"\u00E4\u0120\u00F6", 1, 3},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(::testing::Message() << ToUtf8(tc.s) << " @ " << tc.pos);
    Integer startIx = 99;
    Integer endIx = 99;
    EXPECT_EQ(ExtractWordFromString(tc.s, tc.pos, startIx, endIx), tc.expected);
    EXPECT_EQ(startIx, tc.startIx);
    EXPECT_EQ(endIx, tc.endIx);
    EXPECT_EQ(ExtractWordFromString(tc.s, tc.pos), tc.expected);
  }
}

// ---- Fields and tokens ------------------------------------------------------------

TEST(ExtractSubString, ReturnsTheFieldWithTheGivenIndex) {
  struct Case {
    String s;
    Integer index;
    String delimiter;
    String expected;
  };
  const Case cases[] = {
      {u"a,b,,c", 0, u",", u"a"},
      {u"a,b,,c", 1, u",", u"b"},
      {u"a,b,,c", 2, u",", u""},
      {u"a,b,,c", 3, u",", u"c"},
      {u"a,b,,c", 4, u",", u""},
      {u",b", 0, u",", u""},
      {u",b", 1, u",", u"b"},
      {u"a,b,,c", -1, u",", u""},
      {u"a,b,,c", INT_MIN, u",", u""},
      {u"a,b,,c", INT_MAX, u",", u""},
      {u"", 0, u",", u""},
      {u"abc", 0, u",", u"abc"},
      {u"abc", 1, u",", u""},
      // Nothing after the last delimiter.
      {u"a,", 1, u",", u""},
      {u"one::two::three", 1, u"::", u"two"},
      {u"one::two::three", 2, u"::", u"three"},
      {u"::two", 0, u"::", u""},
      {u"one::::three", 1, u"::", u""},
      // Step 2 searches exactly; the check at the start of a field ignores
      // ASCII case.
      {u"Xab", 0, u"x", u""},
      {u"aXb", 0, u"x", u"aXb"},
      {u"aXb", 1, u"x", u""},
      {u"axXb", 1, u"x", u""},
      {u"axyXYb", 1, u"xy", u""},
      {u"aSEPbSEPc", 1, u"SEP", u"b"},
      // Texts end at their first NUL character.
      {String(u"a,b\0,c", 6), 1, u",", u"b"},
      {String(u"a,b\0,c", 6), 2, u",", u""},
      {String(u"\0a,b", 4), 0, u",", u""},
      {u"a;b,c", 1, String(u",\0;", 3), u"c"},
      // An empty delimiter begins every field, so every field is empty.
      {u"abc", 0, u"", u""},
      {u"abc", 1, u"", u""},
      {u"a,b", 0, String(u"\0,", 2), u""},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(::testing::Message() << ToUtf8(tc.s) << " [" << tc.index << "] by " << ToUtf8(tc.delimiter));
    EXPECT_EQ(ExtractSubString(tc.s, tc.index, tc.delimiter), tc.expected);
  }
}

TEST(Tokenize, SplitsAtEveryDelimiter) {
  struct Case {
    String s, delimiter;
    std::vector<String> expected;
  };
  const Case cases[] = {
      {u"a,,b", u",", {u"a", u"", u"b"}},
      {u"a,b,c", u",", {u"a", u"b", u"c"}},
      {u"", u",", {u""}},
      {u"abc", u",", {u"abc"}},
      {u"abc", u"", {u"abc"}},
      {u"", u"", {u""}},
      {u",", u",", {u"", u""}},
      {u"a,b,", u",", {u"a", u"b", u""}},
      {u",a", u",", {u"", u"a"}},
      {u"a<>b<>c", u"<>", {u"a", u"b", u"c"}},
      {u"aaa", u"aa", {u"", u"a"}},
      {u"a|b", u"|b|", {u"a|b"}},
      // The delimiter is compared exactly.
      {u"aXbxc", u"x", {u"aXb", u"c"}},
      {u"a\\;b", u";", {u"a\\", u"b"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(::testing::Message() << ToUtf8(tc.s) << " by " << ToUtf8(tc.delimiter));
    TOpenStringArray tokens = {u"left", u"over"};
    EXPECT_EQ(Tokenize(tc.s, tc.delimiter, tokens), static_cast<Integer>(tc.expected.size()));
    EXPECT_EQ(tokens, tc.expected);
  }
}

// "0,1,2,...,n-1"
String NumberList(int n) {
  String s;
  for (int i = 0; i < n; ++i) {
    if (i > 0) s += u',';
    s += FromUtf8(std::to_string(i));
  }
  return s;
}

TEST(Tokenize, KeepsAtMost1000TokensTheLastHoldingTheRest) {
  struct Case {
    int pieces;
    Integer expectedCount;
    String expectedLast;
  };
  const Case cases[] = {
      {999, 999, u"998"},
      {1000, 1000, u"999"},
      {1001, 1000, u"999,1000"},
      {1500, 1000, NumberList(1500).substr(NumberList(999).size() + 1)},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.pieces);
    TOpenStringArray tokens;
    ASSERT_EQ(Tokenize(NumberList(tc.pieces), u",", tokens), tc.expectedCount);
    ASSERT_EQ(tokens.size(), static_cast<std::size_t>(tc.expectedCount));
    EXPECT_EQ(tokens.back(), tc.expectedLast);
    EXPECT_EQ(tokens[998], u"998");
    EXPECT_EQ(tokens[0], u"0");
  }
  // The escape form keeps the same limit.
  TOpenStringArray tokens;
  EXPECT_EQ(Tokenize(NumberList(1200), u",", u'\\', tokens), 1000);
  EXPECT_EQ(tokens[999].substr(0, 9), u"999,1000,");
}

TEST(Tokenize, LongTextWithManyDelimiters) {
  // 999 short tokens, then a rest of 2 million characters with delimiters.
  String text;
  for (int i = 0; i < 999; ++i) text += u"x;";
  const String rest = String(1000000, u'r') + u";" + String(999999, u'r');
  text += rest;
  TOpenStringArray tokens;
  ASSERT_EQ(Tokenize(text, u";", tokens), 1000);
  EXPECT_EQ(tokens[998], u"x");
  EXPECT_EQ(tokens[999], rest);
  ASSERT_EQ(Tokenize(text, u";", u'\\', tokens), 1000);
  EXPECT_EQ(tokens[999], rest);
}

TEST(Tokenize, EscapedDelimitersDoNotSplit) {
  struct Case {
    String s, delimiter;
    Char escape;
    std::vector<String> expected;
  };
  const Case cases[] = {
      {u"a;b\\;c;d", u";", u'\\', {u"a", u"b;c", u"d"}},
      {u"\\;a", u";", u'\\', {u";a"}},
      {u"a;\\;b", u";", u'\\', {u"a", u";b"}},
      {u"a\\\\b;c", u";", u'\\', {u"a\\b", u"c"}},
      // Only the one character before a delimiter is looked at: an escaped
      // escape protects the delimiter too.
      {u"a\\\\;b", u";", u'\\', {u"a;b"}},
      {u"a\\b;c", u";", u'\\', {u"a\\b", u"c"}},
      {u"", u";", u'\\', {u""}},
      {u"a;", u";", u'\\', {u"a", u""}},
      {u"a\\;", u";", u'\\', {u"a;"}},
      {u"a\\<>b<>c", u"<>", u'\\', {u"a<>b", u"c"}},
      // Splitting compares the escape exactly; the rewriting passes ignore
      // ASCII case.
      {u"aXxb", u",", u'x', {u"axb"}},
      {u"aX,b", u",", u'x', {u"aX", u"b"}},
      {u"a\\dB", u"D", u'\\', {u"aDB"}},
      // The character before a delimiter counts only inside the current
      // token: here the ";" before the second "x;" ends the first delimiter.
      {u"ax;x;b", u"x;", u';', {u"a", u"", u"b"}},
      // An empty delimiter gives one token; its escaped escapes are reduced,
      // its other escapes kept.
      {u"a\\\\b\\c", u"", u'\\', {u"a\\b\\c"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(::testing::Message() << ToUtf8(tc.s) << " by " << ToUtf8(tc.delimiter));
    TOpenStringArray tokens = {u"left", u"over"};
    EXPECT_EQ(Tokenize(tc.s, tc.delimiter, tc.escape, tokens), static_cast<Integer>(tc.expected.size()));
    EXPECT_EQ(tokens, tc.expected);
  }
}

// ---- Conversions ----------------------------------------------------------------

TEST(ReduceStringToAZ09, ReplacesEverythingButAsciiLettersAndDigits) {
  EXPECT_EQ(ReduceStringToAZ09(u"a-b c_9\u00C4Z"), u"a_b_c_9_Z");
  EXPECT_EQ(ReduceStringToAZ09(u""), u"");
  EXPECT_EQ(ReduceStringToAZ09(String(u"\u0141\u0130\0", 3)), u"___");
}

TEST(ReduceStringToFN83CompliantChars, KeepsOnlyTheFileNameRepertoire) {
  const String allowed =
      u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@`!#$%&'()-.^_{}~";
  for (int code = 0; code < 0x180; ++code) {
    const Char c = static_cast<Char>(code);
    const Char expected = allowed.find(c) != String::npos ? c : u'_';
    EXPECT_EQ(ReduceStringToFN83CompliantChars(String(1, c)), String(1, expected)) << "code " << code;
  }
  EXPECT_EQ(ReduceStringToFN83CompliantChars(u"a b\"c*d+e,f/g:h;i<j=k>l?m[n\\o]p|q"),
            u"a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q");
  EXPECT_EQ(ReduceStringToFN83CompliantChars(u"Report (v2) ~final~.txt"), u"Report_(v2)_~final~.txt");
  // Characters above 255 are replaced even when their low byte is allowed.
  EXPECT_EQ(ReduceStringToFN83CompliantChars(u"\u0141\u0130\u017E\u20AC"), u"____");
}

TEST(ExpandDiphthongs, ExpandsGermanSpecialLetters) {
  struct Case {
    String in, expected;
  };
  const Case cases[] = {
      {u"\u00C4pfel", u"Aepfel"},
      {u"\u00C4RGER", u"AERGER"},
      {u"Gr\u00FC\u00DFe", u"Gruesse"},
      {u"\u00D6l", u"Oel"},
      {u"\u00D6L", u"OEL"},
      {u"\u00DCbung", u"Uebung"},
      {u"\u00DC", u"UE"},
      {u"\u00DC1", u"UE1"},
      {u"\u00DC\u00E4", u"UEae"},
      {u"\u00C4 \u00E9", u"AE \u00E9"},
      {u"\u00E4\u00F6\u00FC\u00DF", u"aeoeuess"},
      {u"\u00B5m", u"um"},
      {u"\u00C4\u00D6\u00DC", u"AEOEUE"},
      {u"plain text", u"plain text"},
      {u"", u""},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(ToUtf8(tc.in));
    EXPECT_EQ(ExpandDiphthongs(tc.in), tc.expected);
  }
}

TEST(ProcessHexChars, ResolvesBackslashEscapes) {
  struct Case {
    String in, expected;
  };
  const Case cases[] = {
      {u"A\\#41\\\\B", u"AA\\B"},
      {u"\\#4G", String(1, u'\x04')},
      {u"\\#$4", String(1, u'\x04')},
      {u"\\# 4", String(1, u'\x04')},
      {u"\\#ff", u"\u00FF"},
      {u"\\#E4", u"\u00E4"},
      {u"\\#7E!", u"~!"},
      {u"\\#414", u"A4"},
      {u"\\#GG", String(1, u'\0')},
      // Produced characters are not processed again.
      {u"\\#5C#41", u"\\#41"},
      {u"\\\\#41", u"\\#41"},
      {u"\\\\\\\\", u"\\\\"},
      // Other backslashes are kept, a last one too.
      {u"\\x\\n", u"\\x\\n"},
      {u"abc\\", u"abc\\"},
      {u"\\", u"\\"},
      {u"", u""},
      // A "\#" near the end reads the characters there are.
      {u"\\#4", String(1, u'\x04')},
      {u"a\\#", String(u"a\0", 2)},
      {u"\\#$", String(1, u'\0')},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(ToUtf8(tc.in));
    EXPECT_EQ(ProcessHexChars(tc.in), tc.expected);
  }
}

// ---- Reading lines ----------------------------------------------------------------

struct LineRead {
  String line;
  Integer ixAfter;
  bool endOfString;
  friend bool operator==(const LineRead&, const LineRead&) = default;
  friend void PrintTo(const LineRead& r, std::ostream* os) {
    *os << "{\"" << ToUtf8(r.line) << "\", " << r.ixAfter << (r.endOfString ? ", eos}" : "}");
  }
};

std::vector<LineRead> ReadAllLines(const String& s, Integer mode) {
  std::vector<LineRead> lines;
  Integer ix = 1;
  Boolean eos = false;
  while (!eos && lines.size() < 100) {
    String line = ReadLnString(s, ix, eos, mode);
    lines.push_back({line, ix, eos});
  }
  return lines;
}

TEST(ReadLnString, ReadsLinesInEveryMode) {
  // a b CR LF c d LF CR e TAB f CR g LF h  (positions 1..15)
  const String text = u"ab\r\ncd\n\re\tf\rg\nh";
  struct Case {
    Integer mode;
    std::vector<LineRead> expected;
  };
  const Case cases[] = {
      {0, {{u"ab", 5, false}, {u"cd", 8, false}, {u"efg", 15, false}, {u"h", 16, true}}},
      {1, {{u"ab", 4, false}, {u"cd", 9, false}, {u"ef", 13, false}, {u"gh", 16, true}}},
      {2,
       {{u"ab", 4, false},
        {u"", 5, false},
        {u"cd", 8, false},
        {u"", 9, false},
        {u"ef", 13, false},
        {u"g", 15, false},
        {u"h", 16, true}}},
      {3, {{u"abcd", 9, false}, {u"efgh", 16, true}}},
      {4, {{u"ab", 5, false}, {u"cdefgh", 16, true}}},
      {5, {{u"abcdefgh", 16, true}}},
      {-1, {{u"abcdefgh", 16, true}}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << tc.mode);
    EXPECT_EQ(ReadAllLines(text, tc.mode), tc.expected);
  }
}

TEST(ReadLnString, CrLfInModeFour) {
  const String text = u"ab\r\ncd";
  Integer ix = 1;
  Boolean eos = true;
  EXPECT_EQ(ReadLnString(text, ix, eos, 4), u"ab");
  EXPECT_FALSE(eos);
  EXPECT_EQ(ix, 5);
  EXPECT_EQ(ReadLnString(text, ix, eos, 4), u"cd");
  EXPECT_TRUE(eos);
}

TEST(ReadLnString, EndOfTextAndOddPositions) {
  struct Case {
    String s;
    Integer ixBefore;
    Integer mode;
    LineRead expected;
  };
  const Case cases[] = {
      {u"ab\n", 4, 0, {u"", 4, true}},
      {u"", 1, 0, {u"", 1, true}},
      {u"ab", 100, 0, {u"", 100, true}},
      {u"ab", INT_MAX, 2, {u"", INT_MAX, true}},
      // A position before the text reads from position 1.
      {u"ab\ncd", 0, 0, {u"ab", 4, false}},
      {u"ab\ncd", -7, 0, {u"ab", 4, false}},
      {u"ab\ncd", INT_MIN, 2, {u"ab", 4, false}},
      // Reading from the middle of a line.
      {u"ab\ncd", 2, 0, {u"b", 4, false}},
      // Code 127 and characters above are kept, other controls dropped.
      {u"a\x7F\u00E4\u20AC\x01\x1F\tb", 1, 0, {u"a\x7F\u00E4\u20AC" u"b", 9, true}},
      // In mode 4 an LF ends the line only right after a CR in the text.
      {u"x\r\ny", 3, 4, {u"", 4, false}},
      {u"\n\r", 1, 3, {u"", 3, false}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(::testing::Message() << ToUtf8(tc.s) << " from " << tc.ixBefore << " mode " << tc.mode);
    Integer ix = tc.ixBefore;
    Boolean eos = !tc.expected.endOfString;
    const String line = ReadLnString(tc.s, ix, eos, tc.mode);
    EXPECT_EQ((LineRead{line, ix, eos}), tc.expected);
  }
}

}  // namespace
}  // namespace qmx

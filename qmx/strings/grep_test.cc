#include "qmx/testing/test_support.h"

#include <malloc.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "qmx/platform/exceptions.h"
#include "qmx/strings/grep.h"
#include "qmx/strings/internal/grep_reference.h"

namespace qmx {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// ---- Helpers -----------------------------------------------------------

// Compiles without raising and returns the error number.
Integer Compile(TGrep& g, StringView pattern) {
  g.SetStopOnError(false);
  g.SetRegExp(pattern);
  return g.LastError();
}

std::string SetMembers(const TGrepToken& t) {
  std::string out;
  for (int c = 0; c < 256; ++c) {
    if (t.Params[static_cast<std::size_t>(c)] == u'*') out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "<" + std::to_string(c) + ">";
    else if (t.Params[static_cast<std::size_t>(c)] != u' ') return "BAD ENTRY " + std::to_string(c);
  }
  return out;
}

std::string Unit(const TGrepToken& t) {
  if (t.NumChars < 0) return "set " + SetMembers(t);
  if (t.NumChars == 0) return "any";
  return "string " + ToUtf8(StringView(t.Params.data() + 1, static_cast<std::size_t>(t.NumChars)));
}

// The item table as short readable lines ("normal ab", "mult0 set 0123").
std::vector<std::string> Items(const TGrep& g) {
  std::vector<std::string> out;
  for (Integer k = 1; k <= g.NrOfRegExpTokens(); ++k) {
    const TGrepToken t = g.GetRegExpToken(k);
    switch (t.Action) {
      case taNormal: out.push_back("normal " + ToUtf8(StringView(t.Params.data() + 1, static_cast<std::size_t>(t.NumChars)))); break;
      case taAnyByte: out.push_back("any" + std::string(t.NumChars == 0 ? "" : " BAD")); break;
      case taEol: out.push_back("eol"); break;
      case taBol: out.push_back("bol"); break;
      case taSet: out.push_back("set " + SetMembers(t) + (t.NumChars == -1 ? "" : " BAD")); break;
      case taMult0: out.push_back("mult0 " + Unit(t)); break;
      case taMult1: out.push_back("mult1 " + Unit(t)); break;
      case taOpti: out.push_back("opti " + Unit(t)); break;
    }
  }
  return out;
}

struct Outcome {
  bool found;
  Integer start;
  Integer end;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << (o.found ? "match " : "no match ") << o.start << ".." << o.end;
  }
};

Outcome Search(TGrep& g, StringView text, Integer startPos = 1) {
  g.SetSearchStartPos(startPos);
  // A failed search may leave the position alone.
  Integer pos = g.MatchStartPos();
  const bool found = g.MatchString(text, pos);
  EXPECT_EQ(pos, g.MatchStartPos()) << "MatchPos and MatchStartPos agree";
  return {found, g.MatchStartPos(), g.MatchEndPos()};
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ---- Compilation -------------------------------------------------------

TEST(GrepCompile, ErrorNumbers) {
  struct Case {
    const char16_t* pattern;
    Integer error;
  };
  const Case cases[] = {
      {u"*a", 1}, {u"$", 1}, {u"+", 1}, {u"?a", 1},
      {u"a^", 2}, {u"(a^)", 2}, {u"[a]^", 2},
      {u"a$b", 3}, {u"a$$", 3}, {u"a$\\b", 3},
      {u"[]", 4}, {u"a[]b", 4},
      {u"[a^]", 5},
      {u"a]", 6}, {u"[a]]", 6},
      {u"[-a]", 7}, {u"[a]-", 7}, {u"[^-a]", 7},
      {u"a)", 8}, {u"(a))", 8},
      {u"a**", 9}, {u"^*", 9}, {u"[a]*+", 9}, {u"(ab)*?", 9}, {u".+*", 9}, {u"ab*?", 9},
      // Well-formed patterns.
      {u"", 0}, {u"^a.b*[c-e]+(fg)?$", 0}, {u"[abc", 0}, {u"(ab", 0}, {u"a\\*b", 0}, {u"[]a]", 4},
      {u"[a-]", 0}, {u"-a", 0}, {u"a-", 0}, {u"(a)-", 0}, {u"[)(.$*+?[]", 0}, {u"(.$*+?[]-)", 0},
  };
  TGrep g;
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.pattern));
    EXPECT_EQ(Compile(g, c.pattern), c.error);
  }
}

TEST(GrepCompile, ErrorTexts) {
  EXPECT_EQ(GrepErrorText(0), u"no errors");
  EXPECT_EQ(GrepErrorText(1), u"reg.exp. must not start with $, *, ?, or +");
  EXPECT_EQ(GrepErrorText(2), u"circumflex not allowed here");
  EXPECT_EQ(GrepErrorText(3), u"no character allowed after end of line");
  EXPECT_EQ(GrepErrorText(4), u"empty set");
  EXPECT_EQ(GrepErrorText(5), u"circumflex has to be quoted in set");
  EXPECT_EQ(GrepErrorText(6), u"mismatch of set brackets");
  EXPECT_EQ(GrepErrorText(7), u"minus not allowed here");
  EXPECT_EQ(GrepErrorText(8), u"mismatch of group brackets");
  EXPECT_EQ(GrepErrorText(9), u"*, ?, + have to be applied to groups or sets only");
  EXPECT_EQ(GrepErrorText(-1), u"");
  EXPECT_EQ(GrepErrorText(13), u"");
}

TEST(GrepCompile, StopOnErrorRaisesTheComponentMessage) {
  TGrep g;
  g.SetName(u"Grep1");
  EXPECT_TRUE(g.StopOnError());
  try {
    g.SetRegExp(u"a[]");
    FAIL() << "no error raised";
  } catch (const EQMXStringlError& e) {
    EXPECT_EQ(e.Message(), u"Component \"Grep1\": error in regular expression - empty set");
  }
  // The pattern and the items built before the error stay.
  EXPECT_EQ(g.RegExp(), u"a[]");
  EXPECT_EQ(g.LastError(), 4);
  EXPECT_THAT(Items(g), ElementsAre("normal a", "set "));

  g.SetStopOnError(false);
  EXPECT_NO_THROW(g.SetRegExp(u"[]"));
  EXPECT_EQ(g.LastError(), 4);
  EXPECT_NO_THROW(g.SetRegExp(u"ok"));
  EXPECT_EQ(g.LastError(), 0);
}

TEST(GrepCompile, DefaultsAfterCreation) {
  TComponent owner;
  auto* g = new TGrep(&owner);  // the owner destroys it
  EXPECT_FALSE(g->IgnoreCase());
  EXPECT_TRUE(g->StopOnError());
  EXPECT_EQ(g->SearchStartPos(), 1);
  EXPECT_EQ(g->NrOfRegExpTokens(), 0);
  EXPECT_EQ(g->LastError(), 0);
  EXPECT_EQ(g->MatchStartPos(), 0);
  EXPECT_EQ(g->MatchEndPos(), 0);
  EXPECT_EQ(g->RegExp(), u"");
  EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(GrepCompile, ItemTables) {
  struct Case {
    const char16_t* pattern;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {u"a.b", {"normal a", "any", "normal b"}},
      {u"ab+c", {"normal a", "mult1 string b", "normal c"}},
      {u"^(ab)?[0-9]*$", {"bol", "opti string ab", "mult0 set 0123456789", "eol"}},
      {u"abc*", {"normal ab", "mult0 string c"}},
      {u"abc*d", {"normal ab", "mult0 string c", "normal d"}},
      {u"a*bc", {"mult0 string a", "normal bc"}},
      {u"(abc)*", {"mult0 string abc"}},
      {u"(a)+", {"mult1 string a"}},
      {u"()*", {"mult0 any"}},
      {u".?", {"opti any"}},
      {u"[xy]+", {"mult1 set xy"}},
      {u"[abc", {"set abc"}},
      {u"(ab", {"normal ab"}},
      {u"(ab)(cd)", {"normal ab", "normal cd"}},
      {u"(ab)cd", {"normal ab", "normal cd"}},
      {u"ab(cd)", {"normal ab", "normal cd"}},
      {u"a.\\.b", {"normal a", "any", "normal .b"}},
      {u"[ab].c", {"set ab", "any", "normal c"}},
      {u"a\\*b", {"normal a*b"}},
      {u"\\*", {"normal *"}},
      {u"a-b", {"normal a-b"}},
      {u"[ab]-", {"set ab"}},        // error 7 after the set
      {u"(a-]^)", {"normal a-]"}},  // error 2 inside the group
      {u"(a-])", {"normal a-]"}},
      {u"(a\\)b)", {"normal a)b"}},
      {u"[a-cx-z]", {"set abcxyz"}},
      {u"[z-a]", {"set abcdefghijklmnopqrstuvwxyz"}},
      {u"[a-c-e]", {"set abcde"}},
      {u"[c-a-e]", {"set abcde"}},
      {u"[a-]]", {"set ]^_`a"}},
      {u"[a-\\]", {"set \\]^_`a"}},
      {u"[\\]\\-\\^]", {"set -]^"}},
      {u"[)(.$*+?[]", {"set $()*+.?["}},
      {u"[a-", {"set a"}},
      {u"^", {"bol"}},
      {u"$a", {}},
      {u"", {}},
  };
  TGrep g;
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.pattern));
    Compile(g, c.pattern);
    EXPECT_THAT(Items(g), ElementsAreArray(c.items));
    for (Integer k = 1; k <= g.NrOfRegExpTokens(); ++k) EXPECT_EQ(g.GetRegExpToken(k).ValidFrom, 0);
  }
}

TEST(GrepCompile, NegatedSetHoldsEverythingElse) {
  TGrep g;
  ASSERT_EQ(Compile(g, u"[^a-y]"), 0);
  const TGrepToken t = g.GetRegExpToken(1);
  EXPECT_EQ(t.Action, taSet);
  EXPECT_TRUE(t.Negated);
  int members = 0;
  for (int c = 0; c < 256; ++c) members += t.Params[static_cast<std::size_t>(c)] == u'*';
  EXPECT_EQ(members, 256 - 25);
  EXPECT_EQ(t.Params['a'], u' ');
  EXPECT_EQ(t.Params['z'], u'*');
  EXPECT_EQ(t.Params[0], u'*');
  // "[^" that is never closed stays an ordinary set.
  ASSERT_EQ(Compile(g, u"[^ab"), 0);
  EXPECT_THAT(Items(g), ElementsAre("set ab"));
  EXPECT_FALSE(g.GetRegExpToken(1).Negated);
}

TEST(GrepCompile, HexEscapes) {
  struct Case {
    const char16_t* pattern;
    String literal;
  };
  const Case cases[] = {
      {u"\\#41", u"A"},
      {u"x\\#41y", u"xAy"},
      {u"\\#4a\\#4A", u"JJ"},
      {u"\\#$4", u"\x04"},
      {u"\\# 7", u"\x07"},
      {u"\\#4g", u"\x04"},        // all four characters go
      {u"\\#zz", String(1, u'\0')},
      {u"\\\\#41", u"\\#41"},    // a backslash before "\#" keeps it
      {u"x\\#4", u"x\x04"},      // one character left
      {u"x\\#", u"x" + String(1, u'\0')},  // none left
      {u"\\#5C#41", u"A"},       // a produced backslash starts a new escape
      {u"\\#5C\\#41", u"\\#41"},  // ... and protects a following one
      {u"\\#80", u"\u20AC"},     // codes are Windows-1252 bytes
      {u"\\#e9", u"\u00E9"},
  };
  TGrep g;
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.pattern));
    ASSERT_EQ(Compile(g, c.pattern), 0);
    ASSERT_EQ(g.NrOfRegExpTokens(), 1);
    const TGrepToken t = g.GetRegExpToken(1);
    ASSERT_EQ(t.Action, taNormal);
    EXPECT_EQ(String(t.Params.data() + 1, static_cast<std::size_t>(t.NumChars)), c.literal);
  }
  // Escapes are resolved before the pattern is read, so what they make
  // counts as written there: "\#2A" is a star.
  EXPECT_EQ(Compile(g, u"\\#2A"), 1);
  ASSERT_EQ(Compile(g, u"x\\#2A"), 0);
  EXPECT_THAT(Items(g), ElementsAre("mult0 string x"));
  EXPECT_EQ(Compile(g, u"[\\#5D]"), 4);
}

TEST(GrepCompile, BackslashAtTheEndEscapesCodeZero) {
  TGrep g;
  ASSERT_EQ(Compile(g, u"a\\"), 0);
  EXPECT_THAT(Items(g), ElementsAre(std::string("normal a") + '\0'));
  ASSERT_EQ(Compile(g, u"[a\\"), 0);
  EXPECT_EQ(g.GetRegExpToken(1).Params[0], u'*');
}

TEST(GrepCompile, GetRegExpTokenClampsTheIndex) {
  TGrep g;
  Compile(g, u"a.[b]");
  EXPECT_EQ(g.GetRegExpToken(0).Action, taNormal);
  EXPECT_EQ(g.GetRegExpToken(-7).Action, taNormal);
  EXPECT_EQ(g.GetRegExpToken(99).Action, taSet);
  EXPECT_EQ(g.RegExpToken(2).Action, taAnyByte);
}

TEST(GrepCompile, RecompilingClearsTheOldTable) {
  TGrep g;
  Compile(g, u"[xyz]+abc");
  Compile(g, u"");
  EXPECT_EQ(g.NrOfRegExpTokens(), 0);
  const TGrepToken t = g.GetRegExpToken(1);
  EXPECT_EQ(t.Action, taNormal);
  EXPECT_EQ(t.NumChars, 0);
  EXPECT_EQ(t.Params['x'], u'\0');
}

// ---- Limits of the table (bad input) ------------------------------------

TEST(GrepLimits, AtMost64Items) {
  TGrep g;
  EXPECT_EQ(Compile(g, String(64, u'.')), 0);
  EXPECT_EQ(g.NrOfRegExpTokens(), 64);
  EXPECT_EQ(Compile(g, String(65, u'.')), kGrepTooManyItems);
  EXPECT_EQ(g.NrOfRegExpTokens(), 64);
  EXPECT_EQ(Compile(g, String(64, u'.') + u"[a]"), kGrepTooManyItems);
  // Splitting "ab*" needs a new item: the full table keeps "ab" whole.
  EXPECT_EQ(Compile(g, String(63, u'.') + u"ab*"), kGrepTooManyItems);
  EXPECT_EQ(g.NrOfRegExpTokens(), 64);
  EXPECT_EQ(Items(g).back(), "normal ab");
  // Repeating in place needs no new item.
  EXPECT_EQ(Compile(g, String(63, u'.') + u"(ab)*"), 0);

  g.SetName(u"G");
  g.SetStopOnError(true);
  try {
    g.SetRegExp(String(40, u'.') + String(40, u'x') + u"[a]b.c.d" + String(30, u'.'));
    FAIL() << "no error raised";
  } catch (const EQMXStringlError& e) {
    EXPECT_EQ(e.Message(), u"Component \"G\": error in regular expression - too many items (more than 64)");
  }
  // The table still searches with the 64 items it holds.
  EXPECT_EQ(Search(g, String(80, u'x') + u"abxcxd" + String(20, u'x')), (Outcome{true, 1, 103}));
}

TEST(GrepLimits, AtMost255CharactersInAString) {
  TGrep g;
  EXPECT_EQ(Compile(g, String(255, u'a')), 0);
  EXPECT_EQ(Compile(g, String(256, u'a')), kGrepStringTooLong);
  EXPECT_EQ(g.GetRegExpToken(1).NumChars, 255);
  EXPECT_EQ(Compile(g, u"(" + String(255, u'b') + u")*"), 0);
  EXPECT_EQ(g.GetRegExpToken(1).NumChars, 255);
  EXPECT_EQ(Compile(g, u"(" + String(256, u'b') + u")"), kGrepStringTooLong);
  EXPECT_EQ(GrepErrorText(kGrepStringTooLong), u"string longer than 255 characters");
  // A longer literal can be written as two.
  ASSERT_EQ(Compile(g, u"(" + String(200, u'c') + u")(" + String(100, u'c') + u")"), 0);
  EXPECT_TRUE(Search(g, u"x" + String(300, u'c')).found);
  EXPECT_FALSE(Search(g, u"x" + String(299, u'c')).found);
}

TEST(GrepLimits, SetMembersNeedACodeOfTheCodePage) {
  TGrep g;
  EXPECT_EQ(Compile(g, u"[\u0100]"), kGrepCharNotInCodePage);
  EXPECT_EQ(Compile(g, u"[a-\u0100]"), kGrepCharNotInCodePage);
  EXPECT_EQ(Compile(g, u"[\u4E2D]+"), kGrepCharNotInCodePage);
  EXPECT_EQ(GrepErrorText(kGrepCharNotInCodePage), u"character not allowed in set");
  // The euro sign and the typographic quotes have Windows-1252 bytes.
  ASSERT_EQ(Compile(g, u"[\u20AC\u201C\u201D]"), 0);
  EXPECT_THAT(Items(g), ElementsAre("set <128><147><148>"));
  // Literal strings may hold any character.
  EXPECT_EQ(Compile(g, u"\u4E2D\u0100"), 0);
}

TEST(GrepLimits, TextCharactersBeyondTheCodePageAgainstSets) {
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    Outcome expected;
  };
  const Case cases[] = {
      {u"[a-z]", u"\u0100\u4E2Dq", {true, 3, 3}},
      {u"[^a-z]", u"ab\u0100", {true, 3, 3}},  // a negated set holds them
      {u"[^a-z]+", u"a\u4E2D\U0001F600b", {true, 2, 4}},
      {u"x.y", u"x\u4E2Dy", {true, 1, 3}},
      {u"[\u20AC]", u"a\u20AC", {true, 2, 2}},
      {u"\\#80", u"a\u20AC", {true, 2, 2}},
      {u"[\\#80-\\#84]+", u"\u20AC\u0081\u201A\u0192\u201E\u2026", {true, 1, 5}},
      {u"\u0100b", u"a\u0100\u0100b", {true, 3, 4}},
      // U+0080 has no byte (0x80 is the euro sign): only negated sets.
      {u"[\\#00-\\#FF]", u"\u0080", {false, 0, 0}},
      {u"[^a]", u"\u0080", {true, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.pattern));
    TGrep g;
    ASSERT_EQ(Compile(g, c.pattern), 0);
    EXPECT_EQ(Search(g, c.text), c.expected);
  }
}

TEST(GrepLimits, SearchStartPosBelowOneSearchesFromTheStart) {
  TGrep g;
  Compile(g, u"^a");
  for (Integer start : {0, -1, -2147483647 - 1}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(Search(g, u"abc", start), (Outcome{true, 1, 1}));
    EXPECT_EQ(g.SearchStartPos(), start) << "the property keeps what was set";
  }
  Compile(g, u"c");
  EXPECT_EQ(Search(g, u"abc", -5), (Outcome{true, 3, 3}));
  Compile(g, u"");
  EXPECT_EQ(Search(g, u"abc", -5), (Outcome{true, 1, 0}));
}

TEST(GrepLimits, SearchStartPosBeyondTheText) {
  TGrep g;
  Compile(g, u"a");
  EXPECT_FALSE(Search(g, u"abc", 10).found);
  EXPECT_FALSE(Search(g, u"abc", 2147483647).found);
  Compile(g, u"a?");
  EXPECT_EQ(Search(g, u"abc", 2147483647), (Outcome{true, 2147483647, 2147483646}));
  Compile(g, u"x*$");
  EXPECT_EQ(Search(g, u"abc", 4), (Outcome{true, 4, 3}));
  EXPECT_FALSE(Search(g, u"abc", 5).found);
}

// ---- Matching ------------------------------------------------------------

struct MatchCase {
  const char16_t* pattern;
  const char16_t* text;
  Integer startPos;
  Outcome expected;
};

void RunMatchCases(const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.pattern) + " on \"" + ToUtf8(c.text) + "\" from " + std::to_string(c.startPos));
    TGrep g;
    ASSERT_EQ(Compile(g, c.pattern), 0);
    Outcome got = Search(g, c.text, c.startPos);
    if (!c.expected.found) got.start = got.end = 0;  // checked elsewhere
    EXPECT_EQ(got, c.expected);
  }
}

TEST(GrepMatch, Examples) {
  RunMatchCases({
      {u"a\\*b", u"a*b", 1, {true, 1, 3}},
      {u"\\#41", u"A", 1, {true, 1, 1}},
      {u"\\\\#41", u"x\\#41", 1, {true, 2, 5}},
      {u"a.*b", u"axbyb", 1, {true, 1, 3}},
      {u"a.*", u"axbyb", 1, {true, 1, 5}},
      {u"ab*", u"a", 1, {true, 1, 1}},
      {u"x*$", u"abc", 1, {true, 4, 3}},
      {u"(ab)(cd)", u"abcd", 1, {true, 1, 4}},
      {u"(ab)*cd", u"cd", 1, {true, 1, 2}},
      {u"()*x", u"abx", 1, {true, 1, 3}},
      {u"()*", u"abc", 1, {true, 1, 3}},
      {u"^b", u"ab", 1, {false, 0, 0}},
      {u"^b", u"ab", 2, {false, 0, 0}},
      {u"z*", u"abc", 1, {true, 1, 3}},
      {u"z*", u"abc", 3, {true, 1, 3}},
      {u"z*", u"abc", 4, {false, 0, 0}},
      {u"z*", u"", 5, {true, 1, 0}},
      {u"", u"abc", 2, {true, 2, 1}},
      {u"", u"", 1, {true, 1, 0}},
  });
}

TEST(GrepMatch, RepetitionsInsideAreShortestAndAtTheEndLongest) {
  RunMatchCases({
      {u"a.*b", u"xaxxbxxb", 1, {true, 2, 5}},
      {u"a.*b.*", u"xaxxbxxb", 1, {true, 2, 8}},
      {u"a+", u"baaac", 1, {true, 2, 4}},
      {u"a+c", u"baaac", 1, {true, 2, 5}},
      {u"a*", u"bbb", 1, {true, 1, 3}},  // a lone star item covers everything
      {u"ba*", u"baaac", 1, {true, 1, 4}},
      {u"ba*a", u"baaac", 1, {true, 1, 2}},  // fewest repetitions first
      {u"ba+a", u"baaac", 1, {true, 1, 3}},
      {u"ba?", u"baaac", 1, {true, 1, 2}},
      {u"ba?a", u"baaac", 1, {true, 1, 2}},
      {u"ba?c", u"bac", 1, {true, 1, 3}},
      {u"(ab)+", u"xababa", 1, {true, 2, 5}},
      {u"(ab)+a", u"xababa", 1, {true, 2, 4}},
      {u"(ab)*b", u"abab", 1, {true, 2, 2}},  // from 1, "ab"* never reaches a lone "b"
      {u"[0-9]+", u"ab123cd", 1, {true, 3, 5}},
      {u"[0-9]+c", u"ab123cd", 1, {true, 3, 6}},
      {u"[0-9]*c", u"ab123cd", 1, {true, 3, 6}},
      {u"x.?y", u"xy xzy", 1, {true, 1, 2}},
      {u"colou?r", u"the color", 1, {true, 5, 9}},
      {u"colou?r", u"the colour", 1, {true, 5, 10}},
      {u".", u"", 1, {false, 0, 0}},
      {u"a?", u"b", 1, {true, 1, 0}},
      {u"a.*b", u"aaaa", 1, {false, 0, 0}},
  });
}

TEST(GrepMatch, Anchors) {
  RunMatchCases({
      {u"^a", u"ab", 1, {true, 1, 1}},
      {u"^a", u"ba", 1, {false, 0, 0}},
      {u"a$", u"aab", 1, {false, 0, 0}},
      {u"a$", u"aba", 1, {true, 3, 3}},
      {u"^abc$", u"abc", 1, {true, 1, 3}},
      {u"^abc$", u"abcd", 1, {false, 0, 0}},
      {u"^$", u"", 1, {true, 1, 0}},
      {u"^$", u"x", 1, {false, 0, 0}},
      {u"^.*$", u"xyz", 1, {true, 1, 3}},
      {u"b*$", u"abb", 1, {true, 2, 3}},
      {u"^", u"xyz", 1, {true, 1, 1}},  // the anchor alone reports end 1
      {u"^", u"", 1, {true, 1, 1}},
  });
}

TEST(GrepMatch, SetsRangesAndEscapes) {
  RunMatchCases({
      {u"[abc]", u"xxcb", 1, {true, 3, 3}},
      {u"[^abc]", u"abcd", 1, {true, 4, 4}},
      {u"[a-cx-z]+", u"mmbzym", 1, {true, 3, 5}},
      {u"[z-a]+", u"9az", 1, {true, 2, 3}},
      {u"[.]", u"a.b", 1, {true, 2, 2}},
      {u"[\\]]", u"a]b", 1, {true, 2, 2}},
      {u"[a\\-]+", u"x-a-y", 1, {true, 2, 4}},
      {u"\\[a\\]", u"[a]", 1, {true, 1, 3}},
      {u"\\.\\$", u"a.$", 1, {true, 2, 3}},
      {u"a\\+", u"aa+", 1, {true, 2, 3}},
      {u"(a.b)", u"a.b axb", 1, {true, 1, 3}},
      {u"(a.b)", u"axb", 1, {false, 0, 0}},
      {u"(x*)", u"ax*", 1, {true, 2, 3}},
      {u"a-b", u"a-b", 1, {true, 1, 3}},
  });
}

TEST(GrepMatch, SearchStartPosFindsLaterMatches) {
  TGrep g;
  Compile(g, u"a[0-9]+");
  const String text = u"a1 xa22 a333";
  std::vector<std::pair<Integer, Integer>> found;
  Integer start = 1;
  while (Search(g, text, start).found) {
    found.emplace_back(g.MatchStartPos(), g.MatchEndPos());
    start = g.MatchEndPos() + 1;
  }
  EXPECT_THAT(found, ElementsAre(std::pair{1, 2}, std::pair{5, 7}, std::pair{9, 12}));
  EXPECT_EQ(g.SearchStartPos(), 13) << "searching never moves the start";
}

TEST(GrepMatch, PositionsAfterAFailedSearch) {
  TGrep g;
  Compile(g, u"a.c");
  // Item 1 ("a") last matched at 4; "." after it at 5.
  EXPECT_EQ(Search(g, u"xaxab"), (Outcome{false, 4, 0}));
  EXPECT_EQ(g.GetRegExpToken(1).ValidFrom, 4);
  EXPECT_EQ(g.GetRegExpToken(2).ValidFrom, 5);
  EXPECT_EQ(g.GetRegExpToken(3).ValidFrom, 0);
  // When item 1 never matches, the positions of the earlier search stay.
  EXPECT_EQ(Search(g, u"zzz"), (Outcome{false, 4, 0}));
  EXPECT_EQ(Search(g, u"abc"), (Outcome{true, 1, 3}));
  EXPECT_EQ(Search(g, u"zzz"), (Outcome{false, 1, 3})) << "MatchEndPos keeps the last match";
  // The special case of a lone star item leaves everything as it was.
  Compile(g, u"q*");
  EXPECT_EQ(Search(g, u"abc"), (Outcome{true, 1, 3}));
  EXPECT_EQ(Search(g, u"abc", 9), (Outcome{false, 1, 3}));
}

TEST(GrepMatch, IgnoreCase) {
  TGrep g;
  Compile(g, u"ABC");
  EXPECT_FALSE(Search(g, u"xabc").found);
  g.SetIgnoreCase(true);
  EXPECT_THAT(Items(g), ElementsAre("normal abc")) << "setting the flag recompiles";
  EXPECT_EQ(Search(g, u"xabc"), (Outcome{true, 2, 4}));
  EXPECT_EQ(Search(g, u"xAbC"), (Outcome{true, 2, 4}));
  // A hex escape keeps its case, and the searched text is lower-cased.
  Compile(g, u"\\#41");
  EXPECT_FALSE(Search(g, u"A").found);
  EXPECT_FALSE(Search(g, u"a").found);
  Compile(g, u"\\#61");
  EXPECT_EQ(Search(g, u"xA"), (Outcome{true, 2, 2}));
  // Sets and ranges fold too; only ASCII letters change.
  Compile(g, u"[A-C]+\u00C4");
  EXPECT_EQ(Search(g, u"xaBc\u00C4"), (Outcome{true, 2, 5}));
  EXPECT_FALSE(Search(g, u"xaBc\u00E4").found);
  g.SetIgnoreCase(false);
  EXPECT_FALSE(Search(g, u"xaBc\u00C4").found);
}

TEST(GrepMatch, SettingIgnoreCaseNeverRaises) {
  TGrep g;
  g.SetStopOnError(false);
  g.SetRegExp(u"a**");
  g.SetStopOnError(true);
  EXPECT_NO_THROW(g.SetIgnoreCase(true));
  EXPECT_EQ(g.LastError(), 9);
}

TEST(GrepMatch, SearchesWithTheItemsBuiltBeforeAnError) {
  TGrep g;
  ASSERT_EQ(Compile(g, u"ab)c"), 8);
  EXPECT_EQ(Search(g, u"xxab"), (Outcome{true, 3, 4}));
}

// ---- The search against a plain transcription of the algorithm -------------
// (qmx/strings/internal/grep_reference.h: recursive, without memory of
// failures, so exponential and only for short texts.)

String RandomPattern(std::mt19937& rng) {
  static const char16_t* const kPieces[] = {u"a", u"b", u"c", u"ab", u".", u"[ab]", u"[^a]", u"(ab)", u"(ba)", u"()", u"(abc)", u"(aab)", u"[b-c]"};
  static const char16_t* const kRepeats[] = {u"", u"", u"*", u"+", u"?"};
  String p;
  if (rng() % 5 == 0) p += u"^";
  const int pieces = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < pieces; ++i) {
    p += kPieces[rng() % std::size(kPieces)];
    p += kRepeats[rng() % std::size(kRepeats)];
  }
  if (rng() % 5 == 0) p += u"$";
  return p;
}

String RandomText(std::mt19937& rng) {
  const int len = static_cast<int>(rng() % 13);
  String t;
  for (int i = 0; i < len; ++i) t.push_back(static_cast<Char>(u'a' + rng() % 3));
  return t;
}

TEST(GrepMatch, AgreesWithThePlainDepthFirstSearchInEveryReportedValue) {
  std::mt19937 rng(20240611);
  int compared = 0;
  for (int round = 0; round < 10000; ++round) {
    TGrep g;
    const String pattern = RandomPattern(rng);
    Compile(g, pattern);
    // Several searches on one object: ValidFrom values carry over.
    for (int s = 0; s < 4; ++s) {
      const String text = RandomText(rng);
      const Integer start = static_cast<Integer>(rng() % (text.size() + 3));
      std::vector<TGrepToken> items = detail::GrepReferenceSearch::ItemsOf(g);
      if (items.empty()) continue;
      detail::GrepReferenceSearch ref(std::move(items), text);
      Integer refStart = g.MatchStartPos();
      Integer refEnd = g.MatchEndPos();
      const bool refFound = ref.Run(start, refStart, refEnd);

      g.SetSearchStartPos(start);
      Integer pos = 0;
      const bool found = g.MatchString(text, pos);
      SCOPED_TRACE(ToUtf8(pattern) + " on \"" + ToUtf8(text) + "\" from " + std::to_string(start));
      ASSERT_EQ(found, refFound);
      ASSERT_EQ(g.MatchStartPos(), refStart);
      ASSERT_EQ(g.MatchEndPos(), refEnd);
      for (Integer k = 1; k <= g.NrOfRegExpTokens(); ++k) {
        ASSERT_EQ(g.GetRegExpToken(k).ValidFrom, ref.Items()[static_cast<std::size_t>(k - 1)].ValidFrom) << "item " << k;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 35000);
}

// A failed search leaves in each item the position of its last match in
// the order of the plain search, which is not always the largest one.
TEST(GrepMatch, ValidFromAfterAFailedSearchFollowsTheSearchOrder) {
  TGrep g;
  ASSERT_EQ(Compile(g, u"x.?.(cd)?.Z"), 0);
  EXPECT_FALSE(Search(g, u"xacdy").found);
  std::vector<Integer> validFrom;
  for (Integer k = 1; k <= g.NrOfRegExpTokens(); ++k) validFrom.push_back(g.GetRegExpToken(k).ValidFrom);
  // x at 1; ".?" at 2; "." last at 3; "(cd)?" last at 4; "." last at 4
  // (after the 3 of the second branch, not the 5 of the first); Z never.
  EXPECT_THAT(validFrom, ElementsAre(1, 2, 3, 4, 4, 0));
}

// ---- Pathological patterns ----------------------------------------------

TEST(GrepPerformance, NestedStarsOnALongRunFinishQuickly) {
  // A plain backtracking search needs about n^6 / 720 steps here.
  TGrep g;
  ASSERT_EQ(Compile(g, u"a*a*a*a*a*a*b"), 0);
  // Without the memo of failed continuations this would not finish; the
  // benchmark measures how fast it is.
  const String text(100000, u'a');
  EXPECT_FALSE(Search(g, text).found);
  EXPECT_EQ(g.MatchStartPos(), 100001);
  // One "b" at the end is found from the first position.
  EXPECT_EQ(Search(g, text + u"b"), (Outcome{true, 1, 100001}));
}

TEST(GrepPerformance, OptionalRunsDoNotExplode) {
  // "a?" n times then "a" n times: the classic exponential case.
  String pattern;
  for (int i = 0; i < 30; ++i) pattern += u"a?";
  pattern += String(30, u'a');
  TGrep g;
  ASSERT_EQ(Compile(g, pattern), 0);
  ASSERT_EQ(g.NrOfRegExpTokens(), 31);
  EXPECT_EQ(Search(g, String(30, u'a')), (Outcome{true, 1, 30}));
  EXPECT_FALSE(Search(g, String(29, u'a') + u"b" + String(29, u'a')).found);
}

// The step counter the fuzz target checks: a search never takes more than
// (items + 6)^2 * (length + 2) steps, however the pattern is built.
TEST(GrepPerformance, SearchStepsStayWithinTheDocumentedBound) {
  struct Case {
    String pattern;
    String text;
  };
  String optional;
  for (int i = 0; i < 30; ++i) optional += u"a?";
  const Case cases[] = {
      {u"a*a*a*a*a*a*b", String(20000, u'a')},
      {u"a*a*a*a*a*a*b", String(20000, u'a') + u"b"},
      {optional + String(30, u'a'), String(29, u'a') + u"b" + String(29, u'a')},
      {u"(ab)*(ab)*(ab)*c", String(5000, u'a') + String(3000, u'b')},
      {u".*.*.*.*x", String(3000, u'y')},
      {u"x.?.?.?.?.?.?Z", String(4000, u'x')},
      {u"^[ab]+[ab]+[ab]+$", String(3000, u'a') + u"c"},
  };
  TGrep g;
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.pattern));
    ASSERT_EQ(Compile(g, c.pattern), 0);
    g.MatchString(c.text);
    const std::uint64_t n = static_cast<std::uint64_t>(g.NrOfRegExpTokens());
    EXPECT_GT(g.SearchSteps(), 0u);
    EXPECT_LE(g.SearchSteps(), (n + 6) * (n + 6) * (c.text.size() + 2));
  }
  // The patterns answered without a search take no steps.
  Compile(g, u"q*");
  g.MatchString(u"abc");
  EXPECT_EQ(g.SearchSteps(), 0u);
}

TEST(GrepPerformance, TenMebibytesAsOneLine) {
  String text(10 * 1024 * 1024, u'a');
  TGrep g;
  ASSERT_EQ(Compile(g, u"a.*b"), 0);
  EXPECT_FALSE(Search(g, text).found);
  EXPECT_EQ(g.MatchStartPos(), static_cast<Integer>(text.size()));
  EXPECT_EQ(g.GetRegExpToken(2).ValidFrom, static_cast<Integer>(text.size()) + 1);
  text[text.size() - 3] = u'b';
  EXPECT_EQ(Search(g, text), (Outcome{true, 1, static_cast<Integer>(text.size()) - 2}));
  ASSERT_EQ(Compile(g, u"^.*a$"), 0);
  EXPECT_EQ(Search(g, text), (Outcome{true, 1, static_cast<Integer>(text.size())}));
  ASSERT_EQ(Compile(g, u"[0-9]+x"), 0);
  EXPECT_FALSE(Search(g, text).found);
}

// ---- Shortcuts and the restoration of ValidFrom ---------------------------
// The search skips calls that cannot pass (start positions where item 1
// cannot start, links before the next item's first character, a whole
// search whose literal does not occur) and, after a failed search, finds
// each item's ValidFrom by a second search in the reverse order. Both must
// leave every reported value exactly as the plain search does.

struct Reported {
  bool found;
  Integer start;
  Integer end;
  std::vector<Integer> validFrom;
  friend bool operator==(const Reported&, const Reported&) = default;
};

Reported SearchAll(TGrep& g, StringView text, Integer startPos) {
  g.SetSearchStartPos(startPos);
  // A failed search may leave the position alone.
  Integer pos = g.MatchStartPos();
  Reported r{g.MatchString(text, pos), g.MatchStartPos(), g.MatchEndPos(), {}};
  EXPECT_EQ(pos, g.MatchStartPos());
  for (Integer k = 1; k <= g.NrOfRegExpTokens(); ++k) r.validFrom.push_back(g.GetRegExpToken(k).ValidFrom);
  return r;
}

std::string Describe(const Reported& r) {
  std::string s = (r.found ? "match " : "no match ") + std::to_string(r.start) + ".." + std::to_string(r.end) + " ValidFrom";
  for (Integer v : r.validFrom) s += " " + std::to_string(v);
  return s;
}

// Patterns with literals that are often absent ("c", "(cab)"), ".*" before
// a literal (the links the search steps over), "?" and both anchors.
String RandomShortcutPattern(std::mt19937& rng) {
  static const char16_t* const kPieces[] = {u"a", u"b", u"c", u"ab", u"cab", u".", u"[ab]", u"[^a]", u"[c]", u"(ab)", u"(ba)", u"()", u"(cab)", u"(aab)", u"B", u"\\#42"};
  static const char16_t* const kRepeats[] = {u"", u"", u"*", u"+", u"?"};
  String p;
  if (rng() % 6 == 0) p += u"^";
  const int pieces = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < pieces; ++i) {
    if (rng() % 4 == 0) p += u".*";
    p += kPieces[rng() % std::size(kPieces)];
    p += kRepeats[rng() % std::size(kRepeats)];
  }
  if (rng() % 6 == 0) p += u"$";
  return p;
}

// Mostly a and b, now and then a capital or a c; short texts and texts past
// the length from which the search checks for absent literals first.
String RandomShortcutText(std::mt19937& rng, bool longText) {
  const std::size_t len = longText ? 250 + rng() % 200 : rng() % 14;
  const int rareEvery = 1 + static_cast<int>(rng() % 60);
  String t;
  for (std::size_t i = 0; i < len; ++i) {
    if (static_cast<int>(rng() % static_cast<unsigned>(rareEvery * 4)) == 0) {
      t.push_back(rng() % 2 ? u'c' : u'B');
    } else {
      t.push_back(rng() % 2 ? u'a' : u'b');
    }
  }
  return t;
}

struct ShortcutMode {
  const char* name;
  bool shortcuts;
  bool ignoreCase;
};

class GrepShortcuts : public ::testing::TestWithParam<ShortcutMode> {};

// On short texts against the plain recursive search, every reported value
// and every item's ValidFrom, over several searches of one object (the
// values carry over).
TEST_P(GrepShortcuts, AgreeWithThePlainSearch) {
  const ShortcutMode mode = GetParam();
  std::mt19937 rng(mode.shortcuts ? 611 : 612);
  int compared = 0;
  for (int round = 0; round < 4000; ++round) {
    TGrep g;
    g.SetShortcuts(mode.shortcuts);
    g.SetIgnoreCase(mode.ignoreCase);
    const String pattern = RandomShortcutPattern(rng);
    Compile(g, pattern);
    if (g.NrOfRegExpTokens() == 0) continue;
    for (int s = 0; s < 4; ++s) {
      const String text = RandomShortcutText(rng, false);
      const Integer start = static_cast<Integer>(rng() % (text.size() + 3));
      detail::GrepReferenceSearch ref(detail::GrepReferenceSearch::ItemsOf(g), mode.ignoreCase ? AsciiLowerCase(text) : text);
      Integer refStart = g.MatchStartPos();
      Integer refEnd = g.MatchEndPos();
      const bool refFound = ref.Run(start, refStart, refEnd);
      Reported expected{refFound, refStart, refEnd, {}};
      for (const TGrepToken& t : ref.Items()) expected.validFrom.push_back(t.ValidFrom);
      const Reported got = SearchAll(g, text, start);
      ASSERT_EQ(got, expected) << ToUtf8(pattern) << " on \"" << ToUtf8(text) << "\" from " << start << ": got "
                               << Describe(got) << ", the plain search gives " << Describe(expected);
      ++compared;
    }
  }
  EXPECT_GT(compared, 12000);
}

INSTANTIATE_TEST_SUITE_P(Modes, GrepShortcuts,
                         ::testing::Values(ShortcutMode{"Shortcuts", true, false}, ShortcutMode{"NoShortcuts", false, false},
                                           ShortcutMode{"ShortcutsIgnoreCase", true, true},
                                           ShortcutMode{"NoShortcutsIgnoreCase", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// On texts of a few hundred characters (where the plain search may take
// too long) the search with its shortcuts against the one without, each
// within the documented bound of steps.
TEST(GrepShortcutsLong, AgreeWithTheSearchWithoutShortcuts) {
  for (const bool ignoreCase : {false, true}) {
    std::mt19937 rng(ignoreCase ? 91 : 92);
    for (int round = 0; round < 1500; ++round) {
      TGrep fast;
      TGrep plain;
      plain.SetShortcuts(false);
      for (TGrep* g : {&fast, &plain}) g->SetIgnoreCase(ignoreCase);
      const String pattern = RandomShortcutPattern(rng);
      Compile(fast, pattern);
      Compile(plain, pattern);
      for (int s = 0; s < 3; ++s) {
        const String text = RandomShortcutText(rng, true);
        const Integer start = static_cast<Integer>(rng() % (text.size() + 3));
        const Reported a = SearchAll(fast, text, start);
        const std::uint64_t fastSteps = fast.SearchSteps();
        const Reported b = SearchAll(plain, text, start);
        const std::uint64_t n = static_cast<std::uint64_t>(fast.NrOfRegExpTokens());
        const std::uint64_t bound = (n + 6) * (n + 6) * (text.size() + 2);
        ASSERT_LE(fastSteps, bound) << ToUtf8(pattern);
        ASSERT_LE(plain.SearchSteps(), bound) << ToUtf8(pattern);
        ASSERT_EQ(a, b) << ToUtf8(pattern) << " on \"" << ToUtf8(text) << "\" from " << start
                        << (ignoreCase ? " ignoring case: " : ": ") << Describe(a) << " with shortcuts, " << Describe(b)
                        << " without";
      }
    }
  }
}

// A failed search on a long run, where the absent literal ends the search
// before it starts: the values the plain search leaves, worked out by hand
// (the last start from which each item is reached, most repetitions
// first), with and without the shortcuts.
TEST(GrepShortcutsRestore, ValidFromAfterAnAbsentLiteralOnALongRun) {
  const Integer L = 3000;
  const String text(static_cast<std::size_t>(L), u'a');
  struct Case {
    const char16_t* pattern;
    std::vector<Integer> validFrom;  // the last item keeps its 0
  };
  const Case cases[] = {
      {u"a.*b", {L, L + 1, 0}},
      {u"a*a*a*a*a*b", {L + 1, L + 1, L + 1, L + 1, L + 1, 0}},
      {u"(aa)*b", {L + 1, 0}},
      {u"a+a+a+a+c", {L, L, L, L, 0}},
      // "a?", "a?", "ab": the last start is L + 1, where "?" takes none.
      {u"a?a?ab", {L + 1, L + 1, 0}},
      // "aa" last at L - 1; "." last passes at L (from the start L - 2).
      {u"aa.b", {L - 1, L, 0}},
  };
  for (const bool shortcuts : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(ToUtf8(c.pattern) + (shortcuts ? " with shortcuts" : " without"));
      TGrep g;
      g.SetShortcuts(shortcuts);
      ASSERT_EQ(Compile(g, c.pattern), 0);
      const Reported r = SearchAll(g, text, 1);
      EXPECT_FALSE(r.found);
      EXPECT_EQ(r.start, c.validFrom[0]);
      EXPECT_EQ(r.validFrom, c.validFrom);
      const std::uint64_t n = static_cast<std::uint64_t>(g.NrOfRegExpTokens());
      EXPECT_LE(g.SearchSteps(), (n + 6) * (n + 6) * (text.size() + 2));
    }
  }
}

// The memo of failed states costs at most two bits per character for each
// item (the forward search and the reverse one use the same bits), not a
// byte or more per item. 60 ".*" between "x" and a final "." that finds no
// character after the x mark every link of every repetition.
TEST(GrepMemory, TheMemoCostsBitsPerCharacterAndItem) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator keeps its own books";
#endif
  String pattern;
  for (int i = 0; i < 60; ++i) pattern += u".*";
  pattern += u"x.";
  const std::size_t L = 100000;
  const String text = String(L - 1, u'y') + u"x";
  for (const bool shortcuts : {true, false}) {
    SCOPED_TRACE(shortcuts ? "with shortcuts" : "without");
    TGrep g;
    g.SetShortcuts(shortcuts);
    ASSERT_EQ(Compile(g, pattern), 0);
    ASSERT_EQ(g.NrOfRegExpTokens(), 62);
    const auto held = [] {
      const struct mallinfo2 m = mallinfo2();
      return m.uordblks + m.hblkhd;
    };
    const std::size_t before = held();
    EXPECT_FALSE(g.MatchString(text));
    const std::size_t after = held();
    // 62 items x 2 bits = 15.5 bytes per character; a megabyte to spare.
    const std::size_t limit = 62 * L / 4 + (std::size_t{1} << 20);
    EXPECT_LT(after, before + limit) << "the search holds " << (after - before) / L << " bytes per character";
    EXPECT_EQ(g.GetRegExpToken(61).ValidFrom, static_cast<Integer>(L));
  }
}

// Ignoring case folds each character as the search reads it: no folded
// copy of the text (which cost a pass over the whole line for every search
// of `qmx grep -o -i`, quadratic in the line's length).
TEST(GrepMemory, IgnoreCaseMakesNoCopyOfTheText) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator keeps its own books";
#endif
  const String text = String(4000000, u'X') + u"aB";
  TGrep g;
  g.SetIgnoreCase(true);
  ASSERT_EQ(Compile(g, u"Ab"), 0);
  const auto held = [] {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  const std::size_t before = held();
  EXPECT_EQ(Search(g, text), (Outcome{true, 4000001, 4000002}));
  EXPECT_LT(held(), before + (std::size_t{1} << 20));
  // Searches from further starts read only from there on.
  std::uint64_t steps = 0;
  for (Integer start = 3999990; start <= 4000003; ++start) {
    g.SetSearchStartPos(start);
    g.MatchString(text);
    steps += g.SearchSteps();
  }
  EXPECT_LT(steps, 1000u);
}

// ---- Printing -----------------------------------------------------------

TEST(GrepPrint, WritesOneLinePerItemAndTheError) {
  ::qmx::testing::TempDir dir;
  const String file = FromUtf8(dir.File("items.txt").string());
  TGrep g;
  ASSERT_EQ(Compile(g, u"^(ab)?[0-9]*$"), 0);
  g.PrintRegExp(file);
  EXPECT_EQ(ReadFileBytes(dir.File("items.txt")),
            "    taBol: \r\n"
            "   taOpti: (string) ab\r\n"
            "  taMult0: (set) 0123456789\r\n"
            "    taEol: \r\n"
            "no errors\r\n");

  ASSERT_EQ(Compile(g, u"a.[yx]+c()*\\#80"), 0);
  g.PrintRegExp(file);
  EXPECT_EQ(ReadFileBytes(dir.File("items.txt")),
            " taNormal: a\r\n"
            "taAnyByte: \r\n"
            "  taMult1: (set) xy\r\n"
            " taNormal: c\r\n"
            "  taMult0: (anychar) \r\n"
            " taNormal: \x80\r\n"
            "no errors\r\n");

  ASSERT_EQ(Compile(g, u"[ab]x?a[]"), 4);
  g.PrintRegExp(file);
  EXPECT_EQ(ReadFileBytes(dir.File("items.txt")),
            "    taSet: ab\r\n"
            "   taOpti: (string) x\r\n"
            " taNormal: a\r\n"
            "    taSet: \r\n"
            "empty set\r\n");
}

TEST(GrepPrint, FileErrorsRaiseInOutErrors) {
  ::qmx::testing::TempDir dir;
  TGrep g;
  Compile(g, u"a");
  try {
    g.PrintRegExp(FromUtf8(dir.File("missing/items.txt").string()));
    FAIL() << "no error raised";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 3);
  }
}

}  // namespace
}  // namespace qmx

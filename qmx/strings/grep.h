// A small regular-expression component.
//
// `TGrep` compiles the pattern assigned to `RegExp` at once into a fixed
// table of at most 64 items (`TRegExp`, one `TGrepToken` each) and
// `MatchString` searches a text for the first place where the items match.
// The syntax: literal characters, "." for any character, sets in brackets
// with ranges and "^" for negation ("[a-z0-9]", "[^,;]"), groups that hold a
// literal string ("(abc)"), the repetitions "*", "+" and "?" after a
// character, a set, "." or a group, the anchors "^" (start of the text) and
// "$" (end of the text), "\" to take the next character literally, and
// "\#hh" for the character with the hexadecimal code hh.
//
// The search is leftmost. A repetition inside the pattern tries as few
// repetitions as possible first, one at the end of the pattern takes as many
// as the text offers: "a.*b" finds the shortest stretch from an "a" to the
// next "b", "a.*" runs to the end of the text. The search is a depth-first
// backtracking that marks what failed (a bit per position and item), so it
// takes time polynomial in the text length whatever the pattern, and it
// needs no stack in proportion to the text.
//
// Character codes 0..255 are the bytes of Windows-1252, the library's 8-bit
// code page: "\#80" is the euro sign and a set can hold the typographic
// quotes and dashes of that code page. Characters without such a byte can
// be in literal strings but not in sets; a set written with "[^" holds them
// all, any other set none.
//
// Compilation errors have numbers and fixed texts (`GrepErrorText`); with
// `StopOnError` they raise `EQMXStringlError`, otherwise they are only kept
// in `LastError`.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/string.h"

namespace qmx {

// The kind of an item.
enum TGrepTokenAct : Byte {
  taNormal,   // a literal string (possibly empty)
  taAnyByte,  // any one character (".")
  taEol,      // end of the text ("$")
  taBol,      // start of the text ("^")
  taSet,      // one character of a set ("[...]")
  taMult0,    // zero or more repetitions of a unit ("*")
  taMult1,    // one or more repetitions of a unit ("+")
  taOpti      // zero or one repetition of a unit ("?")
};

using TCharArr256 = std::array<Char, 256>;

// One item of a compiled pattern.
struct TGrepToken {
  TGrepTokenAct Action = taNormal;
  // taNormal: the number of characters (0 or more). taSet: -1. The
  // repetitions name their unit: -1 a set, 0 any character, a positive
  // number a literal string of that many characters. 0 for the others.
  Integer NumChars = 0;
  // A literal string (also a repeated one) in Params[1..NumChars]; a set
  // (also a repeated one) as Params[c] = '*' for a member with code c and
  // ' ' otherwise.
  TCharArr256 Params{};
  // The text position at which the item last matched during a search; 0
  // after compiling.
  Integer ValidFrom = 0;
  // For a set (also a repeated one): true when it was written with "[^",
  // which makes every character without a code 0..255 a member.
  Boolean Negated = false;
};

inline constexpr int kMaxRegExpTokens = 64;

// The item table; item k (1-based) is element k - 1.
using TRegExp = std::array<TGrepToken, kMaxRegExpTokens>;

// The compilation error numbers.
enum : Integer {
  kGrepNoError = 0,
  kGrepBadStart = 1,          // "*", "+", "?" or "$" at the start
  kGrepCircumflex = 2,        // "^" in the wrong place
  kGrepAfterEol = 3,          // anything after "$"
  kGrepEmptySet = 4,          // "[]"
  kGrepSetCircumflex = 5,     // "^" inside a set
  kGrepSetBrackets = 6,       // "]" without "["
  kGrepMinus = 7,             // "-" in the wrong place
  kGrepGroupBrackets = 8,     // ")" without "("
  kGrepBadRepeat = 9,         // repetition of a repetition or of "^"
  kGrepTooManyItems = 10,     // more than 64 items
  kGrepStringTooLong = 11,    // more than 255 characters in one string
  kGrepCharNotInCodePage = 12 // a set member without a code 0..255
};

// The fixed text of a compilation error number ("no errors" for 0, "empty
// set" for 4); an empty text for numbers that are none.
String GrepErrorText(Integer errorNumber);

class TGrep : public TComponent {
 public:
  // IgnoreCase false, StopOnError true, SearchStartPos 1, no items.
  explicit TGrep(TComponent* owner = nullptr);
  ~TGrep() override;

  // The pattern. Setting it compiles it; a compilation error then raises
  // EQMXStringlError (Component "<Name>": error in regular expression -
  // <text>) when StopOnError is true. The pattern and the items built up to
  // the error are kept either way.
  const String& RegExp() const { return regExp_; }
  void SetRegExp(StringView pattern);

  // Setting the flag compiles the pattern again; never raises (the error
  // number is only kept in LastError). With the flag, pattern and searched
  // text are compared with ASCII letters lower-cased; characters made by
  // "\#hh" keep their case.
  Boolean IgnoreCase() const { return ignoreCase_; }
  void SetIgnoreCase(Boolean value);

  Boolean StopOnError() const { return stopOnError_; }
  void SetStopOnError(Boolean value) { stopOnError_ = value; }

  // The position at which MatchString starts. Values below 1 search from
  // position 1 (the stored value is kept as set).
  Integer SearchStartPos() const { return searchStartPos_; }
  void SetSearchStartPos(Integer value) { searchStartPos_ = value; }

  Integer NrOfRegExpTokens() const { return count_; }
  // A copy of item `regix`, where regix is first lowered to
  // NrOfRegExpTokens when larger and then raised to 1 when below 1.
  TGrepToken GetRegExpToken(Integer regix) const;
  TGrepToken RegExpToken(Integer regix) const { return GetRegExpToken(regix); }

  // The error number of the last compilation, 0 when it succeeded.
  Integer LastError() const { return lastError_; }
  Integer MatchStartPos() const { return matchStartPos_; }
  Integer MatchEndPos() const { return matchEndPos_; }

  // Searches `instring` from SearchStartPos. On success sets matchPos and
  // MatchStartPos to the first position of the match and MatchEndPos to its
  // last (start - 1 for an empty match) and returns true. After a failed
  // search matchPos and MatchStartPos hold the last position at which the
  // first item matched (unchanged if it never did) and the result is false.
  // Searches with the items built so far even after a compilation error.
  // Never raises. Texts longer than 2^31 - 2 characters are not searched
  // (false).
  //
  // Time is polynomial in the text length for every pattern and linear for
  // a fixed one (see SearchSteps). Where item 1 can start is found by a
  // vector scan, a literal string or set of the pattern that does not occur
  // in the text ends the search at once, and ".*" before a literal jumps
  // from one occurrence of its first character to the next.
  //
  // Memory: failure marks of one bit per text position for each
  // repetition and each item after a "?"; after a failed search whose
  // marks skipped calls, the second search that restores ValidFrom uses one
  // bit per position for each item and each repetition. So at most two
  // bits per character and item: 16 bytes per character with 64 items (a
  // pattern of 60 ".*" on a 10 MB line: at most 155 MB), and only for the
  // items whose marks a search sets. With IgnoreCase the text is folded as
  // it is read, never copied. The marks stay allocated for the next search.
  Boolean MatchString(StringView instring, Integer& matchPos);
  Boolean MatchString(StringView instring) {
    Integer matchPos = 0;
    return MatchString(instring, matchPos);
  }

  // Diagnostics: the elementary steps the last MatchString took (0 before
  // the first search and for the patterns it answers without searching: no
  // items, or a lone "x*"). One step is one turn of an inner loop of the
  // search: a call frame taken from the explicit stack, a character looked
  // at while scanning for where an item can start or for a literal, a link
  // of a repetition stepped over or marked, a start position tried, a
  // repetition unit counted at the end of the match, and in the second
  // search after a failure one call, one start position or one link walked.
  //
  // With n items and a text of L characters, SearchSteps() never exceeds
  // (n + 6)^2 * (L + 2). With P <= L + 1 positions to start items at: every
  // item k has at most P call frames that get past the marks, because the
  // frames of the item after a "?" and the links of a repetition are marked
  // per position, and the other items are reached only from a frame of item
  // k - 1 that passed (or from a start position, for item 1). Frames pushed
  // are at most twice those (a "?" pushes two successors), each is taken
  // from the stack at most three times, and each link of a repetition costs
  // at most three turns: about 11 n P. Start positions and the scans add at
  // most 3 P, the check for absent literals n P. The second search expands
  // each state (position, item) once before marking it, except those on
  // the path to each item it finds (n per item); calls that find a mark come
  // from start positions, from links (each marked once) and from "?" (two
  // per state): about 4 n P + n^2. Its walks along repetitions cost a step
  // per link, once before marking and at most P per repetition on the path
  // to each item found: at most n^2 P / 2. n^2 P / 2 + 16 n P + 3 P + n^2
  // fits the bound. So a search is linear in the text for a fixed pattern.
  std::uint64_t SearchSteps() const { return searchSteps_; }

  // Diagnostics: with false, MatchString searches without its shortcuts
  // (the scan for where item 1 can start, the check that every literal
  // string and set of the pattern occurs in the text, the stepping over
  // repetition links where the next item cannot start). The results are
  // the same either way; tests compare the two. True after creation.
  Boolean Shortcuts() const { return shortcuts_; }
  void SetShortcuts(Boolean value) { shortcuts_ = value; }

  // Writes the item table to the text file fileName (replaced if it
  // exists): one line per item, then the text of LastError. Raises
  // EInOutError when the file cannot be written.
  void PrintRegExp(StringView fileName) const;

 private:
  Integer CompileRegExp(StringView pattern);

  String regExp_;
  Boolean ignoreCase_ = false;
  Boolean stopOnError_ = true;
  Integer searchStartPos_ = 1;
  Integer count_ = 0;
  Integer lastError_ = 0;
  Integer matchStartPos_ = 0;
  Integer matchEndPos_ = 0;
  TRegExp items_{};
  std::uint64_t searchSteps_ = 0;

  Boolean shortcuts_ = true;

  // Scratch space of the search, kept between searches: the failure marks
  // (one bit vector per memo column, each stamped with the search that
  // cleared it last).
  std::vector<std::vector<std::uint64_t>> memo_;
  std::vector<std::uint32_t> memoStamps_;
  std::uint32_t memoStamp_ = 0;
};

}  // namespace qmx

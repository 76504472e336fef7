// General-purpose string utilities.
//
// Free functions that the rest of the library uses to trim, pad, search,
// count and rewrite text: trimming blanks and ensuring leading or trailing
// characters, fixed-width padding, repetition and abbreviation, searching
// (n-th occurrence, last occurrence, index in a list), counting, replacing
// and removing characters or substrings, and testing a text against a
// character set written in a small macro syntax ("//dig", "//lc", "//uc",
// "//31dwn", "//128up").
//
// Every function is pure: it takes its arguments by value (texts as views),
// never changes them and returns a new text or a number. None raises for any
// input; out-of-range counts and positions have the results documented
// below. Positions are 1-based character positions and 0 means "not found".
// A blank is the character with code 32 only; tabs and other white space are
// never blanks. Case folding touches the ASCII letters only, except in
// EqualAnsiStrings, which compares under the locale's case tables. A
// character is one UTF-16 code unit; characters above 255 and surrogates
// pass through every function untouched.
#pragma once

#include <initializer_list>
#include <span>

#include "qmx/foundation/types.h"
#include "qmx/platform/string.h"

namespace qmx {

// ---- Trimming and ensuring characters -------------------------------------

// `s` without leading and trailing blanks; a text of blanks only gives "".
String StripLTBlanks(StringView s);

// `s` without leading blanks, but the last character is never removed: a
// text of blanks only gives " ". "" stays "".
String StripLeadingBlanks(StringView s);

// `s` without trailing blanks, but the first character is never removed: a
// text of blanks only gives " ". "" stays "".
String StripTrailingBlanks(StringView s);

// `s` without every leading `c`; a text made only of `c` gives "".
String StripLeadingChars(Char c, StringView s);

// `s` without trailing `c`, but the first character is never removed: a text
// made only of `c` gives one `c`. "" stays "".
String StripTrailingChars(Char c, StringView s);

// `s` with a "\" appended unless it already ends with one; "" stays "".
String EnsureTrailingBkSlash(StringView s);

// `s` with `c` appended unless it already ends with `c`; "" stays "".
String EnsureTrailingChar(Char c, StringView s);

// `s` with `c` prepended unless it already begins with `c`; "" stays "".
String EnsureLeadingChar(Char c, StringView s);

// ---- Fixed width, repetition and shortening -------------------------------

// `s` left-justified in a field of `n`: blanks appended up to length n, or
// cut to its first n characters.
String LeftString(StringView s, Byte n);

// `s` right-justified in a field of `n`: blanks prepended up to length n.
// A longer text is cut to its FIRST n characters (the left part is kept).
String RightString(StringView s, Byte n);

// `s` centred in a field of `n`: d = n - length blanks in total, d div 2
// before and the rest after (the odd blank goes right). A text of length n
// or more is cut to its first n characters.
String CenterString(StringView s, Byte n);

// `n` copies of `c`, n clamped to 1..255 (n <= 0 gives one c).
String MultiChar(Char c, Integer n);

// If `s` is longer than `n`: its first n - 2 characters followed by "..",
// which is just ".." for n < 2; otherwise `s` unchanged.
String AbbrevString(StringView s, Integer n);

// The characters of `s` in reverse order. A surrogate pair is one character
// and keeps its two halves in order, so the result stays valid UTF-16.
String ReverseString(StringView s);

// ---- Searching ------------------------------------------------------------

// Position in `s` of the n-th non-overlapping occurrence of `sub` found at
// or after position `start` (the search resumes after the end of each
// match); start < 1 counts as 1. With `ignoreCase` ASCII case is ignored.
// 0 if n <= 0, `sub` is empty, start lies beyond `s` or there are fewer than
// n occurrences. Cost: one pass over `s` (the texts are lower-cased once).
Integer NumberedPos(StringView sub, StringView s, Integer start, Integer n, bool ignoreCase);

// Position of the last of the non-overlapping occurrences of `sub` in `s`,
// scanning from the left ("ab..cd..ef" has ".." last at 7); 0 if none or
// `sub` is empty.
Integer PosLast(StringView sub, StringView s);

// 1-based index of the first element of `list` equal to `s`; 0 if none.
Integer StringIx(StringView s, std::initializer_list<StringView> list);
Integer StringIx(StringView s, std::span<const String> list);

// As above; when `caseSensitive` is false, ASCII case is ignored.
Integer StringIx(StringView s, bool caseSensitive, std::initializer_list<StringView> list);
Integer StringIx(StringView s, bool caseSensitive, std::span<const String> list);

// Position of the first character that is not a blank; 0 for "" or a text
// of blanks only.
Integer FindFirstNonBlank(StringView s);

// Position of the first character '0'..'9'; 0 if none.
Integer FindFirstDigit(StringView s);

// True if `s` is not empty and every character equals `c`; "" gives false.
bool TestAllChar(StringView s, Char c);

// True if `a` and `b` are equal ignoring case under the locale's case tables
// (ä equals Ä). Each text ends at its first NUL character.
bool EqualAnsiStrings(StringView a, StringView b);

// True if at least one character of `s` belongs to the set `charSet`; ""
// gives false. `charSet` lists the member characters; the macros "//dig"
// (0-9), "//lc" (a-z), "//uc" (A-Z), "//31dwn" (codes 0-31) and "//128up"
// (codes 128-255) stand for their groups, so "//dig.,+-" is the digits,
// point, comma, plus and minus. Only codes 0..255 can be members: characters
// above 255 in `charSet` are ignored, and in `s` they never belong to a set.
bool StringContains(StringView s, StringView charSet);

// True if at least one character of `s` does not belong to the set
// `charSet` (same syntax as StringContains); "" gives false. A character of
// `s` above 255 is never a member, so it always makes the result true.
bool StringContainsOtherThan(StringView s, StringView charSet);

// ---- Counting -------------------------------------------------------------

// Number of characters of `s` equal to `c`; with caseSensitive false, ASCII
// case is ignored.
Integer CountCharInString(Char c, StringView s, bool caseSensitive);

// Number of non-overlapping occurrences of `sub` in `s`, scanning from the
// left ("aaaa" contains "aa" twice); with caseSensitive false, ASCII case is
// ignored. An empty `sub` gives 0.
Integer CountStringInString(StringView sub, StringView s, bool caseSensitive);

// ---- Replacing and removing -----------------------------------------------

// `s` with every `oldChar` replaced by `newChar`.
String ReplaceCharInString(StringView s, Char oldChar, Char newChar);

// `s` with every non-overlapping occurrence of `oldText` replaced by
// `newText`, scanning from the left; the inserted text is never searched
// again, so replacing "a" by "aa" ends. With `ignoreCase` matching ignores
// ASCII case, while the inserted text and the rest of `s` keep their own
// case. An empty `oldText` changes nothing. Cost: one pass over `s`.
String ReplaceStringInString(StringView s, StringView oldText, StringView newText, bool ignoreCase);

// `s` with every `c` removed.
String RemoveCharInString(StringView s, Char c);

// `s` with every run of consecutive `c` reduced to a single `c`.
String RemoveMultiChars(StringView s, Char c);

// `s` with every character whose code is below 32 removed (127 and above
// stay).
String RemoveControlChars(StringView s);

}  // namespace qmx

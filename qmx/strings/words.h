// Words, tokens and character conversions.
//
// Functions that look at text as characters and words: character-class
// predicates, case changes, word counting and word extraction around a
// position, field extraction and tokenising by a delimiter (optionally with an
// escape character), conversions to a safe character repertoire, expansion of
// the German special letters, a backslash-escape processor and a line reader
// over a text held in memory.
//
// Word boundaries come from the process-wide, modifiable separator set
// `WordSeps`; a change affects every later call of CountWords and
// ExtractWordFromString (and of the HTML word counter). Characters above 255
// are never separators. Apart from ReadLnString, which advances the caller's
// position, every function here is pure and never raises. Positions are
// 1-based; the blank is code 32 only.
//
// WordSeps is not locked: do not change it while other threads count words.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "qmx/foundation/types.h"
#include "qmx/platform/string.h"

namespace qmx {

// A set of 8-bit character codes (0..255), 32 bytes, usable in constant
// expressions. Characters above 255 are never members: Contains() is false
// for them and Include()/Exclude() ignore them.
class TByteCharSet {
 public:
  constexpr TByteCharSet() = default;
  constexpr TByteCharSet(std::initializer_list<unsigned char> codes) {
    for (unsigned char c : codes) Include(c);
  }

  constexpr bool Contains(Char c) const {
    return c <= 255 && ((bits_[c >> 6] >> (c & 63)) & 1u) != 0;
  }
  constexpr void Include(Char c) {
    if (c <= 255) bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
  }
  constexpr void Exclude(Char c) {
    if (c <= 255) bits_[c >> 6] &= ~(std::uint64_t{1} << (c & 63));
  }
  constexpr void Clear() { bits_ = {}; }
  // Number of members.
  constexpr int Count() const {
    int n = 0;
    for (int c = 0; c < 256; ++c) n += Contains(static_cast<Char>(c)) ? 1 : 0;
    return n;
  }

  friend constexpr bool operator==(const TByteCharSet&, const TByteCharSet&) = default;

 private:
  std::array<std::uint64_t, 4> bits_{};
};

// The initial word separators: NUL, LF, CR, blank and
// " # % ' ( ) * + , - . / : ; < = > [ \ ] { }  (26 characters). Tab, !, ?
// and & are not separators.
inline constexpr TByteCharSet kDefaultWordSeps = {
    0,   10,  13,  ' ', '"', '#', '%', '\'', '(', ')', '*', '+', ',',
    '-', '.', '/', ':', ';', '<', '=', '>', '[',  '\\', ']', '{', '}'};

// The word separators used by CountWords and ExtractWordFromString.
// Process-wide and modifiable; starts as kDefaultWordSeps.
extern TByteCharSet WordSeps;

// A dynamic array of texts, 0-based, as filled by Tokenize.
using TOpenStringArray = std::vector<String>;

// ---- Character classes ------------------------------------------------------

// True for "0".."9".
Boolean IsDigit(Char c);
// True for the ASCII letters "A".."Z" and "a".."z" only.
Boolean IsLetter(Char c);
// True for "0".."9", "A".."Z" and "a".."z".
Boolean IsDigitLetter(Char c);
// True for "0".."9", "A".."F" and "a".."f".
Boolean IsHexChar(Char c);
// True for the seven characters of "äöüÄÖÜß".
Boolean IsUmlaut(Char c);

// ---- Case ---------------------------------------------------------------------

// Swaps the case of every character under the platform's locale-aware case
// tables (independent of the process locale): a character whose upper-case
// form is itself becomes its lower-case form, every other character its
// upper-case form ("Ärger" -> "äRGER"). A surrogate pair is mapped as one
// character; a lone surrogate is kept.
String ChangeCase(StringView s);

// Upper-cases the first character of every word when it is an ASCII letter
// a-z; nothing else changes (the rest of a word keeps its case). Words are
// separated by the characters up to 127 that are neither ASCII letters nor
// digits; digits and characters above 127 are word characters, so "x1y"
// stays one word and a word that begins with a digit or with "é" keeps it
// unchanged ("hello wORLD-x1y" -> "Hello WORLD-X1y").
String CapitalizeString(StringView s);

// True when the longest run m of consecutive upper-case ASCII letters is at
// least 2 and the text holds fewer than m lower-case ASCII letters and
// digits in total ("NASA" true, "Nasa" false, "USBstick" false).
Boolean IsAbbreviation(StringView s);

// ---- Words, fields and tokens ---------------------------------------------------

// The number of words in s: runs of two or more non-separators that are
// followed by a separator (a member of WordSeps). A single character is not
// a word, and a word that runs up to the end of s is not counted:
// "one two" counts 1, "one two." counts 2. Linear in the length of s.
Integer CountWords(StringView s);

// The word of s around position pos (1-based): the run of non-separators
// containing pos. If the character at pos is itself a separator, that one
// character. Empty when pos < 1 or pos > length(s).
String ExtractWordFromString(StringView s, Integer pos);

// As above, and sets startIx and endIx to the first and last position of the
// result in s (both 0 when the result is empty).
String ExtractWordFromString(StringView s, Integer pos, Integer& startIx, Integer& endIx);

// Field number index (0-based) of s, fields being separated by delimiter.
// Empty when index < 0, s is empty, there are fewer fields, or the field
// begins with the delimiter compared without regard to ASCII case (so
// ExtractSubString("Xab", 0, "x") is empty). Both texts end at their first
// NUL character. With an empty delimiter every field is empty (each begins
// with the delimiter).
String ExtractSubString(StringView s, Integer index, StringView delimiter);

// Splits s at every occurrence of delimiter into tokens (previous contents
// replaced) and returns their number, at least 1. At most 1000 tokens are
// made: the 1000th holds the rest of s, delimiters included. Empty pieces
// count ("a,,b" gives "a", "", "b"); an empty delimiter gives one token
// holding s. Linear in the length of s for a fixed delimiter.
Integer Tokenize(StringView s, StringView delimiter, TOpenStringArray& tokens);

// As above, but a delimiter directly preceded (within the current token) by
// the escape character does not split. Afterwards every token has each
// escape-escape pair replaced by one escape and then each escape-delimiter
// pair replaced by the delimiter, both matched ignoring ASCII case.
// Only the one character before a delimiter is looked at, so "a\\;b" is a
// single token "a;b". With an empty delimiter the one token only has its
// escape-escape pairs reduced.
Integer Tokenize(StringView s, StringView delimiter, Char escape, TOpenStringArray& tokens);

// ---- Conversions ---------------------------------------------------------------

// Every character other than "0".."9", "A".."Z", "a".."z" becomes "_".
String ReduceStringToAZ09(StringView s);

// Every character outside the short-file-name repertoire becomes "_". Kept
// are the ASCII letters and digits and @ ` ! # $ % & ' ( ) - . ^ _ { } ~;
// replaced are among others the blank, control characters, code 127 and
// above, and " * + , / : ; < = > ? [ \ ] |.
String ReduceStringToFN83CompliantChars(StringView s);

// Expands the German special letters: ä -> "ae", ö -> "oe", ü -> "ue",
// ß -> "ss", µ -> "u"; Ä, Ö, Ü -> "Ae", "Oe", "Ue" when the next character is
// a lower-case ASCII letter, otherwise "AE", "OE", "UE".
String ExpandDiphthongs(StringView s);

// Resolves backslash escapes, left to right: "\#hh" becomes the character
// with hexadecimal code hh, "\\" becomes one backslash; any other backslash
// is kept, and produced characters are not processed again. The hex field is
// the (at most) two characters after "#": leading blanks are skipped, a "$"
// in its first position is ignored, digits are read up to the first other
// character, and no digit gives code 0 (so "\#4G" gives code 4, and a "\#"
// with fewer than two characters after it reads what there is).
String ProcessHexChars(StringView s);

// Reads the next line of s from position ix and leaves ix just after the
// character that ended it. Characters with codes >= 32 are appended; control
// characters are dropped, and end the line when they match mode:
//   0: LF   1: CR   2: CR or LF (CR LF thus gives an extra empty line)
//   3: a CR directly after an LF in s   4: an LF directly after a CR in s
//   other modes: the line never ends (the rest of s is read).
// endOfString is set when the end of s is reached before a line end. An ix
// below 1 reads from position 1.
String ReadLnString(StringView s, Integer& ix, Boolean& endOfString, Integer mode);

}  // namespace qmx

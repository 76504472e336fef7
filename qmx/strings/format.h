// Number and value formatting: floating-point values in fixed-width fields
// with an automatic switch to exponent notation, durations as clock text,
// Boolean and three-valued texts, bracketed parameter lists and numbers
// right-aligned on a character.
//
// Other modules write files with these texts, so every character of the
// formats is fixed. The decimal separator is always "." whatever the C or
// C++ locale of the process says, and no thousands separators are written.
// Numbers are rounded once, from the exact binary value of the argument, to
// the digits kept; an exact half goes to the even neighbour (0.125 to two
// decimals is "0.12", 0.375 is "0.38", 2.5 to none is "2").
//
// Two conversions underlie the number formatters:
//  - fixed: optional "-", the integer digits (at least one), and "." with
//    exactly d decimals when d > 0, padded on the left with blanks to the
//    field width and never cut;
//  - scientific, as strff writes it for Decimals = -2 in a field of width w:
//    a sign position (blank or "-"), one non-zero digit, ".", w - 7 fraction
//    digits, "E", the exponent sign and two exponent digits, filling the
//    field exactly. An exponent of 100 or more in magnitude turns the whole
//    field into asterisks.
// Every other formatter reaches exponent notation through that form.
//
// None of these functions raises, for any input:
//  - field widths are clamped to kMaxFieldWidth characters of padding and
//    decimal counts to kMaxDecimals;
//  - infinities and not-a-number are written "INF", "-INF" and "NAN",
//    right-aligned with blanks in the field the value would have had (never
//    zero-filled);
//  - a value that rounds to zero is written without a minus sign, so -0.0
//    and -0.001 with two decimals both give "0.00".
#pragma once

#include <initializer_list>
#include <span>

#include "qmx/foundation/types.h"
#include "qmx/platform/string.h"

namespace qmx {

// Padding widths above this are treated as this width; a field is never
// made wider than this by padding.
inline constexpr Integer kMaxFieldWidth = 4096;
// Decimal counts above this are treated as this count.
inline constexpr Integer kMaxDecimals = 4096;

// x in a field of width |W|.
//  - D >= 0: fixed with D decimals, padded on the left with blanks to |W|
//    and never cut ("    3.14" for 3.14159, 8, 2).
//  - D = -2: the scientific form, exactly |W| characters with |W| - 6
//    significant digits (" 1.50000E+00" for 1.5, 12, -2); twelve asterisks
//    for 1.5E150, 12, -2. Widths below 7 still give the one-digit form
//    " 2.E+00" (7 characters): the field grows rather than losing the value.
//  - any other negative D is read as -2 (exponent notation).
// W < 0 asks for zero fill: leading blanks become "0" and a minus sign moves
// to the front ("-0012.50" for -12.5, -8, 2; "01.50000E+00" for the
// scientific form of 1.5).
String strff(Extended x, Integer W, Integer D);

// As strff, with a "+" for x >= 0 (and +0.0 or -0.0): it takes the place of
// the last leading blank ("   +3.14"), or of a leading fill "0" that is not
// followed by "." ("+00125"); otherwise it is put in front and the text grows
// by one ("+0", "+0.5"). Negative values and NAN are returned as strff
// writes them.
String strffForcePlus(Extended x, Integer W, Integer D);

// x fixed with D decimals (0..8) in a field of width W while it fits:
// |x| <= 999999999 / 10^D and (x = 0 or |x| >= 10^-D); otherwise, and for
// any D outside 0..8, strff(x, W + 6, -2). Zero is always written fixed. A
// negative W gives no padding in the fixed case.
String FormatData(Double x, Integer W, Integer D);

// x with S significant digits in a field of width W: fixed while the digits
// fit in W, otherwise strff(x, max(W, S + 6), -2). With `strip`, leading and
// trailing blanks are removed. Zero is fixed with S - 1 decimals (none when
// S < 1); infinities and NAN take the scientific field.
String SigDigStr(Double x, Integer W, Integer S);
String SigDigStr(Double x, Integer W, Integer S, Boolean strip);

// x with N significant digits (N clamped to 2..16) and no blanks: fixed for
// magnitudes strictly between 0.1 and 10^(N-1) ("123.5" for 123.456, 4;
// "0.50" for 0.5, 3), otherwise the scientific form ("1.23E-02" for 0.0123,
// 3). Zero is "0." followed by N - 1 zeros. With `comma`, every "." becomes
// ",". Infinities and NAN give "INF", "-INF", "NAN".
String AutoFormatData(Double x, Integer N);
String AutoFormatData(Double x, Integer N, Boolean comma);

// A duration in seconds as clock text, for t = 3723.456:
//   0 "01:02:03.45"   1 "01:02:03"   2 " 1h02"   3 " 1h02'03\""
//   4 "01:02"         5 " 1:02a" (12-hour clock, "a" or "p")
// Any other format gives "". Negative durations and NAN count as 0. Hours
// are written in full however many there are (no 16-bit wrap); durations
// above kMaxTimeStringSeconds (and +infinity) are written as that duration.
inline constexpr Double kMaxTimeStringSeconds = 3.6e15;  // 10^12 hours
String TimeString(Double seconds, Byte format);

// One of eight pairs of texts: 0 "TRUE"/"FALSE", 1 "T"/"F", 2 ".T."/".F.",
// 3 "1"/"0", 4 "-1"/"0", 5 "FF"/"00", 6 "YES"/"NO", 7 "GOOD"/"BAD"; any
// other style gives the pair of style 0.
String BoolToStr(Boolean b, Integer style);

// After ASCII lower-casing and stripping blanks: "true", "1", "+1", "yes"
// give tsTrue; "false", "-1", "no" give tsFalse; anything else (including
// "0", "unknown" and "") gives tsUndefined. Reads back every text of
// TriStateToStr.
TTriState StrToTriState(StringView s);

// Style 0 "false"/"true"/"", 1 "-1"/"1"/"0", 2 "no"/"yes"/"unknown", any
// other style as 0; the texts are for tsFalse/tsTrue/tsUndefined, and a
// value outside the enumeration gets the tsUndefined text.
String TriStateToStr(TTriState t, Integer style);

// a when b is true, otherwise c.
String BinString(Boolean b, StringView a, StringView c);

// "[" + the items, each followed by "," + "]": all items, or the first
// maxItems of them followed by "...," when 0 < maxItems < length; the final
// "," becomes "]" ("[1,2,3]", "[1,2,...]", "[]" for no items). With
// trailingComma a "," follows the "]".
String CreateParList(const TIntArray& a, Boolean trailingComma, Integer maxItems);
String CreateParList(std::span<const Integer> a, Boolean trailingComma);
String CreateParList(std::initializer_list<Integer> a, Boolean trailingComma);
// As above with each item written by AutoFormatData(x, digits).
String CreateParList(const TDoubleArray& a, Boolean trailingComma, Integer maxItems, Integer digits);
// All items, each written by AutoFormatData(x, 3).
String CreateParList(std::span<const Double> a, Boolean trailingComma);
String CreateParList(std::initializer_list<Double> a, Boolean trailingComma);

// s without leading and trailing blanks, with blanks put in front so that
// its first c stands in column n (1-based); a text without c gets n blanks
// in front. When c already stands at or right of column n, s is only
// stripped. n is clamped to kMaxFieldWidth.
String SortableNumericString(StringView s, Char c, Integer n);

}  // namespace qmx

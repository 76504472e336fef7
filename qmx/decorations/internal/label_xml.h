// The value forms of the text label's XML element: the 12-character real
// form the writer uses, and the reader's own small parsers for attribute
// texts and numbers. These parsers are tolerant on purpose: what they
// cannot read becomes 0 (or the empty text), never an error.
#pragma once

#include <cstdint>

#include "qmx/foundation/types.h"
#include "qmx/platform/graphics_types.h"
#include "qmx/platform/string.h"

namespace qmx::detail {

// `value` as exactly 12 characters: a blank (for values >= 0, -0 included)
// or "-", one digit, ".", three decimals, "E", the exponent's sign and four
// exponent digits, rounded to nearest (9.9996 gives " 1.000E+0001"). The
// form cannot hold infinities or NaN: +/-infinity gives +/-9.999E+9999
// (which reads back as the largest allowed magnitude), NaN gives the form of
// 0, so that whatever is written reads back as a finite number.
String FormatLabelReal(double value);

// `text` without leading and trailing blanks (code 32 only).
StringView TrimBlanks(StringView text);

// The value of attribute `name` (letter case ignored) in the attribute text
// `attributes` ("x=1 y=\"2\""); the empty text when it is missing or the
// text is malformed before it (a double quote inside a name, or "=" where a
// value should start or inside an unquoted value).
String LabelXmlAttribute(StringView attributes, StringView name);

// Leading blanks, an optional sign and decimal digits up to the first other
// character, wrapping around in 32 bits; 0 without digits.
Integer ScanLabelInteger(StringView text);

// Leading blanks, then hexadecimal digits (either case) up to the first
// other character, in 32-bit arithmetic (older digits shift out); a "$" is
// passed over only as the very first character. 0 without digits.
TColor ScanLabelHex(StringView text);

// A decimal number with "." or "," as separator and an optional exponent;
// leading blanks allowed; 0 when the text does not start with a number.
// Exponent digits beyond a value of 4200 are dropped (so every exponent
// stays small), and the result is limited to +/-uc_MaxDouble: overflow gives
// that bound, underflow gives 0. A number that ends right after "E" or after
// the exponent's sign ("2E", "2E+") reads as if the exponent were 0.
Double ScanLabelReal(StringView text);

// The number of a tag name in the element's tag table (letter case
// ignored): posxy 0, colors 1, shadowofs 2, layer 3, transparent 4,
// visible 5, alignment 6, attachmode 7, font 8, style 9, caption 10,
// /custtextlbl 11; 12 for any other name.
int LabelTagNumber(StringView name);

inline constexpr int kLabelTagClosing = 11;
inline constexpr int kLabelTagUnknown = 12;

}  // namespace qmx::detail

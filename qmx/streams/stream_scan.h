// Numbers written as text, read straight from a byte stream.
//
// `ScanStreamDecimal` reads a signed decimal integer and `ScanStreamFPNum` a
// floating-point number with a chosen decimal separator and optional
// exponent. Both start at the stream's position, skip white space in front
// of the number, and consume the character that ends it (the stream is left
// just after that character, or at its end). Bytes are characters one to
// one; letters are compared without regard to ASCII case. An exhausted
// stream counts as a character that fits no rule.
#pragma once

#include "qmx/foundation/types.h"
#include "qmx/platform/stream.h"

namespace qmx {

// Skips blanks, line feeds and carriage returns (not tabs), then reads an
// optional "+" or "-" and the digits 0-9 that follow; the first other
// character is consumed. Text without digits gives 0 (what was looked at is
// consumed: "- 5" gives 0 and leaves the stream at "5"). A value beyond 32
// bits is held at -2147483648 or 2147483647; every digit is still consumed.
Integer ScanStreamDecimal(TStream& stream);

// Reads a floating-point number: white space (tab, LF, CR, blank) is
// skipped in front, then an optional sign, digits, a decimal separator and
// more digits, and with `allowExponent` an "E" or "e", an optional sign and
// exponent digits. `separatorMode` (the TDecPSep codes) picks the separator:
//   1 (dsDot)  "."        2 (dsComma)  ","        3 (dsBoth)  either
// and any other value, 0 (dsSystem) included, accepts none (a point or
// comma then ends the number, whatever FormatSettings says).
// The character that ends the number is consumed, also when it is not a
// separator and cannot follow ("5-" gives 5 and consumes the "-").
// Malformed text gives 0: no digit before an "E", a second separator, an
// "E" without exponent digits, a sign without digits. The exponent keeps
// its leading digits only as long as they are worth at most 4200 ("1E4201"
// is read as 1E420; the other digits are consumed). The result is held to
// -uc_MaxDouble .. uc_MaxDouble (1.7e308).
Double ScanStreamFPNum(TStream& stream, bool allowExponent, int separatorMode);

}  // namespace qmx

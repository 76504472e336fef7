// Number <-> text conversions of the platform.
//
// Integers are written and read in decimal (64-bit). Floating-point values
// are written in the general format: up to 15 significant digits (7 for
// Single), trailing zeros removed, fixed notation unless the decimal exponent
// is 15 or more or below -4, then the exponent form ("1E20", "1.5E-6"). The
// decimal separator comes from `FormatSettings`, never from the C locale, so
// setlocale() has no effect here.
#pragma once

#include <cstdint>

#include "qmx/platform/string.h"

namespace qmx {

struct TFormatSettings {
  Char DecimalSeparator = u'.';
};

// The process-wide settings of the general conversions; '.' unless a caller
// changes it. Unsynchronised, like every process-wide setting.
extern TFormatSettings FormatSettings;

// Decimal text of an integer.
String IntToStr(std::int64_t value);

// Reads a decimal integer: optional blanks, an optional sign, digits,
// optional blanks; "$1F" and "0x1F" are read as hexadecimal. Returns false
// (and leaves `value`) for anything else or a value outside int64.
bool TryStrToInt64(StringView text, std::int64_t& value);
// As TryStrToInt64; raises EConvertError ("'<text>' is not a valid integer
// value") on failure.
std::int64_t StrToInt64(StringView text);
// As StrToInt64, and the value must fit 32 bits.
std::int32_t StrToInt(StringView text);

// General text of a double (15 significant digits); "NAN", "INF", "-INF"
// for the values that are not finite.
String FloatToStr(double value);
// General text of a single (7 significant digits).
String SingleToStr(float value);
// General text with the given number of significant digits (1..17).
String FloatToStrGeneral(double value, int precision);

// Reads a floating-point number with the current decimal separator: optional
// blanks, sign, digits with at most one separator, an optional exponent
// ("E" or "e", optional sign, digits), optional blanks. "NAN", "INF" and
// "-INF" are read back. Returns false for anything else and for values out of
// the double range.
bool TryStrToFloat(StringView text, double& value);
// As TryStrToFloat; raises EConvertError ("'<text>' is not a valid floating
// point value") on failure.
double StrToFloat(StringView text);

}  // namespace qmx

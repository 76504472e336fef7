// Locale-aware case mapping and comparison.
//
// Uses the Unicode case tables of the C.UTF-8 locale, opened once and used
// through the *_l functions, so the result does not depend on the process
// locale set with setlocale(). Characters outside the Basic Multilingual
// Plane are mapped as whole surrogate pairs.
#pragma once

#include "qmx/platform/string.h"

namespace qmx {

// Upper and lower case of the text under the locale's case tables (ä <-> Ä).
String LocaleUpperCase(StringView text);
String LocaleLowerCase(StringView text);

// Case of one UTF-16 unit; surrogates come back unchanged.
Char LocaleUpperChar(Char c);
Char LocaleLowerChar(Char c);

// Compares a and b ignoring case under the locale's case tables: <0, 0, >0.
// Each text ends at its first NUL character, as C strings do.
int LocaleCompareText(StringView a, StringView b);

// True when LocaleCompareText(a, b) == 0.
inline bool LocaleSameText(StringView a, StringView b) { return LocaleCompareText(a, b) == 0; }

}  // namespace qmx

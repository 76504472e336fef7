// Recognising and scanning numbers written as text.
//
// The data-structure module uses four small helpers wherever it meets a
// number in a text: the feature matrix checks what it accepts for integer
// and floating-point features (`IsIntText`, `IsNumText`), its file reader
// takes counts and indices from lines (`ScanIntText`), and the associative
// array turns string values into numbers (`ScanIntText`, `ScanNumText`).
// They belong to the module, not to the library's interface: they live in
// `qmx::detail`, this header is neither part of qmx/qmx.h nor installed, and
// the shared library does not export them (QMX_MODULE_PRIVATE). Their unit
// tests compile numeric_text.cc into the test program for that reason.
//
// The helpers read only the characters 0-9, '+', '-', '.', ',', 'E'/'e' and
// the blank (code 32; tabs are not blanks). They never consult the process
// locale or `FormatSettings`, so their answers are the same everywhere.
// Positions are 1-based character positions.
//
// Floating-point numbers follow one recogniser, a state machine that reads
// a leading number: optional blanks, an optional sign, digits with at most
// one separator ('.'; for ScanNumText also ','), then an optional exponent
// ('E', optional sign, digits). It accepts at the first character that
// cannot continue the number, so "12abc" and "1.5 kg" begin with numbers;
// "1.2.3" (a second separator right after fraction digits), "E5" and ",5"
// (for IsNumText) do not.
#pragma once

#include "qmx/foundation/types.h"
#include "qmx/platform/string.h"

// Keeps a function out of the shared library's exported symbols.
#define QMX_MODULE_PRIVATE __attribute__((visibility("hidden")))

namespace qmx::detail {

// True when `s` is an optional '+' or '-' followed by one or more digits and
// nothing else: "+7", "-0012" and "5" pass; "", "-", " 1", "1 " and "1.0"
// do not.
QMX_MODULE_PRIVATE Boolean IsIntText(StringView s);

// Reads a decimal integer at 1-based position `pos`: blanks before it are
// skipped (a blank in the last position is not), then an optional sign and
// the digits that follow. Returns the value, with `pos` left on the first
// character after the number (length + 1 at the end). A text without digits
// there gives 0; an empty text or a `pos` beyond the end gives 0 and leaves
// `pos` as it was; a `pos` below 1 counts as 1. Values beyond 32 bits wrap
// around modulo 2^32 (computed in unsigned arithmetic, so the wrap is
// defined): "4294967297" reads as 1, "2147483648" as -2147483648.
QMX_MODULE_PRIVATE Integer ScanIntText(StringView s, Integer& pos);

// True when `s` begins with a number of the recogniser above, with '.' as
// the only separator: " 3.25", "3,25" (the 3), "12abc", "." and "1E+" pass;
// "", "   ", "-x", "1.2.3", "E5" and ",5" do not, and neither does a number
// whose exponent digits exceed 4200.
QMX_MODULE_PRIVATE Boolean IsNumText(StringView s);

// Reads the number of the recogniser that starts at `pos` ('.' and ',' both
// separate the fraction) and returns it; `pos` is left on the character that
// ended the number (length + 1 at the end). A text that does not begin with
// a number there gives 0, with `pos` on the offending character. Exponent
// digits beyond a value of 4200 are not read (the value then overflows or
// underflows); results are limited to -1.7E308..1.7E308 and underflow gives
// 0. An exponent letter or sign without digits ("2E", "2E+") is ignored, so
// those read as 2; a number without any digit (".") reads as 0. A `pos`
// below 1 counts as 1.
QMX_MODULE_PRIVATE Double ScanNumText(StringView s, Integer& pos);

}  // namespace qmx::detail

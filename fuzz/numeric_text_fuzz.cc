// The numeric text helpers on arbitrary text.
//
// Input: an options byte, then the text.
//   options bit 0     0: every following byte is one character 0..255;
//                     1: pairs of bytes are UTF-16 units (any unit at all).
//   options bits 1-7  the start position handed to the scans: that value
//                     modulo (length + 3), so 0 (below 1), every position of
//                     the text, length + 1 and length + 2 all occur.
// Properties:
//   - IsIntText agrees with a plain reading of its rule (sign or digit, then
//     digits only), and with ScanIntText: a text passes exactly when a scan
//     from position 1 starts on no blank, reads at least one digit and ends
//     at length + 1;
//   - ScanIntText moves the position only forward, within start..length + 1
//     (an empty text or a start beyond the end leaves it alone); the
//     characters passed over are blanks, an optional sign and digits; the
//     value is strtoll's reading of the sign and digits, modulo 2^32;
//   - IsNumText and ScanNumText stop where an independent recursive-descent
//     reading of the number grammar stops, and accept what it accepts;
//   - ScanNumText's value is strtod's reading of the characters it passed
//     over (',' read as '.'), limited to +-1.7E308, 0 for what underflows;
//     for exponents beyond 4200 only the range is checked;
//   - nothing crashes on any UTF-16 text.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qmx/dstruct/internal/numeric_text.h"

namespace {

using qmx::Char;
using qmx::Integer;
using qmx::String;

bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

// Where the number reading of an independent parser stops.
struct Reading {
  bool accepted = false;
  std::size_t stop = 0;    // 1-based position of the character that stopped it
  bool bigExponent = false;  // the exponent digits passed 4200
};

// The number grammar written as a parser of its own: blanks, an optional
// sign, integer digits and/or a separator with fraction digits, then an
// optional exponent. `comma` makes ',' a separator too; `failOnBigExponent`
// stops with an error at the exponent digit that takes the value past 4200.
Reading ReadNumber(const String& s, std::size_t start, bool comma, bool failOnBigExponent) {
  Reading r;
  std::size_t i = start - 1;  // 0-based
  auto at = [&](std::size_t k) -> Char { return k < s.size() ? s[k] : u'Z'; };
  auto isSep = [&](Char c) { return c == u'.' || (comma && c == u','); };
  auto isE = [](Char c) { return c == u'E' || c == u'e'; };
  auto isSign = [](Char c) { return c == u'+' || c == u'-'; };
  auto finish = [&](bool ok) {
    r.accepted = ok;
    r.stop = i + 1;
    return r;
  };
  while (at(i) == u' ') ++i;
  if (isSign(at(i))) ++i;
  bool intDigits = false;
  while (IsDigit(at(i))) {
    ++i;
    intDigits = true;
  }
  bool exponent = false;
  if (intDigits) {
    if (isSep(at(i))) {
      ++i;
    } else if (isE(at(i))) {
      ++i;
      exponent = true;
    } else {
      return finish(true);
    }
  } else {
    if (!isSep(at(i))) return finish(false);  // a sign or the start met no number
    ++i;
  }
  if (!exponent) {
    while (IsDigit(at(i))) ++i;
    if (isSep(at(i))) return finish(false);  // a second separator
    if (!isE(at(i))) return finish(true);
    ++i;
  }
  // After the exponent letter.
  Char c = at(i);
  if (isSign(c)) {
    ++i;
    c = at(i);
    if (!IsDigit(c)) return finish(!(isSep(c) || c == u' ' || isSign(c) || isE(c)));
  } else if (!IsDigit(c)) {
    return finish(!(isSep(c) || c == u' ' || isE(c)));
  }
  long value = 0;
  while (IsDigit(at(i))) {
    value = std::min(value * 10 + (at(i) - u'0'), 1000000L);
    if (value > 4200) {
      r.bigExponent = true;
      if (failOnBigExponent) return finish(false);
    }
    ++i;
  }
  return finish(true);
}

// The characters from..to (1-based, inclusive of from, exclusive of to) as
// narrow text, ',' turned into '.'; only called on characters of the grammar.
std::string Narrow(const String& s, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t k = from; k < to; ++k) out.push_back(s[k - 1] == u',' ? '.' : static_cast<char>(s[k - 1]));
  return out;
}

void CheckIntText(const String& s) {
  bool expected = !s.empty() && (IsDigit(s[0]) || ((s[0] == u'+' || s[0] == u'-') && s.size() > 1));
  for (std::size_t k = 1; expected && k < s.size(); ++k) expected = IsDigit(s[k]);
  const bool isInt = qmx::detail::IsIntText(s);
  QMX_FUZZ_CHECK(isInt == expected);
  // The same answer from a scan over the whole text.
  Integer pos = 1;
  qmx::detail::ScanIntText(s, pos);
  bool anyDigit = false;
  for (std::size_t k = 0; k + 1 < static_cast<std::size_t>(pos) && k < s.size(); ++k) anyDigit |= IsDigit(s[k]);
  const bool wholeScan = !s.empty() && s[0] != u' ' && anyDigit && static_cast<std::size_t>(pos) == s.size() + 1;
  QMX_FUZZ_CHECK(isInt == wholeScan);
}

void CheckScanInt(const String& s, Integer start) {
  Integer pos = start;
  const Integer value = qmx::detail::ScanIntText(s, pos);
  const std::size_t len = s.size();
  if (s.empty()) {
    QMX_FUZZ_CHECK(value == 0 && pos == start);
    return;
  }
  const std::size_t from = start < 1 ? 1 : static_cast<std::size_t>(start);
  if (from > len) {
    QMX_FUZZ_CHECK(value == 0 && static_cast<std::size_t>(pos) == from);
    return;
  }
  QMX_FUZZ_CHECK(pos >= 1 && static_cast<std::size_t>(pos) >= from && static_cast<std::size_t>(pos) <= len + 1);
  // What was passed over: blanks, an optional sign, digits.
  std::size_t k = from;
  while (k < static_cast<std::size_t>(pos) && s[k - 1] == u' ') ++k;
  std::string number;
  if (k < static_cast<std::size_t>(pos) && (s[k - 1] == u'+' || s[k - 1] == u'-')) {
    number.push_back(static_cast<char>(s[k - 1]));
    ++k;
  }
  const std::size_t digitsFrom = k;
  while (k < static_cast<std::size_t>(pos) && IsDigit(s[k - 1])) number.push_back(static_cast<char>(s[k++ - 1]));
  QMX_FUZZ_CHECK(k == static_cast<std::size_t>(pos));
  const std::size_t digits = k - digitsFrom;
  // The scan stops only where a digit cannot continue; with no sign and no
  // digit, only at a non-blank (or at the last character).
  if (static_cast<std::size_t>(pos) <= len) QMX_FUZZ_CHECK(!IsDigit(s[pos - 1]));
  if (number.empty() && static_cast<std::size_t>(pos) < len) QMX_FUZZ_CHECK(s[pos - 1] != u' ');
  if (digits == 0) {
    QMX_FUZZ_CHECK(value == 0);
  } else if (digits <= 18) {
    const long long expected = std::strtoll(number.c_str(), nullptr, 10);
    QMX_FUZZ_CHECK(value == static_cast<Integer>(static_cast<std::uint32_t>(expected)));
  }
}

void CheckNumText(const String& s, Integer start) {
  const Reading dot = ReadNumber(s, 1, false, true);
  QMX_FUZZ_CHECK(qmx::detail::IsNumText(s) == dot.accepted);

  Integer pos = start;
  const double value = qmx::detail::ScanNumText(s, pos);
  const std::size_t from = start < 1 ? 1 : static_cast<std::size_t>(start);
  const Reading both = ReadNumber(s, from, true, false);
  QMX_FUZZ_CHECK(static_cast<std::size_t>(pos) == both.stop);
  QMX_FUZZ_CHECK(static_cast<std::size_t>(pos) >= from);
  if (from <= s.size() + 1) QMX_FUZZ_CHECK(static_cast<std::size_t>(pos) <= s.size() + 1);
  QMX_FUZZ_CHECK(!std::isnan(value) && std::fabs(value) <= 1.7E308);
  if (!both.accepted) {
    QMX_FUZZ_CHECK(value == 0);
    return;
  }
  if (both.bigExponent) return;  // the exponent is read only in part
  const std::string number = Narrow(s, from, both.stop);
  errno = 0;
  double expected = std::strtod(number.c_str(), nullptr);
  if (expected > 1.7E308) expected = 1.7E308;
  if (expected < -1.7E308) expected = -1.7E308;
  if (std::fabs(expected) < DBL_MIN) {
    // Below the normal range: 0 or the subnormal value.
    QMX_FUZZ_CHECK(value == 0 || value == expected);
  } else {
    QMX_FUZZ_CHECK(value == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const String s = (options & 1) != 0 ? qmx::fuzz::BytesAsUtf16(data + 1, size - 1)
                                      : qmx::fuzz::BytesAsChars(data + 1, size - 1);
  const auto start = static_cast<Integer>((options >> 1) % (s.size() + 3));
  CheckIntText(s);
  CheckScanInt(s, start);
  CheckScanInt(s, 1);
  CheckNumText(s, start);
  CheckNumText(s, 1);
  return 0;
}

// Fuzzes the number formatters on any double (every bit pattern: NaN,
// infinities, denormals, negative zero) and any width and digit count,
// huge and negative ones included.
//
// Input (missing bytes read as 0):
//   bytes 0-7    the double, little-endian bits
//   byte 8       bit 0: the width is bytes 9-12 as a full 32-bit Integer,
//                otherwise byte 9 as a signed byte (-128..127);
//                bit 1: likewise the decimals / digits from bytes 13-16 or
//                byte 13; bit 2: strff also gets bytes 17-26 as a raw
//                80-bit Extended (any pattern, the x87's invalid ones too)
//   byte 13..    see above; byte 27 is TimeString's format
//
// Properties:
//  - strff with D >= 0: only blanks, digits, one "-" and one "." (followed
//    by exactly min(D, 4096) digits); at least min(|W|, 4096) characters;
//    the text read back with strtod lies within half a unit of its last
//    decimal of the value; no leading blanks when W < 0 (zero fill);
//  - strff with D < 0: exactly max(min(|W|, 4096), 7) characters, either
//    all asterisks (only for magnitudes of about 1E100 and more, or below
//    1E-99) or the scientific form with a two-digit exponent that reads
//    back within half a unit of its last digit;
//  - infinities and NAN give "INF", "-INF", "NAN" right-aligned in the
//    field, never zero-filled;
//  - strffForcePlus equals strff for x < 0 and NAN; otherwise it differs
//    from it by one "+" that either replaces a blank or fill "0" or is put
//    in front;
//  - FormatData is strff(x, max(W, 0), D) exactly when the value passes its
//    range table (strict comparisons, so NAN passes), otherwise
//    strff(x, W + 6, -2);
//  - SigDigStr: the stripped form is the unstripped one without its outer
//    blanks; the text reads back within half a unit of its last digit, and
//    a text that is not zero, not an integer and not in exponent notation
//    carries S - 1..S + 1 significant digits;
//  - AutoFormatData: no blanks; the comma form differs only by "," for
//    "."; non-zero finite values keep N - 1..N + 1 significant digits (N
//    clamped to 2..16) and read back within half a unit of the last digit;
//  - TimeString gives the empty text for formats above 5 and otherwise
//    only digits and its separators.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qmx/strings/format.h"
#include "qmx/strings/string_utils.h"

namespace {

using qmx::Integer;
using qmx::String;

std::int64_t Clamp4096(std::int64_t v) { return std::min<std::int64_t>(v, qmx::kMaxFieldWidth); }

std::int64_t Abs64(Integer v) { return v < 0 ? -static_cast<std::int64_t>(v) : v; }

Integer ToInteger(std::int64_t v) {
  return static_cast<Integer>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::string Strip(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool IsNonFiniteText(const std::string& s) { return s == "NAN" || s == "INF" || s == "-INF"; }

// A formatted number: its value and the size of a unit of its last digit.
struct Reading {
  bool ok = false;
  long double value = 0;
  long double unit = 0;
  int significant = 0;  // digits from the first non-zero one to the last
  int decimals = 0;
  bool hasPoint = false;
  bool scientific = false;
};

// Reads a text made of an optional "-" or "+", digits, at most one "." and
// an optional exponent "E" with sign and digits; blanks around it (and
// zero fill between sign and digits) are allowed.
Reading Read(const std::string& text) {
  Reading r;
  const std::string s = Strip(text);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  int decimals = 0;
  bool seenDigit = false;
  bool seenNonZero = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      seenDigit = true;
      if (c != '0') seenNonZero = true;
      if (seenNonZero) ++r.significant;
      if (r.hasPoint) ++decimals;
    } else if (c == '.' && !r.hasPoint) {
      r.hasPoint = true;
    } else {
      break;
    }
  }
  if (!seenDigit) return r;
  long exponent = 0;
  if (i < s.size()) {
    if (s[i] != 'E' || i + 2 >= s.size() || (s[i + 1] != '+' && s[i + 1] != '-')) return r;
    for (std::size_t j = i + 2; j < s.size(); ++j) {
      if (s[j] < '0' || s[j] > '9') return r;
    }
    exponent = std::strtol(s.c_str() + i + 1, nullptr, 10);
    r.scientific = true;
  }
  r.value = std::strtold(s.c_str(), nullptr);
  r.unit = std::pow(10.0L, static_cast<long double>(exponent - decimals));
  r.decimals = decimals;
  r.ok = true;
  return r;
}

// The text reads back within half a unit of its last digit of x (plus the
// rounding of strtold itself).
void CheckReadsBack(const std::string& text, long double x) {
  const Reading r = Read(text);
  QMX_FUZZ_CHECK(r.ok);
  const long double tolerance = 0.5L * r.unit * (1 + 1e-15L) + std::fabs(x) * 0x1p-62L + 0x1p-16440L;
  QMX_FUZZ_CHECK(std::fabs(r.value - x) <= tolerance);
}

std::string U8(const String& s) { return qmx::ToUtf8(s); }

void CheckStrff(long double x, Integer w, Integer d) {
  const std::string s = U8(qmx::strff(x, w, d));
  const std::int64_t width = Clamp4096(Abs64(w));
  if (!std::isfinite(x)) {
    QMX_FUZZ_CHECK(IsNonFiniteText(Strip(s)));
    QMX_FUZZ_CHECK(static_cast<std::int64_t>(s.size()) == std::max<std::int64_t>(width, Strip(s).size()));
    QMX_FUZZ_CHECK(s.find_last_of(' ') == std::string::npos || s.find_last_of(' ') < s.size() - Strip(s).size());
    return;
  }
  if (w < 0) QMX_FUZZ_CHECK(s.empty() || s[0] != ' ');
  if (d >= 0) {
    QMX_FUZZ_CHECK(static_cast<std::int64_t>(s.size()) >= width);
    QMX_FUZZ_CHECK(s.find_first_not_of(" 0123456789.-") == std::string::npos);
    QMX_FUZZ_CHECK(std::count(s.begin(), s.end(), '-') <= 1 && std::count(s.begin(), s.end(), '.') <= 1);
    const std::size_t point = s.find('.');
    const std::int64_t decimals = Clamp4096(d);
    if (decimals == 0) {
      QMX_FUZZ_CHECK(point == std::string::npos);
    } else {
      QMX_FUZZ_CHECK(point != std::string::npos && static_cast<std::int64_t>(s.size() - point - 1) == decimals);
    }
    CheckReadsBack(s, x);
    return;
  }
  QMX_FUZZ_CHECK(static_cast<std::int64_t>(s.size()) == std::max<std::int64_t>(width, 7));
  if (s.find_first_not_of('*') == std::string::npos) {
    const long double a = std::fabs(x);
    QMX_FUZZ_CHECK(a >= 9.5e99L || (a != 0 && a < 1e-99L));
    return;
  }
  const std::size_t e = s.find('E');
  QMX_FUZZ_CHECK(e != std::string::npos && e + 4 == s.size());
  QMX_FUZZ_CHECK(s[1] >= (x == 0 ? '0' : '1') && s[1] <= '9' && s[2] == '.');
  CheckReadsBack(s, x);
}

void CheckForcePlus(long double x, Integer w, Integer d) {
  const String plain = qmx::strff(x, w, d);
  const String plus = qmx::strffForcePlus(x, w, d);
  if (x < 0 || std::isnan(x)) {
    QMX_FUZZ_CHECK(plus == plain);
    return;
  }
  if (plus.size() == plain.size() + 1) {
    QMX_FUZZ_CHECK(plus == u"+" + plain);
    return;
  }
  QMX_FUZZ_CHECK(plus.size() == plain.size());
  std::size_t differences = 0;
  for (std::size_t i = 0; i < plus.size(); ++i) {
    if (plus[i] == plain[i]) continue;
    ++differences;
    QMX_FUZZ_CHECK(plus[i] == u'+' && (plain[i] == u' ' || plain[i] == u'0'));
  }
  QMX_FUZZ_CHECK(differences == 1);
}

void CheckFormatData(double x, Integer w, Integer d) {
  static constexpr double kHi[9] = {999999999, 9999999.9, 999999.99, 99999.999, 9999.9999,
                                    999.99999, 99.999999, 9.9999999, 0.99999999};
  static constexpr double kLo[9] = {1, 0.1, 0.01, 0.001, 0.0001, 0.00001, 0.000001, 0.0000001, 0.00000001};
  const String s = qmx::FormatData(x, w, d);
  bool fixed = false;
  if (d >= 0 && d <= 8) {
    const double a = std::fabs(x);
    // Both comparisons are strict, so NAN, failing both, is written fixed.
    fixed = !(a > kHi[d] || (x != 0 && a < kLo[d]));
  }
  if (fixed) {
    QMX_FUZZ_CHECK(s == qmx::strff(x, std::max(w, 0), d));
  } else {
    QMX_FUZZ_CHECK(s == qmx::strff(x, ToInteger(std::int64_t{w} + 6), -2));
  }
}

void CheckSigDigStr(double x, Integer w, Integer digits) {
  const String s = qmx::SigDigStr(x, w, digits);
  const String stripped = qmx::SigDigStr(x, w, digits, true);
  QMX_FUZZ_CHECK(stripped == qmx::StripLTBlanks(s));
  const std::string text = U8(s);
  if (w > 0) QMX_FUZZ_CHECK(static_cast<std::int64_t>(text.size()) >= Clamp4096(w));
  if (!std::isfinite(x)) {
    QMX_FUZZ_CHECK(IsNonFiniteText(Strip(text)));
    return;
  }
  if (text.find_first_not_of('*') == std::string::npos) return;  // exponent of 100 or more
  CheckReadsBack(text, x);
  const Reading r = Read(text);
  // (Unless the decimals were clamped.)
  if (x != 0 && r.hasPoint && !r.scientific && r.value != 0 && digits >= 1 && r.decimals < qmx::kMaxDecimals) {
    QMX_FUZZ_CHECK(r.significant >= digits - 1 && r.significant <= digits + 1);
  }
}

void CheckAutoFormatData(double x, Integer n) {
  const String s = qmx::AutoFormatData(x, n);
  QMX_FUZZ_CHECK(s.find(u' ') == String::npos);
  QMX_FUZZ_CHECK(qmx::AutoFormatData(x, n, true) == qmx::ReplaceCharInString(s, u'.', u','));
  QMX_FUZZ_CHECK(qmx::AutoFormatData(x, n, false) == s);
  const std::string text = U8(s);
  if (!std::isfinite(x)) {
    QMX_FUZZ_CHECK(IsNonFiniteText(text));
    return;
  }
  const Integer clamped = std::clamp<Integer>(n, 2, 16);
  if (x == 0) {
    QMX_FUZZ_CHECK(text == "0." + std::string(static_cast<std::size_t>(clamped - 1), '0'));
    return;
  }
  if (text.find_first_not_of('*') == std::string::npos) {
    QMX_FUZZ_CHECK(std::fabs(x) >= 9.5e99 || std::fabs(x) < 1e-99);
    return;
  }
  CheckReadsBack(text, x);
  const Reading r = Read(text);
  QMX_FUZZ_CHECK(r.significant >= clamped - 1 && r.significant <= clamped + 1);
}

void CheckTimeString(double seconds, std::uint8_t format) {
  const std::string s = U8(qmx::TimeString(seconds, format));
  if (format > 5) {
    QMX_FUZZ_CHECK(s.empty());
    return;
  }
  QMX_FUZZ_CHECK(!s.empty());
  QMX_FUZZ_CHECK(s.find_first_not_of(" 0123456789:.h'\"ap") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t in[28] = {};
  std::memcpy(in, data, std::min(size, sizeof in));
  double x = 0;
  std::memcpy(&x, in, sizeof x);
  const std::uint8_t flags = in[8];
  auto integerAt = [&](std::size_t at, bool full) {
    if (!full) return static_cast<Integer>(static_cast<std::int8_t>(in[at]));
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | in[at + static_cast<std::size_t>(i)];
    Integer v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  };
  const Integer w = integerAt(9, (flags & 1) != 0);
  const Integer d = integerAt(13, (flags & 2) != 0);

  const long double lx = x;
  CheckStrff(lx, w, d);
  CheckStrff(lx, w, -2);
  CheckForcePlus(lx, w, d);
  CheckForcePlus(lx, w, -2);
  CheckFormatData(x, w, d);
  CheckSigDigStr(x, w, d);
  CheckAutoFormatData(x, d);
  CheckTimeString(x, in[27]);

  if ((flags & 4) != 0) {
    // Any 80-bit pattern, the unnormals and pseudo-denormals that no
    // arithmetic produces included: only the shape of the text is checked.
    long double raw = 0;
    std::memcpy(&raw, in + 17, 10);
    // One call only: the exact expansion of the widest exponents takes
    // thousands of digits, which dominates the run time.
    const std::string s = U8(qmx::strffForcePlus(raw, w, d));
    QMX_FUZZ_CHECK(static_cast<std::int64_t>(s.size()) >= Clamp4096(Abs64(w)));
    QMX_FUZZ_CHECK(s.find_first_not_of(" 0123456789.-+E*NAIF") == std::string::npos);
  }
  return 0;
}

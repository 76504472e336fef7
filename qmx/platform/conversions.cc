/*
 * Converts between numbers and UTF-16 text without the C locale. Integers are parsed from ASCII
 * with `from_chars`, which also accepts "$" and "0x" hex prefixes. Doubles are written from
 * correctly rounded scientific digits and then laid out in fixed or exponent form, using the
 * decimal separator in `FormatSettings`. Float parsing first checks the grammar by hand, then
 * hands an ASCII copy with '.' and 'e' to `from_chars`.
 */
#include "qmx/platform/conversions.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "qmx/platform/exceptions.h"

namespace qmx {

// `constinit` makes this initialised at compile time, so it is usable during other static
// initialisation.
constinit TFormatSettings FormatSettings{};

namespace {

// Only U+0020 is trimmed. Tabs and other white space make the parse fail.
StringView TrimBlanks(StringView s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  return s.substr(b, e - b);
}

// Narrows ASCII text for from_chars; false if a character is not ASCII.
bool ToAscii(StringView s, std::string& out) {
  out.resize(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A character above 0x7F cannot be a digit, sign or prefix, so the whole parse fails.
    if (s[i] > 0x7F) return false;
    out[i] = static_cast<char>(s[i]);
  }
  return true;
}

String AsciiToString(const char* b, const char* e) { return String(b, e); }

}  // namespace

String IntToStr(std::int64_t value) {
  // 24 bytes fit the longest int64 text: 19 digits plus a minus sign.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return AsciiToString(buf, r.ptr);
}

bool TryStrToInt64(StringView text, std::int64_t& value) {
  std::string s;
  if (!ToAscii(TrimBlanks(text), s) || s.empty()) return false;
  std::size_t i = 0;
  bool negative = false;
  // At most one sign is read. A second sign reaches `from_chars`, which fails on it for an
  // unsigned type.
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A sign or prefix with no digits after it ("-", "$", "0x") is rejected here.
  if (i >= s.size()) return false;
  std::uint64_t magnitude = 0;
  auto r = std::from_chars(s.data() + i, s.data() + s.size(), magnitude, base);
  // Trailing characters such as "12a", an out-of-range magnitude, and no digits at all each fail.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  constexpr std::uint64_t kMaxPos = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    // A negative value may reach 2^63. "-9223372036854775808" has magnitude kMaxPos+1, which
    // cannot be negated as an int64, so that case maps directly to min.
    if (magnitude > kMaxPos + 1) return false;
    value = magnitude == kMaxPos + 1 ? std::numeric_limits<std::int64_t>::min()
                                     : -static_cast<std::int64_t>(magnitude);
  } else {
    if (magnitude > kMaxPos) return false;
    value = static_cast<std::int64_t>(magnitude);
  }
  return true;
}

std::int64_t StrToInt64(StringView text) {
  std::int64_t v = 0;
  if (!TryStrToInt64(text, v)) throw EConvertError(u"'" + String(text) + u"' is not a valid integer value");
  return v;
}

std::int32_t StrToInt(StringView text) {
  // The 64-bit parse is reused and then range checked, so "2147483648" parses but is rejected
  // here.
  const std::int64_t v = StrToInt64(text);
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    throw EConvertError(u"'" + String(text) + u"' is not a valid integer value");
  }
  return static_cast<std::int32_t>(v);
}

String FloatToStrGeneral(double value, int precision) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  // -0.0 compares equal to 0, so it also gives "0".
  if (value == 0) return u"0";
  // Correctly rounded significant digits from the binary value.
  char buf[40];
  // The `precision`-1 fraction digits yield exactly `precision` rounded significant digits. For
  // example, 999999999999999.9 at 15 gives "1.00000000000000e+15", so rounding can raise the
  // exponent.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
  std::string sci(buf, r.ptr);
  const std::size_t ePos = sci.find('e');
  // `stoi` accepts both signs and leading zeros, as in "+15" or "-05".
  const int exponent = std::stoi(sci.substr(ePos + 1));
  const bool negative = sci[0] == '-';
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < ePos; ++i) {
    if (sci[i] != '.') digits.push_back(sci[i]);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // An ASCII separator is written directly. Any other separator is written as '.' for now and
  // replaced at the end.
  const char sep = FormatSettings.DecimalSeparator < 0x80 ? static_cast<char>(FormatSettings.DecimalSeparator) : '.';
  std::string out = negative ? "-" : "";
  // For 1.5e-6, the digits are "15" and the exponent is -6, which is below -4, giving "1.5E-6".
  // For 1e15 at precision 15, the exponent 15 gives "1E15".
  if (exponent >= precision || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += sep;
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
  } else if (exponent < 0) {
    // For 0.0001, the exponent is -4 and the digits are "1", giving "0." then three zeros then
    // "1".
    out += '0';
    out += sep;
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    // For 100, the exponent is 2 and the digits are "1", so the 3 integer places give "1" padded
    // to "100".
    const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      out += digits;
      out.append(intDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, intDigits);
      out += sep;
      out.append(digits, intDigits);
    }
  }
  String result(out.begin(), out.end());
  // A separator outside ASCII is put in at the end.
  if (FormatSettings.DecimalSeparator >= 0x80) {
    for (Char& c : result) {
      // At this point the only '.' in the text is the separator placeholder, so replacing every
      // '.' is exact.
      if (c == u'.') c = FormatSettings.DecimalSeparator;
    }
  }
  return result;
}

String FloatToStr(double value) { return FloatToStrGeneral(value, 15); }

String SingleToStr(float value) { return FloatToStrGeneral(static_cast<double>(value), 7); }

bool TryStrToFloat(StringView text, double& value) {
  const StringView t = TrimBlanks(text);
  // Only these exact upper-case spellings match. "nan" and "+NAN" fall through and fail the digit
  // check.
  if (t == u"NAN") {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (t == u"INF" || t == u"+INF" || t == u"-INF") {
    value = t[0] == u'-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  // Accept exactly: [sign] digits [sep digits] [(E|e) [sign] digits], with at
  // least one mantissa digit.
  std::string s;
  s.reserve(t.size());
  std::size_t i = 0;
  bool negative = false;
  // The sign is kept out of `s` and applied at the end, because `from_chars` does not accept a
  // leading '+'.
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  int mantissaDigits = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
    s.push_back(static_cast<char>(t[i++]));
    ++mantissaDigits;
  }
  // The separator is compared directly. With ',' set, "2.5" stops at '.' and fails the final
  // length check.
  if (i < t.size() && t[i] == FormatSettings.DecimalSeparator) {
    s.push_back('.');
    ++i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
      s.push_back(static_cast<char>(t[i++]));
      ++mantissaDigits;
    }
  }
  // A separator with no digit on either side, or a leading 'e', is rejected: ".", "e5".
  if (mantissaDigits == 0) return false;
  if (i < t.size() && (t[i] == u'E' || t[i] == u'e')) {
    s.push_back('e');
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) s.push_back(static_cast<char>(t[i++]));
    int expDigits = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
      s.push_back(static_cast<char>(t[i++]));
      ++expDigits;
    }
    // An exponent marker needs digits after it: "1e" fails.
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ptr != s.data() + s.size()) return false;
  // Out-of-range values with a negative exponent are underflow and read as 0, so "1e-400" gives 0.
  // Any other out-of-range value, such as "1e400", is rejected.
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is an error.
    const std::size_t e = s.find('e');
    if (e == std::string::npos || s[e + 1] != '-') return false;
    v = 0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  // A negative zero input gives -0.0.
  value = negative ? -v : v;
  return true;
}

double StrToFloat(StringView text) {
  double v = 0;
  if (!TryStrToFloat(text, v)) throw EConvertError(u"'" + String(text) + u"' is not a valid floating point value");
  return v;
}

}  // namespace qmx

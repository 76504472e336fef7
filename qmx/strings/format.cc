#include "qmx/strings/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "qmx/foundation/constants.h"
#include "qmx/strings/internal/exact_decimal.h"
#include "qmx/strings/string_utils.h"

namespace qmx {
namespace {

using detail::ExactDecimal;

std::int64_t ClampWidth(std::int64_t width) { return std::clamp<std::int64_t>(width, 0, kMaxFieldWidth); }

Integer ToInteger(std::int64_t v) { return static_cast<Integer>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// Pads the text that starts at `start` on the left with blanks to `width`
// characters (clamped); longer texts are left as they are.
void PadLeft(String& out, std::size_t start, std::int64_t width) {
  const std::size_t w = static_cast<std::size_t>(ClampWidth(width));
  const std::size_t len = out.size() - start;
  if (len < w) out.insert(start, w - len, u' ');
}

// Infinities and not-a-number have no digits; they are written as words. The
// sign of a NaN carries no meaning and is not written.
void AppendNonFinite(String& out, long double x) {
  if (std::isnan(x)) {
    out += u"NAN";
  } else {
    out += x < 0 ? u"-INF" : u"INF";
  }
}

// Room for the rounded digits of one conversion: on the stack for ordinary
// sizes, on the heap for the long ones (thousands of digits).
class DigitBuffer {
 public:
  Char* Get(int keep) {
    const std::size_t n = static_cast<std::size_t>(keep) + ExactDecimal::kDigitSlack + 1;
    if (n <= kInline) return inline_;
    heap_.resize(n);
    return heap_.data();
  }

 private:
  static constexpr std::size_t kInline = 96;
  Char inline_[kInline];
  String heap_;
};

// Appends `count` characters at the end of `out` and returns where they start.
Char* Grow(String& out, std::size_t count) {
  const std::size_t at = out.size();
  out.resize(at + count);
  return out.data() + at;
}

// Fixed conversion: |x| rounded to `decimals` places, at least one integer
// digit, "." and exactly `decimals` digits when decimals > 0, padded with
// blanks to `width`. A negative width means no padding. The minus sign is
// written only when the rounded value is not zero, so -0.0 and -0.001 with
// two decimals give "0.00". Digits beyond the eighteenth significant one are
// the exact digits of the binary value.
// `exact` is the expansion of the finite x.
void AppendFixed(String& out, long double x, const ExactDecimal& exact, std::int64_t width, std::int64_t decimals) {
  const int d = static_cast<int>(std::clamp<std::int64_t>(decimals, 0, kMaxDecimals));
  // R: the digits of round(|x| * 10^d), without leading zeros; "0" for zero.
  DigitBuffer buffer;
  Char single = u'0';
  const Char* r = &single;
  int rLen = 1;
  bool nonZero = false;
  if (!exact.IsZero()) {
    const int keep = exact.PointPosition() + d;
    if (keep >= 1) {
      Char* digits = buffer.Get(keep);
      const bool carry = exact.RoundDigits(digits, keep);
      if (carry) digits[keep] = u'0';
      r = digits;
      rLen = keep + (carry ? 1 : 0);
      nonZero = true;
    } else if (keep == 0 && exact.RoundsUpBeforeFirstDigit()) {
      single = u'1';
      nonZero = true;
    }
  }
  const bool negative = nonZero && x < 0;
  const int intLen = rLen > d ? rLen - d : 1;
  const std::size_t textLen = static_cast<std::size_t>((negative ? 1 : 0) + intLen + (d > 0 ? 1 + d : 0));
  const std::size_t w = static_cast<std::size_t>(ClampWidth(width));
  const std::size_t pad = w > textLen ? w - textLen : 0;

  Char* p = Grow(out, pad + textLen);
  p = std::fill_n(p, pad, u' ');
  if (negative) *p++ = u'-';
  if (rLen > d) {
    p = std::copy_n(r, intLen, p);
  } else {
    *p++ = u'0';
  }
  if (d > 0) {
    *p++ = u'.';
    if (rLen > d) {
      std::copy_n(r + intLen, d, p);
    } else {
      std::copy_n(r, rLen, std::fill_n(p, d - rLen, u'0'));
    }
  }
}

// The scientific form with `fraction` (>= 0) fraction digits: a sign
// position (blank for x >= 0, so also for -0.0; "-" for x < 0), one
// non-zero digit (0 for zero), ".", the fraction digits, "E", the exponent
// sign and two exponent digits. The conversion underneath writes four
// exponent digits and the form drops the first two; when they are not "00"
// (an exponent of 100 or more in magnitude) the whole shortened field,
// fraction + 7 characters, becomes asterisks.
void AppendScientific(String& out, long double x, const ExactDecimal& exact, int fraction) {
  const int keep = fraction + 1;
  DigitBuffer buffer;
  Char* digits = buffer.Get(keep);
  int exponent = 0;
  if (exact.IsZero()) {
    std::fill_n(digits, keep, u'0');
  } else {
    const bool carry = exact.RoundDigits(digits, keep);
    exponent = exact.PointPosition() - 1 + (carry ? 1 : 0);
  }
  const std::size_t textLen = static_cast<std::size_t>(fraction) + 7;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  Char* p = Grow(out, textLen);
  if (magnitude >= 100) {
    std::fill_n(p, textLen, u'*');
    return;
  }
  *p++ = x < 0 ? u'-' : u' ';
  *p++ = digits[0];
  *p++ = u'.';
  p = std::copy_n(digits + 1, fraction, p);
  *p++ = u'E';
  *p++ = exponent < 0 ? u'-' : u'+';
  *p++ = static_cast<Char>(u'0' + magnitude / 10);
  *p = static_cast<Char>(u'0' + magnitude % 10);
}

// Zero fill: leading blanks become "0"; a minus sign right after them becomes
// "0" too and moves to the front.
void ZeroFill(String& out, std::size_t start) {
  std::size_t k = start;
  while (k < out.size() && out[k] == u' ') out[k++] = u'0';
  if (k < out.size() && out[k] == u'-') {
    out[k] = u'0';
    out[start] = u'-';
  }
}

std::int64_t FieldWidth(Integer w) {
  const std::int64_t wide = w;
  return ClampWidth(wide < 0 ? -wide : wide);
}

// strff of the finite x whose expansion is `exact`.
void AppendStrff(String& out, long double x, const ExactDecimal& exact, Integer w, Integer d) {
  const std::size_t start = out.size();
  const std::int64_t width = FieldWidth(w);
  if (d < 0) {
    // Every negative decimal count asks for exponent notation. The field of
    // width |W| holds |W| - 7 fraction digits; narrower fields still get the
    // one-digit form " 2.E+00" (7 characters) rather than losing the value.
    const int fraction = static_cast<int>(std::max<std::int64_t>(width + 2 - 9, 0));
    AppendScientific(out, x, exact, fraction);
  } else {
    AppendFixed(out, x, exact, width, d);
  }
  if (w < 0) ZeroFill(out, start);
}

// Infinities and NAN in a field: right-aligned, never zero-filled ("00INF"
// would read as a number).
void AppendNonFiniteField(String& out, long double x, std::int64_t width) {
  const std::size_t start = out.size();
  AppendNonFinite(out, x);
  PadLeft(out, start, width);
}

void AppendStrff(String& out, long double x, Integer w, Integer d) {
  if (!std::isfinite(x)) {
    AppendNonFiniteField(out, x, FieldWidth(w));
    return;
  }
  const ExactDecimal exact(x);
  AppendStrff(out, x, exact, w, d);
}

// Fixed(x, width, decimals) for any x.
void AppendFixed(String& out, long double x, std::int64_t width, std::int64_t decimals) {
  if (!std::isfinite(x)) {
    AppendNonFiniteField(out, x, width);
    return;
  }
  const ExactDecimal exact(x);
  AppendFixed(out, x, exact, width, decimals);
}

// Removes leading and trailing blanks in place (what StripLTBlanks returns,
// without building a second string on the hot path).
void StripBlanksInPlace(String& s) {
  const std::size_t first = s.find_first_not_of(u' ');
  if (first == String::npos) {
    s.clear();
    return;
  }
  s.erase(s.find_last_not_of(u' ') + 1);
  s.erase(0, first);
}

void AppendInteger(String& out, std::uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendInteger(String& out, Integer v) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// At least two digits, with a leading "0" below 10; 100 and more in full.
void AppendTwoDigits(String& out, std::uint64_t v) {
  if (v < 10) out.push_back(u'0');
  AppendInteger(out, v);
}

// Right-aligned in two columns with a leading blank below 10.
void AppendTwoColumns(String& out, std::uint64_t v) {
  if (v < 10) out.push_back(u' ');
  AppendInteger(out, v);
}

template <typename T, typename AppendItem>
String ParList(std::span<const T> a, Boolean trailingComma, Integer maxItems, AppendItem appendItem) {
  String s = u"[";
  std::size_t n = a.size();
  bool cut = false;
  if (maxItems > 0 && static_cast<std::size_t>(maxItems) < n) {
    n = static_cast<std::size_t>(maxItems);
    cut = true;
  }
  for (std::size_t i = 0; i < n; ++i) {
    appendItem(s, a[i]);
    s.push_back(u',');
  }
  if (cut) s += u"...,";
  if (s.back() == u',') {
    s.back() = u']';
  } else {
    s.push_back(u']');
  }
  if (trailingComma) s.push_back(u',');
  return s;
}

}  // namespace

String strff(Extended x, Integer W, Integer D) {
  String s;
  AppendStrff(s, x, W, D);
  return s;
}

String strffForcePlus(Extended x, Integer W, Integer D) {
  String s = strff(x, W, D);
  if (x < 0 || std::isnan(x)) return s;
  // Leading blanks, counting at most all but the last character.
  std::size_t k = 0;
  while (k + 1 < s.size() && s[k] == u' ') ++k;
  if (k > 0) {
    s[k - 1] = u'+';
  } else if (s.size() >= 2 && s[0] == u'0' && s[1] != u'.') {
    s[0] = u'+';
  } else {
    s.insert(0, 1, u'+');
  }
  return s;
}

String FormatData(Double x, Integer W, Integer D) {
  // Nine nines with D of them after the point, and 10^-D.
  static constexpr Double kHi[9] = {999999999, 9999999.9, 999999.99, 99999.999, 9999.9999,
                                    999.99999, 99.999999, 9.9999999, 0.99999999};
  static constexpr Double kLo[9] = {1, 0.1, 0.01, 0.001, 0.0001, 0.00001, 0.000001, 0.0000001, 0.00000001};
  String s;
  if (D >= 0 && D <= 8) {
    const Double a = std::fabs(x);
    if (!(a > kHi[D] || (x != 0 && a < kLo[D]))) {
      AppendFixed(s, x, W, D);
      return s;
    }
  }
  AppendStrff(s, x, ToInteger(std::int64_t{W} + 6), -2);
  return s;
}

String SigDigStr(Double x, Integer W, Integer S) { return SigDigStr(x, W, S, false); }

String SigDigStr(Double x, Integer W, Integer S, Boolean strip) {
  const std::int64_t w = W;
  const std::int64_t digits = S;
  const Integer sciWidth = ToInteger(std::max(w, digits + 6));
  String s;
  if (x == 0) {
    // Fewer than one significant digit leaves no decimals: "0".
    AppendFixed(s, x, w, digits - 1);
  } else if (!std::isfinite(x)) {
    AppendStrff(s, x, sciWidth, -2);
  } else {
    // Digits before the point (zero or negative below 1), from the logarithm
    // taken in extended precision.
    const std::int64_t e =
        static_cast<std::int64_t>(std::floor(std::log(std::fabs(static_cast<long double>(x))) / uc_ln10 + 1));
    const ExactDecimal exact(x);  // independent of e, built while the logarithm runs
    if (e > digits) {
      if (e <= w - 1) {
        AppendFixed(s, x, exact, w, 0);
      } else {
        AppendStrff(s, x, exact, sciWidth, -2);
      }
    } else if (e < digits - w + 3) {
      AppendStrff(s, x, exact, sciWidth, -2);
    } else {
      AppendFixed(s, x, exact, w, digits - e);
    }
  }
  if (strip) StripBlanksInPlace(s);
  return s;
}

String AutoFormatData(Double x, Integer N) {
  const Integer n = std::clamp<Integer>(N, 2, 16);
  String s;
  if (x == 0) {
    AppendStrff(s, 0.0L, 1, n - 1);
  } else if (!std::isfinite(x)) {
    // NAN and infinities fail both tests below: the scientific field.
    AppendNonFiniteField(s, x, n + 6);
  } else {
    // The decimal logarithm from the extended logarithm, rounded to a Double:
    // the rounding absorbs the last bits of error, so exact powers of ten
    // give whole numbers.
    const Double e = static_cast<Double>(std::log(std::fabs(static_cast<long double>(x))) / uc_ln10);
    // The expansion does not depend on e; building it here lets the
    // processor do it while the logarithm is still under way.
    const ExactDecimal exact(x);
    if (e < n - 1 && e > -1) {
      AppendStrff(s, x, exact, 1, n - static_cast<Integer>(std::trunc(e)) - 1);
    } else {
      AppendStrff(s, x, exact, n + 6, -2);
    }
  }
  StripBlanksInPlace(s);
  return s;
}

String AutoFormatData(Double x, Integer N, Boolean comma) {
  String s = AutoFormatData(x, N);
  if (comma) s = ReplaceCharInString(s, u'.', u',');
  return s;
}

String TimeString(Double seconds, Byte format) {
  if (format > 5) return String();
  // Negative durations and NAN count as 0 (NAN fails the comparison).
  long double t = seconds > 0 ? seconds : 0;
  if (t > kMaxTimeStringSeconds) t = kMaxTimeStringSeconds;
  const std::uint64_t h = static_cast<std::uint64_t>(std::trunc(t / 3600));
  const long double rest = t - 3600.0L * static_cast<long double>(h);
  // Clamped against the last bit of rounding in the subtractions.
  const std::uint64_t m = static_cast<std::uint64_t>(std::clamp<long double>(std::trunc(rest / 60), 0, 59));
  const std::uint64_t sec = static_cast<std::uint64_t>(std::clamp<long double>(std::trunc(rest - 60.0L * m), 0, 59));
  const std::uint64_t c =
      static_cast<std::uint64_t>(std::clamp<long double>(std::trunc((t - std::trunc(t)) * 100), 0, 99));

  String s;
  switch (format) {
    case 0:
    case 1:
      AppendTwoDigits(s, h);
      s.push_back(u':');
      AppendTwoDigits(s, m);
      s.push_back(u':');
      AppendTwoDigits(s, sec);
      if (format == 0) {
        s.push_back(u'.');
        AppendTwoDigits(s, c);
      }
      break;
    case 2:
    case 3:
      AppendTwoColumns(s, h);
      s.push_back(u'h');
      AppendTwoDigits(s, m);
      if (format == 3) {
        s.push_back(u'\'');
        AppendTwoDigits(s, sec);
        s.push_back(u'"');
      }
      break;
    case 4:
      AppendTwoDigits(s, h);
      s.push_back(u':');
      AppendTwoDigits(s, m);
      break;
    default: {  // 5: 12-hour clock
      const std::uint64_t h12 = h == 0 ? 12 : (h > 12 ? h - 12 : h);
      AppendTwoColumns(s, h12);
      s.push_back(u':');
      AppendTwoDigits(s, m);
      s.push_back(h < 12 ? u'a' : u'p');
      break;
    }
  }
  return s;
}

String BoolToStr(Boolean b, Integer style) {
  static constexpr const char16_t* kTexts[8][2] = {
      {u"TRUE", u"FALSE"}, {u"T", u"F"},   {u".T.", u".F."}, {u"1", u"0"},
      {u"-1", u"0"},       {u"FF", u"00"}, {u"YES", u"NO"},  {u"GOOD", u"BAD"},
  };
  const std::size_t row = style >= 0 && style < 8 ? static_cast<std::size_t>(style) : 0;
  return kTexts[row][b ? 0 : 1];
}

TTriState StrToTriState(StringView s) {
  const String t = StripLTBlanks(AsciiLowerCase(s));
  if (t == u"true" || t == u"1" || t == u"+1" || t == u"yes") return tsTrue;
  if (t == u"false" || t == u"-1" || t == u"no") return tsFalse;
  return tsUndefined;
}

String TriStateToStr(TTriState t, Integer style) {
  static constexpr const char16_t* kTexts[3][3] = {
      {u"false", u"true", u""},
      {u"-1", u"1", u"0"},
      {u"no", u"yes", u"unknown"},
  };
  const std::size_t row = style >= 0 && style < 3 ? static_cast<std::size_t>(style) : 0;
  const std::size_t col = t == tsFalse ? 0 : (t == tsTrue ? 1 : 2);
  return kTexts[row][col];
}

String BinString(Boolean b, StringView a, StringView c) { return String(b ? a : c); }

String CreateParList(const TIntArray& a, Boolean trailingComma, Integer maxItems) {
  return ParList(std::span<const Integer>(a), trailingComma, maxItems,
                 [](String& s, Integer v) { AppendInteger(s, v); });
}

String CreateParList(std::span<const Integer> a, Boolean trailingComma) {
  return ParList(a, trailingComma, 0, [](String& s, Integer v) { AppendInteger(s, v); });
}

String CreateParList(std::initializer_list<Integer> a, Boolean trailingComma) {
  return CreateParList(std::span<const Integer>(a.begin(), a.size()), trailingComma);
}

String CreateParList(const TDoubleArray& a, Boolean trailingComma, Integer maxItems, Integer digits) {
  return ParList(std::span<const Double>(a), trailingComma, maxItems,
                 [digits](String& s, Double v) { s += AutoFormatData(v, digits); });
}

String CreateParList(std::span<const Double> a, Boolean trailingComma) {
  return ParList(a, trailingComma, 0, [](String& s, Double v) { s += AutoFormatData(v, 3); });
}

String CreateParList(std::initializer_list<Double> a, Boolean trailingComma) {
  return CreateParList(std::span<const Double>(a.begin(), a.size()), trailingComma);
}

String SortableNumericString(StringView s, Char c, Integer n) {
  String t = StripLTBlanks(s);
  const std::size_t found = t.find(c);
  const std::int64_t p = found == String::npos ? 0 : static_cast<std::int64_t>(found) + 1;
  const std::int64_t column = std::min<std::int64_t>(n, kMaxFieldWidth);
  if (p < column) t.insert(0, static_cast<std::size_t>(column - p), u' ');
  return t;
}

}  // namespace qmx

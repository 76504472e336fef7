#include "qmx/dstruct/internal/numeric_text.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace qmx::detail {

namespace {

constexpr bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

// The largest exponent value the recogniser collects; more makes IsNumText
// fail and ScanNumText stop collecting.
constexpr std::int32_t kMaxExponent = 4200;
// Exponent values are accumulated up to this bound and no further, so a long
// run of exponent digits cannot overflow the counter.
constexpr std::int32_t kExponentCeiling = 1000000;

constexpr double kMaxMagnitude = 1.7E308;

// The recogniser's states; 1..8 are the working states.
enum State : std::uint8_t {
  kAccept = 0,
  kStart = 1,
  kAfterSign = 2,
  kIntegerDigits = 3,
  kAfterSeparator = 4,
  kFractionDigits = 5,
  kAfterE = 6,
  kAfterExponentSign = 7,
  kExponentDigits = 8,
  kError = 9,
};

enum CharClass : std::uint8_t { kSeparator, kBlank, kSign, kDigit, kExponentLetter, kOther };

// kTransition[state][class], for the working states 1..8 (row 0 unused).
constexpr State kTransition[9][6] = {
    {kError, kError, kError, kError, kError, kError},
    // separator       blank      sign                digit             E                other
    {kAfterSeparator, kStart, kAfterSign, kIntegerDigits, kError, kError},                // 1 start
    {kAfterSeparator, kError, kError, kIntegerDigits, kError, kError},                    // 2 after sign
    {kAfterSeparator, kAccept, kAccept, kIntegerDigits, kAfterE, kAccept},                // 3 integer digits
    {kError, kAccept, kAccept, kFractionDigits, kAfterE, kAccept},                        // 4 after separator
    {kError, kAccept, kAccept, kFractionDigits, kAfterE, kAccept},                        // 5 fraction digits
    {kError, kError, kAfterExponentSign, kExponentDigits, kError, kAccept},               // 6 after E
    {kError, kError, kError, kExponentDigits, kError, kAccept},                           // 7 after exp. sign
    {kAccept, kAccept, kAccept, kExponentDigits, kAccept, kAccept},                       // 8 exponent digits
};

CharClass Classify(Char c, bool commaSeparates) {
  if (c == u'.' || (commaSeparates && c == u',')) return kSeparator;
  if (c == u' ') return kBlank;
  if (c == u'+' || c == u'-') return kSign;
  if (IsDigit(c)) return kDigit;
  if (c == u'E' || c == u'e') return kExponentLetter;
  return kOther;
}

struct Recognition {
  bool accepted = false;
  std::size_t stop = 0;   // 1-based position of the character that stopped the machine
  std::string collected;  // the number's characters, ',' written as '.'
};

// Runs the recogniser from 1-based position `start`. With `failOnBigExponent`
// an exponent above kMaxExponent is an error (IsNumText); otherwise the
// machine keeps scanning but collects nothing more (ScanNumText). With
// `collect` false the number's characters are not kept.
Recognition Recognise(StringView s, std::size_t start, bool commaSeparates, bool failOnBigExponent, bool collect) {
  Recognition r;
  State state = kStart;
  std::int32_t exponent = 0;
  bool collecting = true;
  std::size_t pos = start;
  for (;;) {
    // Past the end the machine sees 'Z', an ordinary character.
    const CharClass cls = pos <= s.size() ? Classify(s[pos - 1], commaSeparates) : kOther;
    const Char c = pos <= s.size() ? s[pos - 1] : u'Z';
    ++pos;
    const State next = kTransition[state][cls];
    if (next == kAccept || next == kError) {
      r.accepted = next == kAccept;
      r.stop = pos - 1;
      return r;
    }
    if (next == kExponentDigits && cls == kDigit) {
      exponent = exponent * 10 + (c - u'0');
      if (exponent > kExponentCeiling) exponent = kExponentCeiling;
    }
    if (exponent > kMaxExponent) {
      if (failOnBigExponent) {
        r.accepted = false;
        r.stop = pos - 1;
        return r;
      }
      collecting = false;
    }
    if (collect && collecting) r.collected.push_back(c == u',' ? '.' : static_cast<char>(c));
    state = next;
  }
}

// The value of a collected number text: blanks, sign, digits with at most
// one '.', then optionally 'E'/'e', a sign and digits. An exponent without
// digits is ignored; a text without mantissa digits is 0.
double CollectedValue(const std::string& t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  std::string intDigits, fracDigits;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') intDigits.push_back(t[i++]);
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') fracDigits.push_back(t[i++]);
  }
  if (intDigits.empty() && fracDigits.empty()) return 0.0;
  bool expNegative = false;
  std::int32_t exponent = 0;
  std::string expDigits;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) expNegative = t[i++] == '-';
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      expDigits.push_back(t[i]);
      exponent = exponent * 10 + (t[i] - '0');
      if (exponent > kExponentCeiling) exponent = kExponentCeiling;
      ++i;
    }
  }
  std::string canonical = intDigits.empty() ? std::string("0") : intDigits;
  if (!fracDigits.empty()) canonical += '.' + fracDigits;
  if (!expDigits.empty()) canonical += (expNegative ? "e-" : "e") + expDigits;
  double value = 0;
  const auto res = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value,
                                   std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the decimal magnitude of the first
    // significant digit.
    std::int64_t magnitude = 0;
    const std::size_t firstInt = intDigits.find_first_not_of('0');
    if (firstInt != std::string::npos) {
      magnitude = static_cast<std::int64_t>(intDigits.size() - firstInt) - 1;
    } else {
      const std::size_t firstFrac = fracDigits.find_first_not_of('0');
      magnitude = firstFrac == std::string::npos ? 0 : -static_cast<std::int64_t>(firstFrac) - 1;
    }
    magnitude += expNegative ? -exponent : exponent;
    value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (res.ec != std::errc()) {
    value = 0.0;
  }
  if (value > kMaxMagnitude) value = kMaxMagnitude;
  return negative ? -value : value;
}

}  // namespace

Boolean IsIntText(StringView s) {
  if (s.empty()) return false;
  if (s.size() == 1) return IsDigit(s[0]);
  if (s[0] != u'+' && s[0] != u'-' && !IsDigit(s[0])) return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
  }
  return true;
}

Integer ScanIntText(StringView s, Integer& pos) {
  if (s.empty()) return 0;
  if (pos < 1) pos = 1;
  const std::size_t len = s.size();
  std::size_t p = static_cast<std::size_t>(pos);
  while (p < len && s[p - 1] == u' ') ++p;
  if (p > len) {
    pos = static_cast<Integer>(p);
    return 0;
  }
  bool negative = false;
  if (s[p - 1] == u'-') {
    negative = true;
    ++p;
  } else if (s[p - 1] == u'+') {
    ++p;
  }
  // Unsigned, so that long digit strings wrap modulo 2^32 by definition.
  std::uint32_t value = 0;
  while (p <= len && IsDigit(s[p - 1])) {
    value = value * 10u + static_cast<std::uint32_t>(s[p - 1] - u'0');
    ++p;
  }
  if (negative) value = 0u - value;
  pos = static_cast<Integer>(p);
  return static_cast<Integer>(value);  // modulo 2^32 (C++20)
}

Boolean IsNumText(StringView s) { return Recognise(s, 1, false, true, false).accepted; }

Double ScanNumText(StringView s, Integer& pos) {
  if (pos < 1) pos = 1;
  const Recognition r = Recognise(s, static_cast<std::size_t>(pos), true, false, true);
  pos = static_cast<Integer>(r.stop);
  if (!r.accepted) return 0.0;
  return CollectedValue(r.collected);
}

}  // namespace qmx::detail

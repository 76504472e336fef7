#include "qmx/streams/stream_scan.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "qmx/foundation/constants.h"
#include "qmx/platform/conversions.h"
#include "qmx/streams/internal/stream_reader.h"

namespace qmx {

namespace {

// Numbers are short: the first read-ahead is small.
constexpr std::size_t kNumberBlock = 32;

constexpr std::int64_t kIntegerLimit = std::int64_t{1} << 31;

// The largest exponent whose digits are collected.
constexpr int kMaxExponent = 4200;

enum CharClass : int { kSeparator, kSign, kWhite, kDigit, kE, kOther };

constexpr int kFail = 0;
constexpr int kDone = 9;
constexpr int kAfterE = -1;  // 6 with exponents allowed, else done

// The scanner's states 1..8 (row) by character class (column).
constexpr int kNext[9][6] = {
    {},                                    // unused
    {4, 2, 1, 3, kFail, kFail},            // 1 start
    {4, kFail, kFail, 3, kFail, kFail},    // 2 after the sign
    {4, kDone, kDone, 3, kAfterE, kDone},  // 3 integer digits
    {kFail, kDone, kDone, 5, kAfterE, kDone},  // 4 after the separator
    {kFail, kDone, kDone, 5, kAfterE, kDone},  // 5 fraction digits
    {kFail, 7, kFail, 8, kFail, kFail},        // 6 after "E"
    {kFail, kFail, kFail, 8, kFail, kFail},    // 7 after the exponent sign
    {kDone, kDone, kDone, 8, kDone, kDone},    // 8 exponent digits
};

// True when the number text (optional "-", digits, ".", digits, "e",
// exponent) that the conversion found out of range is large rather than
// tiny: when its leading non-zero digit stands above the units.
bool IsHugeNumberText(const std::string& text) {
  const std::size_t e = std::min(text.find_first_of("eE"), text.size());
  long long exponent = 0;
  bool negativeExponent = false;
  for (std::size_t i = e + 1; i < text.size(); ++i) {
    if (text[i] == '-') negativeExponent = true;
    if (text[i] >= '0' && text[i] <= '9') exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1000000);
  }
  if (negativeExponent) exponent = -exponent;
  long long power = 0;  // decimal power of the current digit
  const std::size_t point = std::min(text.find('.'), e);
  long long integerDigits = 0;
  for (std::size_t i = 0; i < point; ++i) integerDigits += (text[i] >= '0' && text[i] <= '9') ? 1 : 0;
  power = integerDigits - 1;
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] < '0' || text[i] > '9') continue;
    if (text[i] != '0') return power + exponent > 0;
    --power;
  }
  return false;
}

Double NumberTextValue(std::string text) {
  if (text.back() == '.') text.push_back('0');
  std::size_t from = 0;
  if (text[0] == '+') from = 1;  // from_chars takes no plus sign
  const bool negative = text[0] == '-';
  const auto limit = static_cast<Double>(uc_MaxDouble);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data() + from, text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    if (IsHugeNumberText(text)) return negative ? -limit : limit;
    return negative ? -0.0 : 0.0;
  }
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return std::clamp(value, -limit, limit);
}

}  // namespace

Integer ScanStreamDecimal(TStream& stream) {
  detail::StreamReader in(stream, kNumberBlock);
  std::uint8_t c = 0;
  bool ok = false;
  do {
    ok = in.Next(c);
  } while (ok && (c == ' ' || c == 10 || c == 13));
  bool negative = false;
  if (ok && (c == '-' || c == '+')) {
    negative = c == '-';
    ok = in.Next(c);
  }
  // The magnitude is held at 2^31, the largest any result can use.
  std::int64_t value = 0;
  while (ok && c >= '0' && c <= '9') {
    value = std::min(value * 10 + (c - '0'), kIntegerLimit);
    ok = in.Next(c);
  }
  in.Finish();
  return static_cast<Integer>(negative ? -value : std::min(value, kIntegerLimit - 1));
}

Double ScanStreamFPNum(TStream& stream, bool allowExponent, int separatorMode) {
  // Only codes 1 to 3 name a separator; any other code, 0 included, accepts
  // none, so that the scan never depends on process-wide settings.
  auto isSeparator = [&](Char c) {
    switch (separatorMode) {
      case dsDot: return c == u'.';
      case dsComma: return c == u',';
      case dsBoth: return c == u'.' || c == u',';
      default: return false;
    }
  };

  detail::StreamReader in(stream, kNumberBlock);
  std::string text;
  int state = 1;
  int exponent = 0;  // the exponent digits so far, held just above the limit
  while (state != kDone && state != kFail) {
    std::uint8_t b = 0;
    const bool ok = in.Next(b);
    const Char c = ok ? static_cast<Char>(b) : Char{0};  // one byte, one character
    CharClass cls = kOther;
    if (!ok) {
      cls = kOther;
    } else if (isSeparator(c)) {
      cls = kSeparator;
    } else if (c == u'+' || c == u'-') {
      cls = kSign;
    } else if (c == 9 || c == 10 || c == 13 || c == 32) {
      cls = kWhite;
    } else if (c >= u'0' && c <= u'9') {
      cls = kDigit;
    } else if (c == u'E' || c == u'e') {
      cls = kE;
    }
    int next = kNext[state][cls];
    if (next == kAfterE) next = allowExponent ? 6 : kDone;
    if (next == 8 && cls == kDigit) exponent = std::min(exponent * 10 + (c - u'0'), kMaxExponent + 1);
    if (next >= 1 && next <= 8 && c > 32 && exponent <= kMaxExponent) {
      text.push_back(cls == kSeparator ? '.' : static_cast<char>(c));
    }
    state = next;
  }
  in.Finish();
  return state == kDone ? NumberTextValue(std::move(text)) : 0.0;
}

}  // namespace qmx

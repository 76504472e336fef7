#include "qmx/decorations/internal/label_xml.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "qmx/foundation/constants.h"

namespace qmx::detail {

String FormatLabelReal(double value) {
  if (std::isnan(value)) value = 0;
  if (std::isinf(value)) return value > 0 ? u" 9.999E+9999" : u"-9.999E+9999";
  // to_chars rounds correctly and carries into the exponent itself
  // (9.9996 -> "1.000e+01"); only the sign and the exponent's width are
  // ours to lay out.
  char digits[32];
  const auto r = std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::scientific, 3);
  const std::string_view text(digits, static_cast<std::size_t>(r.ptr - digits));
  // text is "d.ddde+XX" (two or three exponent digits).
  const std::size_t e = text.find('e');
  String out;
  out.reserve(12);
  out += value < 0 ? u'-' : u' ';
  for (std::size_t i = 0; i < e; ++i) out += static_cast<Char>(text[i]);
  out += u'E';
  out += static_cast<Char>(text[e + 1]);
  const std::string_view exponent = text.substr(e + 2);
  for (std::size_t i = exponent.size(); i < 4; ++i) out += u'0';
  for (char c : exponent) out += static_cast<Char>(c);
  return out;
}

StringView TrimBlanks(StringView text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && text[first] == u' ') ++first;
  while (last > first && text[last - 1] == u' ') --last;
  return text.substr(first, last - first);
}

String LabelXmlAttribute(StringView attributes, StringView name) {
  enum class State { kName, kValueStart, kQuoted, kUnquoted };
  const String wanted = AsciiLowerCase(name);
  std::size_t pos = 0;
  const std::size_t n = attributes.size();
  while (pos < n) {
    String attrName;
    String value;
    State state = State::kName;
    bool ended = false;
    for (; pos < n && !ended; ++pos) {
      const Char c = attributes[pos];
      switch (state) {
        case State::kName:
          if (c == u'=') {
            state = State::kValueStart;
          } else if (c == u'"') {
            return String();
          } else {
            attrName += c;
          }
          break;
        case State::kValueStart:
          if (c == u' ') break;
          if (c == u'"') {
            state = State::kQuoted;
          } else if (c == u'=') {
            return String();
          } else {
            value += c;
            state = State::kUnquoted;
          }
          break;
        case State::kQuoted:
          if (c == u'"') {
            ended = true;
          } else {
            value += c;
          }
          break;
        case State::kUnquoted:
          if (c == u' ' || c == u'"') {
            ended = true;
          } else if (c == u'=') {
            return String();
          } else {
            value += c;
          }
          break;
      }
    }
    // pos now stands after the character that ended the attribute (or at
    // the end of the text).
    if (AsciiLowerCase(TrimBlanks(attrName)) == wanted) return value;
  }
  return String();
}

namespace {

// Skips leading blanks but never the last character.
std::size_t SkipLeadingBlanks(StringView text) {
  std::size_t i = 0;
  while (i + 1 < text.size() && text[i] == u' ') ++i;
  return i;
}

int HexDigitValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

Integer ScanLabelInteger(StringView text) {
  std::size_t i = SkipLeadingBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  std::uint32_t value = 0;  // unsigned: the wrap-around is defined
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10u + static_cast<std::uint32_t>(text[i] - u'0');
  }
  if (negative) value = 0u - value;
  return static_cast<Integer>(value);
}

TColor ScanLabelHex(StringView text) {
  std::size_t i = SkipLeadingBlanks(text);
  if (i == 0 && !text.empty() && text[0] == u'$') i = 1;
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const int d = HexDigitValue(text[i]);
    if (d < 0) break;
    value = value * 16u + static_cast<std::uint32_t>(d);
  }
  return value;
}

namespace {

// The number scanner's states are 1..8; these two end the scan.
constexpr int kReject = 0;
constexpr int kAccept = -1;

enum CharClass { kSeparator, kBlank, kSign, kDigit, kExponent, kOther };

// kTransitions[state - 1][class]
constexpr std::array<std::array<int, 6>, 8> kTransitions = {{
    //  S        blank    +-       D  E        X
    {4, 1, 2, 3, kReject, kReject},                          // 1 start
    {4, kReject, kReject, 3, kReject, kReject},              // 2 after sign
    {4, kAccept, kAccept, 3, 6, kAccept},                    // 3 integer digits
    {kReject, kAccept, kAccept, 5, 6, kAccept},              // 4 after separator
    {kReject, kAccept, kAccept, 5, 6, kAccept},              // 5 fraction digits
    {kReject, kReject, 7, 8, kReject, kAccept},              // 6 after "E"
    {kReject, kReject, kReject, 8, kReject, kAccept},        // 7 after exponent sign
    {kAccept, kAccept, kAccept, 8, kAccept, kAccept},        // 8 exponent digits
}};

CharClass Classify(Char c) {
  if (c == u'.' || c == u',') return kSeparator;
  if (c == u' ') return kBlank;
  if (c == u'+' || c == u'-') return kSign;
  if (c >= u'0' && c <= u'9') return kDigit;
  if (c == u'E' || c == u'e') return kExponent;
  return kOther;
}

constexpr int kMaxExponentDigitsValue = 4200;

// Converts what the scanner collected: blanks, an optional sign, digits with
// at most one ".", and optionally "E", a sign and digits.
double ConvertScanned(const std::string& buffer) {
  std::size_t i = 0;
  while (i < buffer.size() && buffer[i] == ' ') ++i;
  bool negative = false;
  if (i < buffer.size() && (buffer[i] == '-' || buffer[i] == '+')) negative = buffer[i++] == '-';
  std::string intDigits, fracDigits;
  while (i < buffer.size() && buffer[i] >= '0' && buffer[i] <= '9') intDigits += buffer[i++];
  if (i < buffer.size() && buffer[i] == '.') {
    ++i;
    while (i < buffer.size() && buffer[i] >= '0' && buffer[i] <= '9') fracDigits += buffer[i++];
  }
  long exponent = 0;
  if (i < buffer.size() && buffer[i] == 'E') {
    ++i;
    bool negativeExponent = false;
    if (i < buffer.size() && (buffer[i] == '-' || buffer[i] == '+')) negativeExponent = buffer[i++] == '-';
    // The scanner kept at most 4200 here (leading zeros aside), so this
    // cannot overflow.
    while (i < buffer.size() && buffer[i] >= '0' && buffer[i] <= '9') exponent = exponent * 10 + (buffer[i++] - '0');
    if (negativeExponent) exponent = -exponent;
  }
  const std::string text = (intDigits.empty() ? std::string("0") : intDigits) + "." +
                           (fracDigits.empty() ? std::string("0") : fracDigits) + "e" + std::to_string(exponent);
  double value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: tell them apart by the decimal order of the
    // first significant digit.
    long order = 0;
    const std::size_t firstInt = intDigits.find_first_not_of('0');
    if (firstInt != std::string::npos) {
      order = exponent + static_cast<long>(intDigits.size() - firstInt) - 1;
    } else {
      const std::size_t firstFrac = fracDigits.find_first_not_of('0');
      order = exponent - static_cast<long>(firstFrac == std::string::npos ? 0 : firstFrac + 1);
    }
    value = order > 0 ? HUGE_VAL : 0.0;
  } else if (r.ec != std::errc()) {
    value = 0;
  }
  return negative ? -value : value;
}

}  // namespace

Double ScanLabelReal(StringView text) {
  std::string buffer;
  int state = 1;
  long exponentRead = 0;  // value of the exponent digits read, saturated
  for (std::size_t i = 0;; ++i) {
    // Past the end the scanner sees "Z", which ends every state.
    const Char c = i < text.size() ? text[i] : u'Z';
    const CharClass cls = Classify(c);
    const int next = kTransitions[static_cast<std::size_t>(state - 1)][cls];
    if (next == kReject) return 0;
    if (next == kAccept) break;
    if (cls == kDigit && state >= 6) {
      exponentRead = std::min<long>(exponentRead * 10 + (c - u'0'), 1000000);
      if (exponentRead <= kMaxExponentDigitsValue) buffer += static_cast<char>(c);
    } else if (cls == kSeparator) {
      buffer += '.';
    } else if (cls == kExponent) {
      buffer += 'E';
    } else {
      buffer += static_cast<char>(c);  // blank, sign or digit: ASCII
    }
    state = next;
  }
  if (!buffer.empty() && buffer.back() == '.') buffer += '0';
  double value = ConvertScanned(buffer);
  const double limit = static_cast<double>(uc_MaxDouble);
  if (value > limit) value = limit;
  if (value < -limit) value = -limit;
  return value;
}

int LabelTagNumber(StringView name) {
  static constexpr std::array<std::u16string_view, 12> kTags = {
      u"posxy",   u"colors",     u"shadowofs", u"layer", u"transparent", u"visible",
      u"alignment", u"attachmode", u"font",     u"style", u"caption",     u"/custtextlbl"};
  const String lower = AsciiLowerCase(name);
  for (std::size_t i = 0; i < kTags.size(); ++i) {
    if (lower == kTags[i]) return static_cast<int>(i);
  }
  return kLabelTagUnknown;
}

}  // namespace qmx::detail

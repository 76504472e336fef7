// Fuzz target for the number scanners of the stream module,
// ScanStreamDecimal and ScanStreamFPNum, over the input bytes in a
// TMemoryStream and in one other kind of stream (read ahead in pieces, or
// forward only). Each scanner is called again and again from where the last
// call left the stream, until the stream is exhausted, and once more there.
//
// Input: byte 0 holds allowExponent (bit 0), the separator mode (bits 1-3,
// the four documented codes and four that accept no separator) and the
// other stream kind (bits 4-7); the rest is the stream.
//
// Properties, for each call:
//   - the position moves forward and stays within the stream; it stands
//     just after the character that ended the number (or at the end);
//   - ScanStreamDecimal skips blanks, CR and LF, reads a sign and digits,
//     and gives the value std::strtoll reads from the sign and digits, held
//     to the 32-bit range; no digits give 0;
//   - ScanStreamFPNum follows the documented scanner: the characters it
//     collects (separators as ".", exponent digits only while worth at most
//     4200, a final "." completed by "0") read by std::strtod give the
//     value, held to -uc_MaxDouble .. uc_MaxDouble; malformed text and an
//     exhausted stream give 0.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/stream_kinds.h"
#include "qmx/foundation/constants.h"
#include "qmx/foundation/types.h"
#include "qmx/platform/conversions.h"
#include "qmx/streams/stream_scan.h"

namespace {

using qmx::TStream;

constexpr int kSeparatorModes[8] = {qmx::dsSystem, qmx::dsDot, qmx::dsComma, qmx::dsBoth, 4, -1, 7, 255};

// Reads the input one character at a time as the scanners do.
struct Cursor {
  const std::string& bytes;
  std::size_t at;
  bool Next(unsigned char& c) {
    if (at == bytes.size()) return false;
    c = static_cast<unsigned char>(bytes[at++]);
    return true;
  }
};

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

struct Expected {
  std::size_t end;
  double value;
};

Expected ExpectedDecimal(const std::string& bytes, std::size_t from) {
  Cursor in{bytes, from};
  unsigned char c = 0;
  bool ok;
  do {
    ok = in.Next(c);
  } while (ok && (c == ' ' || c == 10 || c == 13));
  std::string number;
  if (ok && (c == '-' || c == '+')) {
    number.push_back(static_cast<char>(c));
    ok = in.Next(c);
  }
  bool digits = false;
  while (ok && IsDigit(c)) {
    number.push_back(static_cast<char>(c));
    digits = true;
    ok = in.Next(c);
  }
  long long value = 0;
  if (digits) {
    errno = 0;
    value = std::strtoll(number.c_str(), nullptr, 10);  // saturates on overflow
  }
  value = std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max());
  return {in.at, static_cast<double>(value)};
}

// The documented scanner, phase by phase: the characters that make up the
// number, and where the scan stops.
Expected ExpectedFloat(const std::string& bytes, std::size_t from, bool allowExponent, int separatorMode) {
  enum Class { kSeparator, kSign, kWhite, kDigit, kE, kOther };
  auto isSeparator = [&](unsigned char c) {
    switch (separatorMode) {
      case qmx::dsDot: return c == '.';
      case qmx::dsComma: return c == ',';
      case qmx::dsBoth: return c == '.' || c == ',';
      default: return false;
    }
  };
  Cursor in{bytes, from};
  unsigned char c = 0;
  // The class of the next character; the end of the input is "other".
  auto next = [&]() {
    if (!in.Next(c)) return kOther;
    if (isSeparator(c)) return kSeparator;
    if (c == '+' || c == '-') return kSign;
    if (c == 9 || c == 10 || c == 13 || c == 32) return kWhite;
    if (IsDigit(c)) return kDigit;
    if (c == 'E' || c == 'e') return kE;
    return kOther;
  };
  const auto fail = [&]() { return Expected{in.at, 0.0}; };

  std::string text;
  Class k = next();
  while (k == kWhite) k = next();
  if (k == kSign) {
    text.push_back(static_cast<char>(c));
    k = next();
  }
  if (k != kSeparator && k != kDigit) return fail();
  for (; k == kDigit; k = next()) text.push_back(static_cast<char>(c));
  if (k == kSeparator) {
    text.push_back('.');
    for (k = next(); k == kDigit; k = next()) text.push_back(static_cast<char>(c));
    if (k == kSeparator) return fail();  // a second separator
  }
  if (k == kE && allowExponent) {
    text.push_back(static_cast<char>(c));
    k = next();
    if (k == kSign) {
      text.push_back(static_cast<char>(c));
      k = next();
    }
    if (k != kDigit) return fail();
    // Exponent digits are kept while the exponent is worth at most 4200.
    int exponent = 0;
    for (; k == kDigit; k = next()) {
      if (exponent > 4200) continue;
      exponent = exponent * 10 + (c - '0');
      if (exponent <= 4200) text.push_back(static_cast<char>(c));
    }
  }
  // Any other character ends the number; it has been consumed.
  if (text.back() == '.') text.push_back('0');
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) value = 0;  // no digit at all before the exponent, as in ".e5"
  const auto limit = static_cast<double>(qmx::uc_MaxDouble);
  return {in.at, std::clamp(value, -limit, limit)};
}

void CheckScans(TStream& stream, const std::string& bytes, bool floating, bool allowExponent, int separatorMode) {
  const std::size_t size = bytes.size();
  for (std::size_t calls = 0;; ++calls) {
    QMX_FUZZ_CHECK(calls <= size + 1);
    const std::int64_t start = stream.Position();
    const auto from = static_cast<std::size_t>(start);
    double value;
    Expected expected;
    if (floating) {
      value = qmx::ScanStreamFPNum(stream, allowExponent, separatorMode);
      expected = ExpectedFloat(bytes, from, allowExponent, separatorMode);
    } else {
      value = qmx::ScanStreamDecimal(stream);
      expected = ExpectedDecimal(bytes, from);
    }
    const std::int64_t end = stream.Position();
    QMX_FUZZ_CHECK(start <= end && end <= static_cast<std::int64_t>(size));
    QMX_FUZZ_CHECK(static_cast<std::size_t>(end) == expected.end);
    QMX_FUZZ_CHECK(value == expected.value);
    if (from == size) {
      QMX_FUZZ_CHECK(value == 0 && end == start);  // an exhausted stream
      return;
    }
    QMX_FUZZ_CHECK(end > start);  // the character that ends the number is consumed
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool allowExponent = (data[0] & 1) != 0;
  const int separatorMode = kSeparatorModes[(data[0] >> 1) & 7];
  const auto kind = static_cast<std::uint8_t>(data[0] >> 4);
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  CheckScans(*qmx::fuzz::MemoryStreamOf(bytes), bytes, false, allowExponent, separatorMode);
  CheckScans(*qmx::fuzz::OtherStreamOf(bytes, kind), bytes, false, allowExponent, separatorMode);
  CheckScans(*qmx::fuzz::MemoryStreamOf(bytes), bytes, true, allowExponent, separatorMode);
  CheckScans(*qmx::fuzz::OtherStreamOf(bytes, kind), bytes, true, allowExponent, separatorMode);
  return 0;
}

#include "qmx/streams/stream_io.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/text_file.h"
#include "qmx/streams/internal/stream_reader.h"

namespace qmx {

static_assert(std::endian::native == std::endian::little, "the binary layouts are the little-endian memory images");
static_assert(LDBL_MANT_DIG == 64 && sizeof(Extended) >= 10,
              "Extended must be the x87 80-bit format (significand, then sign and exponent)");

namespace {

constexpr std::size_t kWriteBuffer = 4096;
constexpr std::size_t kExtendedBytes = 10;

// The first read-ahead of the line reader: a few typical lines. Longer
// lines make the reader read larger blocks.
constexpr std::size_t kLineBlock = 128;
// Readers that take the whole rest of a stream read in large blocks.
constexpr std::size_t kBulkBlock = 64 * 1024;

// Reads up to `count` bytes into `buffer`, going on after short reads, and
// returns how many came; failures of the stream end the reading.
std::size_t ReadAvailable(TStream& stream, void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  try {
    while (got < count) {
      const std::int64_t n = stream.Read(out + got, static_cast<std::int64_t>(count - got));
      if (n <= 0) break;
      got += static_cast<std::size_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(count - got)));
    }
  } catch (...) {
    // The readers report a failed read through ioError, never by raising.
  }
  return got;
}

template <class T>
T ReadValue(TStream& stream, bool& ioError, std::size_t bytes = sizeof(T)) {
  unsigned char image[sizeof(T)] = {};
  ioError = ReadAvailable(stream, image, bytes) < bytes;
  T value;
  std::memcpy(&value, image, sizeof(T));
  return value;
}

template <class T>
void WriteValue(TStream& stream, T value, std::size_t bytes = sizeof(T)) {
  unsigned char image[sizeof(T)];
  std::memcpy(image, &value, sizeof(T));
  stream.WriteBuffer(image, static_cast<std::int64_t>(bytes));
}

// The index of the first occurrence of `target` in p[0, n) whose preceding
// byte is `before` (`prev` precedes p[0]), or n.
std::size_t FindPair(const std::uint8_t* p, std::size_t n, std::uint8_t target, std::uint8_t before,
                     std::uint8_t prev) {
  std::size_t i = 0;
  while (i < n) {
    const void* hit = std::memchr(p + i, target, n - i);
    if (hit == nullptr) return n;
    const std::size_t k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p);
    if ((k == 0 ? prev : p[k - 1]) == before) return k;
    i = k + 1;
  }
  return n;
}

// The index of the byte that ends a line of `mode` in p[0, n), or n.
std::size_t FindLineEnd(const std::uint8_t* p, std::size_t n, int mode, std::uint8_t prev) {
  switch (mode) {
    case 0:
    case 1: {
      const void* hit = std::memchr(p, mode == 0 ? 10 : 13, n);
      return hit == nullptr ? n : static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p);
    }
    case 2:
      for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == 10 || p[i] == 13) return i;
      }
      return n;
    case 3: return FindPair(p, n, 13, 10, prev);
    case 4: return FindPair(p, n, 10, 13, prev);
    default: return n;
  }
}

constexpr std::uint8_t LowerByte(std::uint8_t b) { return (b >= 'A' && b <= 'Z') ? static_cast<std::uint8_t>(b + 32) : b; }

bool EqualNoCase(const std::uint8_t* p, const std::string& lowered) {
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    if (LowerByte(p[i]) != static_cast<std::uint8_t>(lowered[i])) return false;
  }
  return true;
}

// Finds a lower-case pattern in bytes, ASCII letters matching either case.
// Patterns of four bytes or more are searched Boyer-Moore-Horspool style
// (the byte under the pattern's end says how far it can move); shorter ones
// by memchr on a byte that is not a letter, or a plain scan.
class NoCaseFinder {
 public:
  explicit NoCaseFinder(std::string lowered) : lowered_(std::move(lowered)) {
    const std::size_t m = lowered_.size();
    for (std::size_t& s : skip_) s = m;
    for (std::size_t i = 0; i + 1 < m; ++i) {
      const auto c = static_cast<std::uint8_t>(lowered_[i]);
      skip_[c] = m - 1 - i;
      if (c >= 'a' && c <= 'z') skip_[c - 32] = m - 1 - i;
    }
    anchor_ = lowered_.find_first_not_of("abcdefghijklmnopqrstuvwxyz");
  }

  std::size_t size() const { return lowered_.size(); }

  // The first index in p[0, n) where the pattern (not empty) starts, or npos.
  std::size_t Find(const std::uint8_t* p, std::size_t n) const {
    const std::size_t m = lowered_.size();
    if (n < m) return std::string::npos;
    const std::size_t last = n - m;
    if (m >= 4) {
      const auto end = static_cast<std::uint8_t>(lowered_[m - 1]);
      for (std::size_t s = 0; s <= last;) {
        const std::uint8_t b = p[s + m - 1];
        if (LowerByte(b) == end && EqualNoCase(p + s, lowered_)) return s;
        s += skip_[b];
      }
      return std::string::npos;
    }
    if (anchor_ != std::string::npos) {
      // A byte that is not a letter has one spelling: memchr can jump to it.
      const auto a = static_cast<std::uint8_t>(lowered_[anchor_]);
      for (std::size_t s = 0; s <= last;) {
        const void* hit = std::memchr(p + s + anchor_, a, last - s + 1);
        if (hit == nullptr) return std::string::npos;
        s = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p) - anchor_;
        if (EqualNoCase(p + s, lowered_)) return s;
        ++s;
      }
      return std::string::npos;
    }
    const auto first = static_cast<std::uint8_t>(lowered_[0]);
    for (std::size_t s = 0; s <= last; ++s) {
      // For a lower-case letter f, (b | 0x20) == f holds for f and its capital only.
      if ((p[s] | 0x20) == first && EqualNoCase(p + s, lowered_)) return s;
    }
    return std::string::npos;
  }

 private:
  std::string lowered_;
  std::size_t skip_[256];
  std::size_t anchor_;
};

}  // namespace

void WriteStringStream(TStream& stream, StringView text) {
  std::uint8_t buffer[kWriteBuffer];
  std::size_t held = 0;
  for (Char c : text) {
    buffer[held++] = detail::CharToStreamByte(c);
    if (held == kWriteBuffer) {
      stream.WriteBuffer(buffer, static_cast<std::int64_t>(held));
      held = 0;
    }
  }
  stream.WriteBuffer(buffer, static_cast<std::int64_t>(held));
}

void WriteLnStream(TStream& stream, StringView text) {
  WriteStringStream(stream, text);
  static constexpr std::uint8_t kCrLf[2] = {13, 10};
  stream.WriteBuffer(kCrLf, 2);
}

void WriteExtendedToStream(TStream& stream, Extended value) { WriteValue(stream, value, kExtendedBytes); }
void WriteDoubleToStream(TStream& stream, Double value) { WriteValue(stream, value); }
void WriteSingleToStream(TStream& stream, Single value) { WriteValue(stream, value); }
void WriteLongintToStream(TStream& stream, Integer value) { WriteValue(stream, value); }

Extended ReadExtendedFromStream(TStream& stream, bool& ioError) {
  return ReadValue<Extended>(stream, ioError, kExtendedBytes);
}
Double ReadDoubleFromStream(TStream& stream, bool& ioError) { return ReadValue<Double>(stream, ioError); }
Single ReadSingleFromStream(TStream& stream, bool& ioError) { return ReadValue<Single>(stream, ioError); }
Integer ReadLongintFromStream(TStream& stream, bool& ioError) { return ReadValue<Integer>(stream, ioError); }

namespace {

// An endless line (/dev/zero) must not use up memory.
void CheckLineLength(std::size_t length) {
  if (length > LineLengthLimit()) {
    throw EReadError("Line too long (more than " + std::to_string(LineLengthLimit()) + " bytes)");
  }
}

}  // namespace

String ReadLnStream(TStream& stream, bool& endOfStream, int mode) {
  endOfStream = false;
  String line;
  detail::StreamReader in(stream, kLineBlock);
  std::uint8_t prev = 0;
  while (in.Fill()) {
    const std::uint8_t* p = in.Data();
    const std::size_t n = in.Available();
    const std::size_t k = FindLineEnd(p, n, mode, prev);
    if (k == n) {
      // Up to two line-end characters at the end may still be dropped.
      CheckLineLength(line.size() + n - std::min<std::size_t>(2, line.size() + n));
      detail::AppendBytesAsText(line, p, n);
      prev = p[n - 1];
      in.Consume(n);
      continue;
    }
    // The line ended by its mode: up to two of its last characters go when
    // they are line ends (only one of them can lie in an earlier block).
    in.Consume(k + 1);
    in.Finish();
    std::size_t keep = k + 1;
    int dropped = 0;
    for (; dropped < 2 && keep > 0 && (p[keep - 1] == 10 || p[keep - 1] == 13); ++dropped) --keep;
    if (line.empty()) {
      CheckLineLength(keep);
      return detail::BytesAsText(p, keep);
    }
    detail::AppendBytesAsText(line, p, keep);
    if (dropped < 2 && keep == 0 && !line.empty() && (line.back() == 10 || line.back() == 13)) line.pop_back();
    CheckLineLength(line.size());
    return line;
  }
  in.Finish();
  endOfStream = true;
  return line;
}

String StreamAsString(TStream& stream) {
  String text;
  detail::StreamReader in(stream, kBulkBlock);
  while (in.Fill()) {
    detail::AppendBytesAsText(text, in.Data(), in.Available());
    in.Consume(in.Available());
  }
  in.Finish();
  return text;
}

Integer CountLinesInStream(TStream& stream) {
  std::int64_t count = 0;
  detail::StreamReader in(stream, kBulkBlock);
  while (in.Fill()) {
    const std::uint8_t* p = in.Data();
    count += std::count(p, p + in.Available(), std::uint8_t{10});
    in.Consume(in.Available());
  }
  in.Finish();
  return static_cast<Integer>(std::min<std::int64_t>(count, std::numeric_limits<Integer>::max()));
}

bool FindInStream(TStream& stream, Byte b) {
  detail::StreamReader in(stream, kBulkBlock);
  while (in.Fill()) {
    const std::uint8_t* p = in.Data();
    const void* hit = std::memchr(p, b, in.Available());
    if (hit != nullptr) {
      in.Consume(static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p) + 1);
      in.Finish();
      return true;
    }
    in.Consume(in.Available());
  }
  in.Finish();
  return false;
}

String ReadStreamUntil(TStream& stream, StringView tag, int& status) {
  status = -1;
  // An empty tag occurs at the very start: nothing is read.
  if (tag.empty()) {
    status = 0;
    return String();
  }
  // A character whose byte reads back as another character can never be
  // read from a stream: such a tag is never found.
  bool findable = true;
  std::string lowered;
  lowered.reserve(tag.size());
  for (Char c : tag) {
    findable = findable && detail::CharRoundTrips(c);
    lowered.push_back(static_cast<char>(LowerByte(detail::CharToStreamByte(c))));
  }
  const std::size_t m = lowered.size();
  const NoCaseFinder finder(std::move(lowered));

  String text;
  // The last m - 1 bytes before the current block, where a match may start.
  std::string tail;
  detail::StreamReader in(stream, kBulkBlock);
  while (in.Fill()) {
    const std::uint8_t* p = in.Data();
    const std::size_t n = in.Available();
    if (findable) {
      std::size_t take = std::string::npos;
      if (!tail.empty()) {
        std::string joint = tail;
        joint.append(reinterpret_cast<const char*>(p), std::min(n, m - 1));
        const std::size_t j = finder.Find(reinterpret_cast<const std::uint8_t*>(joint.data()), joint.size());
        // A match needs m bytes, so it reaches into this block.
        if (j != std::string::npos) take = j + m - tail.size();
      }
      if (take == std::string::npos) {
        const std::size_t k = finder.Find(p, n);
        if (k != std::string::npos) take = k + m;
      }
      if (take != std::string::npos) {
        detail::AppendBytesAsText(text, p, take);
        in.Consume(take);
        in.Finish();
        status = 0;
        return text;
      }
      if (m > 1) {
        if (n >= m - 1) {
          tail.assign(reinterpret_cast<const char*>(p + n - (m - 1)), m - 1);
        } else {
          tail.append(reinterpret_cast<const char*>(p), n);
          if (tail.size() > m - 1) tail.erase(0, tail.size() - (m - 1));
        }
      }
    }
    detail::AppendBytesAsText(text, p, n);
    in.Consume(n);
  }
  in.Finish();
  return text;
}

}  // namespace qmx

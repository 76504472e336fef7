#include "qmx/dstruct/ascii85.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace qmx {
namespace {

constexpr std::size_t kBlock = 64 * 1024;  // bytes read from the source at a time
constexpr unsigned kFirstDigit = '!';      // the digit 0
constexpr unsigned kLastDigit = 'u';       // the digit 84

// Output gathered in memory and written to the destination in blocks.
class BlockWriter {
 public:
  // Enough for the text of a whole input block.
  static constexpr std::size_t kCapacity = kBlock / 4 * 5 + 16;

  explicit BlockWriter(TStream& destination) : destination_(destination), buffer_(kCapacity) {}

  // Room for at least `n` (<= kCapacity) more bytes.
  Byte* Reserve(std::size_t n) {
    if (fill_ + n > buffer_.size()) Flush();
    return buffer_.data() + fill_;
  }
  void Commit(std::size_t n) { fill_ += n; }
  void Flush() {
    destination_.WriteBuffer(buffer_.data(), static_cast<std::int64_t>(fill_));
    fill_ = 0;
  }

 private:
  TStream& destination_;
  std::vector<Byte> buffer_;
  std::size_t fill_ = 0;
};

// Writes the n + 1 base-85 digits of `value`, most significant first.
inline void PutDigits(std::uint32_t value, std::size_t n, Byte* out) {
  for (std::size_t i = n + 1; i-- > 0;) {
    out[i] = static_cast<Byte>(kFirstDigit + value % 85);
    value /= 85;
  }
}

// The five digits of a whole group, in two short chains of divisions by
// constants rather than one long one.
inline void PutFiveDigits(std::uint32_t value, Byte* out) {
  const std::uint32_t high = value / 614125;  // 85^3
  const std::uint32_t low = value % 614125;
  const std::uint32_t lowPair = low % 7225;   // 85^2
  out[0] = static_cast<Byte>(kFirstDigit + high / 85);
  out[1] = static_cast<Byte>(kFirstDigit + high % 85);
  out[2] = static_cast<Byte>(kFirstDigit + low / 7225);
  out[3] = static_cast<Byte>(kFirstDigit + lowPair / 85);
  out[4] = static_cast<Byte>(kFirstDigit + lowPair % 85);
}

}  // namespace

void EncodeASCII85(TStream& source, TStream& destination) {
  BlockWriter out(destination);
  std::vector<Byte> in(kBlock);
  std::size_t carried = 0;  // 0..3 bytes of a group left from the last read
  for (;;) {
    const std::int64_t got =
        source.Read(in.data() + carried, static_cast<std::int64_t>(kBlock - carried));
    if (got <= 0) break;
    const std::size_t have = carried + static_cast<std::size_t>(got);
    const Byte* p = in.data();
    const Byte* const end = p + (have & ~std::size_t{3});
    Byte* const first = out.Reserve(static_cast<std::size_t>(end - p) / 4 * 5);
    Byte* o = first;
    for (; p < end; p += 4) {
      const std::uint32_t v = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                              (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
      if (v == 0) {
        *o++ = 'z';
      } else {
        PutFiveDigits(v, o);
        o += 5;
      }
    }
    out.Commit(static_cast<std::size_t>(o - first));
    carried = have & 3;
    std::memmove(in.data(), end, carried);
  }
  if (carried > 0) {
    // The last group: its bytes as a number of that many bytes, one digit
    // more than it has bytes.
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < carried; ++i) v = (v << 8) | in[i];
    PutDigits(v, carried, out.Reserve(carried + 1));
    out.Commit(carried + 1);
  }
  Byte* terminator = out.Reserve(2);
  terminator[0] = '~';
  terminator[1] = '>';
  out.Commit(2);
  out.Flush();
}

namespace {

// The source read in blocks, one character at a time.
class BlockReader {
 public:
  explicit BlockReader(TStream& source) : source_(source), buffer_(kBlock) {}

  // The next character, or -1 at the end of the source.
  int Next() {
    if (pos_ == end_ && !Refill()) return -1;
    return buffer_[pos_++];
  }
  // The next character that is not CR or LF, or -1 at the end.
  int NextSkippingLineEnds() {
    int c;
    do c = Next();
    while (c == '\r' || c == '\n');
    return c;
  }
  // The characters already in memory, to take directly.
  const Byte* Peek() const { return buffer_.data() + pos_; }
  std::size_t Available() const { return end_ - pos_; }
  void Skip(std::size_t n) { pos_ += n; }

  // Moves the source back to just after the last character taken, when the
  // source can seek.
  void GiveBackUnread() {
    if (pos_ < end_) source_.Seek(-static_cast<std::int64_t>(end_ - pos_), soFromCurrent);
    pos_ = end_ = 0;
  }

 private:
  bool Refill() {
    const std::int64_t got = source_.Read(buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
    pos_ = 0;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    return end_ > 0;
  }

  TStream& source_;
  std::vector<Byte> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

inline bool IsDigit(unsigned c) { return c - kFirstDigit <= kLastDigit - kFirstDigit; }

// Decodes a group of `k` (0..5) digit characters into k - 1 bytes and
// updates `result`. The value is formed in 32 bits as the format defines it
// (invalid digits included, wrapping); a whole group of five valid digits
// whose value exceeds 2^32 - 1 is reported as -1 rather than passed off as
// good data. A shorter last group keeps the format's rule: its low k - 1
// bytes are written and its digits alone decide the result.
void DecodeGroup(const Byte* digits, std::size_t k, Integer& result, BlockWriter& out) {
  std::uint32_t v = 0;
  std::uint64_t exact = 0;
  bool valid = true;
  for (std::size_t i = 0; i < k; ++i) {
    const unsigned c = digits[i];
    v = v * 85u + (c - kFirstDigit);  // unsigned: wraps for digits below '!'
    exact = exact * 85u + (c - kFirstDigit);
    if (!IsDigit(c)) {
      result = c == 'z' ? -2 : -1;
      valid = false;
    }
  }
  if (k < 2) return;
  const std::size_t bytes = k - 1;
  if (valid && k == 5 && exact > 0xFFFFFFFFu) result = -1;
  Byte* p = out.Reserve(bytes);
  for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<Byte>(v >> (8 * (bytes - 1 - i)));
  out.Commit(bytes);
}

}  // namespace

Integer DecodeASCII85(TStream& source, TStream& destination) {
  BlockReader in(source);
  BlockWriter out(destination);
  Integer result = 0;
  for (;;) {
    // Whole groups of valid digits, and 'z', straight from the buffer.
    while (in.Available() >= 5) {
      const Byte* p = in.Peek();
      if (p[0] == 'z') {
        std::memset(out.Reserve(4), 0, 4);
        out.Commit(4);
        in.Skip(1);
        continue;
      }
      if (!(IsDigit(p[0]) && IsDigit(p[1]) && IsDigit(p[2]) && IsDigit(p[3]) && IsDigit(p[4]))) break;
      const std::uint64_t v = (((std::uint64_t{p[0]} - kFirstDigit) * 85 + (p[1] - kFirstDigit)) * 85 +
                               (p[2] - kFirstDigit)) * 85 * 85 +
                              (p[3] - kFirstDigit) * 85 + (p[4] - kFirstDigit);
      if (v > 0xFFFFFFFFu) result = -1;
      Byte* o = out.Reserve(4);
      o[0] = static_cast<Byte>(v >> 24);
      o[1] = static_cast<Byte>(v >> 16);
      o[2] = static_cast<Byte>(v >> 8);
      o[3] = static_cast<Byte>(v);
      out.Commit(4);
      in.Skip(5);
    }

    // Everything else one character at a time.
    const int first = in.NextSkippingLineEnds();
    if (first < 0) break;
    if (first == 'z') {
      std::memset(out.Reserve(4), 0, 4);
      out.Commit(4);
      continue;
    }
    Byte group[5] = {static_cast<Byte>(first)};
    std::size_t k = 1;
    bool sourceEnded = false;
    while (k < 5) {
      const int c = in.NextSkippingLineEnds();
      if (c < 0) {
        sourceEnded = true;
        break;
      }
      group[k++] = static_cast<Byte>(c);
    }
    // The digits end before the last '~' of the group, which ends the data.
    std::size_t digits = k;
    bool stop = sourceEnded;
    for (std::size_t i = k; i-- > 0;) {
      if (group[i] == '~') {
        digits = i;
        stop = true;
        break;
      }
    }
    DecodeGroup(group, digits, result, out);
    if (stop) break;
  }
  out.Flush();
  in.GiveBackUnread();
  return result;
}

}  // namespace qmx

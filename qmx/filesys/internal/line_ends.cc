#include "qmx/filesys/internal/line_ends.h"

#include <cstring>

namespace qmx::detail {

namespace {

constexpr std::uint8_t kLF = 10;
constexpr std::uint8_t kCR = 13;
constexpr std::size_t kRun = 64;

// Counts LF bytes, CR bytes and CR LF pairs starting in p[0, kRun); reads
// p[kRun] for the last pair. A fixed run with byte counters lets the
// compiler compare 16 bytes at a time.
inline void CountRun(const std::uint8_t* p, std::int64_t& lf, std::int64_t& cr, std::int64_t& pairs) {
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  std::uint8_t c = 0;
  for (std::size_t i = 0; i < kRun; ++i) {
    a = static_cast<std::uint8_t>(a + (p[i] == kLF));
    b = static_cast<std::uint8_t>(b + (p[i] == kCR));
    c = static_cast<std::uint8_t>(c + ((p[i] == kCR) & (p[i + 1] == kLF)));
  }
  lf += a;
  cr += b;
  pairs += c;
}

}  // namespace

void LineEndCounter::Feed(const std::uint8_t* p, std::size_t n) {
  if (n == 0) return;
  std::int64_t lf = 0;
  std::int64_t cr = 0;
  std::int64_t pairs = 0;
  std::size_t i = 0;
  for (; i + kRun < n; i += kRun) CountRun(p + i, lf, cr, pairs);
  for (; i < n; ++i) {
    lf += p[i] == kLF;
    cr += p[i] == kCR;
    pairs += p[i] == kCR && i + 1 < n && p[i + 1] == kLF;
  }
  // Every LF and every CR ends a line, except the LF of a CR LF, which the
  // CR has already ended; that CR may be the last byte of the block before.
  if (lastWasCR_ && p[0] == kLF) ++pairs;
  ends_ += lf + cr - pairs;
  lastWasCR_ = p[n - 1] == kCR;
  openLine_ = p[n - 1] != kCR && p[n - 1] != kLF;
}

std::size_t LineStartScanner::NextLineEnd(const std::uint8_t* p, std::size_t n, std::size_t from) {
  // Each byte value is searched for with memchr and the hit is kept until
  // the scan passes it, so a block costs two memchr sweeps however many
  // lines it holds.
  auto find = [p, n](std::size_t at, int byte) {
    const void* hit = at < n ? std::memchr(p + at, byte, n - at) : nullptr;
    return hit == nullptr ? n : static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p);
  };
  if (p != block_) {
    block_ = p;
    nextLF_ = find(from, 10);
    nextCR_ = find(from, 13);
  }
  if (nextLF_ < from) nextLF_ = find(from, 10);
  if (nextCR_ < from) nextCR_ = find(from, 13);
  return nextLF_ < nextCR_ ? nextLF_ : nextCR_;
}

}  // namespace qmx::detail

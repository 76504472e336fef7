#include "qmx/filesys/internal/line_split.h"

#include <algorithm>
#include <vector>

#include "qmx/platform/text_file.h"

namespace qmx::detail {

namespace {

constexpr std::uint8_t kLF = 10;
constexpr std::uint8_t kCR = 13;

}  // namespace

std::size_t FindCrOrLf(const std::uint8_t* p, std::size_t n) {
  return FindLineBreak(reinterpret_cast<const char*>(p), n);
}

// A line begins at `begin` (when the text is not empty) and at every
// offset j in (begin, end) whose byte before is an LF, or a CR not followed
// by an LF at j. Those offsets are looked for from the end backwards; the
// byte after a block is the first byte of the block read before it.
LastLinesStart FindLastLinesStart(std::int64_t begin, std::int64_t end, std::int64_t wanted,
                                  const ReadBytesAt& readAt, std::size_t firstBlock,
                                  std::size_t largestBlock) {
  if (end <= begin || wanted < 1) return {end > begin ? end : begin, 0};
  std::vector<std::uint8_t> block;
  std::size_t blockSize = std::max<std::size_t>(firstBlock, 1);
  std::int64_t found = 0;
  int after = -1;  // the byte at `to`, or -1 at the end of the text
  for (std::int64_t to = end; to > begin;) {
    const std::int64_t from = std::max(begin, to - static_cast<std::int64_t>(blockSize));
    const auto n = static_cast<std::size_t>(to - from);
    block.resize(n);
    readAt(from, block.data(), n);
    for (std::size_t k = n; k-- > 0;) {
      const std::uint8_t b = block[k];
      if (b != kLF && b != kCR) continue;
      const int next = k + 1 < n ? block[k + 1] : after;
      if (next < 0) continue;  // a line end that ends the text starts no line
      if (b == kLF || next != kLF) {
        if (++found == wanted) return {from + static_cast<std::int64_t>(k) + 1, found};
      }
    }
    after = block[0];
    to = from;
    blockSize = std::max(blockSize, std::min(blockSize * 2, largestBlock));
  }
  return {begin, found + 1};
}

}  // namespace qmx::detail

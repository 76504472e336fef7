// Counting the lines of text in raw bytes, fed block by block.
//
// A line ends at CR LF, a lone LF or a lone CR, and bytes after the last
// line end make one more line: the same lines a text file's ReadLn would
// return one after another. The bytes are never decoded, so a block is
// counted at memory speed; a CR LF split between two blocks still counts
// once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qmx::detail {

class LineEndCounter {
 public:
  // Counts the line ends in the next `n` bytes of the text.
  void Feed(const std::uint8_t* p, std::size_t n);

  // The line ends seen so far (a CR LF is one).
  std::int64_t LineEnds() const { return ends_; }
  // The lines of the text fed so far, if it ended here.
  std::int64_t Lines() const { return ends_ + (openLine_ ? 1 : 0); }

 private:
  std::int64_t ends_ = 0;
  bool lastWasCR_ = false;  // the last byte fed was a CR
  bool openLine_ = false;   // bytes follow the last line end
};

// Finds where each line of a text begins, fed block by block: a line
// begins at every byte that follows a line end (or starts the text), except
// the LF of a CR LF. The lines found are the lines ReadLn returns.
class LineStartScanner {
 public:
  // Scans the next `n` bytes, which begin at `offset` in the text, and
  // calls onStart(offset of the line's first byte) for each line that
  // begins in them.
  template <class OnStart>
  void Feed(const std::uint8_t* p, std::size_t n, std::int64_t offset, OnStart onStart) {
    block_ = nullptr;  // a new block, perhaps in the same buffer
    std::size_t i = 0;
    while (i < n) {
      if (lastWasCR_) {
        lastWasCR_ = false;
        if (p[i] == 10) {
          ++i;
          continue;
        }
      }
      if (atLineStart_) {
        onStart(offset + static_cast<std::int64_t>(i));
        atLineStart_ = false;
      }
      const std::size_t end = NextLineEnd(p, n, i);
      if (end == n) return;
      lastWasCR_ = p[end] == 13;
      atLineStart_ = true;
      i = end + 1;
    }
  }

 private:
  // The index of the first CR or LF in p[from, n), or n.
  std::size_t NextLineEnd(const std::uint8_t* p, std::size_t n, std::size_t from);

  bool atLineStart_ = true;
  bool lastWasCR_ = false;
  // The block being scanned, and where memchr last found each line-end
  // byte in it (n when there is none after the position searched from).
  const std::uint8_t* block_ = nullptr;
  std::size_t nextLF_ = 0;
  std::size_t nextCR_ = 0;
};

}  // namespace qmx::detail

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

}  // namespace qmx::detail

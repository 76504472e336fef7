// Lines found in raw bytes: forwards, block by block, and backwards from
// the end of a file.
//
// A line ends at CR LF, a lone LF or a lone CR, and bytes after the last
// line end make one more line: the lines a text file's ReadLn returns one
// after another. Neither reader decodes anything; both work on the bytes,
// which are the same for CR and LF in Windows-1252 and in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace qmx::detail {

// The offset of the first CR or LF in p[0, n), or n.
std::size_t FindCrOrLf(const std::uint8_t* p, std::size_t n);

// Splits bytes fed block by block into lines and hands each line's bytes,
// without its line end, to a callback. A line longer than `maxLine` bytes
// calls `tooLong` (which must not return) as soon as that is known, before
// more of it is kept; nothing but the current line's bytes is kept.
class LineSplitter {
 public:
  LineSplitter(std::size_t maxLine, std::function<void()> tooLong)
      : maxLine_(maxLine), tooLong_(std::move(tooLong)) {}

  // Splits the next `n` bytes; onLine(std::string_view) for each line that
  // ends in them.
  template <class OnLine>
  void Feed(const std::uint8_t* p, std::size_t n, OnLine&& onLine) {
    std::size_t i = 0;
    if (lastWasCR_ && n > 0) {
      lastWasCR_ = false;
      if (p[0] == 10) i = 1;  // the LF of a CR LF split between two blocks
    }
    while (i < n) {
      const std::size_t k = i + FindCrOrLf(p + i, n - i);
      if (k == n) {
        Keep(p + i, n - i);
        return;
      }
      if (partial_.empty()) {
        if (k - i > maxLine_) tooLong_();
        onLine(std::string_view(reinterpret_cast<const char*>(p + i), k - i));
      } else {
        Keep(p + i, k - i);
        onLine(std::string_view(partial_));
        partial_.clear();
      }
      open_ = false;
      i = k + 1;
      if (p[k] == 13) {
        if (i == n) {
          lastWasCR_ = true;
        } else if (p[i] == 10) {
          ++i;
        }
      }
    }
  }

  // Hands over the last line when bytes follow the last line end.
  template <class OnLine>
  void Finish(OnLine&& onLine) {
    if (open_) onLine(std::string_view(partial_));
    partial_.clear();
    open_ = false;
  }

 private:
  void Keep(const std::uint8_t* p, std::size_t n) {
    if (n == 0) return;
    if (partial_.size() + n > maxLine_) tooLong_();
    partial_.append(reinterpret_cast<const char*>(p), n);
    open_ = true;
  }

  std::size_t maxLine_;
  std::function<void()> tooLong_;
  std::string partial_;     // the bytes of the line not yet ended
  bool open_ = false;       // bytes follow the last line end
  bool lastWasCR_ = false;  // the last block ended with a CR
};

// Reads `count` bytes of the text at `offset` into `buffer`: all of them,
// or it raises.
using ReadBytesAt = std::function<void(std::int64_t offset, std::uint8_t* buffer, std::size_t count)>;

// Where the last lines of a text begin.
struct LastLinesStart {
  std::int64_t offset;  // where the oldest of them begins
  std::int64_t lines;   // how many lines begin there or after (at most the number asked for)
};

// Finds, reading backwards from `end`, the offset in [begin, end) where the
// last `wanted` (>= 1) lines of the text [begin, end) begin: `begin` when
// the text has fewer lines. Reads a block of `firstBlock` bytes first and
// blocks twice as large each time after (up to `largestBlock`), so a short
// tail costs one small read and a long one reads at the speed of large
// reads. The lines that begin there are exactly those a forward reading
// finds from that offset on.
LastLinesStart FindLastLinesStart(std::int64_t begin, std::int64_t end, std::int64_t wanted,
                                  const ReadBytesAt& readAt, std::size_t firstBlock = 16 * 1024,
                                  std::size_t largestBlock = 1024 * 1024);

}  // namespace qmx::detail

// The first line that holds a text, found in the raw bytes of a file.
//
// The text is given as the bytes it has in the file's encoding, without CR
// or LF; the file's bytes are fed block by block and searched whole (with
// memmem), not line by line, and nothing is decoded. When a block holds the
// text, the line around it is put together (from the bytes kept of the line
// that began in earlier blocks and those that follow) and reading goes on
// only to that line's end. A line ends at CR LF, a lone LF or a lone CR, as
// the text file's ReadLn has it; since the text holds no line end, a match
// never spans lines, and the first match in the bytes is the first match
// of the first line that holds one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qmx::detail {

class LineByteSearch {
 public:
  // `needle` must not be empty and must not hold CR or LF. Lines longer
  // than `maxLine` bytes call `tooLong` (which must not return) when they
  // are kept whole: the one being carried from block to block, and the
  // matching one. `countChars` makes the search count the bytes of the
  // lines before the matching one, line ends left out.
  LineByteSearch(std::string needle, std::size_t maxLine, std::function<void()> tooLong, bool countChars);

  // Searches the next `n` bytes. True once the matching line is complete
  // (then feed no more); Finish ends a match on the file's last line.
  bool Feed(const std::uint8_t* p, std::size_t n);
  // Called at the end of the file: true when a line holds the text.
  bool Finish() const { return matched_; }

  // The matching line's bytes, and where in them the text begins (0-based).
  const std::string& Line() const { return line_; }
  std::size_t MatchOffset() const { return matchOffset_; }
  // With countChars: the bytes, without line ends, of the lines before the
  // matching one; before a match, of the lines complete so far.
  std::int64_t BytesBefore() const { return before_; }

 private:
  // The match at p[r] in a block whose line began at p[s] (s == lineFrom
  // when it began in an earlier block, whose bytes are in carry_).
  bool Matched(const std::uint8_t* p, std::size_t n, std::size_t lineFrom, std::size_t r);
  // Adds the bytes of p[from, to) that are not line ends to before_.
  void CountText(const std::uint8_t* p, std::size_t from, std::size_t to);
  void CheckLength(std::size_t length) const;

  std::string needle_;
  std::size_t maxLine_;
  std::function<void()> tooLong_;
  bool countChars_;
  std::string carry_;  // the bytes of the line that began in earlier blocks
  std::string line_;   // the matching line, once found
  std::size_t matchOffset_ = 0;
  std::int64_t before_ = 0;
  bool matched_ = false;    // found; line_ still goes on into the next block
};

}  // namespace qmx::detail

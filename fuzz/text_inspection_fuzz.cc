// Fuzz target for the text-inspection readers of the file system module:
// line counts, the last lines (read from the end of the file), the two
// searches (the case-sensitive ones search the bytes), and words.
//
// Input: byte 0 holds the options (bit 0: UTF-8, bits 1-3: the number of
// last lines less one, bits 4-7: the backwards reader's first block less
// one, for the run on blocks of a few bytes); byte 1 the length of the
// search text (0 to 7 bytes, in the file's encoding), which follows; the
// rest is the file.
//
// Properties, against a plain model (the lines split by the CR LF, LF, CR
// rule, decoded one by one in the file's encoding; a UTF-8 byte-order mark
// at the start is no text):
//   - CountLinesInTextFile gives the model's number of lines;
//   - ReadLastNLinesOfTextFile gives the model's last N lines, empty texts
//     in front, and the number of lines; ReadLastLinesOfTextFile the same
//     lines without the empty texts;
//   - the backwards search for where the last lines begin, run on blocks
//     of a few bytes, finds the lines the model has there;
//   - FindFirstMatchInTextFile (case-sensitive: the byte search) and
//     DetectStringInFile (at the model's position, one before it, and far
//     beyond) give the model's first matching line and positions;
//   - ReadNextWordInTextFile gives the model's words (runs of characters
//     above code 32) in Windows-1252.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/temp_file.h"
#include "qmx/filesys/internal/line_split.h"
#include "qmx/filesys/text_inspection.h"
#include "qmx/platform/text_file.h"
#include "qmx/testing/line_model.h"

namespace {

using qmx::Integer;
using qmx::String;
using qmx::TTextEncoding;

String Decode(const std::string& bytes, TTextEncoding encoding) {
  return encoding == qmx::teUtf8 ? qmx::FromUtf8(bytes) : qmx::FromCp1252(bytes);
}

void CheckLines(const qmx::fuzz::TempFile& file, const std::vector<String>& lines, TTextEncoding encoding,
                std::size_t n) {
  const qmx::String name = file.Name();
  QMX_FUZZ_CHECK(qmx::CountLinesInTextFile(name, nullptr, encoding) == static_cast<Integer>(lines.size()));
  std::vector<String> padded(n > lines.size() ? n - lines.size() : 0);
  const std::size_t kept = std::min(n, lines.size());
  padded.insert(padded.end(), lines.end() - static_cast<std::ptrdiff_t>(kept), lines.end());
  Integer count = -1;
  QMX_FUZZ_CHECK(qmx::ReadLastNLinesOfTextFile(name, static_cast<Integer>(n), count, encoding) == padded);
  QMX_FUZZ_CHECK(count == static_cast<Integer>(lines.size()));
  const std::vector<String> unpadded(lines.end() - static_cast<std::ptrdiff_t>(kept), lines.end());
  QMX_FUZZ_CHECK(qmx::ReadLastLinesOfTextFile(name, static_cast<Integer>(n), encoding) == unpadded);
}

void CheckBackwardsOnSmallBlocks(const std::string& text, std::size_t n, std::size_t firstBlock) {
  const qmx::detail::ReadBytesAt readAt = [&](std::int64_t offset, std::uint8_t* buffer, std::size_t count) {
    QMX_FUZZ_CHECK(offset >= 0 && static_cast<std::size_t>(offset) + count <= text.size());
    std::memcpy(buffer, text.data() + offset, count);
  };
  const qmx::detail::LastLinesStart start = qmx::detail::FindLastLinesStart(
      0, static_cast<std::int64_t>(text.size()), static_cast<std::int64_t>(n), readAt, firstBlock, firstBlock * 3);
  const std::vector<std::string> all = qmx::testing::ModelLines(text);
  const std::size_t kept = std::min(n, all.size());
  QMX_FUZZ_CHECK(start.lines == static_cast<std::int64_t>(kept));
  QMX_FUZZ_CHECK(qmx::testing::ModelLines(text.substr(static_cast<std::size_t>(start.offset))) ==
                 std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(kept), all.end()));
}

void CheckSearches(const qmx::fuzz::TempFile& file, const std::vector<String>& lines, TTextEncoding encoding,
                   const String& needle) {
  Integer at = 0;
  String matching;
  std::int64_t before = 0;
  for (const String& line : lines) {
    const std::size_t p = needle.empty() ? String::npos : line.find(needle);
    if (p != String::npos) {
      at = static_cast<Integer>(p + 1);
      matching = line;
      break;
    }
    before += static_cast<std::int64_t>(line.size());
  }
  String line = u"-";
  QMX_FUZZ_CHECK(qmx::FindFirstMatchInTextFile(file.Name(), needle, false, line, encoding) == at);
  QMX_FUZZ_CHECK(line == matching);
  const Integer total = at == 0 ? 0 : static_cast<Integer>(before + at);
  for (const Integer max : {total, total - 1, Integer{1} << 30}) {
    const Integer expected = total != 0 && total <= max ? total : 0;
    QMX_FUZZ_CHECK(qmx::DetectStringInFile(file.Name(), needle, false, max, encoding) == expected);
  }
}

void CheckWords(const qmx::fuzz::TempFile& file, const std::string& bytes) {
  std::vector<String> expected;
  String word;
  for (const unsigned char b : bytes) {
    const qmx::Char c = qmx::Cp1252ToChar(b);
    if (c > u' ') {
      word.push_back(c);
    } else if (!word.empty()) {
      expected.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) expected.push_back(word);
  qmx::TextFile f(file.Name());
  f.Reset();
  std::vector<String> words;
  for (String w = qmx::ReadNextWordInTextFile(f); !w.empty(); w = qmx::ReadNextWordInTextFile(f)) words.push_back(w);
  QMX_FUZZ_CHECK(words == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const qmx::fuzz::TempFile file("text");
  const TTextEncoding encoding = (data[0] & 1) != 0 ? qmx::teUtf8 : qmx::teCp1252;
  const std::size_t n = 1 + ((data[0] >> 1) & 7);
  const std::size_t firstBlock = 1 + (data[0] >> 4);
  const std::size_t needleLength = std::min<std::size_t>(data[1] & 7, size - 2);
  const std::string needleBytes(reinterpret_cast<const char*>(data) + 2, needleLength);
  const std::string bytes(reinterpret_cast<const char*>(data) + 2 + needleLength, size - 2 - needleLength);
  file.Write(bytes);
  // The text of the file: after a byte-order mark in UTF-8.
  const bool marked = encoding == qmx::teUtf8 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  const std::string text = marked ? bytes.substr(3) : bytes;
  std::vector<String> lines;
  for (const std::string& line : qmx::testing::ModelLines(text)) lines.push_back(Decode(line, encoding));

  CheckLines(file, lines, encoding, n);
  CheckBackwardsOnSmallBlocks(text, n, firstBlock);
  CheckSearches(file, lines, encoding, Decode(needleBytes, encoding));
  if (encoding == qmx::teCp1252) CheckWords(file, bytes);
  return 0;
}

#include "qmx/filesys/text_inspection.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "qmx/filesys/internal/line_byte_search.h"
#include "qmx/filesys/internal/line_ends.h"
#include "qmx/filesys/internal/line_split.h"
#include "qmx/filesys/internal/text_finder.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/file_identity.h"
#include "qmx/platform/file_ops.h"
#include "qmx/platform/locale_case.h"

namespace qmx {

namespace {

constexpr Char kCR = 13;
constexpr Char kLF = 10;
constexpr std::int64_t kMaxInteger = std::numeric_limits<Integer>::max();
constexpr std::int64_t kFeedbackStep = 1000;
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
constexpr std::size_t kOutputChunk = 64 * 1024;

Integer HeldToInteger(std::int64_t n) { return static_cast<Integer>(n > kMaxInteger ? kMaxInteger : n); }

String Quoted(StringView name) { return u"\"" + String(name) + u"\""; }

const std::uint8_t* Bytes(std::string_view b) { return reinterpret_cast<const std::uint8_t*>(b.data()); }

// Hands sink(bytes, count) every block of the bytes of `file`, open for
// reading, from its reading position to its end, through the file itself:
// one pass, so a pipe is read as well as a file. A sink that returns true
// stops the reading. The lines of a file are found in its bytes (their
// ends are the bytes CR and LF under either codec), which is as fast as
// reading it, instead of decoding every line with ReadLn.
template <class Sink>
void ForEachBlock(TextFile& file, Sink sink) {
  for (std::string_view b = file.PeekBytes(); !b.empty(); b = file.PeekBytes()) {
    const bool stop = sink(Bytes(b), b.size());
    file.SkipBytes(b.size());
    if (stop) return;
  }
}

// A line's bytes as the text ReadLn makes of them.
String DecodeLine(std::string_view bytes, TTextEncoding encoding) {
  return encoding == teUtf8 ? FromUtf8(bytes) : FromCp1252(bytes);
}

// The number of lines of `file`, open for reading at the start of its text,
// calling the feedback at every thousandth line; at most the first `limit`
// bytes (all of them when limit < 0).
std::int64_t CountLinesOfOpenFile(TextFile& file, const TFeedbackProc& feedback, std::int64_t limit = -1) {
  detail::LineEndCounter counter;
  std::int64_t reported = 0;
  auto report = [&](std::int64_t lines) {
    if (!feedback) return;
    while (reported + kFeedbackStep <= lines) {
      reported += kFeedbackStep;
      feedback(nullptr, static_cast<Double>(reported), 0);
    }
  };
  std::int64_t left = limit;
  ForEachBlock(file, [&](const std::uint8_t* p, std::size_t n) {
    if (limit >= 0) n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(n)));
    counter.Feed(p, n);
    report(counter.LineEnds());
    left -= static_cast<std::int64_t>(n);
    return limit >= 0 && left <= 0;
  });
  report(counter.Lines());
  return counter.Lines();
}

// The last `wanted` (>= 1) lines of `file`, just opened for reading, oldest
// first: only those the file has. With `lineCount`, also the number of
// lines of the whole file.
//
// A regular file is read backwards from its end until the lines wanted
// have begun, then those bytes are decoded: the cost follows the length of
// the lines, not the size of the file. The count, when asked for, is a
// second pass over the bytes that decodes nothing; it stops where the
// first pass began, so a file that grows meanwhile still gives the lines
// counted. Anything else (a pipe) is read once from the start, keeping the
// bytes of the last `wanted` lines.
std::vector<String> LastLinesOfOpenFile(TextFile& file, std::int64_t wanted, std::int64_t* lineCount) {
  const TTextEncoding encoding = file.Encoding();
  const String& name = file.FileName();
  auto tooLong = [&name] { throw ELineTooLong(name); };
  detail::LineSplitter splitter(LineLengthLimit(), tooLong);
  std::vector<String> lines;
  const std::int64_t size = file.FileSize();
  if (size < 0) {
    std::deque<std::string> kept;
    std::int64_t count = 0;
    auto onLine = [&](std::string_view line) {
      ++count;
      if (static_cast<std::int64_t>(kept.size()) == wanted) kept.pop_front();
      kept.emplace_back(line);
    };
    ForEachBlock(file, [&](const std::uint8_t* p, std::size_t n) {
      splitter.Feed(p, n, onLine);
      return false;
    });
    splitter.Finish(onLine);
    for (const std::string& line : kept) lines.push_back(DecodeLine(line, encoding));
    if (lineCount != nullptr) *lineCount = count;
    return lines;
  }
  auto readAt = [&file, &name](std::int64_t offset, std::uint8_t* buffer, std::size_t count) {
    if (file.ReadAt(offset, buffer, count) != count) throw EInOutError(100, u"Read error in " + Quoted(name));
  };
  // Where the text begins: after the byte-order mark that the UTF-8 codec
  // skips.
  std::int64_t begin = 0;
  if (encoding == teUtf8 && size >= 3) {
    std::uint8_t mark[3];
    readAt(0, mark, 3);
    if (std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0) begin = 3;
  }
  const detail::LastLinesStart start = detail::FindLastLinesStart(begin, size, wanted, readAt);
  auto onLine = [&](std::string_view line) { lines.push_back(DecodeLine(line, encoding)); };
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(std::min(size - start.offset, static_cast<std::int64_t>(kReadBlock))));
  for (std::int64_t at = start.offset; at < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - at, static_cast<std::int64_t>(block.size())));
    readAt(at, block.data(), n);
    splitter.Feed(block.data(), n, onLine);
    at += static_cast<std::int64_t>(n);
  }
  splitter.Finish(onLine);
  if (lineCount != nullptr) *lineCount = CountLinesOfOpenFile(file, nullptr, size - begin);
  return lines;
}

// The last lines as ReadLastNLinesOfTextFile gives them: exactly `n`
// elements, empty texts in front when the file has fewer lines, and the
// number of lines of the file, which is counted for n < 1 as well.
TStrArray PaddedLastLines(TextFile& file, Integer n, Integer& numberOfLines) {
  if (n < 1) {
    numberOfLines = HeldToInteger(CountLinesOfOpenFile(file, nullptr));
    return {};
  }
  const auto wanted = static_cast<std::size_t>(n);
  TStrArray result;
  try {
    // Asked for first, so that an impossible n fails before the file is read.
    result.reserve(wanted);
  } catch (const std::bad_alloc&) {
    throw EQMXFileSysError("Not enough memory for the last " + std::to_string(n) + " lines");
  } catch (const std::length_error&) {
    throw EQMXFileSysError("Not enough memory for the last " + std::to_string(n) + " lines");
  }
  std::int64_t count = 0;
  std::vector<String> lines = LastLinesOfOpenFile(file, n, &count);
  result.resize(wanted - lines.size());
  for (String& l : lines) result.push_back(std::move(l));
  numberOfLines = HeldToInteger(count);
  return result;
}

}  // namespace

TTextfileType CheckTextFileType(StringView fileName) {
  TextFile f(fileName);
  f.Reset();
  std::uint8_t b[4] = {0, 0, 0, 0};
  // The default codec gives one character per byte and back, so the
  // characters read are the file's first bytes.
  for (int i = 0; i < 4 && !f.Eof(); ++i) {
    Char c;
    f.Read(c);
    b[i] = CharToCp1252(c);
  }
  f.Close();
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return tftUTF8;
  if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) return tftUnicode4_le;
  if (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) return tftUnicode4_be;
  if (b[0] == 0xFF && b[1] == 0xFE) return tftUnicode_le;
  if (b[0] == 0xFE && b[1] == 0xFF) return tftUnicode_be;
  if (b[0] == 0x7B && b[1] == 0x5C && b[2] == 0x72) return tftRTF;
  return tftUnknown;
}

namespace {

// Whether the n bytes at p are UTF-8 as a strict decoder takes it. A
// sequence that the end of the bytes cuts short counts as valid when `cut`
// says that the bytes go on beyond them.
bool IsUtf8(const unsigned char* p, std::size_t n, bool cut) {
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;   // no overlong forms
      if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k >= n) return cut;
      const unsigned char c = p[i + k];
      if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

TTextEncoding DetectTextEncoding(StringView fileName) {
  if (CheckTextFileType(fileName) == tftUTF8) return teUtf8;
  TextFile f(fileName);
  f.Reset();
  std::string probe;
  bool more = false;
  for (std::string_view bytes = f.PeekBytes(); !bytes.empty(); bytes = f.PeekBytes()) {
    if (probe.size() == kTextEncodingProbeSize) {
      more = true;
      break;
    }
    const std::size_t take = std::min(bytes.size(), kTextEncodingProbeSize - probe.size());
    probe.append(bytes.substr(0, take));
    f.SkipBytes(take);
  }
  f.Close();
  return IsUtf8(reinterpret_cast<const unsigned char*>(probe.data()), probe.size(), more) ? teUtf8 : teCp1252;
}

Integer CountLinesInTextFile(TextFile& file, const TFeedbackProc& feedback) {
  file.Reset();
  const std::int64_t lines = CountLinesOfOpenFile(file, feedback);
  file.Reset();
  return HeldToInteger(lines);
}

Integer CountLinesInTextFile(StringView fileName, const TFeedbackProc& feedback, TTextEncoding encoding) {
  TextFile f(fileName, encoding);
  f.Reset();
  const std::int64_t lines = CountLinesOfOpenFile(f, feedback);
  f.Close();
  return HeldToInteger(lines);
}

TStrArray ReadLastNLinesOfTextFile(TextFile& file, Integer n, Integer& numberOfLines) {
  numberOfLines = 0;
  file.Reset();
  TStrArray result = PaddedLastLines(file, n, numberOfLines);
  file.Reset();
  return result;
}

TStrArray ReadLastNLinesOfTextFile(StringView fileName, Integer n, Integer& numberOfLines,
                                   TTextEncoding encoding) {
  numberOfLines = 0;
  TextFile f(fileName, encoding);
  f.Reset();
  TStrArray result = PaddedLastLines(f, n, numberOfLines);
  f.Close();
  return result;
}

TStrArray ReadLastLinesOfTextFile(StringView fileName, Integer n, TTextEncoding encoding) {
  TextFile f(fileName, encoding);
  f.Reset();
  TStrArray lines;
  if (n >= 1) lines = LastLinesOfOpenFile(f, n, nullptr);
  f.Close();
  return lines;
}

String ReadNextWordInTextFile(TextFile& file) {
  String word;
  Char c = u' ';
  while (c <= u' ' && !file.Eof()) file.Read(c);
  const std::size_t limit = LineLengthLimit();
  while (c > u' ') {
    // A word is never longer than a line may be.
    if (word.size() >= limit) throw ELineTooLong(file.FileName());
    word.push_back(c);
    if (file.Eof()) break;
    file.Read(c);
  }
  return word;
}

namespace {

// `text` as the bytes it has in a file of `encoding`, for the byte search;
// false when the byte search cannot stand in for reading the lines: the
// text holds a line end (which no line holds) or a character the encoding
// cannot write, or, in UTF-8, U+FFFD, which malformed bytes read as.
bool TextAsFileBytes(StringView text, TTextEncoding encoding, std::string& bytes) {
  if (text.find_first_of(u"\r\n") != StringView::npos || FirstUnencodableChar(text, encoding) != 0) return false;
  if (encoding == teUtf8) {
    if (text.find(u'\uFFFD') != StringView::npos) return false;
    bytes = ToUtf8(text);
  } else {
    bytes = ToCp1252(text);
  }
  return true;
}

// Searches the lines of `file`, open for reading, for the bytes `needle`
// without decoding them; true when a line holds them, with `search`
// telling which and where.
bool SearchBytes(TextFile& file, detail::LineByteSearch& search) {
  bool found = false;
  ForEachBlock(file, [&](const std::uint8_t* p, std::size_t n) { return found = search.Feed(p, n); });
  return found || search.Finish();
}

}  // namespace

Integer DetectStringInFile(StringView fileName, StringView text, bool ignoreCase, Integer maxPosition,
                           TTextEncoding encoding) {
  TextFile f(fileName, encoding);
  f.Reset();
  std::int64_t total = 0;
  bool found = false;
  std::string needle;
  if (!text.empty() && !ignoreCase && encoding == teCp1252 && maxPosition > 0 &&
      TextAsFileBytes(text, encoding, needle)) {
    // One byte is one character: the bytes of the lines before the match,
    // line ends left out, are the characters before it.
    detail::LineByteSearch search(std::move(needle), LineLengthLimit(), [&] { throw ELineTooLong(f.FileName()); },
                                  true);
    bool stopped = false;
    ForEachBlock(f, [&](const std::uint8_t* p, std::size_t n) {
      found = search.Feed(p, n);
      // Past the maximum no match can count any more.
      stopped = !found && search.BytesBefore() >= maxPosition;
      return found || stopped;
    });
    found = found || (!stopped && search.Finish());
    if (found) {
      total = search.BytesBefore() + static_cast<std::int64_t>(search.MatchOffset()) + 1;
      found = total <= maxPosition;
    }
    f.Close();
    return found ? static_cast<Integer>(total) : 0;
  }
  const detail::TextFinder finder(ignoreCase ? AsciiLowerCase(text) : String(text));
  String line;
  // An empty text is never found; reading on could change nothing.
  while (!finder.Empty() && !found && total < maxPosition && !f.Eof()) {
    f.ReadLn(line);
    const std::size_t p = ignoreCase ? finder.Find(line, detail::AsciiLowerFold{}) : finder.Find(line, detail::NoFold{});
    if (p == 0) {
      total += static_cast<std::int64_t>(line.size());
    } else {
      total += static_cast<std::int64_t>(p);
      found = total <= maxPosition;
    }
  }
  f.Close();
  return found ? static_cast<Integer>(total) : 0;
}

Integer FindFirstMatchInTextFile(StringView fileName, StringView text, bool ignoreCase, String& line,
                                 TTextEncoding encoding) {
  line.clear();
  TextFile f(fileName, encoding);
  f.Reset();
  std::string needle;
  if (!text.empty() && !ignoreCase && TextAsFileBytes(text, encoding, needle)) {
    // The bytes are searched; only the matching line is decoded.
    detail::LineByteSearch search(std::move(needle), LineLengthLimit(), [&] { throw ELineTooLong(f.FileName()); },
                                  false);
    const bool found = SearchBytes(f, search);
    f.Close();
    if (!found) return 0;
    const std::string_view bytes(search.Line());
    line = DecodeLine(bytes, encoding);
    return static_cast<Integer>(DecodeLine(bytes.substr(0, search.MatchOffset()), encoding).size() + 1);
  }
  const detail::TextFinder finder(ignoreCase ? LocaleLowerCase(text) : String(text));
  const detail::LocaleLowerFold lower;
  std::size_t p = 0;
  String current;
  while (!finder.Empty() && p == 0 && !f.Eof()) {
    f.ReadLn(current);
    // The line is folded character by character as it is compared, so it
    // stays in memory once and comes back in its own case.
    p = ignoreCase ? finder.Find(current, lower) : finder.Find(current, detail::NoFold{});
  }
  f.Close();
  if (p != 0) line = std::move(current);
  return static_cast<Integer>(p);
}

void EnsureCRLFInFile(StringView inputName, StringView outputName, TTextEncoding encoding) {
  // Both encodings give the same copy (see the header): the input is read
  // one byte per character whatever it holds.
  static_cast<void>(encoding);
  TextFile in(inputName);
  in.Reset();
  // Writing over the input would destroy it while it is being read.
  if (SameFile(inputName, outputName)) {
    throw EInOutError(5, u"Input and output are the same file: " + Quoted(outputName));
  }
  // The output is made under a temporary name and renamed into place only
  // when it is complete, so a failure leaves no truncated file behind and
  // an existing output stays as it was (with its mode, and behind its
  // symbolic link); an output the caller may not write is refused.
  TFileReplacement replacement(outputName);
  try {
    TextFile out(replacement.TemporaryName());
    out.Rewrite();
    String chunk;
    chunk.reserve(kOutputChunk + 2);
    while (!in.Eof()) {
      Char c;
      in.Read(c);
      chunk.push_back(c);
      if (c == kCR) {
        Char d = kLF;
        if (!in.Eof()) in.Read(d);
        if (d != kLF) chunk.push_back(kLF);
        chunk.push_back(d);
      }
      if (chunk.size() >= kOutputChunk) {
        out.Write(StringView(chunk));
        chunk.clear();
      }
    }
    out.Write(StringView(chunk));
    out.Close();
    in.Close();
  } catch (const EInOutError& e) {
    throw EInOutError(e.ErrorCode, replacement.Reworded(e.Message()));
  }
  replacement.Commit();
}

namespace {

// Opens `fileName` for appending, creating it first when it is missing. The
// file is never opened for writing from scratch, so whatever goes wrong, an
// existing file keeps what it holds.
void OpenForAppending(TextFile& f, StringView fileName, TTextEncoding encoding) {
  // When the file cannot be created the append below says why.
  CreateFileIfMissing(fileName);
  f.Assign(fileName);
  f.SetEncoding(encoding);
  f.Append();
}

}  // namespace

void AppendToTextFile(StringView fileName, StringView line, TTextEncoding encoding) {
  CheckEncodable(line, encoding, fileName);
  TextFile f;
  OpenForAppending(f, fileName, encoding);
  f.WriteLn(line);
  f.Close();
}

void AppendToTextFile(StringView fileName, const TStringList& lines, TTextEncoding encoding) {
  std::size_t number = 0;
  for (const String& line : lines) CheckEncodable(line, encoding, fileName, ++number);
  TextFile f;
  OpenForAppending(f, fileName, encoding);
  for (const String& line : lines) f.WriteLn(line);
  f.Close();
}

}  // namespace qmx

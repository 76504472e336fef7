#include "qmx/filesys/text_inspection.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "qmx/filesys/internal/line_ends.h"
#include "qmx/filesys/internal/text_finder.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/file_identity.h"
#include "qmx/platform/file_ops.h"
#include "qmx/platform/locale_case.h"
#include "qmx/platform/stream.h"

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

// The bytes of the file a TextFile is bound to, read in large blocks. The
// line functions below find the lines of a file in its bytes, which is as
// fast as reading it, instead of decoding every line with ReadLn: they give
// the lines ReadLn gives, whose ends are the bytes CR and LF under either
// codec. Only the UTF-8 codec reads past a byte-order mark at the start;
// the text of the file begins after it. The caller has just opened the
// TextFile, so the name is known to open.
class BoundFileBytes {
 public:
  explicit BoundFileBytes(const TextFile& file) : name_(file.FileName()) {
    try {
      in_ = std::make_unique<TFileStream>(name_, fmOpenRead);
    } catch (const EStreamError& e) {
      throw EInOutError(5, e.Message());
    }
    if (file.Encoding() == teUtf8) {
      std::uint8_t mark[3];
      try {
        if (in_->Read(mark, 3) == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0) textStart_ = 3;
      } catch (const EStreamError&) {
        throw EInOutError(100, u"Read error in " + Quoted(name_));
      }
    }
  }

  // The offset of the text's first byte in the file.
  std::int64_t TextStart() const { return textStart_; }

  // Calls sink(bytes, count, offset) for the bytes from `from` to `to`
  // (file offsets), in blocks; to < 0 reads to the end. Returns the offset
  // where reading stopped. Raises EInOutError when the file cannot be read.
  template <class Sink>
  std::int64_t Read(std::int64_t from, std::int64_t to, Sink sink) {
    if (in_->Seek(from, soFromBeginning) != from) throw EInOutError(100, u"Read error in " + Quoted(name_));
    if (block_.empty()) block_.resize(kReadBlock);
    std::int64_t at = from;
    bool retried = false;
    for (;;) {
      std::int64_t want = static_cast<std::int64_t>(block_.size());
      if (to >= 0) want = std::min(want, to - at);
      if (want <= 0) break;
      const std::int64_t got = ReadBlock(want);
      if (got <= 0) {
        // The file stream ends a read at a read error as it does at the
        // end of the file. Short of the end asked for, or of the file's
        // size, it was an error, unless the file has just grown (a log
        // being written): then one more read brings the new bytes.
        if (to < 0 && at >= in_->Size()) break;
        if (to >= 0 || retried) throw EInOutError(100, u"Read error in " + Quoted(name_));
        retried = true;
        continue;
      }
      retried = false;
      sink(block_.data(), static_cast<std::size_t>(got), at);
      at += got;
    }
    return at;
  }

 private:
  // A stream that reports a read error by raising says so as a text file
  // would.
  std::int64_t ReadBlock(std::int64_t want) {
    try {
      return in_->Read(block_.data(), want);
    } catch (const EStreamError&) {
      throw EInOutError(100, u"Read error in " + Quoted(name_));
    }
  }

  String name_;
  std::unique_ptr<TFileStream> in_;
  std::vector<std::uint8_t> block_;
  std::int64_t textStart_ = 0;
};

// The number of lines of the file `file` is bound to, calling the feedback
// at every thousandth line.
std::int64_t CountLinesOfBoundFile(const TextFile& file, const TFeedbackProc& feedback) {
  BoundFileBytes bytes(file);
  detail::LineEndCounter counter;
  std::int64_t reported = 0;
  auto report = [&](std::int64_t lines) {
    if (!feedback) return;
    while (reported + kFeedbackStep <= lines) {
      reported += kFeedbackStep;
      feedback(nullptr, static_cast<Double>(reported), 0);
    }
  };
  bytes.Read(bytes.TextStart(), -1, [&](const std::uint8_t* p, std::size_t n, std::int64_t) {
    counter.Feed(p, n);
    report(counter.LineEnds());
  });
  report(counter.Lines());
  return counter.Lines();
}

// The last `wanted` (>= 1) lines of the file `file` is bound to, oldest
// first, with empty texts in front when the file has fewer, and the number
// of lines of the file. A first pass keeps the offsets where the last
// `wanted` lines begin (a ring of offsets); a second reads from the oldest
// of them and decodes just those lines. The second pass stops where the
// first did, so a file that grows meanwhile still gives the lines counted.
TStrArray LastLinesOfBoundFile(const TextFile& file, std::size_t wanted, std::int64_t& lineCount, TStrArray result) {
  BoundFileBytes bytes(file);
  std::vector<std::int64_t> starts(std::min<std::size_t>(wanted, 1024));
  std::int64_t count = 0;
  detail::LineStartScanner scanner;
  const std::int64_t end =
      bytes.Read(bytes.TextStart(), -1, [&](const std::uint8_t* p, std::size_t n, std::int64_t offset) {
        scanner.Feed(p, n, offset, [&](std::int64_t start) {
          const auto slot = static_cast<std::size_t>(count % static_cast<std::int64_t>(wanted));
          if (slot >= starts.size()) starts.resize(std::min(wanted, std::max(slot + 1, starts.size() * 2)));
          starts[slot] = start;
          ++count;
        });
      });
  lineCount = count;
  const auto kept = static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(wanted)));
  TStrArray lines;
  lines.reserve(kept);
  if (kept > 0) {
    const std::int64_t from = starts[static_cast<std::size_t>((count - static_cast<std::int64_t>(kept)) %
                                                               static_cast<std::int64_t>(wanted))];
    const bool utf8 = file.Encoding() == teUtf8;
    String line;
    std::string raw;  // the bytes of a UTF-8 line, decoded at its end as ReadLn does
    bool lastWasCR = false;
    bool open = false;
    auto finish = [&] {
      if (utf8) line = FromUtf8(raw);
      lines.push_back(std::move(line));
      line.clear();
      raw.clear();
      open = false;
    };
    bytes.Read(from, end, [&](const std::uint8_t* p, std::size_t n, std::int64_t) {
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = p[i];
        if (lastWasCR) {
          lastWasCR = false;
          if (b == 10) continue;
        }
        if (b == 10 || b == 13) {
          lastWasCR = b == 13;
          finish();
        } else if (utf8) {
          raw.push_back(static_cast<char>(b));
          open = true;
        } else {
          line.push_back(Cp1252ToChar(b));
          open = true;
        }
      }
    });
    if (open) finish();
  }
  // Only a file changed between the two passes could give other than
  // `kept` lines here.
  if (lines.size() > kept) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kept));
  result.resize(wanted - lines.size());
  for (String& l : lines) result.push_back(std::move(l));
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
  const std::int64_t lines = CountLinesOfBoundFile(file, feedback);
  file.Reset();
  return HeldToInteger(lines);
}

Integer CountLinesInTextFile(StringView fileName, const TFeedbackProc& feedback, TTextEncoding encoding) {
  TextFile f(fileName, encoding);
  f.Reset();
  const std::int64_t lines = CountLinesOfBoundFile(f, feedback);
  f.Close();
  return HeldToInteger(lines);
}

TStrArray ReadLastNLinesOfTextFile(TextFile& file, Integer n, Integer& numberOfLines) {
  numberOfLines = 0;
  file.Reset();
  if (n < 1) {
    // Nothing is kept, but the caller still learns how long the file is.
    numberOfLines = HeldToInteger(CountLinesOfBoundFile(file, nullptr));
    file.Reset();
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
  result = LastLinesOfBoundFile(file, wanted, count, std::move(result));
  file.Reset();
  numberOfLines = HeldToInteger(count);
  return result;
}

TStrArray ReadLastNLinesOfTextFile(StringView fileName, Integer n, Integer& numberOfLines,
                                   TTextEncoding encoding) {
  TextFile f(fileName, encoding);
  TStrArray lines = ReadLastNLinesOfTextFile(f, n, numberOfLines);
  f.Close();
  return lines;
}

String ReadNextWordInTextFile(TextFile& file) {
  String word;
  Char c = u' ';
  while (c <= u' ' && !file.Eof()) file.Read(c);
  while (c > u' ') {
    word.push_back(c);
    if (file.Eof()) break;
    file.Read(c);
  }
  return word;
}

Integer DetectStringInFile(StringView fileName, StringView text, bool ignoreCase, Integer maxPosition,
                           TTextEncoding encoding) {
  TextFile f(fileName, encoding);
  f.Reset();
  const detail::TextFinder finder(ignoreCase ? AsciiLowerCase(text) : String(text));
  std::int64_t total = 0;
  bool found = false;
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

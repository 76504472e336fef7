#include "qmx/filesys/text_inspection.h"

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
constexpr std::size_t kCountBlock = std::size_t{1} << 20;
constexpr std::size_t kOutputChunk = 64 * 1024;

Integer HeldToInteger(std::int64_t n) { return static_cast<Integer>(n > kMaxInteger ? kMaxInteger : n); }

String Quoted(StringView name) { return u"\"" + String(name) + u"\""; }

// The lines of the file `file` is bound to, as its ReadLn would return them
// one by one from the start. The bytes are counted in blocks instead of
// being decoded line by line, which makes counting as fast as reading;
// only the UTF-8 codec differs in what it reads, by skipping a byte-order
// mark. The caller has just opened `file`, so the name is known to open.
std::int64_t CountLinesOfBoundFile(const TextFile& file, const TFeedbackProc& feedback) {
  const String& name = file.FileName();
  std::unique_ptr<TFileStream> in;
  try {
    in = std::make_unique<TFileStream>(name, fmOpenRead);
  } catch (const EStreamError& e) {
    throw EInOutError(5, e.Message());
  }
  std::vector<std::uint8_t> block(kCountBlock);
  detail::LineEndCounter counter;
  std::int64_t reported = 0;
  std::int64_t bytesRead = 0;
  auto report = [&](std::int64_t lines) {
    if (!feedback) return;
    while (reported + kFeedbackStep <= lines) {
      reported += kFeedbackStep;
      feedback(nullptr, static_cast<Double>(reported), 0);
    }
  };
  for (bool first = true;; first = false) {
    const std::int64_t got = in->Read(block.data(), static_cast<std::int64_t>(block.size()));
    if (got <= 0) break;
    bytesRead += got;
    const std::uint8_t* p = block.data();
    auto n = static_cast<std::size_t>(got);
    // A whole block is asked for, so a first read below 3 bytes means the
    // file is that short.
    if (first && file.Encoding() == teUtf8 && n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
      p += 3;
      n -= 3;
    }
    counter.Feed(p, n);
    report(counter.LineEnds());
  }
  // The file stream ends a read at a read error as it does at the end of
  // the file; a file that is longer than what came was not read through.
  if (bytesRead < in->Size()) throw EInOutError(100, u"Read error in " + Quoted(name));
  report(counter.Lines());
  return counter.Lines();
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

Integer CountLinesInTextFile(TextFile& file, const TFeedbackProc& feedback) {
  file.Reset();
  const std::int64_t lines = CountLinesOfBoundFile(file, feedback);
  file.Reset();
  return HeldToInteger(lines);
}

Integer CountLinesInTextFile(StringView fileName, const TFeedbackProc& feedback) {
  TextFile f(fileName);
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
  // The ring grows with the lines read, up to n of them; ring[next] is the
  // oldest line once it is full.
  TStrArray ring;
  std::size_t next = 0;
  std::int64_t count = 0;
  while (!file.Eof()) {
    if (ring.size() < wanted) {
      ring.emplace_back();
      file.ReadLn(ring.back());
    } else {
      file.ReadLn(ring[next]);
      if (++next == wanted) next = 0;
    }
    ++count;
  }
  file.Reset();
  numberOfLines = HeldToInteger(count);
  result.resize(wanted - ring.size());
  for (std::size_t k = 0; k < ring.size(); ++k) result.push_back(std::move(ring[(next + k) % ring.size()]));
  return result;
}

TStrArray ReadLastNLinesOfTextFile(StringView fileName, Integer n, Integer& numberOfLines) {
  TextFile f(fileName);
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

Integer DetectStringInFile(StringView fileName, StringView text, bool ignoreCase, Integer maxPosition) {
  TextFile f(fileName);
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

Integer FindFirstMatchInTextFile(StringView fileName, StringView text, bool ignoreCase, String& line) {
  line.clear();
  TextFile f(fileName);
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

void EnsureCRLFInFile(StringView inputName, StringView outputName) {
  TextFile in(inputName);
  in.Reset();
  // Writing over the input would destroy it while it is being read.
  if (SameFile(inputName, outputName)) {
    throw EInOutError(5, u"Input and output are the same file: " + Quoted(outputName));
  }
  // Renaming over an existing output needs no right to write to it; it is
  // asked for here (by opening it to append nothing), so that a file the
  // caller may not write is refused as writing it directly would be.
  try {
    TextFile probe(outputName);
    probe.Append();
    probe.Close();
  } catch (const EInOutError& e) {
    if (e.ErrorCode != 2) throw;  // a missing output is simply created
  }
  // The output is made under a temporary name and renamed into place only
  // when it is complete, so a failure leaves no truncated file behind and
  // an existing output stays as it was.
  const String tempName = TemporaryFileNameBeside(outputName);
  try {
    TextFile out(tempName);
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
  } catch (...) {
    DeleteFile(tempName);
    throw;
  }
  if (!SyncFileToDisk(tempName) || !RenameFileReplacing(tempName, outputName)) {
    DeleteFile(tempName);
    throw EInOutError(5, u"Cannot replace " + Quoted(outputName));
  }
}

namespace {

// Opens `fileName` for appending, creating it first when it is missing. The
// file is never opened for writing from scratch, so whatever goes wrong, an
// existing file keeps what it holds.
void OpenForAppending(TextFile& f, StringView fileName) {
  // When the file cannot be created the append below says why.
  CreateFileIfMissing(fileName);
  f.Assign(fileName);
  f.Append();
}

}  // namespace

void AppendToTextFile(StringView fileName, StringView line) {
  TextFile f;
  OpenForAppending(f, fileName);
  f.WriteLn(line);
  f.Close();
}

void AppendToTextFile(StringView fileName, const TStringList& lines) {
  TextFile f;
  OpenForAppending(f, fileName);
  for (const String& line : lines) f.WriteLn(line);
  f.Close();
}

}  // namespace qmx

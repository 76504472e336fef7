#include "qmx/filesys/asc_header.h"

#include <cstdint>
#include <limits>

#include "qmx/platform/text_file.h"
#include "qmx/streams/stream_io.h"
#include "qmx/streams/stream_scan.h"

namespace qmx {

namespace {

constexpr Char kLF = 10;
constexpr Char kCR = 13;

// Reads the flags line and sets flag1..flag3 from its first three words and
// flag4 from what follows; 0, or -3 at the first word that is neither TRUE
// nor FALSE. The line is worked on in place: tabs become blanks and a-z
// upper case. Blanks are stripped from both ends before each word; only
// those in front can matter, as no word begins with a blank.
Integer ParseFlags(String& line, bool& flag1, bool& flag2, bool& flag3, bool& flag4) {
  for (Char& c : line) {
    if (c == u'\t') {
      c = u' ';
    } else if (c >= u'a' && c <= u'z') {
      c = static_cast<Char>(c - 32);
    }
  }
  StringView rest(line);
  auto strip = [&rest] {
    while (!rest.empty() && rest.front() == u' ') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == u' ') rest.remove_suffix(1);
  };
  strip();
  for (bool* flag : {&flag1, &flag2, &flag3}) {
    if (rest.starts_with(u"TRUE")) {
      *flag = true;
      rest.remove_prefix(4);
    } else if (rest.starts_with(u"FALSE")) {
      rest.remove_prefix(5);
    } else {
      return -3;
    }
    strip();
  }
  flag4 = rest.starts_with(u"TRUE");
  return 0;
}

// The steps both overloads share. `readLine(String&)` reads the next line;
// `readInteger(Integer&)` reads the next integer and the rest of its line
// and tells whether the integer was valid.
template <class ReadLine, class ReadInteger>
Integer ReadHeader(ReadLine readLine, ReadInteger readInteger, String& text, Integer& firstInteger,
                   Integer& secondInteger, bool& flag1, bool& flag2, bool& flag3, bool& flag4) {
  Integer status = 0;
  readLine(text);
  if (text.find(kLF) != String::npos) status = -4;
  Integer value = 0;
  if (readInteger(value)) {
    firstInteger = value;
  } else {
    status = -1;
  }
  if (status != 0) return status;
  if (!readInteger(value)) return -2;
  secondInteger = value;
  flag1 = flag2 = flag3 = flag4 = false;
  String flags;
  readLine(flags);
  return ParseFlags(flags, flag1, flag2, flag3, flag4);
}

// ---- The file overload -------------------------------------------------

// Reads an integer from `f` the way the text file's own integer read does:
// blanks, tabs and line ends are skipped, the token runs up to the next
// blank, tab or line end and must be a decimal number with an optional
// sign that fits 32 bits. Unlike that read, the end of the file before any
// token counts as no valid integer rather than as 0: a header cut short is
// reported, not read as zeros. The token is checked as it is read, so a
// long one takes no memory. The character that ends it is consumed when
// it is a blank or tab; the caller skips the rest of the line anyway.
bool ReadIntegerToken(TextFile& f, Integer& value) {
  auto separates = [](Char c) { return c == u' ' || c == u'\t' || c == kCR || c == kLF; };
  Char c = 0;
  bool found = false;
  while (!found && !f.Eof()) {
    f.Read(c);
    found = !separates(c);
  }
  if (!found) return false;
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // the magnitude of the smallest value
  const bool negative = c == u'-';
  bool valid = true;
  bool digits = false;
  std::int64_t magnitude = 0;
  for (bool atSign = c == u'-' || c == u'+';; atSign = false) {
    if (!atSign) {
      if (c >= u'0' && c <= u'9') {
        digits = true;
        if (magnitude <= kLimit) magnitude = magnitude * 10 + (c - u'0');
      } else {
        valid = false;
      }
    }
    if (f.Eoln()) break;
    f.Read(c);
    if (c == u' ' || c == u'\t') break;
  }
  if (!valid || !digits || magnitude > (negative ? kLimit : kLimit - 1)) return false;
  value = static_cast<Integer>(negative ? -magnitude : magnitude);
  return true;
}

// ---- The stream overload -----------------------------------------------

// Presents another stream as one that cannot seek, so that the number
// scanner reads it a byte at a time and the last byte it took is known.
class LastByteStream : public TStream {
 public:
  explicit LastByteStream(TStream& inner) : inner_(inner) {}

  std::int64_t Read(void* buffer, std::int64_t count) override {
    const std::int64_t n = inner_.Read(buffer, count);
    if (n > 0) {
      last_ = static_cast<const std::uint8_t*>(buffer)[n - 1];
      haveLast_ = true;
    }
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    if (offset == 0 && origin == soFromCurrent) return inner_.Seek(0, soFromCurrent);
    return -1;
  }

  bool HaveLast() const { return haveLast_; }
  std::uint8_t Last() const { return last_; }

 private:
  TStream& inner_;
  std::uint8_t last_ = 0;
  bool haveLast_ = false;
};

bool CanSeekBack(TStream& stream) {
  const std::int64_t here = stream.Seek(0, soFromCurrent);
  return here >= 0 && stream.Seek(here, soFromBeginning) == here;
}

// Reads an integer with ScanStreamDecimal and then skips the rest of its
// line. The scanner consumes the character that ends the number. In a
// CR LF file that is the CR, and skipping to the next LF takes just the
// line's LF; with LF-only line ends the scanner has taken the LF itself,
// and skipping to the next LF would swallow the following line. So the
// character the scanner took is looked at, and the rest of the line is
// skipped only when that character was not the LF. A stream that can seek
// is stepped back one byte to read it; any other stream is read through
// LastByteStream, which sees it go by (such a stream is read a byte at a
// time by the scanner in any case).
Integer ReadIntegerAndSkipLine(TStream& stream) {
  Integer value = 0;
  bool lineEnded = false;
  if (CanSeekBack(stream)) {
    const std::int64_t before = stream.Position();
    value = ScanStreamDecimal(stream);
    const std::int64_t after = stream.Position();
    std::uint8_t last = 0;
    if (after > before && stream.Seek(after - 1, soFromBeginning) == after - 1) {
      lineEnded = stream.Read(&last, 1) == 1 && last == kLF;
      if (stream.Position() != after) stream.Seek(after, soFromBeginning);
    }
  } else {
    LastByteStream watched(stream);
    value = ScanStreamDecimal(watched);
    lineEnded = watched.HaveLast() && watched.Last() == kLF;
  }
  if (!lineEnded) FindInStream(stream, static_cast<Byte>(kLF));
  return value;
}

}  // namespace

Integer ReadHeaderOfASC(StringView fileName, String& text, Integer& firstInteger, Integer& secondInteger,
                        bool& flag1, bool& flag2, bool& flag3, bool& flag4, TTextEncoding encoding) {
  TextFile f(fileName, encoding);
  f.Reset();
  String rest;
  auto readLine = [&f](String& line) { f.ReadLn(line); };
  auto readInteger = [&f, &rest](Integer& value) {
    const bool valid = ReadIntegerToken(f, value);
    if (valid) f.ReadLn(rest);
    return valid;
  };
  const Integer status =
      ReadHeader(readLine, readInteger, text, firstInteger, secondInteger, flag1, flag2, flag3, flag4);
  f.Close();
  return status;
}

Integer ReadHeaderOfASC(TStream& stream, String& text, Integer& firstInteger, Integer& secondInteger,
                        bool& flag1, bool& flag2, bool& flag3, bool& flag4) {
  auto readLine = [&stream](String& line) {
    bool endOfStream = false;
    line = ReadLnStream(stream, endOfStream, 0);
  };
  auto readInteger = [&stream](Integer& value) {
    value = ReadIntegerAndSkipLine(stream);
    return true;
  };
  return ReadHeader(readLine, readInteger, text, firstInteger, secondInteger, flag1, flag2, flag3, flag4);
}

}  // namespace qmx

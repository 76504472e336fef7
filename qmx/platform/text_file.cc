/*
 * Implements buffered text files over POSIX open, read, write and close, plus the checks that
 * report characters an encoding cannot write. Open translates the name to a host path and resets
 * the one buffer buf_. Reading consumes buf_[pos_, len_) and refills it through Fill, while
 * writing appends encoded bytes to the same buffer and Flush writes them out. Two one-unit fields
 * carry a surrogate half between calls: pendingLow_ from a decoded pair when reading, and
 * pendingHigh_ from a split pair when writing. Every failure goes through Fail, which throws
 * EInOutError with a numeric code.
 */
#include "qmx/platform/text_file.h"

#include "qmx/platform/path_mapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "qmx/platform/exceptions.h"

namespace qmx {

namespace {

// This is the size of each read, and also the output size at which WriteBytes flushes.
constexpr std::size_t kBlockSize = 64 * 1024;

// These are the separators ReadInt skips before a number and stops at after it.
constexpr bool IsBlankOrLineEnd(unsigned char b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }

// "name" in double quotes, for messages.
std::string Quoted(StringView name) {
  std::string quoted = "\"";
  quoted += ToUtf8(name);
  quoted += '"';
  return quoted;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder part of a host path ("." for a bare name).
std::string ParentOf(const std::string& path) {
  // For example, "a/b.txt" gives "a", "/x" gives "/", and a bare "x" gives ".".
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The offset of the first CR or LF in p[0, n), or n.
std::size_t FindLineBreak(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  // Each pass tests 16 bytes at once. movemask sets bit k when byte k is CR or LF, so the lowest
  // set bit is the first break: hits 0b1000 gives i + 3. The scalar loop below handles the tail
  // that is shorter than 16 bytes.
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\r' || p[i] == '\n') return i;
  }
  return n;
}

// The Windows-1252 characters of the n bytes at p, into out[0, n). Only the
// bytes 80-9F stand for a character other than their own code, so blocks
// without them are simply widened.
void WidenCp1252(const char* p, std::size_t n, Char* out) {
  // The table is built once, on first use, by passing each byte through Cp1252ToChar.
  static const std::array<Char, 256> kTable = [] {
    std::array<Char, 256> table{};
    for (unsigned b = 0; b < 256; ++b) table[b] = Cp1252ToChar(static_cast<std::uint8_t>(b));
    return table;
  }();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i top3 = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i c1 = _mm_set1_epi8(static_cast<char>(0x80));
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // b & 0xE0 equals 0x80 exactly for 0x80..0x9F. For example, 0x85 gives 0x80 and sends the
    // block to the table, while 0xA5 gives 0xA0. Blocks without such bytes are unpacked against
    // zero, which turns each byte into a 16-bit unit: the low eight, then the high eight.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top3), c1)) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    } else {
      for (std::size_t j = i; j < i + 16; ++j) out[j] = kTable[static_cast<std::uint8_t>(p[j])];
    }
  }
#endif
  for (; i < n; ++i) out[i] = kTable[static_cast<std::uint8_t>(p[i])];
}

// "U+65E5": a code point as Unicode writes it.
std::string CodePointName(char32_t cp) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
  return hex;
}

// A line of 0 leaves out the "of line" part.
std::string EncodingErrorMessage(char32_t cp, std::size_t position, std::size_t line, TTextEncoding encoding,
                                 StringView fileName) {
  std::string message = "Cannot write ";
  // A lone surrogate has no UTF-8 form; only its number is shown.
  if (cp < 0xD800 || cp > 0xDFFF) {
    String shown;
    AppendCodePoint(shown, cp);
    message += "\"" + ToUtf8(shown) + "\" ";
  }
  message += "(" + CodePointName(cp) + "), character " + std::to_string(position);
  if (line > 0) message += " of line " + std::to_string(line);
  message += ", in ";
  message += TextEncodingName(encoding);
  message += ": " + Quoted(fileName);
  return message;
}

}  // namespace

// Any value other than teUtf8 is named Windows-1252.
const char* TextEncodingName(TTextEncoding encoding) { return encoding == teUtf8 ? "UTF-8" : "Windows-1252"; }

// The index is 1-based so that 0 can mean every character fits, and ASCII always fits. A
// well-formed pair is skipped whole for UTF-8; for Windows-1252 it is reported at its first unit.
std::size_t FirstUnencodableChar(StringView text, TTextEncoding encoding) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (c < 0x80) continue;
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      if (encoding != teUtf8) return i + 1;  // no character beyond U+FFFF has a byte
      ++i;
      continue;
    }
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) return i + 1;  // a half without its partner
    if (encoding == teCp1252 && !IsCp1252Char(c)) return i + 1;
  }
  return 0;
}

// The message is built from the arguments before the base class is constructed; the code is 101,
// as for a failed write.
ETextEncodingError::ETextEncodingError(char32_t codePoint, std::size_t position, std::size_t line,
                                       TTextEncoding encoding, StringView fileName)
    : EInOutError(101, std::string_view(EncodingErrorMessage(codePoint, position, line, encoding, fileName))),
      CodePoint(codePoint),
      Position(position),
      Line(line),
      Encoding(encoding) {}

void CheckEncodable(StringView text, TTextEncoding encoding, StringView fileName, std::size_t line) {
  const std::size_t at = FirstUnencodableChar(text, encoding);
  if (at == 0) return;
  // The position in characters: pairs before it count once.
  std::size_t position = 0;
  std::size_t i = 0;
  // at - 1 is the 0-based unit index of the offending character. The loop walks code points up to
  // it, so position counts characters; j then decodes the offending one for the message, and the
  // reported position is 1-based.
  while (i < at - 1) {
    NextCodePoint(text, i);
    ++position;
  }
  std::size_t j = at - 1;
  const char32_t cp = NextCodePoint(text, j);
  throw ETextEncodingError(cp, position + 1, line, encoding, fileName);
}

TextFile::TextFile(StringView fileName, TTextEncoding encoding) : encoding_(encoding) { Assign(fileName); }

// A destructor must not throw, so it uses the quiet close.
TextFile::~TextFile() { CloseQuietly(); }


void TextFile::Assign(StringView fileName) {
  // If Close throws because the final write failed, the name stays as it was.
  if (IsOpen()) Close();
  name_ = String(fileName);
  assigned_ = true;
}

std::int64_t TextFile::FileSize() const {
  struct stat st;
  // The result is also -1 when fstat fails.
  if (mode_ == Mode::kClosed || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

// ---- Errors ------------------------------------------------------------

void TextFile::Fail(int code, std::string_view what) const {
  std::string message(what);
  message += " (I/O error " + std::to_string(code) + ")";
  throw EInOutError(code, std::string_view(message));
}

void TextFile::FailErrno(int err, std::string_view what) const {
  const std::string file = Quoted(name_);
  // Each Fail call throws, so no case falls through into the next case or into the generic message
  // after the switch.
  switch (err) {
    case ENOENT: {
      // open(2) says ENOENT for a missing file and for a missing folder on
      // the way to it; tell the two apart as callers expect.
      if (!IsDirectory(ParentOf(HostPathOf(name_)))) Fail(3, "Path not found: " + file);
      Fail(2, "File not found: " + file);
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      Fail(3, "Path not found: " + file);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      Fail(5, "Access denied: " + file);
    case EMFILE:
    case ENFILE:
      Fail(4, "Too many open files: " + file);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      Fail(101, "Disk full while writing " + file);
    default:
      break;
  }
  // Any other errno is reported as code 5 with the system's text for it.
  Fail(5, std::string(what) + " " + file + ": " + std::strerror(err));
}

void TextFile::CheckInput() {
  // The checks run in this order, so an unassigned file reports 102 even though it is also closed.
  if (!assigned_) Fail(102, "File not assigned");
  if (mode_ == Mode::kClosed) Fail(103, "File not open: " + Quoted(name_));
  if (mode_ != Mode::kInput) Fail(104, "File not open for input: " + Quoted(name_));
}

void TextFile::CheckOutput() {
  if (!assigned_) Fail(102, "File not assigned");
  if (mode_ == Mode::kClosed) Fail(103, "File not open: " + Quoted(name_));
  if (mode_ != Mode::kOutput) Fail(105, "File not open for output: " + Quoted(name_));
}

// ---- Opening and closing -----------------------------------------------

void TextFile::Open(int flags, Mode mode, const char* what) {
  // An open file is closed first, which is how Reset rewinds. A failing close throws before
  // anything new is opened.
  if (!assigned_) Fail(102, "File not assigned");
  if (IsOpen()) Close();
  std::string path;
  int code = 0;
  // An empty name, a drive that is not mapped, or a name that cannot be
  // expanded.
  if (!TranslateToHost(name_, path, code)) {
    Fail(code, (code == 2 ? "File not found: " : "Path not found: ") + Quoted(name_));
  }
  int fd;
  // The call is retried when a signal interrupts it; O_CLOEXEC keeps the descriptor out of child
  // processes.
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) FailErrno(errno, what);
  if (mode == Mode::kInput) {
    // A folder opens for reading on Linux but cannot be read as a file.
    struct stat st;
    // fd_ is not set yet, so the descriptor is closed here before throwing, or it would stay open.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      Fail(5, "Access denied: " + Quoted(name_));
    }
  }
  // State changes only after every check has passed, so a failed Open leaves the object closed.
  fd_ = fd;
  mode_ = mode;
  eofSeen_ = false;
  pos_ = 0;
  len_ = 0;
  pendingLow_ = 0;
  pendingHigh_ = 0;
  buf_.clear();
  if (mode == Mode::kInput) {
    buf_.resize(kBlockSize);
    // Up to three bytes are gathered first, because a short first read could split the mark. A
    // file shorter than three bytes keeps them as text.
    if (encoding_ == teUtf8) {
      // A byte-order mark is not part of the text.
      while (len_ - pos_ < 3 && Fill() > 0) {
      }
      if (len_ - pos_ >= 3 && std::memcmp(buf_.data() + pos_, "\xEF\xBB\xBF", 3) == 0) pos_ += 3;
    }
  } else {
    // Output only reserves space: buf_ grows by appends, and its size is the count of bytes not
    // yet written.
    buf_.reserve(kBlockSize);
  }
}

void TextFile::Reset() { Open(O_RDONLY, Mode::kInput, "Cannot open"); }

void TextFile::Rewrite() { Open(O_WRONLY | O_CREAT | O_TRUNC, Mode::kOutput, "Cannot create"); }

void TextFile::Append() { Open(O_WRONLY | O_APPEND, Mode::kOutput, "Cannot open"); }

void TextFile::Close() {
  if (!assigned_) Fail(102, "File not assigned");
  if (mode_ == Mode::kClosed) Fail(103, "File not open: " + Quoted(name_));
  if (mode_ == Mode::kOutput) {
    try {
      // A high half still waiting for its partner is written as the replacement bytes before the
      // last flush.
      if (pendingHigh_ != 0) {
        pendingHigh_ = 0;
        buf_.append("\xEF\xBF\xBD");
      }
      Flush();
    } catch (...) {
      // On a failed flush the descriptor is closed and the state reset, then the error is
      // rethrown.
      CloseQuietly();
      throw;
    }
  }
  // State is cleared before close(2), so the object ends closed even when close reports an error.
  // Errors from close are raised only for output, and EINTR is not one of them.
  const int fd = fd_;
  const bool output = mode_ == Mode::kOutput;
  fd_ = -1;
  mode_ = Mode::kClosed;
  buf_.clear();
  buf_.shrink_to_fit();
  if (::close(fd) != 0 && output && errno != EINTR) {
    // Some file systems report a failed write only here.
    const int err = errno;
    if (err == ENOSPC || err == EDQUOT) Fail(101, "Disk full while writing " + Quoted(name_));
    Fail(101, "Write error in " + Quoted(name_) + ": " + std::strerror(err));
  }
}

void TextFile::CloseQuietly() noexcept {
  // Unlike Close, this needs no assigned name and drops every error, which lets the destructor
  // call it.
  if (mode_ == Mode::kClosed) return;
  if (mode_ == Mode::kOutput) {
    try {
      Flush();
    } catch (...) {
    }
  }
  ::close(fd_);
  fd_ = -1;
  mode_ = Mode::kClosed;
  buf_.clear();
}

// ---- Reading -----------------------------------------------------------

std::size_t TextFile::Fill() {
  if (eofSeen_) return 0;
  // Unread bytes move to the front so the read fills the rest of the block. For example, pos_
  // 60000 and len_ 65536 leave 5536 bytes starting at 0.
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
  }
  // A full buffer has no room to read into. The calls in this file ask Ensure for at most four
  // bytes, which a full block already holds.
  if (len_ == buf_.size()) return 0;
  ssize_t n;
  do {
    n = ::read(fd_, buf_.data() + len_, buf_.size() - len_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int err = errno;
    Fail(100, "Read error in " + Quoted(name_) + ": " + std::strerror(err));
  }
  // eofSeen_ sticks: once read returns 0, Fill returns 0 without reading again until the next
  // Open.
  if (n == 0) eofSeen_ = true;
  len_ += static_cast<std::size_t>(n);
  return static_cast<std::size_t>(n);
}

bool TextFile::Ensure(std::size_t count) {
  // Refills until count bytes are buffered or the file ends.
  while (len_ - pos_ < count && Fill() > 0) {
  }
  return len_ - pos_ >= count;
}

bool TextFile::PeekByte(unsigned char& b) {
  if (!Ensure(1)) return false;
  b = static_cast<unsigned char>(buf_[pos_]);
  return true;
}

Char TextFile::DecodeNext() {
  // Each byte is one character here; the caller has made sure the byte is there.
  if (encoding_ == teCp1252) return Cp1252ToChar(static_cast<std::uint8_t>(buf_[pos_++]));
  // One UTF-8 sequence, decoded by the same rules as FromUtf8 so that
  // ReadLn and Read agree on malformed input.
  Ensure(4);
  // Ensure(4) makes a whole sequence available unless the file ends. Its result is not needed,
  // because avail bounds the decode.
  const auto* p = reinterpret_cast<const unsigned char*>(buf_.data() + pos_);
  const std::size_t avail = len_ - pos_;
  char32_t cp;
  pos_ += DecodeUtf8(p, avail, cp);
  if (cp < 0x10000) return static_cast<Char>(cp);
  // Worked example for U+1F600: cp becomes 0xF600, so the high half 0xD800 + 0x3D = 0xD83D is
  // returned now, and the low half 0xDC00 + 0x200 = 0xDE00 waits in pendingLow_.
  cp -= 0x10000;
  pendingLow_ = static_cast<Char>(0xDC00 + (cp & 0x3FF));
  return static_cast<Char>(0xD800 + (cp >> 10));
}

String TextFile::ReadLn() {
  String line;
  ReadLn(line);
  return line;
}

void TextFile::ReadLn(String& line) {
  CheckInput();
  line.clear();
  // A low half left over by Read starts the line.
  if (pendingLow_ != 0) {
    line.push_back(pendingLow_);
    pendingLow_ = 0;
  }
  std::string raw;  // the line's bytes, when they need UTF-8 decoding
  for (;;) {
    // Reading stops at the end of the file, so a last line without a line end is still returned.
    if (pos_ == len_ && Fill() == 0) break;
    const char* begin = buf_.data() + pos_;
    const char* end = buf_.data() + len_;
    const char* stop = begin + FindLineBreak(begin, static_cast<std::size_t>(end - begin));
    if (encoding_ == teCp1252) {
      const std::size_t old = line.size();
      line.resize(old + static_cast<std::size_t>(stop - begin));
      WidenCp1252(begin, static_cast<std::size_t>(stop - begin), line.data() + old);
    } else {
      // UTF-8 bytes are collected and decoded once at the end, so a sequence split between two
      // blocks still decodes whole.
      raw.append(begin, stop);
    }
    pos_ += static_cast<std::size_t>(stop - begin);
    if (stop != end) {
      const char ending = buf_[pos_++];
      unsigned char next;
      // PeekByte may refill and compact the buffer. pos_ is already past the CR, so a following LF
      // is found at the new pos_. A CR that ends the file is a line end by itself.
      if (ending == '\r' && PeekByte(next) && next == '\n') ++pos_;
      break;
    }
  }
  if (!raw.empty()) line += FromUtf8(raw);
}

void TextFile::Read(Char& c) {
  CheckInput();
  if (pendingLow_ != 0) {
    c = pendingLow_;
    pendingLow_ = 0;
    return;
  }
  if (!Ensure(1)) Fail(100, "Read past end of file " + Quoted(name_));
  c = DecodeNext();
}

std::int32_t TextFile::ReadInt() {
  CheckInput();
  // Half of a character cannot start a number.
  if (pendingLow_ != 0) Fail(106, "Invalid number in " + Quoted(name_));
  unsigned char b;
  while (PeekByte(b) && IsBlankOrLineEnd(b)) ++pos_;
  std::string token;
  while (PeekByte(b) && !IsBlankOrLineEnd(b)) {
    token.push_back(static_cast<char>(b));
    ++pos_;
  }
  if (token.empty()) return 0;
  std::size_t i = 0;
  bool negative = false;
  if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    i = 1;
  }
  // Accumulate as a negative number so that the smallest value fits.
  long long value = 0;
  // A lone sign leaves no digits and is invalid.
  bool ok = i < token.size();
  for (; ok && i < token.size(); ++i) {
    const char d = token[i];
    if (d < '0' || d > '9') {
      ok = false;
      break;
    }
    value = value * 10 - (d - '0');
    // Checking each digit keeps long long from overflowing. For example, "2147483648" reaches
    // -2147483648, passes this check and then fails the positive bound below, while "-2147483648"
    // is returned as it is.
    if (value < std::numeric_limits<std::int32_t>::min()) ok = false;
  }
  if (ok && !negative && value < -static_cast<long long>(std::numeric_limits<std::int32_t>::max())) ok = false;
  if (!ok) {
    // The token holds raw bytes; they are decoded with the current codec only for the message.
    const String shown = encoding_ == teUtf8 ? FromUtf8(token) : FromCp1252(token);
    Fail(106, "Invalid number " + Quoted(shown) + " in " + Quoted(name_));
  }
  return static_cast<std::int32_t>(negative ? value : -value);
}

bool TextFile::Eof() {
  CheckInput();
  if (pendingLow_ != 0) return false;
  unsigned char b;
  return !PeekByte(b);
}

std::string_view TextFile::PeekBytes() {
  CheckInput();
  // The buffer is filled only when nothing is left, so the view may be shorter than a block. Any
  // later call that fills the buffer moves the bytes, which invalidates the view.
  if (pos_ == len_) Fill();
  return std::string_view(buf_.data() + pos_, len_ - pos_);
}

void TextFile::SkipBytes(std::size_t count) {
  CheckInput();
  // Skipping bytes drops any pending low half, and count is clamped to what is buffered.
  pendingLow_ = 0;
  pos_ += std::min(count, len_ - pos_);
}

bool TextFile::Eoln() {
  CheckInput();
  if (pendingLow_ != 0) return false;
  unsigned char b;
  return !PeekByte(b) || b == '\r' || b == '\n';
}

// ---- Writing -----------------------------------------------------------

void TextFile::WriteBytes(std::string_view bytes) {
  buf_.append(bytes);
  // The buffer is flushed once a block has collected; a single larger append is written whole.
  if (buf_.size() >= kBlockSize) Flush();
}

void TextFile::Flush() {
  std::size_t done = 0;
  while (done < buf_.size()) {
    // write(2) may write fewer bytes than asked, so the loop goes on from done; EINTR retries the
    // call.
    const ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      // The buffer is dropped before throwing, so the flush in Close or CloseQuietly does not
      // retry the failed bytes.
      buf_.clear();
      if (err == ENOSPC || err == EDQUOT || err == EFBIG) Fail(101, "Disk full while writing " + Quoted(name_));
      Fail(101, "Write error in " + Quoted(name_) + ": " + std::strerror(err));
    }
    done += static_cast<std::size_t>(n);
  }
  buf_.clear();
}

void TextFile::Write(StringView text) {
  CheckOutput();
  if (encoding_ == teUtf8) {
    // A pair split over two calls is joined; a half that never finds its
    // partner is written as U+FFFD when the line or the file ends.
    String joined;
    if (pendingHigh_ != 0) {
      joined.reserve(text.size() + 1);
      joined.push_back(pendingHigh_);
      joined.append(text);
      text = joined;
      pendingHigh_ = 0;
    }
    // A trailing high half is held back because its partner may come with the next call. For
    // example, writing a lone high half and then a low half gives one four-byte sequence.
    if (!text.empty() && IsHighSurrogate(text.back())) {
      pendingHigh_ = text.back();
      text.remove_suffix(1);
    }
    WriteBytes(ToUtf8(text));
    return;
  }
  std::string bytes;
  if (pendingHigh_ != 0) {
    // Left by UTF-8 writing before the codec changed.
    bytes.push_back('?');
    pendingHigh_ = 0;
  }
  bytes.reserve(bytes.size() + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
    } else {
      // A character outside the BMP is one character: one '?'.
      if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
      bytes.push_back(static_cast<char>(CharToCp1252(c)));
    }
  }
  WriteBytes(bytes);
}

void TextFile::WriteLn(StringView text) {
  Write(text);
  // A held-back half cannot pair across a line end, so it is written as the replacement bytes
  // before CR LF.
  if (pendingHigh_ != 0) {
    pendingHigh_ = 0;
    WriteBytes("\xEF\xBF\xBD");
  }
  WriteBytes("\r\n");
}

void TextFile::WriteInteger(long long value) {
  // 32 chars hold any long long in decimal, which needs at most 20 with its sign.
  char digits[32];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  Write(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}

void TextFile::WriteUnsigned(unsigned long long value) {
  char digits[32];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  Write(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}

void TextFile::Write(double value) {
  char digits[64];
  // to_chars without a format gives the shortest form that reads back to the same value, and it
  // fits in 64 chars.
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  Write(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}

}  // namespace qmx

// Text files: line-oriented reading and writing of named files.
//
// A `TextFile` is bound to a file name with `Assign`, then opened for
// reading (`Reset`), for writing from scratch (`Rewrite`) or for writing at
// the end (`Append`), and closed with `Close` (the destructor closes a file
// that is still open, dropping any error). While open for reading it offers
// `ReadLn`, `Read`, `ReadInt`, `Eof` and `Eoln`; while open for writing
// `Write` and `WriteLn`. A line ends at CR LF, at a lone LF or at a lone CR;
// `WriteLn` always writes CR LF.
//
// Characters travel through a codec chosen per file: by default each byte is
// one Windows-1252 character and back (lossless for every byte value;
// characters without a byte are written as '?'), or UTF-8 (malformed bytes
// read as U+FFFD, a byte-order mark at the start is skipped, none is
// written). Reading and writing are buffered in blocks.
//
// Every failure raises `EInOutError` whose `ErrorCode` tells the kind:
// 2 file not found, 3 path not found, 5 access denied, 100 read past end or
// read failure, 101 disk full or write failure, 102 file not assigned,
// 103 file not open, 104 not open for input, 105 not open for output,
// 106 invalid number. The message is an English sentence naming the file.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/string.h"

namespace qmx {

// How a text file turns bytes into characters: Windows-1252, one byte per
// character (the library's stored formats), or UTF-8.
enum TTextEncoding : std::uint8_t { teCp1252, teUtf8 };

// "Windows-1252" or "UTF-8", for messages.
const char* TextEncodingName(TTextEncoding encoding);

// The 1-based index in `text` (in UTF-16 units, as String positions count)
// of the first character that `encoding` cannot write, or 0 when every
// character can be written. Windows-1252 writes the characters of its 256
// bytes (the five undefined bytes as the C1 controls U+0081, U+008D,
// U+008F, U+0090, U+009D) and nothing else; UTF-8 writes every character
// except a surrogate half that is not part of a pair. Check text with this
// before writing it: a TextFile itself writes such a character as '?'
// (Windows-1252) or U+FFFD (UTF-8).
std::size_t FirstUnencodableChar(StringView text, TTextEncoding encoding);

// A character that the chosen encoding cannot write; raised before anything
// is written. `CodePoint` is the character, `Position` its 1-based position
// in the line or value it stands in, counted in characters (a pair of
// surrogates is one character), `Line` the 1-based number of that line
// among several written together, or 0 for a single text. The I/O code is
// 101 (nothing could be written). The message reads, for example:
//   Cannot write "日" (U+65E5), character 1 of line 2, in Windows-1252: "notes.txt"
class ETextEncodingError : public EInOutError {
 public:
  ETextEncodingError(char32_t codePoint, std::size_t position, std::size_t line, TTextEncoding encoding,
                     StringView fileName);
  char32_t CodePoint;
  std::size_t Position;
  std::size_t Line;
  TTextEncoding Encoding;
};

// Raises ETextEncodingError for the first character of `text` that
// `encoding` cannot write (see FirstUnencodableChar); `line` and `fileName`
// go into the error. Does nothing when every character can be written.
void CheckEncodable(StringView text, TTextEncoding encoding, StringView fileName, std::size_t line = 0);

class TextFile {
 public:
  TextFile() = default;
  // Binds the object to `fileName` at once (see Assign).
  explicit TextFile(StringView fileName, TTextEncoding encoding = teCp1252);
  // Closes the file if it is open; errors of that last flush are dropped.
  ~TextFile();

  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Binds the object to the file `fileName` (a host path). A file that is
  // still open is closed first. An empty name is kept; opening it then
  // fails with code 2.
  void Assign(StringView fileName);
  const String& FileName() const { return name_; }

  // The codec for the characters that follow; may be changed at any time,
  // also while the file is open.
  void SetEncoding(TTextEncoding encoding) { encoding_ = encoding; }
  TTextEncoding Encoding() const { return encoding_; }

  // Opens the file for reading at its start; an open file is closed and
  // opened again (so Reset rewinds). Raises 102 when not assigned, 2 when
  // the file is missing, 3 when its folder is, 5 when it cannot be read.
  void Reset();
  // Creates the file, or empties an existing one, and opens it for writing.
  // Raises 102 when not assigned, 3 when the folder is missing, 5 when
  // access is denied.
  void Rewrite();
  // Opens an existing file for writing at its end. Raises 2 when the file
  // is missing (it is not created), and otherwise as Rewrite.
  void Append();
  // Writes what is buffered and closes the file. Raises 102 when not
  // assigned, 103 when not open, 101 when the last write fails (the file is
  // closed all the same).
  void Close();

  bool IsOpen() const { return mode_ != Mode::kClosed; }
  // The size in bytes of the open file; -1 when it is not open or is no
  // regular file (a pipe, a device), whose size nobody knows in advance.
  // Readers bound what a file's counts may make them allocate by it.
  std::int64_t FileSize() const;
  bool IsOpenForInput() const { return mode_ == Mode::kInput; }
  bool IsOpenForOutput() const { return mode_ == Mode::kOutput; }

  // The next line without its line end, which is consumed. At the end of
  // the file returns an empty text (no error); test Eof to tell an empty
  // last line from the end. Raises 102, 103, or 104 when open for output.
  String ReadLn();
  // As ReadLn, into `line` (its old contents are replaced), so that a loop
  // over many lines reuses one buffer.
  void ReadLn(String& line);
  // Reads one character (line-end characters are returned as they are).
  // Raises 100 at the end of the file, and 102, 103, 104 as ReadLn.
  void Read(Char& c);
  // Skips blanks, tabs and line ends, then reads a decimal integer with an
  // optional sign up to the next blank, tab, line end or the end of the
  // file, which is not consumed. Returns 0 when only blanks remain. Raises
  // 106 when the token is not such a number or does not fit 32 bits, and
  // 102, 103, 104 as ReadLn.
  std::int32_t ReadInt();
  // True when no character remains to be read. Raises 102, 103, or 104
  // when open for output.
  bool Eof();
  // The bytes read from the file but not yet consumed, for readers that
  // work on the bytes themselves (a block at a time, in one pass, so that
  // a pipe is read as well as a file); when none are left the next block is
  // read first. Empty only at the end of the file. Consume them with
  // SkipBytes; text reading goes on after them. A UTF-8 byte-order mark
  // skipped by Reset is not among them. Raises as ReadLn, and 100 when the
  // file cannot be read.
  std::string_view PeekBytes();
  // Consumes `count` bytes of those PeekBytes gave (at most all of them).
  void SkipBytes(std::size_t count);
  // True at the end of the file or when the next character ends a line.
  // Raises as Eof.
  bool Eoln();

  // Writes `text` (no line end). Raises 102, 103, 105 when open for input,
  // 101 when the disk is full.
  void Write(StringView text);
  // Writes UTF-8 text (the library's own fixed texts: f.Write("featdef")).
  void Write(std::string_view utf8) { Write(StringView(FromUtf8(utf8))); }
  void Write(const char* utf8) { Write(std::string_view(utf8)); }
  void Write(Char c) { Write(StringView(&c, 1)); }
  // Writes the Windows-1252 character of byte `c`.
  void Write(char c) { Write(Cp1252ToChar(static_cast<std::uint8_t>(c))); }
  // Writes an integer in decimal, with '-' when negative.
  template <class T>
    requires std::integral<T> && (!std::same_as<T, bool>) && (!std::same_as<T, Char>) &&
             (!std::same_as<T, char>)
  void Write(T value) {
    if constexpr (std::is_signed_v<T>) {
      WriteInteger(static_cast<long long>(value));
    } else {
      WriteUnsigned(static_cast<unsigned long long>(value));
    }
  }
  // Writes a floating-point value in the shortest form that reads back to
  // the same value, with '.' as decimal separator ("0.1", "1e+100").
  void Write(double value);
  // Writes `text` (if any) and a CR LF line end. Raises as Write.
  void WriteLn(StringView text = {});
  void WriteLn(std::string_view utf8) { WriteLn(StringView(FromUtf8(utf8))); }
  void WriteLn(const char* utf8) { WriteLn(std::string_view(utf8)); }

 private:
  enum class Mode : std::uint8_t { kClosed, kInput, kOutput };


  void Open(int flags, Mode mode, const char* what);
  void CloseQuietly() noexcept;
  void CheckInput();
  void CheckOutput();
  [[noreturn]] void Fail(int code, std::string_view what) const;
  [[noreturn]] void FailErrno(int err, std::string_view what) const;

  // Reading: the bytes of the current block are buf_[pos_, len_).
  std::size_t Fill();  // reads the next block; the number of new bytes
  bool Ensure(std::size_t count);  // false when fewer remain in the file
  bool PeekByte(unsigned char& b);
  Char DecodeNext();  // one character; needs at least one byte available

  // Writing.
  void WriteInteger(long long value);
  void WriteUnsigned(unsigned long long value);
  void WriteBytes(std::string_view bytes);
  void Flush();

  String name_;
  bool assigned_ = false;
  TTextEncoding encoding_ = teCp1252;
  Mode mode_ = Mode::kClosed;
  int fd_ = -1;
  bool eofSeen_ = false;
  std::string buf_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  Char pendingLow_ = 0;   // second half of a pair decoded by Read
  Char pendingHigh_ = 0;  // first half of a pair whose second is still to come
};

}  // namespace qmx

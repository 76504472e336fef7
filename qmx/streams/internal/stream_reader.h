// Block-wise reading of a byte stream for the stream module's readers.
//
// The readers of the module consume a stream one byte at a time in their
// definitions, and each leaves the stream just after the last byte it
// consumed. `StreamReader` gives them the bytes in runs instead: it reads
// ahead in growing blocks and, when the reader is done, moves the stream back
// to the first byte that was read ahead but not consumed.
//
//   - A TMemoryStream (or TStringStream) is read in place, without copying.
//   - A file stream, or any stream that can seek back to where it stands, is
//     read in blocks and repositioned at the end.
//   - A stream that cannot seek (a pipe, standard input) is read one byte at
//     a time, so nothing is read that is not consumed.
//
// Text on streams is one byte per character with no code page: byte b reads
// as the character with code b, and a character is written as the low 8 bits
// of its code. The helpers at the end convert in both directions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"

namespace qmx::detail {

class StreamReader {
 public:
  // Read-ahead blocks up to this size need no allocation.
  static constexpr std::size_t kInlineBlock = 512;

  // Starts reading `stream` at its position. `firstBlock` is the size of the
  // first read-ahead (a few bytes for a number, more for a line); later
  // blocks grow fourfold up to 256 KiB.
  StreamReader(TStream& stream, std::size_t firstBlock);
  // Puts the stream at the first unconsumed byte (see Finish).
  ~StreamReader();

  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  // Makes at least one unconsumed byte available, reading the next block
  // when all are consumed. False when the stream delivers nothing more.
  bool Fill() { return pos_ < len_ || Refill(); }
  // The unconsumed bytes at hand (valid until the next Fill).
  const std::uint8_t* Data() const { return data_ + pos_; }
  std::size_t Available() const { return len_ - pos_; }
  // Marks `n` <= Available() bytes consumed.
  void Consume(std::size_t n) { pos_ += n; }
  // The next byte, consumed; false at the end of the stream.
  bool Next(std::uint8_t& b) {
    if (pos_ == len_ && !Refill()) return false;
    b = data_[pos_++];
    return true;
  }
  // Puts the stream just after the last consumed byte. Called by the
  // destructor; calling it earlier is allowed, after which nothing more may
  // be read.
  void Finish();

 private:
  enum class Kind : std::uint8_t { kMemory, kSeekable, kSequential };

  bool Refill();

  TStream& stream_;
  Kind kind_ = Kind::kSequential;
  std::int64_t start_ = 0;         // stream position when reading began
  std::int64_t consumedBefore_ = 0;  // bytes of the earlier blocks, all consumed
  const std::uint8_t* data_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::size_t block_ = 1;
  std::unique_ptr<std::uint8_t[]> heap_;  // blocks beyond the inline buffer
  std::size_t heapSize_ = 0;
  bool finished_ = false;
  std::uint8_t inline_[kInlineBlock];
};

// The characters of `n` bytes (byte b is character b).
String BytesAsText(const std::uint8_t* bytes, std::size_t n);
// Appends the characters of `n` bytes to `out`.
void AppendBytesAsText(String& out, const std::uint8_t* bytes, std::size_t n);
inline void AppendBytesAsText(String& out, const std::string& bytes) {
  AppendBytesAsText(out, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
inline String BytesAsText(const std::string& bytes) {
  String out;
  AppendBytesAsText(out, bytes);
  return out;
}

// The stream byte of a character: the low 8 bits of its code (so code 321
// gives 65).
std::uint8_t CharToStreamByte(Char c);

// True when the byte of `c` reads back as `c`.
bool CharRoundTrips(Char c);

}  // namespace qmx::detail

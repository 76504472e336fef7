// Byte streams: a seekable sequence of bytes with a current position.
//
// `TStream` is the abstract base: `Read`, `Write` and `Seek` are what a
// concrete stream provides; `ReadBuffer`/`WriteBuffer` turn short transfers
// into `EReadError`/`EWriteError`, and `CopyFrom` moves bytes between two
// streams in blocks. Three streams are offered:
//   - `TFileStream`, a file opened or created by name (open(2) underneath);
//   - `TMemoryStream`, a growable block of memory that can be saved to and
//     loaded from files and other streams;
//   - `TStringStream`, a memory stream whose bytes are text one byte per
//     character in Windows-1252, the way the library carries text on streams.
// The library never closes a stream it is handed; the file stream closes its
// file when it is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qmx/platform/component.h"
#include "qmx/platform/string.h"

namespace qmx {

// Where a seek offset counts from.
enum TSeekOrigin : std::uint8_t { soFromBeginning, soFromCurrent, soFromEnd };

// File stream modes. One of the open modes, or fmCreate, which creates the
// file (or empties an existing one) and opens it for reading and writing.
// The share bits (0x10..0x40) are accepted and ignored.
inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmOpenWrite = 0x0001;
inline constexpr std::uint16_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint16_t fmShareExclusive = 0x0010;
inline constexpr std::uint16_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint16_t fmShareDenyRead = 0x0030;
inline constexpr std::uint16_t fmShareDenyNone = 0x0040;
inline constexpr std::uint16_t fmCreate = 0xFF00;

class TStream : public TObject {
 public:
  // Reads up to `count` bytes at the position into `buffer` and advances
  // past them. Returns the number read: fewer than `count` at the end of the
  // stream, 0 for count <= 0 or at (or beyond) the end.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;

  // Writes up to `count` bytes from `buffer` at the position and advances
  // past them. Returns the number written, fewer than `count` when the
  // stream cannot take more; 0 for count <= 0.
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;

  // Moves the position to `offset` counted from `origin` and returns the new
  // position. Positions beyond the end are allowed (a later write fills the
  // gap with zero bytes). A target before the start leaves the position
  // where it was and returns -1.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  // The current position in bytes from the start.
  std::int64_t Position() { return Seek(0, soFromCurrent); }
  // Moves to `position` from the start; a negative value is ignored.
  void SetPosition(std::int64_t position) { Seek(position, soFromBeginning); }

  // The number of bytes in the stream.
  virtual std::int64_t Size();
  // Truncates or extends (with zero bytes) the stream to `size` bytes. The
  // position stays unless it lies beyond the new end, where it moves to the
  // end. Negative sizes are ignored. The base raises EStreamError, for
  // streams that cannot be resized.
  virtual void SetSize(std::int64_t size);

  // Reads exactly `count` bytes; raises EReadError ("Stream read error") when
  // fewer are available. count = 0 does nothing.
  void ReadBuffer(void* buffer, std::int64_t count);
  // Writes exactly `count` bytes; raises EWriteError ("Stream write error")
  // when fewer are taken. count = 0 does nothing.
  void WriteBuffer(const void* buffer, std::int64_t count);

  // Copies `count` bytes from the position of `source` to this stream's
  // position, in blocks, and returns the number copied. count = 0 copies the
  // whole of `source` from its start; a negative count copies nothing.
  // Raises EReadError when `source` runs out, EWriteError when this stream
  // refuses bytes.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// A file on the host, opened or created by name. The name is a host path;
// the translation from the library's names to host paths is in one place.
//
// Small reads are served from a read-ahead block, so that reading a file a
// few bytes or a line at a time costs no system call per read. The block is
// invisible from outside: Position, Seek and Size report what they would
// without it, a seek inside the block moves within it, and a write, a
// resize or a seek elsewhere drops it (the descriptor's offset is then put
// back at the stream's position). A read error raises EReadError ("Cannot
// read file "<name>". <reason>") rather than passing for the end of the
// file.
class TFileStream : public TStream {
 public:
  // Opens `fileName` with `mode` (fmCreate or fmOpenRead/Write/ReadWrite,
  // share bits ignored). Raises EFCreateError ("Cannot create file "<name>".
  // <reason>") or EFOpenError ("Cannot open file "<name>". <reason>") when
  // the host refuses; <reason> is the operating system's text.
  TFileStream(const String& fileName, std::uint16_t mode);
  ~TFileStream() override;

  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  // Raises EStreamError when the host cannot resize the file (opened for
  // reading only, say).
  void SetSize(std::int64_t size) override;

  // The name the stream was opened with.
  const String& FileName() const { return fileName_; }
  // The host file descriptor, its offset at the stream's position (any
  // read-ahead is given back first).
  int Handle() const;

 private:
  // The read-ahead block holds the file's bytes [base_, base_ + len_); the
  // stream stands at base_ + pos_ (pos_ <= len_) and the descriptor's offset
  // at base_ + len_. len_ == 0 when nothing is held, and then the stream
  // stands at the descriptor's offset.
  void DropReadAhead() const;
  std::int64_t ReadDirect(std::uint8_t* out, std::int64_t count);
  [[noreturn]] void RaiseReadError(int err) const;

  String fileName_;
  int fd_ = -1;
  bool writeOnly_ = false;
  // Mutable so that Handle() const can give the read-ahead back.
  std::unique_ptr<std::uint8_t[]> block_;
  mutable std::int64_t base_ = 0;
  mutable std::size_t pos_ = 0;
  mutable std::size_t len_ = 0;
};

// A growable block of memory. Reads stop at the end; writes extend it.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t size) override;

  // The bytes of the stream (Size() of them); valid until the next write or
  // resize.
  std::uint8_t* Memory() { return data_.data(); }
  const std::uint8_t* Memory() const { return data_.data(); }

  // Empties the stream; the position goes to 0.
  void Clear();

  // Writes the whole content (from the start, whatever the position) to
  // `stream` at its position; raises EWriteError when it refuses bytes.
  void SaveToStream(TStream& stream) const;
  // Replaces the content with the whole of `stream` from its start; the
  // position goes to 0. Raises EReadError when `stream` delivers less than
  // its Size.
  void LoadFromStream(TStream& stream);
  // Writes the whole content to a new (or emptied) file; raises
  // EFCreateError or EWriteError.
  void SaveToFile(const String& fileName) const;
  // Replaces the content with the bytes of a file; raises EFOpenError or
  // EReadError.
  void LoadFromFile(const String& fileName);

 protected:
  std::vector<std::uint8_t> data_;
  std::int64_t position_ = 0;
};

// A memory stream of text bytes: one byte per character in Windows-1252.
class TStringStream : public TMemoryStream {
 public:
  TStringStream() = default;
  // The characters of `text` as Windows-1252 bytes; characters the code page
  // lacks become '?'. The position is 0.
  explicit TStringStream(StringView text);
  // The raw bytes as they stand. The position is 0.
  explicit TStringStream(std::string_view bytes);

  // The whole content as text, one character per byte.
  String DataString() const;
  // The whole content as raw bytes.
  std::string Bytes() const;

  // Writes `text` as Windows-1252 bytes at the position.
  void WriteString(StringView text);
  // Reads up to `count` bytes at the position as text (fewer at the end).
  String ReadString(std::int64_t count);
};

}  // namespace qmx

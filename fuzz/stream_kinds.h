// Streams for the stream-reader fuzz targets: the same bytes behind each
// kind of stream the readers treat differently. A TMemoryStream is read in
// place; a seekable stream that delivers a few bytes per read is read ahead
// in blocks and repositioned; a stream that cannot seek back is read one
// byte at a time. Running a reader over every kind and comparing with what
// the bytes should give tests the block handling as well as the parsing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "qmx/platform/stream.h"

namespace qmx::fuzz {

// A seekable stream over bytes that hands out at most `piece` bytes per
// read, as a pipe or socket may.
class PieceStream : public TStream {
 public:
  PieceStream(std::string bytes, std::int64_t piece) : bytes_(std::move(bytes)), piece_(std::max<std::int64_t>(1, piece)) {}

  std::int64_t Read(void* buffer, std::int64_t count) override {
    const std::int64_t size = static_cast<std::int64_t>(bytes_.size());
    const std::int64_t n = std::max<std::int64_t>(0, std::min({count, piece_, size - position_}));
    if (n > 0) std::copy_n(bytes_.data() + position_, n, static_cast<char*>(buffer));
    position_ += n;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    const std::int64_t base = origin == soFromBeginning ? 0
                              : origin == soFromCurrent ? position_
                                                        : static_cast<std::int64_t>(bytes_.size());
    if (base + offset < 0) return -1;
    return position_ = base + offset;
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::string bytes_;
  std::int64_t position_ = 0;
  std::int64_t piece_;
};

// A stream that tells its position but cannot move it, like standard input.
class ForwardOnlyStream : public TStream {
 public:
  explicit ForwardOnlyStream(std::string bytes) : bytes_(std::move(bytes)) {}

  std::int64_t Read(void* buffer, std::int64_t count) override {
    const std::int64_t size = static_cast<std::int64_t>(bytes_.size());
    const std::int64_t n = std::max<std::int64_t>(0, std::min(count, size - position_));
    if (n > 0) std::copy_n(bytes_.data() + position_, n, static_cast<char*>(buffer));
    position_ += n;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    if (origin == soFromCurrent && offset == 0) return position_;
    return -1;
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::string bytes_;
  std::int64_t position_ = 0;
};

inline std::unique_ptr<TStream> MemoryStreamOf(const std::string& bytes) {
  auto stream = std::make_unique<TMemoryStream>();
  if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

// The stream kind picked by `selector` (any value): pieces of 1, 2, 3, 7,
// 64 or 300 bytes (the readers' first blocks are 32 and 512 bytes, so
// matches and line ends fall across block borders), or forward only.
inline std::unique_ptr<TStream> OtherStreamOf(const std::string& bytes, std::uint8_t selector) {
  static constexpr std::int64_t kPieces[] = {1, 2, 3, 7, 64, 300};
  const std::size_t pick = selector % 7u;
  if (pick == 6) return std::make_unique<ForwardOnlyStream>(bytes);
  return std::make_unique<PieceStream>(bytes, kPieces[pick]);
}

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Bytes as the one-byte-per-character text of the stream readers.
inline String TextOfBytes(const std::string& bytes, std::size_t from, std::size_t count) {
  String s;
  s.reserve(count);
  for (std::size_t i = from; i < from + count; ++i) s.push_back(static_cast<Char>(static_cast<unsigned char>(bytes[i])));
  return s;
}

}  // namespace qmx::fuzz

// Streams for the stream-reader fuzz targets: the same bytes behind each
// kind of stream the readers treat differently. A TMemoryStream is read in
// place; a seekable stream that delivers a few bytes per read is read ahead
// in blocks and repositioned; a stream that cannot seek back is read one
// byte at a time. Running a reader over every kind and comparing with what
// the bytes should give tests the block handling as well as the parsing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "qmx/platform/stream.h"
#include "qmx/testing/byte_streams.h"

namespace qmx::fuzz {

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
  if (pick == 6) return std::make_unique<testing::ForwardStream>(bytes, /*tellsSize=*/true);
  return std::make_unique<testing::ChunkStream>(bytes, kPieces[pick]);
}

}  // namespace qmx::fuzz

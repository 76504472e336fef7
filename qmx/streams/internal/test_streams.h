// Streams for the stream module's tests: the same bytes behind every kind
// of stream the readers treat differently (read in place, read ahead and
// repositioned, read a byte at a time).
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"
#include "qmx/testing/byte_streams.h"
#include "qmx/testing/test_support.h"

namespace qmx::detail {

// The byte streams shared with the fuzz targets.
using testing::ChunkStream;
using testing::ForwardStream;

// A seekable stream of `size` bytes that are made up on the fly (byte i is
// pattern[i % pattern.size()]), for inputs too large to keep in memory
// twice.
class PatternStream : public TStream {
 public:
  PatternStream(std::string pattern, std::int64_t size) : pattern_(std::move(pattern)), size_(size) {}

  std::int64_t Read(void* buffer, std::int64_t count) override {
    const std::int64_t n = std::max<std::int64_t>(0, std::min(count, size_ - position_));
    auto* out = static_cast<char*>(buffer);
    const auto period = static_cast<std::int64_t>(pattern_.size());
    for (std::int64_t i = 0; i < n; ++i) out[i] = pattern_[static_cast<std::size_t>((position_ + i) % period)];
    position_ += n;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    const std::int64_t base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? position_ : size_;
    if (base + offset < 0) return -1;
    return position_ = base + offset;
  }

 private:
  std::string pattern_;
  std::int64_t size_;
  std::int64_t position_ = 0;
};

// A stream whose reads fail with an exception after `good` bytes.
class FailingStream : public TStream {
 public:
  FailingStream(std::string bytes, std::int64_t good) : bytes_(std::move(bytes)), good_(good) {}

  std::int64_t Read(void* buffer, std::int64_t count) override {
    if (position_ >= good_) throw std::runtime_error("device error");
    const std::int64_t n = std::max<std::int64_t>(0, std::min({count, good_ - position_,
                                                               static_cast<std::int64_t>(bytes_.size()) - position_}));
    if (n > 0) std::copy_n(bytes_.data() + position_, n, static_cast<char*>(buffer));
    position_ += n;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    const std::int64_t base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? position_ : 0;
    if (base + offset < 0) return -1;
    return position_ = base + offset;
  }

 private:
  std::string bytes_;
  std::int64_t good_;
  std::int64_t position_ = 0;
};

// The kinds of stream the readers are run over.
enum class StreamKind { kMemory, kStringStream, kFile, kChunked, kByteChunks, kForward };

inline const char* StreamKindName(StreamKind kind) {
  switch (kind) {
    case StreamKind::kMemory: return "Memory";
    case StreamKind::kStringStream: return "StringStream";
    case StreamKind::kFile: return "File";
    case StreamKind::kChunked: return "Chunked";
    case StreamKind::kByteChunks: return "ByteChunks";
    case StreamKind::kForward: return "Forward";
  }
  return "?";
}

inline const StreamKind kAllStreamKinds[] = {StreamKind::kMemory,  StreamKind::kStringStream, StreamKind::kFile,
                                             StreamKind::kChunked, StreamKind::kByteChunks,   StreamKind::kForward};

// Makes streams of each kind holding given bytes, positioned at `start`.
class StreamMaker {
 public:
  std::unique_ptr<TStream> Make(StreamKind kind, const std::string& bytes, std::int64_t start = 0) {
    std::unique_ptr<TStream> stream;
    switch (kind) {
      case StreamKind::kMemory: {
        auto memory = std::make_unique<TMemoryStream>();
        memory->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        stream = std::move(memory);
        break;
      }
      case StreamKind::kStringStream:
        stream = std::make_unique<TStringStream>(std::string_view(bytes));
        break;
      case StreamKind::kFile: {
        const auto path = dir_.File("stream" + std::to_string(files_++) + ".bin");
        {
          std::ofstream out(path, std::ios::binary);
          out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        stream = std::make_unique<TFileStream>(FromUtf8(path.string()), fmOpenReadWrite);
        break;
      }
      case StreamKind::kChunked: stream = std::make_unique<ChunkStream>(bytes, 3); break;
      case StreamKind::kByteChunks: stream = std::make_unique<ChunkStream>(bytes, 1); break;
      case StreamKind::kForward: {
        auto forward = std::make_unique<ForwardStream>(bytes);
        forward->Skip(start);
        return forward;
      }
    }
    stream->SetPosition(start);
    return stream;
  }

 private:
  ::qmx::testing::TempDir dir_;
  int files_ = 0;
};

// The bytes from the stream's position to its end, read a byte at a time
// (the stream is left at its end).
inline std::string RestOf(TStream& stream) {
  std::string rest;
  char c = 0;
  while (stream.Read(&c, 1) == 1) rest.push_back(c);
  return rest;
}

}  // namespace qmx::detail

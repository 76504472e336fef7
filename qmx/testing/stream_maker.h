// Streams of every kind the readers treat differently (read in place, read
// ahead and repositioned, read a byte at a time), all over the same bytes,
// for the tests of stream readers.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"
#include "qmx/testing/byte_streams.h"
#include "qmx/testing/test_support.h"

namespace qmx::testing {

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
  TempDir dir_;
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

}  // namespace qmx::testing

#include "qmx/streams/internal/stream_reader.h"

#include <algorithm>
#include <array>
#include <typeinfo>

namespace qmx::detail {

namespace {

constexpr std::size_t kMaxBlock = 256 * 1024;

}  // namespace

StreamReader::StreamReader(TStream& stream, std::size_t firstBlock) : stream_(stream) {
  const std::type_info& type = typeid(stream);
  if (type == typeid(TMemoryStream) || type == typeid(TStringStream)) {
    // Only the library's own memory streams are read in place: a derived
    // class may deliver its bytes differently from what Memory() holds.
    auto& memory = static_cast<TMemoryStream&>(stream);
    kind_ = Kind::kMemory;
    start_ = memory.Position();
    const std::int64_t size = memory.Size();
    if (start_ < size) {
      data_ = memory.Memory() + start_;
      len_ = static_cast<std::size_t>(size - start_);
    }
    return;
  }
  start_ = stream.Seek(0, soFromCurrent);
  if (start_ >= 0) {
    // A file stream that can tell its position can seek (lseek fails on
    // pipes); any other stream has to show that it can go back.
    const bool seekable = type == typeid(TFileStream) || stream.Seek(start_, soFromBeginning) == start_;
    if (seekable) {
      kind_ = Kind::kSeekable;
      block_ = std::clamp<std::size_t>(firstBlock, 1, kMaxBlock);
      return;
    }
  }
  kind_ = Kind::kSequential;
  block_ = 1;
}

StreamReader::~StreamReader() {
  try {
    Finish();
  } catch (...) {
    // A stream that fails to seek while an error is already on its way.
  }
}

bool StreamReader::Refill() {
  if (kind_ == Kind::kMemory || finished_) return false;
  consumedBefore_ += static_cast<std::int64_t>(len_);
  pos_ = 0;
  len_ = 0;
  std::uint8_t* buffer = inline_;
  if (block_ > kInlineBlock) {
    if (heapSize_ < block_) {
      heap_.reset(new std::uint8_t[block_]);
      heapSize_ = block_;
    }
    buffer = heap_.get();
  }
  data_ = buffer;
  const std::int64_t got = stream_.Read(buffer, static_cast<std::int64_t>(block_));
  if (got <= 0) return false;
  len_ = static_cast<std::size_t>(std::min<std::int64_t>(got, static_cast<std::int64_t>(block_)));
  if (kind_ == Kind::kSeekable) block_ = std::min(block_ * 4, kMaxBlock);
  return true;
}

void StreamReader::Finish() {
  if (finished_) return;
  finished_ = true;
  switch (kind_) {
    case Kind::kMemory:
      if (pos_ > 0) stream_.Seek(start_ + static_cast<std::int64_t>(pos_), soFromBeginning);
      break;
    case Kind::kSeekable:
      // Bytes read ahead and not consumed are given back.
      if (pos_ < len_) stream_.Seek(start_ + consumedBefore_ + static_cast<std::int64_t>(pos_), soFromBeginning);
      break;
    case Kind::kSequential:
      break;
  }
}

String BytesAsText(const std::uint8_t* bytes, std::size_t n) {
  // Byte b is the character with code b (no code page). Widening
  // construction: no zero-filling of memory that is then overwritten.
  return String(bytes, bytes + n);
}

void AppendBytesAsText(String& out, const std::uint8_t* bytes, std::size_t n) {
  out.append(bytes, bytes + n);
}

std::uint8_t CharToStreamByte(Char c) { return static_cast<std::uint8_t>(c & 0xFF); }

bool CharRoundTrips(Char c) { return c <= 0xFF; }

}  // namespace qmx::detail

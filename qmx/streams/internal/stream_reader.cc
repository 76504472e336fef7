#include "qmx/streams/internal/stream_reader.h"

#include <algorithm>
#include <array>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qmx::detail {

namespace {

constexpr std::size_t kMaxBlock = 256 * 1024;

}  // namespace

namespace {

enum class StreamClass : std::uint8_t { kMemory, kFile, kOther };

// What the reader may assume about a stream of dynamic type `type`. Line
// readers ask once per line, so the usual answers come from comparing the
// addresses of the type descriptions; only a miss compares them in full
// (which compares their names).
StreamClass ClassOf(const std::type_info& type) {
  if (&type == &typeid(TFileStream)) return StreamClass::kFile;
  if (&type == &typeid(TMemoryStream) || &type == &typeid(TStringStream)) return StreamClass::kMemory;
  if (type == typeid(TMemoryStream) || type == typeid(TStringStream)) return StreamClass::kMemory;
  if (type == typeid(TFileStream)) return StreamClass::kFile;
  return StreamClass::kOther;
}

}  // namespace

StreamReader::StreamReader(TStream& stream, std::size_t firstBlock) : stream_(stream) {
  const StreamClass streamClass = ClassOf(typeid(stream));
  if (streamClass == StreamClass::kMemory) {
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
    const bool seekable = streamClass == StreamClass::kFile || stream.Seek(start_, soFromBeginning) == start_;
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

namespace {

// Byte b becomes the character with code b (no code page); sixteen at a
// time where the processor widens them at once.
void WidenBytes(const std::uint8_t* bytes, std::size_t n, Char* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(b, zero));
  }
#endif
  for (; i < n; ++i) out[i] = bytes[i];
}

}  // namespace

String BytesAsText(const std::uint8_t* bytes, std::size_t n) {
  String out;
  AppendBytesAsText(out, bytes, n);
  return out;
}

void AppendBytesAsText(String& out, const std::uint8_t* bytes, std::size_t n) {
  const std::size_t at = out.size();
  out.resize(at + n);
  WidenBytes(bytes, n, out.data() + at);
}

std::uint8_t CharToStreamByte(Char c) { return static_cast<std::uint8_t>(c & 0xFF); }

bool CharRoundTrips(Char c) { return c <= 0xFF; }

}  // namespace qmx::detail

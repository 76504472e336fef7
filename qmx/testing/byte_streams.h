// Streams over bytes for tests and fuzz targets: a seekable one that hands
// out a few bytes per read (as a pipe or socket may), one that cannot move
// back (as standard input), one of made-up bytes too many to hold, and one
// whose reads fail after a number of bytes (as a failing device). Running a reader over these and over
// the library's own streams tests its read-ahead as well as its parsing.
// Header only, with no test framework, so that fuzz targets use it too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qmx/platform/stream.h"

namespace qmx::testing {

// A seekable stream that is not one of the library's memory streams. It
// delivers at most `piece` bytes per read, records the size of every write
// and refuses writes beyond `capacity` bytes.
class ChunkStream : public TStream {
 public:
  explicit ChunkStream(std::string bytes, std::int64_t piece = 1 << 30, std::int64_t capacity = 1LL << 40)
      : bytes_(std::move(bytes)), piece_(std::max<std::int64_t>(1, piece)), capacity_(capacity) {}

  std::int64_t Read(void* buffer, std::int64_t count) override {
    ++reads_;
    const std::int64_t size = static_cast<std::int64_t>(bytes_.size());
    const std::int64_t n = std::max<std::int64_t>(0, std::min({count, piece_, size - position_}));
    if (n > 0) std::copy_n(bytes_.data() + position_, n, static_cast<char*>(buffer));
    position_ += n;
    return n;
  }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    writes_.push_back(count);
    const std::int64_t n = std::max<std::int64_t>(0, std::min(count, capacity_ - position_));
    if (position_ + n > static_cast<std::int64_t>(bytes_.size())) bytes_.resize(static_cast<std::size_t>(position_ + n));
    std::copy_n(static_cast<const char*>(buffer), n, bytes_.data() + position_);
    position_ += n;
    return n;
  }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    const std::int64_t base = origin == soFromBeginning ? 0
                              : origin == soFromCurrent ? position_
                                                        : static_cast<std::int64_t>(bytes_.size());
    if (base + offset < 0) return -1;
    return position_ = base + offset;
  }

  const std::string& Bytes() const { return bytes_; }
  const std::vector<std::int64_t>& Writes() const { return writes_; }
  int Reads() const { return reads_; }

 private:
  std::string bytes_;
  std::int64_t position_ = 0;
  std::int64_t piece_;
  std::int64_t capacity_;
  std::vector<std::int64_t> writes_;
  int reads_ = 0;
};

// A stream that only goes forward: it tells its position but cannot seek,
// so reading ahead from it would lose bytes. Its size is unknown (-1)
// unless `tellsSize`, as for a pipe, or a device that reports a length.
class ForwardStream : public TStream {
 public:
  explicit ForwardStream(std::string bytes, bool tellsSize = false)
      : bytes_(std::move(bytes)), tellsSize_(tellsSize) {}

  std::int64_t Read(void* buffer, std::int64_t count) override {
    const std::int64_t size = static_cast<std::int64_t>(bytes_.size());
    const std::int64_t n = std::max<std::int64_t>(0, std::min(count, size - position_));
    if (n > 0) std::copy_n(bytes_.data() + position_, n, static_cast<char*>(buffer));
    position_ += n;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    if (offset == 0 && origin == soFromCurrent) return position_;
    return -1;
  }
  std::int64_t Size() override { return tellsSize_ ? static_cast<std::int64_t>(bytes_.size()) : TStream::Size(); }
  // Moves forward without reading, for tests that start in the middle.
  void Skip(std::int64_t n) { position_ += n; }

 private:
  std::string bytes_;
  bool tellsSize_;
  std::int64_t position_ = 0;
};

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

}  // namespace qmx::testing

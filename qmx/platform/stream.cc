#include "qmx/platform/stream.h"

#include "qmx/platform/path_mapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/file_ops.h"

namespace qmx {

namespace {

// Block size of CopyFrom and of the file stream's transfers.
constexpr std::int64_t kCopyBlock = 1 << 20;

// The largest transfer handed to one read(2)/write(2) call.
constexpr std::int64_t kMaxIoChunk = 1 << 30;

// The file stream's read-ahead block. Reads of at least this size go to the
// caller's buffer directly.
constexpr std::size_t kReadAhead = 64 * 1024;

String QuotedName(const String& name) { return u"\"" + name + u"\""; }

String OsReason(int err) { return FromUtf8(std::strerror(err)); }

// The target of a seek, or -1 when it lies before the start or overflows.
std::int64_t SeekTarget(std::int64_t offset, TSeekOrigin origin, std::int64_t current,
                        std::int64_t size) {
  std::int64_t base = 0;
  switch (origin) {
    case soFromBeginning: base = 0; break;
    case soFromCurrent: base = current; break;
    case soFromEnd: base = size; break;
    default: return -1;
  }
  std::int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
  return target;
}

}  // namespace

// ---- TStream ---------------------------------------------------------------

std::int64_t TStream::Size() {
  const std::int64_t position = Seek(0, soFromCurrent);
  const std::int64_t size = Seek(0, soFromEnd);
  Seek(position, soFromBeginning);
  return size;
}

void TStream::SetSize(std::int64_t /*size*/) {
  throw EStreamError(u"Cannot resize a " + ClassName());
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(u"Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count < 0) return 0;
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  const std::int64_t blockSize = std::min(count, kCopyBlock);
  if (blockSize == 0) return 0;
  std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[static_cast<std::size_t>(blockSize)]);
  std::int64_t left = count;
  while (left > 0) {
    const std::int64_t n = std::min(left, blockSize);
    source.ReadBuffer(block.get(), n);
    WriteBuffer(block.get(), n);
    left -= n;
  }
  return count;
}

// ---- TFileStream -----------------------------------------------------------


TFileStream::TFileStream(const String& fileName, std::uint16_t mode) : fileName_(fileName) {
  const std::string path = HostPathOf(fileName);
  if ((mode & 0xFF00) == fmCreate) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      throw EFCreateError(u"Cannot create file " + QuotedName(fileName) + u". " + OsReason(errno));
    }
    return;
  }
  int flags = O_RDONLY;
  switch (mode & 0x0003) {
    case fmOpenWrite:
      flags = O_WRONLY;
      writeOnly_ = true;
      break;
    case fmOpenReadWrite: flags = O_RDWR; break;
    default: flags = O_RDONLY; break;
  }
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd_ < 0) {
    throw EFOpenError(u"Cannot open file " + QuotedName(fileName) + u". " + OsReason(errno));
  }
  // A directory opens read-only under Linux but is no stream of bytes.
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw EFOpenError(u"Cannot open file " + QuotedName(fileName) + u". " + OsReason(EISDIR));
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int TFileStream::Handle() const {
  DropReadAhead();
  return fd_;
}

void TFileStream::DropReadAhead() const {
  if (len_ == 0) return;
  // The descriptor stands at the end of the block; bring it back to the
  // stream's position unless the block was read to its end.
  if (pos_ != len_) ::lseek(fd_, static_cast<off_t>(base_ + static_cast<std::int64_t>(pos_)), SEEK_SET);
  pos_ = 0;
  len_ = 0;
}

void TFileStream::RaiseReadError(int err) const {
  throw EReadError(u"Cannot read file " + QuotedName(fileName_) + u". " + OsReason(err));
}

std::int64_t TFileStream::ReadDirect(std::uint8_t* out, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t want = std::min(count - done, kMaxIoChunk);
    const ssize_t got = ::read(fd_, out + done, static_cast<std::size_t>(want));
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseReadError(errno);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  // A stream opened for writing only cannot be read: that is an error, not
  // an empty file.
  if (writeOnly_) RaiseReadError(EBADF);
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    if (pos_ < len_) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(count - done, static_cast<std::int64_t>(len_ - pos_)));
      std::memcpy(out + done, block_.get() + pos_, n);
      pos_ += n;
      done += static_cast<std::int64_t>(n);
      continue;
    }
    if (count - done >= static_cast<std::int64_t>(kReadAhead)) {
      // A large read gains nothing from the block.
      DropReadAhead();
      return done + ReadDirect(out + done, count - done);
    }
    // Refill. The block's file offset is known when the last one was read
    // to its end; otherwise ask the descriptor, and a file that cannot tell
    // (a pipe) is read without read-ahead, as it cannot seek back either.
    std::int64_t at = base_ + static_cast<std::int64_t>(len_);
    if (len_ == 0) {
      const off_t where = ::lseek(fd_, 0, SEEK_CUR);
      if (where < 0) return done + ReadDirect(out + done, count - done);
      at = static_cast<std::int64_t>(where);
    }
    if (!block_) block_.reset(new std::uint8_t[kReadAhead]);
    ssize_t got;
    do {
      got = ::read(fd_, block_.get(), kReadAhead);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      const int err = errno;
      pos_ = 0;
      len_ = 0;
      RaiseReadError(err);
    }
    // The end of the file is not remembered: a file that grows reads on.
    base_ = at;
    pos_ = 0;
    len_ = static_cast<std::size_t>(got);
    if (got == 0) break;
  }
  return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  DropReadAhead();
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t want = std::min(count - done, kMaxIoChunk);
    const ssize_t put = ::write(fd_, in + done, static_cast<std::size_t>(want));
    if (put < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (put == 0) break;
    done += put;
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  switch (origin) {
    case soFromBeginning: whence = SEEK_SET; break;
    case soFromCurrent: whence = SEEK_CUR; break;
    case soFromEnd: whence = SEEK_END; break;
    default: return -1;
  }
  if (len_ > 0) {
    // A target inside the read-ahead block (its end included) moves within
    // it; any other target first gives the block back.
    const std::int64_t here = base_ + static_cast<std::int64_t>(pos_);
    std::int64_t target = -1;
    if (origin == soFromBeginning) {
      target = offset;
    } else if (origin == soFromCurrent && __builtin_add_overflow(here, offset, &target)) {
      target = -1;
    }
    if (target >= base_ && target <= base_ + static_cast<std::int64_t>(len_)) {
      pos_ = static_cast<std::size_t>(target - base_);
      return target;
    }
    DropReadAhead();
  }
  // lseek refuses negative targets with EINVAL and leaves the offset alone.
  const off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return result < 0 ? -1 : static_cast<std::int64_t>(result);
}

std::int64_t TFileStream::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return TStream::Size();
  return static_cast<std::int64_t>(st.st_size);
}

void TFileStream::SetSize(std::int64_t size) {
  if (size < 0) return;
  DropReadAhead();
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    throw EStreamError(u"Cannot set the size of file " + QuotedName(fileName_) + u". " +
                       OsReason(errno));
  }
  if (Position() > size) Seek(size, soFromBeginning);
}

// ---- TMemoryStream ---------------------------------------------------------

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  const std::int64_t size = Size();
  if (count <= 0 || position_ >= size) return 0;
  const std::int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  std::int64_t end = 0;
  if (__builtin_add_overflow(position_, count, &end)) return 0;
  if (end > Size()) {
    // Geometric growth keeps a long run of small writes linear; a gap left
    // by a seek past the end reads as zero bytes.
    try {
      if (static_cast<std::uint64_t>(end) > data_.capacity()) {
        data_.reserve(std::max<std::size_t>(static_cast<std::size_t>(end), data_.capacity() * 2));
      }
      data_.resize(static_cast<std::size_t>(end));
    } catch (const std::exception&) {
      return 0;  // memory exhausted: nothing taken, WriteBuffer reports it
    }
  }
  std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t target = SeekTarget(offset, origin, position_, Size());
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) return;
  try {
    data_.resize(static_cast<std::size_t>(size));
  } catch (const std::exception&) {
    throw EStreamError(u"Out of memory while expanding memory stream");
  }
  if (position_ > size) position_ = size;
}

void TMemoryStream::Clear() {
  data_.clear();
  data_.shrink_to_fit();
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& stream) const {
  stream.WriteBuffer(data_.data(), static_cast<std::int64_t>(data_.size()));
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  const std::int64_t count = stream.Size();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
  stream.ReadBuffer(bytes.data(), count);
  data_ = std::move(bytes);
  position_ = 0;
}

void TMemoryStream::SaveToFile(const String& fileName) const {
  // Through a replacement, so that a full disk leaves the old contents.
  std::unique_ptr<TFileReplacement> replacement;
  try {
    replacement = std::make_unique<TFileReplacement>(fileName);
  } catch (const EInOutError& e) {
    throw EFCreateError(e.Message());
  }
  try {
    TFileStream file(replacement->TemporaryName(), fmOpenWrite);
    SaveToStream(file);
  } catch (const EStreamError& e) {
    throw EWriteError(replacement->Reworded(e.Message()));
  }
  try {
    replacement->Commit();
  } catch (const EInOutError& e) {
    throw EWriteError(e.Message());
  }
}

void TMemoryStream::LoadFromFile(const String& fileName) {
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

// ---- TStringStream ---------------------------------------------------------

TStringStream::TStringStream(StringView text) {
  const std::string bytes = ToCp1252(text);
  data_.assign(bytes.begin(), bytes.end());
}

TStringStream::TStringStream(std::string_view bytes) { data_.assign(bytes.begin(), bytes.end()); }

String TStringStream::DataString() const {
  return FromCp1252(std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()));
}

std::string TStringStream::Bytes() const { return std::string(data_.begin(), data_.end()); }

void TStringStream::WriteString(StringView text) {
  const std::string bytes = ToCp1252(text);
  WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

String TStringStream::ReadString(std::int64_t count) {
  if (count <= 0 || position_ >= Size()) return String();
  std::string bytes(static_cast<std::size_t>(std::min(count, Size() - position_)), '\0');
  Read(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return FromCp1252(bytes);
}

}  // namespace qmx

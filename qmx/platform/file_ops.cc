#include "qmx/platform/file_ops.h"

#include "qmx/platform/path_mapper.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qmx {


bool RenameFileReplacing(StringView oldName, StringView newName) {
  if (oldName.empty() || newName.empty()) return false;
  const std::string from = HostPathOf(oldName);
  const std::string to = HostPathOf(newName);
  struct stat st;
  // rename(2) would also move a folder; only files are renamed here.
  if (::lstat(from.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool DeleteFile(StringView fileName) {
  if (fileName.empty()) return false;
  return ::unlink(HostPathOf(fileName).c_str()) == 0;
}

bool SyncFileToDisk(StringView fileName) {
  if (fileName.empty()) return false;
  int fd;
  do {
    fd = ::open(HostPathOf(fileName).c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  ::close(fd);
  return rc == 0;
}

namespace {

// The folder part of a host path ("." for a bare name, "/" for the root).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Quoted(StringView name) { return "\"" + ToUtf8(name) + "\""; }

// Follows symbolic links from `path` to the file they finally name (which
// need not exist: writing through a dangling link creates its target).
// False with ELOOP after as many links as the host follows.
// `missing` tells that the final name does not exist.
bool FollowLinks(std::string path, std::string& target, int& err, bool& missing) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    const bool found = ::lstat(path.c_str(), &st) == 0;
    if (!found || !S_ISLNK(st.st_mode)) {
      missing = !found && errno == ENOENT;
      target = path;
      return true;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) {
      err = errno;
      return false;
    }
    if (static_cast<std::size_t>(n) >= link.size()) continue;  // grew meanwhile: read it again
    link.resize(static_cast<std::size_t>(n));
    path = !link.empty() && link[0] == '/' ? link : FolderOf(path) + "/" + link;
  }
  err = ELOOP;
  return false;
}

// The process's umask, read without changing it (umask(2) can only set it,
// which would race with other threads creating files).
mode_t CurrentUmask() {
  FILE* status = std::fopen("/proc/self/status", "re");
  unsigned mask = 022;
  if (status != nullptr) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    }
    std::fclose(status);
  }
  return static_cast<mode_t>(mask & 0777);
}

// Six letters or digits for a temporary name. They need not be
// unpredictable, only unlikely to collide: O_EXCL settles any collision.
// The library's shared random generator is left alone, so that seeded
// sequences of callers do not change when a file is saved.
// The process id, asked once (a child of a fork keeps its parent's, which
// the clock and O_EXCL make harmless).
std::uint64_t Pid() {
  static const std::uint64_t pid = static_cast<std::uint64_t>(::getpid());
  return pid;
}

std::string RandomSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::uint64_t x = (static_cast<std::uint64_t>(ts.tv_nsec) << 20) ^ static_cast<std::uint64_t>(ts.tv_sec) ^
                    (Pid() << 40) ^ (++counter * 0x9E3779B97F4A7C15ull);
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 29;
    suffix += kDigits[x % 62];
  }
  return suffix;
}

// The I/O error code of the text files for an errno value.
int IoCodeOf(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO: return 101;
    default: return 5;
  }
}

// Flushes a folder's entries to the disk; 0 or the errno of the failure.
int SyncFolder(const std::string& folder) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  const int err = rc == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot sync a folder; that is no failed write.
  return err == EINVAL || err == EROFS ? 0 : err;
}

}  // namespace

String TemporaryFileNameBeside(StringView fileName) {
  static std::atomic<unsigned long> counter{0};
  const std::string folder = FolderOf(HostPathOf(fileName));
  const std::string pid = std::to_string(static_cast<long>(::getpid()));
  for (;;) {
    const std::string name = folder + "/.~" + pid + "-" + std::to_string(++counter) + ".tmp";
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) return FromUtf8(name);
  }
}


// ---- TFileReplacement ----------------------------------------------------------

namespace {

// Opens `path` with `flags`, retrying when a signal interrupts the call.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Advisory lock on the whole file through open file description locks, so
// that it belongs to this open file and not to the process.
bool LockWhole(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "no regular file";
}

}  // namespace

TFileReplacement::TFileReplacement(StringView fileName, const TReplacementOptions& options) : fileName_(fileName) {
  if (fileName.empty()) Fail(2, "File not found: ", ENOENT);
  std::string host;
  int code = 0;
  if (!TranslateToHost(fileName, host, code)) Fail(code == 2 ? 2 : 3, "Path not found: ", ENOENT);
  Begin(host, options);
}

TFileReplacement::TFileReplacement(const std::string& hostPath, StringView fileName,
                                   const TReplacementOptions& options)
    : fileName_(fileName) {
  if (hostPath.empty()) Fail(2, "File not found: ", ENOENT);
  Begin(hostPath, options);
}

void TFileReplacement::Begin(const std::string& hostPath, const TReplacementOptions& options) {
  std::string target;
  int err = 0;
  bool missing = false;
  if (!FollowLinks(hostPath, target, err, missing)) Fail(IoCodeOf(err), "Cannot replace ", err);
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  targetHost_ = target;
  targetName_ = FromUtf8(target);
  mode_t mode = options.NewFileMode & 0777;
  struct stat st;
  if (missing || ::stat(target.c_str(), &st) != 0) {
    if (options.NewFileLessUmask) mode &= ~CurrentUmask();
  } else {
    targetExisted_ = true;
    if (S_ISDIR(st.st_mode)) Fail(5, "Cannot replace ", EISDIR);
    if (options.NotSameAs && options.NotSameAs->first == st.st_dev && options.NotSameAs->second == st.st_ino) {
      Fail(5, "Cannot replace ", "it is the file being copied");
    }
    if (S_ISSOCK(st.st_mode)) Fail(5, "Cannot write ", "a socket is no file");
    if (!S_ISREG(st.st_mode)) {
      // A device or a FIFO is no file that could be replaced (renaming a
      // file over /dev/null would be a disaster): it is written in place.
      // The open does not wait for a reader of a FIFO: without one there
      // is nobody to write to.
      const int fd = OpenRetrying(target, O_WRONLY | O_NONBLOCK | O_NOCTTY);
      if (fd < 0) {
        err = errno;
        if (err == ENXIO && S_ISFIFO(st.st_mode)) Fail(5, "Cannot write ", "no process reads the FIFO");
        Fail(IoCodeOf(err), "Cannot write ", err);
      }
      struct stat now;
      if (::fstat(fd, &now) != 0 || S_ISREG(now.st_mode) || S_ISDIR(now.st_mode)) {
        ::close(fd);  // replaced by a file meanwhile: start again
        Begin(hostPath, options);
        return;
      }
      // Writes wait for the reader again, as writes to a FIFO do.
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      fd_ = fd;
      tempName_ = targetName_;
      tempHost_ = targetHost_;
      inPlace_ = true;
      return;
    }
    // A file that may not be written is not replaced either: a rename would
    // get round its protection. Read-only means the owner's write bit is
    // clear, also for the superuser, whom access(2) lets write anything.
    if ((st.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0) Fail(5, "Access denied: ", EACCES);
    if (!options.ReplaceExistingMode) mode = st.st_mode & 07777;
    oldUid_ = st.st_uid;
    oldGid_ = st.st_gid;
  }
  finalMode_ = mode;
  const std::string folder = FolderOf(target);
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    // A short name, so that it fits wherever the target's name does. Only
    // the owner may open it until its bits are final, below.
    const std::string temp = folder + "/.~qmx" + RandomSuffix();
    const int fd = OpenRetrying(temp, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      fd_ = fd;
      tempHost_ = temp;
      tempName_ = FromUtf8(temp);
    } else if (errno != EEXIST) {
      err = errno;
      Fail(IoCodeOf(err), "Cannot create a new version of ", err);
    }
  }
  if (fd_ < 0) Fail(5, "Cannot create a new version of ", EEXIST);
  // The owner, group and permission bits are final before the first byte
  // is written, so no one reads the new contents who could not read the
  // old file (or the source of a copy). The owner may write meanwhile; the
  // set-id bits come last, at the commit, after any change of owner.
  if (targetExisted_) {
    struct stat now {};
    if (::fstat(fd_, &now) == 0 && (now.st_uid != oldUid_ || now.st_gid != oldGid_)) {
      // Only a privileged process may give the file away; a group the
      // process belongs to is still taken.
      if (::fchown(fd_, oldUid_, oldGid_) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), oldGid_);
    }
  }
  if (::fchmod(fd_, (mode & 0777) | S_IWUSR) != 0) {
    err = errno;
    Discard();
    Fail(IoCodeOf(err), "Cannot create a new version of ", err);
  }
}

TFileReplacement::~TFileReplacement() {
  if (!committed_) Discard();
}

void TFileReplacement::Fail(int code, const std::string& what, int err) const {
  Fail(code, what, std::string(std::strerror(err)));
}

void TFileReplacement::Fail(int code, const std::string& what, const std::string& reason) const {
  throw EInOutError(code, std::string_view(what + Quoted(fileName_) + ": " + reason + " (I/O error " +
                                           std::to_string(code) + ")"));
}

String TFileReplacement::Reworded(StringView message) const {
  String text(message);
  if (tempName_.empty() || inPlace_) return text;
  for (std::size_t at = text.find(tempName_); at != String::npos; at = text.find(tempName_, at + fileName_.size())) {
    text.replace(at, tempName_.size(), fileName_);
  }
  return text;
}

void TFileReplacement::SetLength(std::int64_t bytes) {
  if (inPlace_ || fd_ < 0) return;
  int rc;
  do {
    rc = ::ftruncate(fd_, static_cast<off_t>(bytes));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) Fail(101, "Write error in ", errno);
}

void TFileReplacement::SetModifiedTime(std::int64_t modifiedNs) {
  if (inPlace_ || fd_ < 0) return;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(modifiedNs / 1000000000);
  times[1].tv_nsec = static_cast<long>(modifiedNs % 1000000000);
  if (times[1].tv_nsec < 0) {
    times[1].tv_nsec += 1000000000;
    --times[1].tv_sec;
  }
  if (::futimens(fd_, times) != 0) Fail(5, "Cannot set the time of ", errno);
}

void TFileReplacement::Commit() {
  if (committed_) return;
  if (fd_ < 0) Fail(5, "Cannot replace ", EBADF);
  if (inPlace_) {
    const int rc = ::close(fd_);
    const int err = errno;
    fd_ = -1;
    committed_ = true;
    if (rc != 0 && err != EINTR) Fail(101, "Write error in ", err);
    return;
  }
  const int fd = fd_;
  // The bits were set at the creation, with the owner's write bit; set-id
  // bits and a cleared write bit come now.
  int rc = finalMode_ == ((finalMode_ & 0777) | S_IWUSR) ? 0 : ::fchmod(fd, finalMode_);
  if (rc != 0) {
    const int err = errno;
    Discard();
    Fail(IoCodeOf(err), "Cannot replace ", err);
  }
  // A file that replaces another reaches the disk before its name does, so
  // that a crash leaves the old or the new contents. A new file is not
  // synced: without it nothing is lost, and copies of many small files
  // would wait for the disk at every one.
  if (targetExisted_) {
    do {
      rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const int err = errno;
      Discard();
      Fail(101, "Write error in ", err);
    }
  }
  rc = ::close(fd);
  fd_ = -1;
  if (rc != 0 && errno != EINTR) {
    const int err = errno;
    Discard();
    Fail(101, "Write error in ", err);
  }
  if (std::rename(tempHost_.c_str(), targetHost_.c_str()) != 0) {
    const int err = errno;
    Discard();
    Fail(IoCodeOf(err), "Cannot replace ", err);
  }
  committed_ = true;
  // The rename is durable only once the folder's entry is on the disk.
  if (targetExisted_) {
    if (const int err = SyncFolder(FolderOf(targetHost_)); err != 0) Fail(101, "Write error in ", err);
  }
}

void TFileReplacement::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!inPlace_ && !committed_ && !tempHost_.empty()) ::unlink(tempHost_.c_str());
  if (!inPlace_) tempHost_.clear();
}

// ---- TCopySource ----------------------------------------------------------------

TCopySource::~TCopySource() { Close(); }

bool TCopySource::Open(StringView name) {
  Close();
  std::string host;
  int code = 0;
  if (!TranslateToHost(name, host, code)) {
    throw EInOutError(code == 2 ? 2 : 3, std::string_view((code == 2 ? "File not found: " : "Path not found: ") +
                                                          Quoted(name) + " (I/O error " +
                                                          std::to_string(code == 2 ? 2 : 3) + ")"));
  }
  return OpenHostPath(host, name);
}

bool TCopySource::OpenHostPath(const std::string& host, StringView name) {
  Close();
  problem_.clear();
  // Non-blocking, so that a FIFO or device cannot stall the open; neither
  // is copied from anyway.
  const int fd = OpenRetrying(host, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    int code = 5;
    std::string text = "Cannot open " + Quoted(name) + ": " + std::strerror(err);
    if (err == ENOENT) {
      struct stat parent;
      const bool folderThere = ::stat(FolderOf(host).c_str(), &parent) == 0 && S_ISDIR(parent.st_mode);
      code = folderThere ? 2 : 3;
      text = (folderThere ? "File not found: " : "Path not found: ") + Quoted(name);
    } else if (err == ENOTDIR || err == ENAMETOOLONG || err == ELOOP) {
      code = 3;
      text = "Path not found: " + Quoted(name);
    } else if (err == EMFILE || err == ENFILE) {
      code = 4;
    }
    throw EInOutError(code, std::string_view(text + " (I/O error " + std::to_string(code) + ")"));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw EInOutError(5, std::string_view("Cannot open " + Quoted(name) + ": " + std::strerror(err) +
                                          " (I/O error 5)"));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw EInOutError(5, std::string_view("Access denied: " + Quoted(name) + ": it is a folder (I/O error 5)"));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    problem_ = FromUtf8(std::string("it is ") + KindOf(st.st_mode) + ", not a file");
    return false;
  }
  if (!LockWhole(fd, F_RDLCK)) {  // someone of ours is writing it
    ::close(fd);
    problem_ = u"it is being written";
    return false;
  }
  // O_NONBLOCK stays: it changes nothing for a regular file.
  if (st.st_size > (1 << 20)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  fd_ = fd;
  size_ = st.st_size;
  blocks_ = st.st_blocks;
  modifiedNs_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  mode_ = st.st_mode & 07777;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  rangeCopy_ = true;
  skippedHoles_ = false;
  return true;
}

void TCopySource::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// ---- Moving the bytes --------------------------------------------------------------

namespace {

// The most bytes moved by one call of the host.
constexpr std::size_t kTransfer = 1 << 20;

std::uint8_t* TransferBuffer(std::size_t bytes) {
  thread_local std::vector<std::uint8_t> buffer;
  if (buffer.size() < bytes) buffer.resize(std::max(bytes, std::min<std::size_t>(kTransfer, 2 * buffer.size())));
  return buffer.data();
}

// Where a stretch of copying ended, as file offsets.
struct TStretch {
  std::int64_t doneTo = 0;
  std::int64_t readTo = 0;
  TCopyPiece::TFailure failure = TCopyPiece::kNone;
  int err = 0;
};

// A SIGPIPE raised by a write to a FIFO whose reader left would end the
// whole process; while this object lives the signal is held, and one that
// the writes raised is taken back (the write reports EPIPE instead).
class TPipeSignalHeld {
 public:
  TPipeSignalHeld() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    held_ = pthread_sigmask(SIG_BLOCK, &pipe, &previous_) == 0;
  }
  ~TPipeSignalHeld() {
    if (!held_) return;
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
      const struct timespec zero {};
      while (sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  TPipeSignalHeld(const TPipeSignalHeld&) = delete;
  TPipeSignalHeld& operator=(const TPipeSignalHeld&) = delete;

 private:
  sigset_t previous_;
  bool held_ = false;
  bool wasPending_ = false;
};

// Copies [from, from + count) through the buffer; `inOrder` writes at the
// target's own position (a device or FIFO) instead of at the same offset.
TStretch CopyThroughBuffer(int in, int out, std::int64_t from, std::int64_t count, bool inOrder) {
  TFileIo& io = FileIo();
  TStretch s;
  std::int64_t pos = from;
  const std::int64_t end = from + count;
  while (pos < end) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(end - pos, kTransfer));
    std::uint8_t* buffer = TransferBuffer(want);
    const long got = io.Read(in, buffer, want, pos);
    if (got < 0) return {pos, pos, TCopyPiece::kReadFailed, errno};
    if (got == 0) break;  // the source ends here
    const long put = io.Write(out, buffer, static_cast<std::size_t>(got), inOrder ? -1 : pos);
    if (put < got) return {pos + std::max(put, 0L), pos + got, TCopyPiece::kWriteFailed, errno};
    pos += got;
  }
  s.doneTo = s.readTo = pos;
  return s;
}

// Copies [from, from + count), inside the kernel while the file systems
// allow it.
TStretch CopyStretch(int in, int out, std::int64_t from, std::int64_t count, bool& rangeCopy) {
  TFileIo& io = FileIo();
  std::int64_t pos = from;
  const std::int64_t end = from + count;
  while (rangeCopy && pos < end) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(end - pos, kTransfer));
    const long n = io.CopyRange(in, pos, out, pos, want);
    if (n > 0) {
      pos += n;
      continue;
    }
    if (n < 0) {
      // EXDEV, EINVAL, ENOSYS, EOPNOTSUPP: these file systems (or this
      // kernel) cannot; the rest of the file goes through the buffer.
      // Any other error is met again there, which tells a failed read from
      // a failed write.
      rangeCopy = false;
    }
    // 0 before the expected end: the source shrank, or its file system
    // reports no bytes this way; the buffer tells which.
    break;
  }
  if (pos >= end) return {end, end, TCopyPiece::kNone, 0};
  return CopyThroughBuffer(in, out, pos, end - pos, false);
}

}  // namespace

TCopyPiece CopyFilePiece(TCopySource& from, TFileReplacement& to, std::int64_t offset, std::int64_t maxBytes) {
  TCopyPiece piece;
  if (maxBytes <= 0 || from.fd_ < 0 || to.Handle() < 0) return piece;
  auto result = [&](const TStretch& s) {
    piece.Done = s.doneTo - offset;
    piece.Read = s.readTo - offset;
    piece.Failure = s.failure;
    piece.Errno = s.err;
    return piece;
  };
  if (to.InPlace()) {
    TPipeSignalHeld held;
    return result(CopyThroughBuffer(from.fd_, to.Handle(), offset, maxBytes, true));
  }
  // The size the file had when opened, or has now for the later pieces of
  // a file that may grow.
  std::int64_t size = from.size_;
  std::int64_t blocks = from.blocks_;
  struct stat st;
  if (offset > 0) {
    const bool known = ::fstat(from.fd_, &st) == 0;
    size = known ? static_cast<std::int64_t>(st.st_size) : 0;
    blocks = known ? static_cast<std::int64_t>(st.st_blocks) : 0;
  }
  // At or past the size the file had: a read tells whether it ends there
  // (a file of /proc has no size, yet has contents).
  if (offset >= size) return result(CopyThroughBuffer(from.fd_, to.Handle(), offset, maxBytes, false));
  const std::int64_t end = std::min(offset + maxBytes, size);
  // A file that takes as many blocks as its size needs has no holes to
  // look for.
  if (blocks * 512 >= size) {
    const TStretch s = CopyStretch(from.fd_, to.Handle(), offset, end - offset, from.rangeCopy_);
    return result(s.failure != TCopyPiece::kNone || s.doneTo < end ? s : TStretch{end, end, TCopyPiece::kNone, 0});
  }
  std::int64_t pos = offset;
  while (pos < end) {
    // Only the stretches that hold data are copied; the holes between
    // them stay holes in the copy.
    off_t data = ::lseek(from.fd_, static_cast<off_t>(pos), SEEK_DATA);
    if (data < 0) data = errno == ENXIO ? static_cast<off_t>(end) : static_cast<off_t>(pos);
    if (data > pos) from.skippedHoles_ = true;
    if (data >= end) break;
    off_t hole = ::lseek(from.fd_, data, SEEK_HOLE);
    if (hole < 0 || hole > end) hole = static_cast<off_t>(end);
    const TStretch s = CopyStretch(from.fd_, to.Handle(), data, hole - data, from.rangeCopy_);
    if (s.failure != TCopyPiece::kNone || s.doneTo < hole) return result(s);
    pos = hole;
  }
  return result({end, end, TCopyPiece::kNone, 0});
}

// ---- The transfer itself -----------------------------------------------------------

namespace {

TFileIo& DefaultIo() {
  static TFileIo io;
  return io;
}

TFileIo*& CurrentIo() {
  static TFileIo* io = &DefaultIo();
  return io;
}

}  // namespace

long TFileIo::Read(int fd, void* buffer, std::size_t count, std::int64_t offset) {
  ssize_t n;
  do {
    n = ::pread(fd, buffer, count, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

long TFileIo::Write(int fd, const void* buffer, std::size_t count, std::int64_t offset) {
  const auto* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = offset < 0 ? ::write(fd, p + done, count - done)
                                 : ::pwrite(fd, p + done, count - done, static_cast<off_t>(offset) +
                                                                            static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) {
      errno = ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

long TFileIo::CopyRange(int in, std::int64_t inOffset, int out, std::int64_t outOffset, std::size_t count) {
  loff_t inPos = inOffset;
  loff_t outPos = outOffset;
  ssize_t n;
  do {
    n = ::copy_file_range(in, &inPos, out, &outPos, count, 0);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

TFileIo& FileIo() { return *CurrentIo(); }

TScopedFileIo::TScopedFileIo(TFileIo& io) : previous_(CurrentIo()) { CurrentIo() = &io; }

TScopedFileIo::~TScopedFileIo() { CurrentIo() = previous_; }

}  // namespace qmx

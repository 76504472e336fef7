#include "qmx/platform/file_ops.h"

#include "qmx/platform/path_mapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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
bool FollowLinks(std::string path, std::string& target, int& err) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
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
std::string RandomSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::uint64_t x = (static_cast<std::uint64_t>(ts.tv_nsec) << 20) ^ static_cast<std::uint64_t>(ts.tv_sec) ^
                    (static_cast<std::uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ull);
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

TFileReplacement::TFileReplacement(StringView fileName) : fileName_(fileName) {
  if (fileName.empty()) Fail(2, "File not found: ", ENOENT);
  std::string target;
  int err = 0;
  if (!FollowLinks(HostPathOf(fileName), target, err)) Fail(IoCodeOf(err), "Cannot replace ", err);
  targetHost_ = target;
  targetName_ = FromUtf8(target);
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) Fail(5, "Cannot replace ", EISDIR);
    // A file that may not be written is not replaced either: a rename would
    // get round its protection. Read-only means the owner's write bit is
    // clear, also for the superuser, whom access(2) lets write anything.
    if (S_ISREG(st.st_mode) && ((st.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0)) {
      Fail(5, "Access denied: ", EACCES);
    }
    if (!S_ISREG(st.st_mode)) {
      // A device or a pipe is no file that could be replaced (renaming a
      // file over /dev/null would be a disaster): it is written in place.
      tempName_ = targetName_;
      tempHost_ = targetHost_;
      inPlace_ = true;
      return;
    }
  }
  const std::string folder = FolderOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A short name, so that it fits wherever the target's name does.
    const std::string temp = folder + "/.~qmx" + RandomSuffix();
    int fd;
    do {
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      ::close(fd);
      tempHost_ = temp;
      tempName_ = FromUtf8(temp);
      return;
    }
    if (errno != EEXIST) {
      err = errno;
      Fail(IoCodeOf(err), "Cannot create a new version of ", err);
    }
  }
  Fail(5, "Cannot create a new version of ", EEXIST);
}

TFileReplacement::~TFileReplacement() {
  if (!committed_ && !inPlace_ && !tempHost_.empty()) ::unlink(tempHost_.c_str());
}

void TFileReplacement::Fail(int code, const std::string& what, int err) const {
  throw EInOutError(code, std::string_view(what + Quoted(fileName_) + ": " + std::strerror(err) + " (I/O error " +
                                           std::to_string(code) + ")"));
}

String TFileReplacement::Reworded(StringView message) const {
  String text(message);
  if (tempName_.empty()) return text;
  for (std::size_t at = text.find(tempName_); at != String::npos; at = text.find(tempName_, at + fileName_.size())) {
    text.replace(at, tempName_.size(), fileName_);
  }
  return text;
}

void TFileReplacement::Commit() {
  if (inPlace_) {
    committed_ = true;
    return;
  }
  const std::string& temp = tempHost_;
  const std::string& target = targetHost_;
  int fd;
  do {
    fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    Fail(IoCodeOf(err), "Cannot replace ", err);
  }
  // The mode the file had, or what a newly created file would get.
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  const mode_t mode = existed ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
  int rc = ::fchmod(fd, mode);
  if (rc == 0 && existed) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
      // Only a privileged process may give the file away; a group the
      // process belongs to is still taken. The mode is set again, since
      // changing the owner clears the set-id bits.
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
      rc = ::fchmod(fd, mode);
    }
  }
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    Fail(IoCodeOf(err), "Cannot replace ", err);
  }
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  const int syncErr = errno;
  ::close(fd);
  if (rc != 0) Fail(101, "Write error in ", syncErr);
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    Fail(IoCodeOf(err), "Cannot replace ", err);
  }
  committed_ = true;
  // The rename is durable only once the folder's entry is on the disk.
  if (const int err = SyncFolder(FolderOf(target)); err != 0) Fail(101, "Write error in ", err);
}

}  // namespace qmx

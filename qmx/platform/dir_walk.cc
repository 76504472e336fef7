/*
 * Wraps POSIX calls for folder walks: listing a folder through one open descriptor, creating
 * folders, recreating links, FIFOs and device nodes, probing readability, and deciding containment
 * by device and inode. ListHostFolder opens the folder once and records its identity with fstat.
 * It reads entries through fdopendir and calls fstatat on the same descriptor only for unknown
 * kinds or requested sizes. All path arithmetic is textual, through WithoutTrailingSlashes and
 * ParentOf, which HostFolderWithin combines with realpath to climb from the deepest existing
 * ancestor. The functions that report failures do so with C error numbers.
 */
#include "qmx/platform/dir_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qmx {

namespace {

THostEntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return THostEntryKind::kFile;
  if (S_ISDIR(mode)) return THostEntryKind::kFolder;
  if (S_ISLNK(mode)) return THostEntryKind::kLink;
  if (S_ISFIFO(mode)) return THostEntryKind::kFifo;
  if (S_ISCHR(mode)) return THostEntryKind::kCharDevice;
  if (S_ISBLK(mode)) return THostEntryKind::kBlockDevice;
  // Any mode not matched above, including types the enum has no value for, is reported as kSocket.
  return THostEntryKind::kSocket;
}

bool KindOfDirent(unsigned char type, THostEntryKind& kind) {
  switch (type) {
    case DT_REG: kind = THostEntryKind::kFile; return true;
    case DT_DIR: kind = THostEntryKind::kFolder; return true;
    case DT_LNK: kind = THostEntryKind::kLink; return true;
    case DT_FIFO: kind = THostEntryKind::kFifo; return true;
    case DT_CHR: kind = THostEntryKind::kCharDevice; return true;
    case DT_BLK: kind = THostEntryKind::kBlockDevice; return true;
    case DT_SOCK: kind = THostEntryKind::kSocket; return true;
    // DT_UNKNOWN and any other value return false, so the caller falls back to fstatat for the
    // kind.
    default: return false;
  }
}

// A lone "/" stays intact: "a//" gives "a", while "/" stays "/".
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Textual parent: "a" gives ".", "/a" gives "/", and "a/b/c" gives "a/b"; "/" and "." are their
// own parents, which ends upward climbs.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

bool ListHostFolder(const std::string& dir, bool sizes, std::vector<THostEntry>& entries, THostFolderId& id,
                    int& errorNumber, bool followLink) {
  entries.clear();
  const std::string path = WithoutTrailingSlashes(dir.empty() ? std::string(".") : dir);
  // O_DIRECTORY makes a non-folder fail, and O_NOFOLLOW makes a link in the last component fail
  // instead of being entered.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    errorNumber = errno;
    return false;
  }
  struct stat self;
  if (::fstat(fd, &self) != 0) {
    errorNumber = errno;
    ::close(fd);
    return false;
  }
  id.Device = self.st_dev;
  id.Inode = self.st_ino;
  // From here the DIR owns fd and closedir releases it; fd is still used below for fstatat
  // relative to this folder.
  std::unique_ptr<DIR, DirCloser> d(::fdopendir(fd));
  if (!d) {
    errorNumber = errno;
    ::close(fd);
    return false;
  }
  for (;;) {
    // readdir returns null both at the end and on error, so errno is cleared first to tell the two
    // apart.
    errno = 0;
    const dirent* e = ::readdir(d.get());
    if (e == nullptr) {
      if (errno != 0) {
        errorNumber = errno;
        return false;
      }
      break;
    }
    // Skips exactly "." and ".."; names such as "..x" are kept.
    if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
    THostEntry entry;
    entry.Name = e->d_name;
    const bool known = KindOfDirent(e->d_type, entry.Kind);
    // A stat is paid only for an unknown kind, or for a file's size when sizes is set; with sizes
    // off, files keep Size 0.
    if (!known || (sizes && entry.Kind == THostEntryKind::kFile)) {
      struct stat st;
      // AT_SYMLINK_NOFOLLOW keeps a link reported as kLink; any failure, such as the entry being
      // removed after readdir, marks it kVanished.
      if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        entry.Kind = THostEntryKind::kVanished;
      } else {
        entry.Kind = KindOfMode(st.st_mode);
        if (S_ISREG(st.st_mode)) entry.Size = static_cast<std::int64_t>(st.st_size);
      }
    }
    entries.push_back(std::move(entry));
  }
  errorNumber = 0;
  return true;
}

bool HostPathIsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeHostFolder(const std::string& path, int& errorNumber) {
  const std::string p = WithoutTrailingSlashes(path);
  // The 0777 given to mkdir is narrowed by the process umask.
  if (::mkdir(p.c_str(), 0777) == 0) {
    errorNumber = 0;
    return true;
  }
  errorNumber = errno;
  struct stat st;
  // An existing entry counts as success only when lstat sees a real folder; a file or a link to a
  // folder gives ENOTDIR, and other errors keep mkdir's errno.
  if (errorNumber == EEXIST) {
    if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      errorNumber = 0;
      return true;
    }
    errorNumber = ENOTDIR;
  }
  return false;
}

bool CopyHostSpecialEntry(const std::string& from, const std::string& to, bool keepAttributes, int& errorNumber) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) {
    errorNumber = errno;
    return false;
  }
  // Only links, FIFOs and device nodes go on; a socket gives ENOTSUP, and a file or folder gives
  // EINVAL.
  if (S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
    errorNumber = S_ISSOCK(st.st_mode) ? ENOTSUP : EINVAL;
    return false;
  }
  const std::string target = WithoutTrailingSlashes(to);
  struct stat there;
  const bool exists = ::lstat(target.c_str(), &there) == 0;
  if (exists && S_ISDIR(there.st_mode)) {
    errorNumber = EISDIR;
    return false;
  }
  std::string linkText;
  if (S_ISLNK(st.st_mode)) {
    // The size lstat reports may be short of the text for some file
    // systems (0 on /proc): grow until the text fits.
    std::size_t room = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 256;
    // readlink neither terminates nor reports truncation, so n equal to room may mean the text was
    // cut. For example, st_size 0 gives room 256, and a 256-byte result retries with 512.
    for (;;) {
      linkText.resize(room);
      const ssize_t n = ::readlink(from.c_str(), linkText.data(), room);
      if (n < 0) {
        errorNumber = errno;
        return false;
      }
      if (static_cast<std::size_t>(n) < room) {
        linkText.resize(static_cast<std::size_t>(n));
        break;
      }
      room *= 2;
    }
  }
  // Made under a free name beside the target, then renamed over it: an
  // existing entry is replaced in one step, never written through.
  static std::atomic<unsigned long> counter{0};
  const std::string folder = ParentOf(target);
  std::string temp;
  for (int attempt = 0;; ++attempt) {
    // Names look like "dir/.~1234-7.entry", built from the pid and a process-wide counter; up to
    // 101 tries are made while the name is taken, then the errno is returned.
    temp = folder + "/.~" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".entry";
    // mknod gets the type bits and permissions, which the umask narrows; st_rdev carries the
    // device number.
    const int made = S_ISLNK(st.st_mode)
                         ? ::symlink(linkText.c_str(), temp.c_str())
                         : ::mknod(temp.c_str(), st.st_mode & (S_IFMT | 07777), st.st_rdev);
    if (made == 0) break;
    if (errno != EEXIST || attempt >= 100) {
      errorNumber = errno;
      return false;
    }
  }
  // Only the modification time is copied, and the access time is left alone. AT_SYMLINK_NOFOLLOW
  // sets a link's own time, and a failure of utimensat is ignored.
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = st.st_mtim;
  ::utimensat(AT_FDCWD, temp.c_str(), times, AT_SYMLINK_NOFOLLOW);
  // chmod restores the bits the umask removed; links are skipped because chmod would act on what
  // they lead to.
  if (!S_ISLNK(st.st_mode) && keepAttributes && ::chmod(temp.c_str(), st.st_mode & 07777) != 0) {
    errorNumber = errno;
    ::unlink(temp.c_str());
    return false;
  }
  // rename replaces any non-folder target in one step; on failure the temporary entry is removed.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    errorNumber = errno;
    ::unlink(temp.c_str());
    return false;
  }
  errorNumber = 0;
  return true;
}

int HostOpenForReadError(const std::string& path) {
  // O_NONBLOCK keeps a FIFO with no writer from blocking the open; O_NOFOLLOW makes a link as the
  // last component fail with ELOOP.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

bool HostFolderWithin(const std::string& inner, const std::string& outer) {
  struct stat out;
  // stat follows links, so outer is identified by the folder it leads to.
  if (::stat(outer.c_str(), &out) != 0) return false;
  // The deepest part of `inner` that exists; the rest would be created
  // inside it.
  std::string existing = WithoutTrailingSlashes(inner.empty() ? std::string(".") : inner);
  struct stat st;
  // Climbs textually until a path exists. For example, "/a/b/new/x" with only /a/b present stops
  // at /a/b, and reaching "/" or "." without success returns false.
  while (::stat(existing.c_str(), &st) != 0) {
    const std::string parent = ParentOf(existing);
    if (parent == existing) return false;
    existing = parent;
  }
  // realpath allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(existing.c_str(), nullptr), &std::free);
  if (!real) return false;
  // The real path has no links left: its textual parents are the folders
  // that hold it.
  std::string p = real.get();
  // Walks from the real path up to "/", matching each ancestor's device and inode against outer;
  // inner equal to outer matches on the first step.
  for (;;) {
    if (::stat(p.c_str(), &st) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino) return true;
    if (p == "/") return false;
    p = ParentOf(p);
  }
}

// The strerror text is taken as UTF-8.
String SystemErrorText(int errorNumber) { return FromUtf8(std::strerror(errorNumber)); }

}  // namespace qmx

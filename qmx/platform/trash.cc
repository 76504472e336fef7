/*
 * Moves a file into a desktop trash folder. MoveFileToTrash turns the name into an absolute host
 * path, refuses missing files and folders, and tries the home trash through MoveInto first. Only a
 * failure with EXDEV, meaning the file is on another file system, leads it to find that file
 * system's top folder and try $top/.Trash/$uid and then $top/.Trash-$uid, recording the path
 * relative to the top. MoveInto claims a name by creating its .trashinfo file exclusively before
 * it renames the file in. A string guarded by a mutex overrides the home trash while a
 * TScopedTrashFolder lives.
 */
#include "qmx/platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "qmx/platform/path_mapper.h"

namespace qmx {

namespace {

// The mutex and the override are function-local statics, so they are built on first use whatever
// the order of static initialization.
std::mutex& Mu() {
  static std::mutex mu;
  return mu;
}

// An empty string means there is no override.
std::string& Override() {
  static std::string folder;
  return folder;
}

// Keeps letters, digits, '/', '-', '_', '.' and '~', and turns every other byte into %XX with
// uppercase hex. A space becomes "%20", and each byte of a multi-byte UTF-8 character is encoded
// on its own.
std::string PercentEncoded(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                      c == '-' || c == '_' || c == '.' || c == '~';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Creates the folder `dir` (mode 0700) unless it is there; with
// `withParents` its missing parents too, each 0700, as the home trash's
// parents are made when the user's data folder does not exist yet.
bool EnsureDir(const std::string& dir, bool withParents = false) {
  struct stat st;
  if (withParents) {
    // The search starts at index 1 so the leading '/' is skipped. For "/a/b/Trash" it creates "/a"
    // and then "/a/b" before the final mkdir.
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
      const std::string part = dir.substr(0, slash);
      // EEXIST is accepted for parents without checking that they are folders. A parent that is a
      // plain file makes the final mkdir fail with ENOTDIR.
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  if (::mkdir(dir.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  // Because lstat does not follow links, a symlink at dir is not a folder here and is refused with
  // ENOTDIR.
  if (::lstat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    // errno is set so that the caller's Because has a reason to report.
    errno = ENOTDIR;
    return false;
  }
  return true;
}

std::string Because(const std::string& step, int err) { return step + ": " + std::strerror(err); }

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A short write is resumed at done, and a write interrupted by a signal (EINTR) is retried.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Moves `file` into the trash folder `trash`, recording `recordedPath`.
// False with `reason` set (and errno kept) when it fails.
bool MoveInto(const std::string& trash, const std::string& file, const std::string& recordedPath, bool withParents,
              std::string& reason) {
  for (const std::string& dir : {trash, trash + "/files", trash + "/info"}) {
    // Parents are created only for the trash folder itself; files and info are made directly
    // inside it.
    if (!EnsureDir(dir, withParents && dir == trash)) {
      const int err = errno;
      reason = Because("cannot create the trash folder " + dir, err);
      errno = err;
      return false;
    }
  }
  // If file had no '/', find_last_of would give npos, and adding 1 makes it 0, so base would be
  // the whole string.
  std::string base = file.substr(file.find_last_of('/') + 1);
  char when[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // The deletion time is local time in the form YYYY-MM-DDTHH:MM:SS, with no zone.
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string info = "[Trash Info]\nPath=" + PercentEncoded(recordedPath) + "\nDeletionDate=" + when + "\n";
  for (int n = 1; n < 100000; ++n) {
    const std::string name = n == 1 ? base : base + "." + std::to_string(n);
    const std::string infoFile = trash + "/info/" + name + ".trashinfo";
    const std::string target = trash + "/files/" + name;
    // O_EXCL makes the open fail when the info name already exists, so two movers cannot claim the
    // same name. EEXIST just moves on to the next suffix.
    const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const int err = errno;
      reason = Because("cannot write " + infoFile, err);
      errno = err;
      return false;
    }
    struct stat st;
    // A file under files/ with no info file also blocks the name. The info file just created is
    // removed and the next suffix is tried.
    if (::lstat(target.c_str(), &st) == 0) {  // a stray file without info
      ::close(fd);
      ::unlink(infoFile.c_str());
      continue;
    }
    const bool written = WriteAll(fd, info);
    const int writeErr = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
      const int err = written ? errno : writeErr;
      ::unlink(infoFile.c_str());
      reason = Because("cannot write " + infoFile, err);
      errno = err;
      return false;
    }
    // rename fails with EXDEV when the trash is on another file system. The info file is removed
    // and errno is kept, so MoveFileToTrash can see EXDEV.
    if (::rename(file.c_str(), target.c_str()) != 0) {
      const int err = errno;
      ::unlink(infoFile.c_str());
      reason = Because("cannot move it into " + trash, err);
      errno = err;
      return false;
    }
    return true;
  }
  // Reached when every suffix from 1 to 99999 is taken.
  reason = "no free name in " + trash;
  errno = EEXIST;
  return false;
}

// The top folder of the file system that holds `path`.
std::string TopFolderOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "/";
  std::string cur = path;
  for (;;) {
    const std::size_t slash = cur.find_last_of('/');
    const std::string parent = slash == 0 || slash == std::string::npos ? "/" : cur.substr(0, slash);
    struct stat pst;
    if (::stat(parent.c_str(), &pst) != 0 || pst.st_dev != st.st_dev) return cur;
    if (parent == "/") return parent;
    cur = parent;
  }
}

}  // namespace

std::string HomeTrashFolder() {
  {
    std::lock_guard<std::mutex> lock(Mu());
    if (!Override().empty()) return Override();
  }
  // XDG_DATA_HOME is used only when it is an absolute path. Otherwise HOME is used, falling back
  // to /root when HOME is unset or empty.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && home[0] != '\0' ? home : "/root") + "/.local/share/Trash";
}

TTrashOutcome MoveFileToTrash(StringView name) {
  TTrashOutcome outcome;
  std::string host;
  int code = 0;
  if (!TranslateToHost(name, host, code)) {
    outcome.Reason = "path not found";
    return outcome;
  }
  // A relative host path is made absolute so that the recorded path and TopFolderOf both work from
  // the root.
  if (host[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
      outcome.Reason = Because("cannot tell the current folder", errno);
      return outcome;
    }
    host = std::string(cwd) + "/" + host;
  }
  struct stat st;
  // lstat is used, so a symbolic link is trashed as the link itself. A link that points at a
  // folder is not refused as a folder.
  if (::lstat(host.c_str(), &st) != 0) {
    outcome.Reason = std::strerror(errno);
    return outcome;
  }
  if (S_ISDIR(st.st_mode)) {
    outcome.Reason = "it is a folder";
    return outcome;
  }
  const std::string home = HomeTrashFolder();
  if (MoveInto(home, host, host, true, outcome.Reason)) {
    outcome.Moved = true;
    outcome.Trash = home;
    return outcome;
  }
  // Only a cross-device failure leads to another trash; any other failure returns with the home
  // trash's reason.
  if (errno != EXDEV) return outcome;
  // Another file system: its own trash, with a path relative to its top.
  outcome.Reason.clear();
  const std::string dir = host.substr(0, host.find_last_of('/'));
  const std::string top = TopFolderOf(dir.empty() ? "/" : dir);
  const std::string uid = std::to_string(static_cast<unsigned long>(::getuid()));
  // The top folder and its slash are cut off. For host /mnt/usb/docs/a.txt with top /mnt/usb this
  // gives "docs/a.txt". When top is "/", only the leading slash is cut.
  const std::string relative = host.substr(top == "/" ? 1 : top.size() + 1);
  struct stat shared;
  const std::string sharedDir = (top == "/" ? "" : top) + "/.Trash";
  // The shared .Trash is used only when lstat shows a real folder, not a link, with the sticky bit
  // set. The per-user folder inside it is created without parents.
  if (::lstat(sharedDir.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) != 0) {
    if (MoveInto(sharedDir + "/" + uid, host, relative, false, outcome.Reason)) {
      outcome.Moved = true;
      outcome.Trash = sharedDir + "/" + uid;
      return outcome;
    }
  }
  const std::string own = (top == "/" ? "" : top) + "/.Trash-" + uid;
  if (MoveInto(own, host, relative, false, outcome.Reason)) {
    outcome.Moved = true;
    outcome.Trash = own;
    // On success the reason is cleared, because the shared-trash attempt may have set it.
    outcome.Reason.clear();
  }
  return outcome;
}

TScopedTrashFolder::TScopedTrashFolder(std::string folder) {
  std::lock_guard<std::mutex> lock(Mu());
  // The previous override is saved, so nested scopes restore in turn.
  previous_ = Override();
  Override() = std::move(folder);
}

TScopedTrashFolder::~TScopedTrashFolder() {
  std::lock_guard<std::mutex> lock(Mu());
  Override() = previous_;
}

}  // namespace qmx

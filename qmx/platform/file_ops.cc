#include "qmx/platform/file_ops.h"

#include "qmx/platform/path_mapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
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

String TemporaryFileNameBeside(StringView fileName) {
  static std::atomic<unsigned long> counter{0};
  const std::string pid = std::to_string(static_cast<long>(::getpid()));
  for (;;) {
    String name(fileName);
    name += FromUtf8(".~" + pid + "-" + std::to_string(++counter) + ".tmp");
    struct stat st;
    if (::lstat(HostPathOf(name).c_str(), &st) != 0) return name;
  }
}

}  // namespace qmx

#include "qmx/platform/file_identity.h"

#include "qmx/platform/path_mapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qmx {

bool SameFile(StringView a, StringView b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa;
  struct stat sb;
  if (::stat(HostPathOf(a).c_str(), &sa) != 0) return false;
  if (::stat(HostPathOf(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool CreateFileIfMissing(StringView fileName) {
  if (fileName.empty()) return false;
  const std::string path = HostPathOf(fileName);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return true;
  // O_CREAT without O_TRUNC, so a file that appears meanwhile is opened as
  // it is; O_NONBLOCK, so that a pipe appearing there cannot make the open
  // wait for a reader.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ::stat(path.c_str(), &st) == 0;
  ::close(fd);
  return true;
}

}  // namespace qmx

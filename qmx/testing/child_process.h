// Runs a piece of a test in a forked child process and hands its text back,
// for tests of what a child inherits from its parent (random sources, say).
// Header only.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace qmx::testing {

// Forks; the child runs `work` and writes what it returns to a pipe, the
// parent reads it and waits for the child. "child failed" when the pipe or
// the fork fails, or the child does not exit normally with status 0.
inline std::string OutputOfChild(const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return "child failed";
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return "child failed";
  }
  if (pid == 0) {
    ::close(fds[0]);
    const std::string out = work();
    const ssize_t written = ::write(fds[1], out.data(), out.size());
    ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return out;
}

}  // namespace qmx::testing

// qmx copy: copies one file with a progress line; Ctrl-C stops it.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "qmx/filesys/file_operations.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/string.h"
#include "tools/qmx/shared/command.h"
#include "tools/qmx/shared/copy_progress.h"

namespace qmx::tool {
namespace {

// Maps the negative status codes of FileCopyFeedBk to words, e.g. -3 gives "cannot write the
// destination". Any other code gives "failed". It is only called once the status is known to be
// nonzero.
const char* StatusText(Integer status) {
  switch (status) {
    case -1: return "cannot open the source";
    case -2: return "cannot create the destination";
    case -3: return "cannot write the destination";
    case -4: return "cannot read the source";
    default: return "failed";
  }
}

// Returns the exit code listed in the help text. It checks the arguments, runs the copy with
// progress reports, and then reports in a fixed order: a thrown error, a failing status, an
// interruption, and last success.
int RunCopy(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << "qmx copy: expected SRC and DST (see qmx copy --help)\n";
    return 2;
  }
  const String source = FromUtf8(args[0]);
  const String dest = FromUtf8(args[1]);
  // The progress line starts with the first report, which brings the size.
  std::optional<CopyProgress> progress;
  // Asked once, before the copy, and passed to the progress line when it is created.
  const bool terminal = StderrIsTerminal();
  // Closes the progress line only if a first report created one. A copy that fails before any
  // report therefore prints no progress line.
  auto finish = [&] {
    if (progress) progress->Finish();
  };
  // Kept alive for the whole copy. Its Interrupted() is consulted only after FileCopyFeedBk has
  // returned.
  AbortOnInterrupt interrupt;
  Integer status = 0;
  std::int64_t copied = 0;
  String reason;
  try {
    // Each report brings the bytes copied so far and the total size. `copied` keeps the latest
    // count, which the final messages print.
    status = FileCopyFeedBk(
        source, dest, true,
        [&](std::int64_t bytes, std::int64_t size) {
          // Created on the first report, when the total size is first known, for a single file;
          // later reports only update it.
          if (!progress) progress.emplace(err, terminal, size, 1);
          copied = bytes;
          progress->Update(bytes, 1, args[0]);
        },
        reason);
  } catch (const EInOutError& e) {
    // The progress line is closed before the error message is written.
    finish();
    err << "qmx copy: " << e.what() << "\n";
    return 1;
  }
  finish();
  // A failing status is reported before any interruption, so a copy that both fails and is
  // interrupted exits 1, not 130.
  if (status != 0) {
    err << "qmx copy: " << StatusText(status);
    // Adds the library's own explanation only when it gave one; the numeric status always follows
    // in parentheses.
    if (!reason.empty()) err << ": " << ToUtf8(reason);
    err << " (" << status << ")\n";
    return 1;
  }
  // Reached with status 0. The copy stopped early, so the last reported byte count is shown
  // instead of a success line.
  if (AbortOnInterrupt::Interrupted()) {
    err << "qmx copy: interrupted after " << ByteText(static_cast<double>(copied)) << "\n";
    return 130;
  }
  // `copied` is the last reported count; if no report ever came, this prints 0.
  out << "copied " << copied << " bytes\n";
  return 0;
}

}  // namespace

// Registers the command under "copy" with its one-line summary, its help text and RunCopy as the
// handler.
QMX_COMMAND("copy", "copy a file, with a progress line",
            "usage: qmx copy SRC DST\n\n"
            "Copies the file SRC to DST (into DST under the source's name when DST is\n"
            "a folder), keeping the modification time and permissions. Names may be\n"
            "host paths or drive names such as C:\\tmp\\file (C: is /). The copy is\n"
            "written beside DST with its final permissions and renamed over it when\n"
            "complete; a symbolic link DST is followed (the link stays), a device or\n"
            "FIFO is written in place (a FIFO that no process reads is refused), and\n"
            "holes of a sparse SRC stay holes. A progress line (bytes, rate) is drawn\n"
            "when standard error is a terminal; Ctrl-C stops the copy after its\n"
            "current block and leaves an existing DST as it was.\n\n"
            "Exits 0 on success, 1 when the copy fails, 130 when interrupted, 2 on a\n"
            "usage error.\n",
            &RunCopy);

}  // namespace qmx::tool

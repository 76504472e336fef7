// qmx copy: copies one file with a progress line; Ctrl-C stops it.
#include <ostream>
#include <string>

#include "qmx/filesys/file_info.h"
#include "qmx/filesys/file_operations.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/string.h"
#include "tools/qmx/command.h"
#include "tools/qmx/copy_progress.h"

namespace qmx::tool {
namespace {

// Words for FileCopyFeedBk's negative codes. Any other nonzero code reads "failed".
const char* StatusText(Integer status) {
  switch (status) {
    case -1: return "cannot open the source";
    case -2: return "cannot create the destination";
    case -3: return "cannot write the destination";
    case -4: return "cannot read the source";
    default: return "failed";
  }
}

int RunCopy(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << "qmx copy: expected SRC and DST (see qmx copy --help)\n";
    return 2;
  }
  const String source = FromUtf8(args[0]);
  const String dest = FromUtf8(args[1]);
  // A negative size is clamped to 0 for the progress total. The copy itself still runs and reports
  // its own status.
  const Integer size = GetFileSize(source);
  CopyProgress progress(err, StderrIsTerminal(), size < 0 ? 0 : size, 1);
  // The interrupt guard is held for the whole copy, and its Interrupted flag is read only after
  // the copy returns.
  AbortOnInterrupt interrupt;
  Integer status = 0;
  try {
    // Each callback passes the bytes copied so far. Its second argument is ignored, and the file
    // count stays at 1.
    status = FileCopyFeedBk(source, dest, true, [&](Integer bytes, Integer) { progress.Update(bytes, 1, args[0]); });
  } catch (const EInOutError& e) {
    // Finish runs before any message is written to err, on this error path as on the normal one.
    progress.Finish();
    err << "qmx copy: " << e.what() << "\n";
    return 1;
  }
  progress.Finish();
  // A nonzero status is checked before the interrupt, so a failed copy exits 1 even when Ctrl-C
  // was pressed.
  if (status != 0) {
    err << "qmx copy: " << StatusText(status) << " (" << status << ")\n";
    return 1;
  }
  if (AbortOnInterrupt::Interrupted()) {
    err << "qmx copy: interrupted after " << ByteText(static_cast<double>(progress.BytesDone())) << "\n";
    return 130;
  }
  out << "copied " << progress.BytesDone() << " bytes\n";
  return 0;
}

}  // namespace

QMX_COMMAND("copy", "copy a file, with a progress line",
            "usage: qmx copy SRC DST\n\n"
            "Copies the file SRC to DST (into DST under the source's name when DST is\n"
            "a folder), keeping the modification time and permissions. Names may be\n"
            "host paths or drive names such as C:\\tmp\\file (C: is /). A progress\n"
            "line (bytes, rate) is drawn when standard error is a terminal; Ctrl-C\n"
            "stops the copy after its current block and leaves an existing DST as it\n"
            "was.\n\n"
            "Exits 0 on success, 1 when the copy fails, 130 when interrupted, 2 on a\n"
            "usage error.\n",
            &RunCopy);

}  // namespace qmx::tool

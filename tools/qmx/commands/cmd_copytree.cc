// qmx copytree: copies a folder tree with a progress line; Ctrl-C stops it.
#include <ostream>
#include <string>

#include "qmx/filesys/file_info.h"
#include "qmx/filesys/file_operations.h"
#include "qmx/platform/string.h"
#include "tools/qmx/shared/command.h"
#include "tools/qmx/shared/copy_progress.h"

namespace qmx::tool {
namespace {

// Returns the exit code described in the help text. It checks the arguments and the source,
// measures the tree only for a terminal, copies with progress, and then reports interruption,
// refusal, per-entry problems and the summary in that order.
int RunCopyTree(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << "qmx copytree: expected SRC and DST (see qmx copytree --help)\n";
    return 2;
  }
  const String source = FromUtf8(args[0]);
  const String dest = FromUtf8(args[1]);
  // A missing or non-folder SRC fails with 1 before any measuring or copying starts.
  if (!DirExists(source)) {
    err << "qmx copytree: no such folder: " << args[0] << "\n";
    return 1;
  }
  // The totals for the bar need one walk over the source first (one listing
  // per folder, one stat per file), worth it only when the bar is shown.
  const bool terminal = StderrIsTerminal();
  // Built with zero totals. Without a terminal they stay zero, since the walk below that would set
  // them is skipped.
  CopyProgress progress(err, terminal, 0, 0);
  if (terminal) {
    // The callback passes the running file count to the progress line's "counting" display while
    // the walk goes on.
    const TTreeTotals totals =
        MeasureFileTree(source, [&progress](std::int64_t filesSoFar) { progress.Counting(filesSoFar); });
    // Sets the bar's totals from the finished walk, before the copy begins.
    progress.SetTotals(totals.Bytes, totals.Files);
  }
  AbortOnInterrupt interrupt;
  Integer files = 0;
  TTreeCopyReport report;
  // Each report brings the bytes so far, the current entry name and its file number; the second
  // value is ignored. `files` keeps the last file number for the interruption message.
  CopyFileTree(
      source, dest, true,
      [&](std::int64_t copied, std::int64_t, const String& name, Integer fileNumber) {
        files = fileNumber;
        progress.Update(copied, fileNumber, ToUtf8(name));
      },
      report);
  progress.Finish();
  // Interruption is checked first, so an interrupted copy exits 130 even if the report also shows
  // a refusal or problems.
  if (AbortOnInterrupt::Interrupted()) {
    err << "qmx copytree: interrupted after " << files << " files\n";
    return 130;
  }
  // A refused destination means nothing was copied, so no summary line is printed.
  if (report.Refused) {
    err << "qmx copytree: nothing copied: the destination is the source or lies inside it\n";
    return 1;
  }
  // Every failed entry is named before the summary, and the summary is still printed when some
  // failed.
  for (const TTreeEntryProblem& p : report.NotCopied) {
    err << "qmx copytree: not copied: " << ToUtf8(p.Name) << ": " << ToUtf8(p.Reason) << "\n";
  }
  // The byte total is the progress object's own count from the copy reports, not a field of the
  // report.
  out << "copied " << report.FilesCopied << " files, " << progress.BytesDone() << " bytes";
  if (report.EntriesCopied > 0) out << ", " << report.EntriesCopied << " links and special files";
  out << "\n";
  // Flushed so that a failed write to standard output shows in `out`'s state when it is tested
  // below.
  out.flush();
  // Partial failure exits 1, after both the per-entry lines and the summary have been written.
  if (!report.NotCopied.empty()) {
    err << "qmx copytree: " << report.NotCopied.size() << " entries could not be copied\n";
    return 1;
  }
  // A failed write to standard output turns an otherwise complete copy into exit 1.
  return out ? 0 : 1;
}

}  // namespace

// Registers the command under "copytree" with its summary, help text and RunCopyTree as the
// handler.
QMX_COMMAND("copytree", "copy a folder tree, with a progress line",
            "usage: qmx copytree SRC DST\n\n"
            "Copies the folder SRC with everything in it (hidden files included) into\n"
            "DST, creating DST as needed and keeping times and permissions. Symbolic\n"
            "links are copied as links with the same target (never followed), FIFOs\n"
            "and device nodes are recreated, sockets are not copied. A destination\n"
            "that is SRC or lies inside it (also through a link) is refused. A\n"
            "progress line (bytes, files, rate; \"counting\" while the source is\n"
            "measured) is drawn when standard error is a terminal; Ctrl-C stops the\n"
            "copy after the current block. Each entry not copied is named on standard\n"
            "error with the reason.\n\n"
            "Exits 0 when everything was copied, 1 when SRC is no folder, when DST is\n"
            "refused or when entries could not be copied, 130 when interrupted, 2 on\n"
            "a usage error.\n",
            &RunCopyTree);

}  // namespace qmx::tool

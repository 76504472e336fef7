// qmx copytree: copies a folder tree with a progress line; Ctrl-C stops it.
#include <algorithm>
#include <ostream>
#include <string>

#include "qmx/filesys/file_info.h"
#include "qmx/filesys/file_operations.h"
#include "qmx/platform/string.h"
#include "tools/qmx/command.h"
#include "tools/qmx/copy_progress.h"

namespace qmx::tool {
namespace {

// The folder `dir` followed by a separator of its own style.
String WithSeparator(const String& dir) {
  String out = dir;
  const bool host = !(out.size() >= 2 && out[1] == u':') && out.find(u'\\') == String::npos;
  if (out.empty() || (out.back() != u'\\' && out.back() != u'/')) out += host ? u'/' : u'\\';
  return out;
}

int RunCopyTree(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << "qmx copytree: expected SRC and DST (see qmx copytree --help)\n";
    return 2;
  }
  const String source = FromUtf8(args[0]);
  const String dest = FromUtf8(args[1]);
  if (!DirExists(source)) {
    err << "qmx copytree: no such folder: " << args[0] << "\n";
    return 1;
  }
  // The totals for the bar need one walk over the source first, worth it
  // only when the bar is shown.
  std::int64_t totalBytes = 0;
  Integer totalFiles = 0;
  const bool terminal = StderrIsTerminal();
  if (terminal) {
    TStringList files;
    ScanFilesToStrList(WithSeparator(source) + u"*.*", true, &files, nullptr);
    for (const String& f : files) totalBytes += std::max<Integer>(GetFileSize(f), 0);
    totalFiles = files.Count();
  }
  CopyProgress progress(err, terminal, totalBytes, totalFiles);
  AbortOnInterrupt interrupt;
  // Each file's last call reports its final count: short of the size means
  // the file failed (or was cut by an abort).
  Integer files = 0, incomplete = 0;
  Integer lastCopied = 0, lastSize = 0;
  auto closeFile = [&] {
    if (files > 0 && lastCopied < lastSize) ++incomplete;
  };
  CopyFileTree(source, dest, true, [&](Integer copied, Integer size, const String& name, Integer fileNumber) {
    if (fileNumber != files) {
      closeFile();
      files = fileNumber;
    }
    lastCopied = copied;
    lastSize = size;
    progress.Update(copied, fileNumber, ToUtf8(name));
  });
  closeFile();
  progress.Finish();
  if (AbortOnInterrupt::Interrupted()) {
    err << "qmx copytree: interrupted after " << files << " files\n";
    return 130;
  }
  if (files == 0 && !DirEmpty(source)) {
    err << "qmx copytree: nothing copied: the destination is the source or lies inside it\n";
    return 1;
  }
  out << "copied " << files - incomplete << " files, " << progress.BytesDone() << " bytes\n";
  if (incomplete > 0) {
    err << "qmx copytree: " << incomplete << " files could not be copied\n";
    return 1;
  }
  return 0;
}

}  // namespace

QMX_COMMAND("copytree", "copy a folder tree, with a progress line",
            "usage: qmx copytree SRC DST\n\n"
            "Copies the folder SRC with everything in it (hidden files included) into\n"
            "DST, creating DST as needed and keeping times and permissions. A\n"
            "destination inside the source is refused. A progress line (bytes, files,\n"
            "rate) is drawn when standard error is a terminal; Ctrl-C stops the copy\n"
            "after the current block.\n\n"
            "Exits 0 on success, 1 when SRC is no folder, when DST lies inside it or\n"
            "when files could not be copied,\n"
            "130 when interrupted, 2 on a usage error.\n",
            &RunCopyTree);

}  // namespace qmx::tool

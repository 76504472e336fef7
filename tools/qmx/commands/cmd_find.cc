// qmx find: lists the files that match a mask, optionally through subfolders.
#include <ostream>
#include <string>

#include "qmx/filesys/file_operations.h"
#include "qmx/platform/string.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Collects the options and exactly one MASK, then prints every file ScanFiles reports for it;
// returns 2 on a usage error, 1 when the output stream fails, and 0 otherwise, also when nothing
// matched.
int RunFind(const Args& args, std::ostream& out, std::ostream& err) {
  // options turns false at the first "--", after which every argument, even one starting with '-',
  // is taken as the mask or as an extra operand.
  bool recurse = false, nulEnds = false, driveForm = false, options = true;
  const std::string* mask = nullptr;
  bool extra = false;
  for (const std::string& a : args) {
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--recurse" || a == "-r")) {
      recurse = true;
    } else if (options && (a == "-0" || a == "--null")) {
      nulEnds = true;
    } else if (options && a == "--drive-form") {
      driveForm = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      err << "qmx find: unknown option '" << a << "' (see qmx find --help)\n";
      return 2;
    } else if (mask == nullptr) {
      mask = &a;
    } else {
      // A second operand is only noted here, so an unknown option after it still gets its own
      // message and exit status 2.
      extra = true;
    }
  }
  if (mask == nullptr || extra) {
    err << "qmx find: expected one MASK (see qmx find --help)\n";
    return 2;
  }
  const char end = nulEnds ? '\0' : '\n';
  ScanFiles(
      FromUtf8(*mask), recurse,
      [&](const TFoundFile& f) {
        if (driveForm) {
          // The drive form is the library's name for the file, converted from String to UTF-8.
          out << ToUtf8(f.Name) << end;
        } else {
          // The host path is written as its raw bytes, with no conversion.
          out.write(f.HostPath.data(), static_cast<std::streamsize>(f.HostPath.size()));
          out << end;
        }
      },
      nullptr);
  // Flushing first lets a failed write of buffered output reach the stream state tested below.
  out.flush();
  if (!out) {
    err << "qmx find: cannot write the list\n";
    return 1;
  }
  return 0;
}

}  // namespace

QMX_COMMAND("find", "list the files that match a mask",
            "usage: qmx find [--recurse] [-0] [--drive-form] [--] MASK\n\n"
            "Prints the files that match MASK (for example '/tmp/*.TXT' or\n"
            "'C:\\tmp\\*.txt'; `*` and `?`, letter case ignored), one per line, and\n"
            "with --recurse (-r) those in every subfolder whose name does not start\n"
            "with a dot. Each is printed as the path that exists, every part spelled\n"
            "as the file system spells it, so the list can be handed to other\n"
            "programs (qmx find -0 -r '/data/*.txt' | xargs -0 ls -l).\n"
            "  -0, --null    end each name with a NUL byte instead of a line end\n"
            "  --drive-form  print the library's form instead: the drive name with\n"
            "                the folder part in upper case (C:\\TMP\\a.txt)\n"
            "Exits 0 (also when nothing matches), 1 when the list cannot be written,\n"
            "2 on a usage error.\n",
            &RunFind);

}  // namespace qmx::tool

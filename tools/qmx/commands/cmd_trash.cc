// qmx trash: moves the files that match a mask to the recycle bin.
#include <ostream>

#include "qmx/filesys/file_operations.h"
#include "qmx/platform/string.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Takes the arguments after the command name and needs exactly one of them, the mask. Any other
// count returns 2 before any file is touched.
int RunTrash(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "qmx trash: expected one MASK (see qmx trash --help)\n";
    return 2;
  }
  // The returned value counts only the moved files, so the callback is what counts the failures.
  Integer notMoved = 0;
  // Called once per result. A moved file is printed to out with its trash location. A failure goes
  // to err with its reason and is counted.
  const Integer moved = MoveToRecycleBin(FromUtf8(args[0]), [&](const TRecycleResult& r) {
    if (r.Moved) {
      out << "moved " << ToUtf8(r.Name) << " to " << ToUtf8(r.Trash) << "\n";
    } else {
      ++notMoved;
      err << "qmx trash: not moved: " << ToUtf8(r.Name) << ": " << ToUtf8(r.Reason) << "\n";
    }
  });
  // The total is printed even when it is 0: 1 gives "moved 1 file", 0 or 3 give "moved 0 files" or
  // "moved 3 files".
  out << "moved " << moved << (moved == 1 ? " file" : " files") << "\n";
  // Nothing moved and nothing failed means the mask matched no file. That case gets its own
  // message but the same status, 1.
  if (moved == 0 && notMoved == 0) {
    err << "qmx trash: no file matches " << args[0] << "\n";
    return 1;
  }
  // A single failure fails the command: 3 moved and 1 not moved returns 1.
  return notMoved == 0 ? 0 : 1;
}

}  // namespace

// No value options are given, so any -h or --help before -- shows this help instead of being read
// as a mask.
QMX_COMMAND("trash", "move the files that match a mask to the recycle bin",
            "usage: qmx trash MASK\n\n"
            "Moves every file that matches MASK (not folders, not names starting with\n"
            "a dot) to the desktop's trash, from where it can be restored: the file\n"
            "goes to Trash/files and its original place to Trash/info. A file on the\n"
            "home folder's file system goes to the home trash ($XDG_DATA_HOME/Trash,\n"
            "by default ~/.local/share/Trash, created when missing); a file on another\n"
            "file system goes to that file system's own trash ($topdir/.Trash-UID).\n"
            "Nothing is deleted outright.\n\n"
            "Prints \"moved FILE to TRASH\" for each file moved, then the number moved.\n"
            "Each file that could not be moved is named on standard error with the\n"
            "reason, and stays where it is.\n\n"
            "Exits 0 when every matching file was moved, 1 when a file was not moved\n"
            "or none matches, 2 on a usage error.\n",
            &RunTrash);

}  // namespace qmx::tool

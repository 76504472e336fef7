// qmx trash: moves the files that match a mask to the recycle bin.
#include <ostream>

#include "qmx/filesys/file_operations.h"
#include "qmx/platform/string.h"
#include "qmx/platform/trash.h"
#include "tools/qmx/command.h"

namespace qmx::tool {
namespace {

// Exits 2 on a wrong argument count, 1 when nothing was moved and 0 otherwise; the summary line is
// written to standard output in both of the last two cases.
int RunTrash(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "qmx trash: expected one MASK (see qmx trash --help)\n";
    return 2;
  }
  // The single argument goes in whole as the mask, and the returned count alone decides the exit
  // status.
  const Integer moved = MoveToRecycleBin(FromUtf8(args[0]));
  // The noun follows the count: 1 gives "moved 1 file", while 0 or 3 give "files".
  out << "moved " << moved << (moved == 1 ? " file" : " files") << " to " << HomeTrashFolder() << "\n";
  // With zero moved, standard output already shows "moved 0 files" before the error message and
  // exit 1.
  if (moved == 0) {
    err << "qmx trash: no file matching " << args[0] << " could be moved\n";
    return 1;
  }
  return 0;
}

}  // namespace

QMX_COMMAND("trash", "move the files that match a mask to the recycle bin",
            "usage: qmx trash MASK\n\n"
            "Moves every file that matches MASK (not folders, not names starting with\n"
            "a dot) to the desktop's trash, from where it can be restored: the file\n"
            "goes to Trash/files and its original place to Trash/info. Nothing is\n"
            "deleted outright. Exits 0 when at least one file was moved, 1 when none\n"
            "was, 2 on a usage error.\n",
            &RunTrash);

}  // namespace qmx::tool

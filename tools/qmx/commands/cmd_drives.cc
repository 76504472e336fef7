// qmx drives: the drive table with types and free space.
#include <cstdio>
#include <ostream>
#include <string>

#include "qmx/filesys/file_info.h"
#include "qmx/platform/path_mapper.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Indexes the names by type code 0 to 6; any other code, negative or larger, gives "?".
const char* TypeName(Integer type) {
  static const char* names[] = {"unknown", "no root", "removable", "fixed", "remote", "cd-rom", "ram disk"};
  return type >= 0 && type <= 6 ? names[type] : "?";
}

// Lists one line per entry of the drive list. Any argument is a usage error, exit 2.
int RunDrives(const Args& args, std::ostream& out, std::ostream& err) {
  if (!args.empty()) {
    err << "qmx drives: takes no arguments\n";
    return 2;
  }
  TStringList drives;
  BuildDriveList(drives);
  for (const String& d : drives) {
    // Drive numbers count from A as 0, so "C:" gives 2. The first character of each entry is taken
    // as its letter.
    const Byte number = static_cast<Byte>(d[0] - u'A');
    std::string root;
    int fixedType = -1;
    // Fills `root` with the host folder the drive stands for, printed last on the line.
    DriveMapping(number, root, fixedType);
    const std::int64_t free = DiskFreeExtended(number);
    // The line is built in a 512-byte buffer, and snprintf cuts off anything beyond it.
    char line[512];
    // The type is padded to 9 characters, the length of "removable", and the free bytes are
    // right-aligned in 20 columns.
    std::snprintf(line, sizeof line, "%s  %-9s  %20lld bytes free  %s\n", ToUtf8(d).c_str(),
                  TypeName(GetDiskDriveType(number)), static_cast<long long>(free), root.c_str());
    out << line;
  }
  return 0;
}

}  // namespace

// Registers the command under "drives" with its summary, help text and RunDrives as the handler.
QMX_COMMAND("drives", "list the drive letters with their types and free space",
            "usage: qmx drives\n\n"
            "Prints each mapped drive letter, its type (from the host file system:\n"
            "ram disk for tmpfs, remote for network and FUSE file systems, cd-rom for\n"
            "ISO 9660 and UDF, fixed otherwise), its free bytes and the host folder\n"
            "it stands for. By default only C: is mapped, to /.\n",
            &RunDrives);

}  // namespace qmx::tool

// qmx find: lists the files that match a mask, optionally through subfolders.
#include <ostream>

#include "qmx/filesys/file_operations.h"
#include "qmx/platform/string.h"
#include "tools/qmx/command.h"

namespace qmx::tool {
namespace {

// Takes one mask and an optional recurse flag in any order. For example {"-r", "*.txt"} gives
// recurse = true and mask "*.txt", while {"a", "b"} is a usage error.
int RunFind(const Args& args, std::ostream& out, std::ostream& err) {
  bool recurse = false;
  const std::string* mask = nullptr;
  for (const std::string& a : args) {
    if (a == "--recurse" || a == "-r") {
      recurse = true;
    } else if (mask == nullptr) {
      mask = &a;
    } else {
      // A second positional word clears the mask, so the check below reports a usage error instead
      // of silently dropping a word.
      mask = nullptr;
      break;
    }
  }
  // The size limit also rejects a repeated flag such as "-r -r x", which the loop alone would
  // accept.
  if (mask == nullptr || args.size() > 2) {
    err << "qmx find: expected MASK and an optional --recurse (see qmx find --help)\n";
    return 2;
  }
  TStringList found;
  ScanFilesToStrList(FromUtf8(*mask), recurse, &found, nullptr);
  for (const String& name : found) out << ToUtf8(name) << "\n";
  out.flush();
  // Finding nothing still exits 0; 1 means only that writing to out failed.
  return out ? 0 : 1;
}

}  // namespace

QMX_COMMAND("find", "list the files that match a mask",
            "usage: qmx find MASK [--recurse]\n\n"
            "Prints the files that match MASK (for example 'C:\\tmp\\*.txt' or\n"
            "'/tmp/*.TXT'; `*` and `?`, letter case ignored), one per line, and with\n"
            "--recurse those in every subfolder that is not hidden. The folder part\n"
            "is printed in upper case, the file names as the file system spells\n"
            "them. Exits 0 (also when nothing matches), 2 on a usage error.\n",
            &RunFind);

}  // namespace qmx::tool

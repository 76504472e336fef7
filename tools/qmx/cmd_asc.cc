// qmx asc: read the four-line header of an ASC data file and show its seven
// values and the status code.
#include <ostream>
#include <string>

#include "qmx/filesys/asc_header.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/stream.h"
#include "tools/qmx/command.h"

namespace qmx::tool {
namespace {

// Words for the status codes of ReadHeaderOfASC. Any code not listed gives "unknown status".
std::string StatusText(Integer status) {
  switch (status) {
    case 0: return "header read";
    case -1: return "line 2 holds no valid integer";
    case -2: return "line 3 holds no valid integer";
    case -3: return "one of the first three flags is neither TRUE nor FALSE";
    case -4: return "line 1 contains a line feed";
  }
  return "unknown status";
}

int RunAsc(const Args& args, std::ostream& out, std::ostream& err) {
  bool fromStream = false;
  std::string file;
  int files = 0;
  // Every argument other than --stream counts as a file name, so --stream may come before or after
  // it. More or fewer than one name is a usage error.
  for (const std::string& a : args) {
    if (a == "--stream") {
      fromStream = true;
    } else {
      file = a;
      ++files;
    }
  }
  if (files != 1) {
    err << "qmx asc: expected one file name (see qmx asc --help)\n";
    return 2;
  }
  String text;
  Integer first = 0;
  Integer second = 0;
  bool flags[4] = {false, false, false, false};
  Integer status = 0;
  try {
    // With --stream the header is read from an open TFileStream, otherwise through the overload
    // taking the name. An Exception from either path gives exit status 2.
    if (fromStream) {
      TFileStream s(FromUtf8(file), fmOpenRead);
      status = ReadHeaderOfASC(s, text, first, second, flags[0], flags[1], flags[2], flags[3]);
    } else {
      status = ReadHeaderOfASC(FromUtf8(file), text, first, second, flags[0], flags[1], flags[2], flags[3]);
    }
  } catch (const Exception& e) {
    err << "qmx asc: " << e.what() << '\n';
    return 2;
  }
  // Outputs the reader leaves alone on a status are shown as "-".
  const bool firstSet = status == 0 || status == -2 || status == -3 || status == -4;
  // The second integer and the flags are shown only for statuses 0 and -3. For example, status -2
  // shows integer1 but prints "-" for integer2 and all four flags.
  const bool secondSet = status == 0 || status == -3;
  out << "text:     " << ToUtf8(text) << '\n';
  out << "integer1: " << (firstSet ? std::to_string(first) : "-") << '\n';
  out << "integer2: " << (secondSet ? std::to_string(second) : "-") << '\n';
  for (int i = 0; i < 4; ++i) {
    out << "flag" << i + 1 << ":    " << (secondSet ? (flags[i] ? "TRUE" : "FALSE") : "-") << '\n';
  }
  out << "status:   " << status << " (" << StatusText(status) << ")\n";
  out.flush();
  // A failed write gives 2. Otherwise the exit status is 0 for a good header and 1 for any nonzero
  // status.
  if (!out) return 2;
  return status == 0 ? 0 : 1;
}

}  // namespace

QMX_COMMAND("asc", "show the header of an ASC data file",
            "usage: qmx asc [--stream] FILE\n\n"
            "Reads the four header lines of FILE (a text, two integers, four\n"
            "TRUE/FALSE flags) and prints the text, the integers, the flags and\n"
            "the status: 0 header read, -1 or -2 line 2 or 3 holds no valid\n"
            "integer, -3 a flag is neither TRUE nor FALSE, -4 line 1 holds a line\n"
            "feed. Values the status leaves unread are shown as \"-\". With\n"
            "--stream the file is read as a byte stream, where integers are\n"
            "taken as far as they have digits (so -1 and -2 do not occur).\n"
            "Exit status 0 for a good header, 1 for a bad one, 2 on errors.\n",
            RunAsc);

}  // namespace qmx::tool

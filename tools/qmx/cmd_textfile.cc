// qmx textfile: look into a text file without loading it whole (its type,
// its number of lines, its last lines, the first line with a text), turn
// every CR of a file into CR LF, or append lines to a file.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

#include "qmx/filesys/text_inspection.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/string_list.h"
#include "tools/qmx/command.h"

namespace qmx::tool {
namespace {

const char* TypeName(TTextfileType type) {
  switch (type) {
    case tftUnicode_le: return "tftUnicode_le";
    case tftUnicode_be: return "tftUnicode_be";
    case tftUnicode4_le: return "tftUnicode4_le";
    case tftUnicode4_be: return "tftUnicode4_be";
    case tftRTF: return "tftRTF";
    case tftUTF8: return "tftUTF8";
    case tftUnknown: return "tftUnknown";
  }
  return "?";
}

int Usage(std::ostream& err, const std::string& why) {
  err << "qmx textfile: " << why << " (see qmx textfile --help)\n";
  return 2;
}

bool ParseCount(const std::string& text, Integer& n) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  n = static_cast<Integer>(std::stol(text));
  return true;
}

// The progress line of `count`: shown only when both the output and the
// error stream are a terminal and counting takes longer than a moment (a
// large file), redrawn at most ten times a second, and wiped when counting
// is done.
class Progress {
 public:
  Progress()
      : shown_(::isatty(STDOUT_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1),
        last_(std::chrono::steady_clock::now()) {}
  ~Progress() {
    if (drawn_) std::fprintf(stderr, "\r%*s\r", 40, "");
  }
  TFeedbackProc Feedback() {
    if (!shown_) return nullptr;
    return [this](TObject*, Double count, Double) {
      const auto now = std::chrono::steady_clock::now();
      if (now - last_ < std::chrono::milliseconds(drawn_ ? 100 : 200)) return;
      last_ = now;
      drawn_ = true;
      std::fprintf(stderr, "\rcounting: %.0f lines", count);
      std::fflush(stderr);
    };
  }

 private:
  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_;  // the start, then the last drawing
};

int Run(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "expected an action");
  const std::string& action = args[0];
  if (action == "type" && args.size() == 2) {
    out << TypeName(CheckTextFileType(FromUtf8(args[1]))) << '\n';
  } else if (action == "count" && args.size() == 2) {
    Integer lines = 0;
    {
      Progress progress;
      lines = CountLinesInTextFile(FromUtf8(args[1]), progress.Feedback());
    }
    out << lines << '\n';
  } else if (action == "tail" && (args.size() == 2 || args.size() == 4)) {
    Integer n = 10;
    if (args.size() == 4 && (args[1] != "-n" || !ParseCount(args[2], n))) return Usage(err, "expected tail [-n N] FILE");
    // Only the file's own lines, read from its end: a huge N costs no more
    // than the lines the file has.
    for (const String& line : ReadLastLinesOfTextFile(FromUtf8(args.back()), n)) out << ToUtf8(line) << '\n';
  } else if (action == "find" && (args.size() == 3 || args.size() == 4)) {
    bool ignoreCase = false;
    std::string text;
    int textArgs = 0;
    for (std::size_t i = 1; i + 1 < args.size(); ++i) {
      if (args[i] == "-i") {
        ignoreCase = true;
      } else {
        text = args[i];
        ++textArgs;
      }
    }
    if (textArgs != 1) return Usage(err, "expected find TEXT [-i] FILE");
    String line;
    const Integer at = FindFirstMatchInTextFile(FromUtf8(args.back()), FromUtf8(text), ignoreCase, line);
    if (at == 0) return 1;
    out << at << ':' << ToUtf8(line) << '\n';
  } else if (action == "crlf" && args.size() == 3) {
    EnsureCRLFInFile(FromUtf8(args[1]), FromUtf8(args[2]));
  } else if (action == "append" && args.size() >= 3) {
    TStringList lines;
    for (std::size_t i = 2; i < args.size(); ++i) lines.Add(FromUtf8(args[i]));
    AppendToTextFile(FromUtf8(args[1]), lines);
  } else {
    return Usage(err, "unknown action or wrong number of arguments");
  }
  out.flush();
  return out ? 0 : 2;
}

int RunTextFile(const Args& args, std::ostream& out, std::ostream& err) {
  try {
    return Run(args, out, err);
  } catch (const Exception& e) {
    err << "qmx textfile: " << e.what() << '\n';
    return 2;
  }
}

}  // namespace

QMX_COMMAND("textfile", "look into a text file: type, lines, last lines, search; CR LF; append",
            "usage: qmx textfile type FILE\n"
            "       qmx textfile count FILE\n"
            "       qmx textfile tail [-n N] FILE\n"
            "       qmx textfile find TEXT [-i] FILE\n"
            "       qmx textfile crlf IN OUT\n"
            "       qmx textfile append FILE LINE...\n\n"
            "type    prints what the first bytes say about the encoding (tftUTF8,\n"
            "        tftUnicode_le, tftUnicode_be, tftUnicode4_le, tftUnicode4_be,\n"
            "        tftRTF or tftUnknown).\n"
            "count   prints the number of lines; a line ends at CR LF, LF or CR,\n"
            "        and a last line without a break counts. On a terminal a\n"
            "        progress line shows the count so far.\n"
            "tail    prints the last N lines (10 when -n is not given).\n"
            "find    prints the position of TEXT in the first line holding it, a\n"
            "        colon and that line; -i ignores letter case. Exits with 1\n"
            "        when no line holds it.\n"
            "crlf    copies IN to OUT with an LF after every CR that lacks one.\n"
            "        OUT is replaced only when complete; IN and OUT must be\n"
            "        different files.\n"
            "append  adds each LINE with a CR LF at the end of FILE, which is\n"
            "        created when missing.\n\n"
            "Files are read byte by byte as Windows-1252 text. Exit status 2 on\n"
            "errors.\n",
            RunTextFile);

}  // namespace qmx::tool

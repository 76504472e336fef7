// qmx textfile: look into a text file without loading it whole (its type,
// its number of lines, its last lines, the first line with a text), turn
// every CR of a file into CR LF, or append lines to a file.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <ostream>
#include <string>

#include "qmx/filesys/text_inspection.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/string_list.h"
#include "tools/qmx/shared/arguments.h"
#include "tools/qmx/shared/command.h"
#include "tools/qmx/shared/encoding_option.h"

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

constexpr Option kOptions[] = {{"-n", true}, {"-i", false}, kEncodingOption};

// A count of lines for -n: digits only.
Integer ParseCount(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
    throw BadArgument{"-n takes a count of lines from 0 to 999999999, not '" + text + "'"};
  }
  return static_cast<Integer>(std::stol(text));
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

void ExpectOperands(const ParsedArguments& parsed, std::size_t count, const char* form) {
  if (parsed.operands.size() != count) throw BadArgument{std::string("expected ") + form};
}

int Run(const Args& args, std::ostream& out) {
  const ParsedArguments parsed = ReadArguments("textfile", args, kOptions);
  if (parsed.operands.empty()) throw BadArgument{"expected an action"};
  const std::string& action = parsed.operands[0];
  const EncodingChoice encoding = EncodingChoiceOf(parsed);
  // Each action takes the options that belong to it and no others.
  auto allow = [&](std::initializer_list<std::string_view> names) {
    for (const auto& o : parsed.options) {
      if (o.first == kEncodingOption.name) continue;
      if (std::find(names.begin(), names.end(), o.first) == names.end()) {
        throw BadArgument{"option " + std::string(o.first) + " does not go with " + action};
      }
    }
  };
  const String file = FromUtf8(parsed.operands.back());
  if (action == "type") {
    allow({});
    ExpectOperands(parsed, 2, "type FILE");
    out << TypeName(CheckTextFileType(file)) << '\n';
  } else if (action == "count") {
    allow({});
    ExpectOperands(parsed, 2, "count FILE");
    Integer lines = 0;
    {
      Progress progress;
      lines = CountLinesInTextFile(file, progress.Feedback(), EncodingOfFile(encoding, file));
    }
    out << lines << '\n';
  } else if (action == "tail") {
    allow({"-n"});
    ExpectOperands(parsed, 2, "tail [-n N] FILE");
    const Integer wanted = ParseCount(parsed.Last("-n", "10"));
    // Only the file's own lines, read from the end of a regular file (a
    // pipe is read once): a huge count costs no more than the lines the
    // file has.
    for (const String& line : ReadLastLinesOfTextFile(file, wanted, EncodingOfFile(encoding, file))) {
      out << ToUtf8(line) << '\n';
    }
  } else if (action == "find") {
    allow({"-i"});
    ExpectOperands(parsed, 3, "find [-i] TEXT FILE");
    String line;
    const Integer at = FindFirstMatchInTextFile(file, FromUtf8(parsed.operands[1]), parsed.Has("-i"), line,
                                                EncodingOfFile(encoding, file));
    if (at == 0) return 1;
    out << at << ':' << ToUtf8(line) << '\n';
  } else if (action == "crlf") {
    allow({});
    ExpectOperands(parsed, 3, "crlf IN OUT");
    // Only CR and LF bytes are looked at, the same in either encoding.
    EnsureCRLFInFile(FromUtf8(parsed.operands[1]), file);
  } else if (action == "append") {
    allow({});
    if (parsed.operands.size() < 3) throw BadArgument{"expected append FILE LINE..."};
    const String name = FromUtf8(parsed.operands[1]);
    TStringList lines;
    for (std::size_t i = 2; i < parsed.operands.size(); ++i) lines.Add(FromUtf8(parsed.operands[i]));
    AppendToTextFile(name, lines, EncodingOfFile(encoding, name));
  } else {
    throw BadArgument{"unknown action '" + action + "'"};
  }
  out.flush();
  return out ? 0 : 1;
}

int RunTextFile(const Args& args, std::ostream& out, std::ostream& err) {
  try {
    return Run(args, out);
  } catch (const BadArgument& e) {
    err << "qmx textfile: " << e.message << " (see qmx textfile --help)\n";
    return 2;
  } catch (const std::exception& e) {
    err << "qmx textfile: " << DescribeError(e) << '\n';
    return 1;
  }
}

}  // namespace

QMX_COMMAND("textfile", "look into a text file: type, lines, last lines, search; CR LF; append",
            "usage: qmx textfile [--encoding E] type FILE\n"
            "       qmx textfile [--encoding E] count FILE\n"
            "       qmx textfile [--encoding E] tail [-n N] FILE\n"
            "       qmx textfile [--encoding E] find [-i] TEXT FILE\n"
            "       qmx textfile crlf IN OUT\n"
            "       qmx textfile [--encoding E] append FILE LINE...\n\n"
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
            "crlf    copies IN to OUT with an LF after every CR that lacks one;\n"
            "        every other byte is copied as it is, in any encoding.\n"
            "        OUT is replaced only when complete; IN and OUT must be\n"
            "        different files.\n"
            "append  adds each LINE with a CR LF at the end of FILE, which is\n"
            "        created when missing. A character that FILE's encoding\n"
            "        cannot hold is an error, and then nothing is written.\n\n"
            "Options stand before the operands or among them; after -- every\n"
            "argument is an operand (append -- FILE -x appends the line -x).\n"
            "  -n N          the number of lines of tail\n"
            "  -i            find ignores letter case\n"
            "  --encoding E  auto (the default), utf8 or cp1252: how FILE's bytes\n"
            "                are characters. auto reads a file as UTF-8 when it\n"
            "                starts with a UTF-8 byte-order mark or its first 64 KiB\n"
            "                are valid UTF-8, as Windows-1252 otherwise; a pipe is\n"
            "                UTF-8. A byte-order mark is never shown or counted in\n"
            "                positions. append writes an existing file in its\n"
            "                encoding so decided and creates a new one as UTF-8\n"
            "                without a byte-order mark.\n"
            "Lines are printed as UTF-8.\n\n"
            "Exits 1 when a file cannot be read or written (or find finds\n"
            "nothing), 2 on a usage error.\n",
            RunTextFile, ValueOptionsOf(kOptions));

}  // namespace qmx::tool

// qmx grep: print the lines of files (or standard input) that a pattern
// matches, with the library's regular-expression component.
#include <algorithm>
#include <iostream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/text_file.h"
#include "qmx/strings/grep.h"
#include "tools/qmx/command.h"

namespace qmx::tool {
namespace {

// Filled by RunGrep from the command line. havePattern, not an empty pattern, tells whether a
// pattern was given, since "" is a legal argument. An empty files list means standard input.
struct GrepOptions {
  bool ignoreCase = false;
  bool lineNumbers = false;
  bool onlyMatching = false;
  bool utf8 = false;
  bool havePattern = false;
  String pattern;
  std::vector<std::string> files;
};

// Writes what -o or a plain grep shows for one line; true if it matched.
bool GrepLine(TGrep& grep, const String& line, long lineNumber, const std::string& fileLabel,
              const GrepOptions& options, std::ostream& out) {
  const std::string head = fileLabel + (options.lineNumbers ? std::to_string(lineNumber) + ":" : "");
  // Positions are 1-based, and the -o loop of the previous line leaves a later start behind, so
  // each line begins its search at its first character again.
  grep.SetSearchStartPos(1);
  if (!grep.MatchString(line)) return false;
  if (!options.onlyMatching) {
    out << head << ToUtf8(line) << '\n';
    return true;
  }
  // Every non-empty match on a line of its own, each search starting after
  // the previous match.
  const Integer length = static_cast<Integer>(line.size());
  for (;;) {
    const Integer start = grep.MatchStartPos();
    const Integer end = grep.MatchEndPos();
    // Match positions are 1-based and inclusive, so start 3 and end 5 print substr(2, 3). An empty
    // match has end = start - 1 and prints nothing.
    if (end >= start) out << head << ToUtf8(StringView(line).substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start + 1))) << '\n';
    // The next search starts after the match, but at least one past its start, so an empty match
    // still moves on. An empty match at 4 has end 3, so next = max(4, 5) = 5.
    const Integer next = std::max(end + 1, start + 1);
    // length + 1 is still searched, so an empty or $ match at the end of the line can be found;
    // anything beyond that stops.
    if (next > length + 1) break;
    grep.SetSearchStartPos(next);
    // A lone "x*" reports the whole text wherever the search starts.
    if (!grep.MatchString(line) || grep.MatchStartPos() < next) break;
  }
  return true;
}

// Splits decoded text into lines ending at CR LF, LF or a lone CR, as text
// files are read.
std::vector<String> SplitLines(const String& text) {
  // A trailing line end adds no empty last line. "a\n" gives one line, "a\n\nb" gives "a", "",
  // "b", and empty text gives none.
  std::vector<String> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && text[j] != u'\r' && text[j] != u'\n') ++j;
    lines.emplace_back(text, i, j - i);
    // Skips the LF of a CR LF pair, so the pair ends one line and not two.
    if (j < text.size() && text[j] == u'\r' && j + 1 < text.size() && text[j + 1] == u'\n') ++j;
    i = j + 1;
  }
  return lines;
}

int RunGrep(const Args& args, std::ostream& out, std::ostream& err) {
  GrepOptions options;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    // After "--" every word is a pattern or a file, so a pattern beginning with '-' can be given.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      // Flags may be combined, as in "-in". One unknown letter rejects the whole command with exit
      // 2.
      for (std::size_t i = 1; i < arg.size(); ++i) {
        switch (arg[i]) {
          case 'i': options.ignoreCase = true; break;
          case 'n': options.lineNumbers = true; break;
          case 'o': options.onlyMatching = true; break;
          case 'u': options.utf8 = true; break;
          default:
            err << "qmx grep: unknown option -" << arg[i] << "\nusage: qmx grep [-i] [-n] [-o] [-u] PATTERN [FILE...]\n";
            return 2;
        }
      }
    } else if (!options.havePattern) {
      options.pattern = FromUtf8(arg);
      options.havePattern = true;
    } else {
      options.files.push_back(arg);
    }
  }
  if (!options.havePattern) {
    err << "usage: qmx grep [-i] [-n] [-o] [-u] PATTERN [FILE...]\n";
    return 2;
  }

  TGrep grep;
  // With stop-on-error off, a bad pattern is detected through LastError right after SetRegExp.
  grep.SetStopOnError(false);
  grep.SetIgnoreCase(options.ignoreCase);
  grep.SetRegExp(options.pattern);
  if (grep.LastError() != 0) {
    err << "qmx grep: error in regular expression - " << ToUtf8(GrepErrorText(grep.LastError())) << "\n";
    return 2;
  }

  bool anyMatch = false;
  bool anyError = false;
  // Labelling is decided before "-" is added for an empty list, so reading standard input alone
  // gives unlabelled lines.
  const bool labelled = options.files.size() > 1;
  const TTextEncoding encoding = options.utf8 ? teUtf8 : teCp1252;
  if (options.files.empty()) options.files.push_back("-");
  for (const std::string& name : options.files) {
    const std::string label = labelled ? name + ":" : "";
    long lineNumber = 0;
    if (name == "-") {
      // Standard input is read whole and then split by SplitLines, decoded with the same encoding
      // choice as files.
      std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
      // A UTF-8 byte-order mark is no text, as with files.
      if (options.utf8 && bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
      for (const String& line : SplitLines(options.utf8 ? FromUtf8(bytes) : FromCp1252(bytes))) {
        anyMatch |= GrepLine(grep, line, ++lineNumber, label, options, out);
      }
      continue;
    }
    // A file that cannot be opened or read is reported and the remaining files are still searched.
    try {
      TextFile file(FromUtf8(name), encoding);
      file.Reset();
      while (!file.Eof()) anyMatch |= GrepLine(grep, file.ReadLn(), ++lineNumber, label, options, out);
      file.Close();
    } catch (const EInOutError& e) {
      err << "qmx grep: " << e.what() << "\n";
      anyError = true;
    }
  }
  out.flush();
  // A read error yields 2 even when other files matched.
  if (anyError) return 2;
  return anyMatch ? 0 : 1;
}

}  // namespace

QMX_COMMAND("grep", "print the lines that match a regular expression",
            "usage: qmx grep [-i] [-n] [-o] [-u] PATTERN [FILE...]\n\n"
            "Prints the lines of the files (standard input when none is given or for \"-\")\n"
            "in which PATTERN finds a match. Lines end at CR LF, LF or CR; files are read\n"
            "as Windows-1252 (with -u as UTF-8) and the output is UTF-8. With several\n"
            "files each line is prefixed by its file name.\n\n"
            "  -i  ignore the case of ASCII letters\n"
            "  -n  prefix each line with its line number\n"
            "  -o  print each matched stretch instead of the line\n"
            "  -u  read files and standard input as UTF-8\n\n"
            "Pattern syntax: c literal, . any character, [a-z] [^0-9] sets, (abc) a string,\n"
            "x* x+ x? repetitions of a character, set, . or group, ^ start, $ end,\n"
            "\\c c taken literally, \\#hh the character with hexadecimal code hh.\n"
            "A repetition inside the pattern takes as few repetitions as it can, one at\n"
            "the end as many as it can.\n\n"
            "Exits 0 when a line matched, 1 when none did, 2 for an invalid pattern or a\n"
            "file that cannot be read.\n",
            &RunGrep);

}  // namespace qmx::tool

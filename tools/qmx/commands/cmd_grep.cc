// qmx grep: print the lines of files (or standard input) that a pattern
// matches, with the library's regular-expression component.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/text_file.h"
#include "qmx/strings/grep.h"
#include "tools/qmx/shared/arguments.h"
#include "tools/qmx/shared/command.h"
#include "tools/qmx/shared/encoding_option.h"

namespace qmx::tool {
namespace {

struct GrepOptions {
  bool ignoreCase = false;
  bool lineNumbers = false;
  bool onlyMatching = false;
  EncodingChoice encoding = EncodingChoice::kAuto;
  bool havePattern = false;
  String pattern;
  std::vector<std::string> files;
};

// Writes what -o or a plain grep shows for one line; true if it matched.
bool GrepLine(TGrep& grep, const String& line, long lineNumber, const std::string& fileLabel,
              const GrepOptions& options, std::ostream& out) {
  grep.SetSearchStartPos(1);
  if (!grep.MatchString(line)) return false;
  const std::string head = fileLabel + (options.lineNumbers ? std::to_string(lineNumber) + ":" : "");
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
    if (end >= start) out << head << ToUtf8(StringView(line).substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start + 1))) << '\n';
    const Integer next = std::max(end + 1, start + 1);
    if (next > length + 1) break;
    grep.SetSearchStartPos(next);
    // A lone "x*" reports the whole text wherever the search starts.
    if (!grep.MatchString(line) || grep.MatchStartPos() < next) break;
  }
  return true;
}

// Standard input line by line, read in blocks as text files are: a line
// ends at CR LF, LF or a lone CR, and a line end at the very end of the
// input starts no further line. Memory holds one block and one line,
// whatever the length of the input.
class StdinLines {
 public:
  // The next line's bytes without its end; false at the end of the input
  // or after a read error (see Failed).
  bool Next(std::string& line) {
    line.clear();
    for (;;) {
      if (pos_ == len_ && !Fill()) return !line.empty();
      if (skipLf_) {
        skipLf_ = false;
        if (block_[pos_] == '\n') {
          ++pos_;
          continue;
        }
      }
      const char* from = block_.data() + pos_;
      const std::size_t avail = len_ - pos_;
      const void* lf = std::memchr(from, '\n', avail);
      std::size_t i = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : avail;
      if (const void* cr = std::memchr(from, '\r', i)) i = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
      line.append(from, i);
      pos_ += i;
      if (i < avail) {
        skipLf_ = from[i] == '\r';  // CR LF is one line end
        ++pos_;
        return true;
      }
    }
  }

  bool Failed() const { return failed_; }

 private:
  bool Fill() {
    std::streamsize got = 0;
    try {
      got = std::cin.rdbuf()->sgetn(block_.data(), static_cast<std::streamsize>(block_.size()));
    } catch (const std::exception&) {
      got = 0;
      failed_ = true;
    }
    if (got <= 0) {
      if (std::ferror(stdin)) failed_ = true;
      pos_ = len_ = 0;
      return false;
    }
    pos_ = 0;
    len_ = static_cast<std::size_t>(got);
    return true;
  }

  std::vector<char> block_ = std::vector<char>(std::size_t{1} << 16);
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool skipLf_ = false;
  bool failed_ = false;
};

constexpr Option kOptions[] = {{"-i", false}, {"-n", false}, {"-o", false}, {"-u", false}, kEncodingOption};
constexpr const char* kGrepUsage = "usage: qmx grep [-i] [-n] [-o] [-u] [--encoding E] PATTERN [FILE...]\n";

int RunGrep(const Args& args, std::ostream& out, std::ostream& err) {
  GrepOptions options;
  try {
    const ParsedArguments parsed = ReadArguments("grep", args, kOptions);
    for (const auto& [name, value] : parsed.options) {
      if (name == "-i") options.ignoreCase = true;
      if (name == "-n") options.lineNumbers = true;
      if (name == "-o") options.onlyMatching = true;
      // -u is --encoding utf8; the last of them counts.
      if (name == "-u") options.encoding = EncodingChoice::kUtf8;
      if (name == kEncodingOption.name) options.encoding = ParseEncodingChoice(value);
    }
    if (parsed.operands.empty()) throw BadArgument{"a PATTERN is needed"};
    options.pattern = FromUtf8(parsed.operands[0]);
    options.havePattern = true;
    options.files.assign(parsed.operands.begin() + 1, parsed.operands.end());
  } catch (const BadArgument& e) {
    err << "qmx grep: " << e.message << "\n" << kGrepUsage;
    return 2;
  }

  TGrep grep;
  grep.SetStopOnError(false);
  grep.SetIgnoreCase(options.ignoreCase);
  grep.SetRegExp(options.pattern);
  if (grep.LastError() != 0) {
    err << "qmx grep: error in regular expression - " << ToUtf8(GrepErrorText(grep.LastError())) << "\n";
    return 2;
  }

  bool anyMatch = false;
  bool anyError = false;
  const bool labelled = options.files.size() > 1;
  if (options.files.empty()) options.files.push_back("-");
  for (const std::string& name : options.files) {
    const std::string label = labelled ? name + ":" : "";
    long lineNumber = 0;
    if (name == "-") {
      StdinLines input;
      std::string bytes;
      String line;
      bool first = true;
      while (input.Next(bytes)) {
        if (options.encoding != EncodingChoice::kCp1252) {
          // A byte-order mark at the start is skipped, as in files.
          if (first && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
          line = FromUtf8(bytes);
        } else {
          // One Windows-1252 byte per character, into a reused buffer.
          line.resize(bytes.size());
          for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<std::uint8_t>(bytes[i]);
            line[i] = b < 0x80 ? Char{b} : Cp1252ToChar(b);
          }
        }
        first = false;
        anyMatch |= GrepLine(grep, line, ++lineNumber, label, options, out);
      }
      if (input.Failed()) {
        err << "qmx grep: cannot read standard input\n";
        anyError = true;
      }
      continue;
    }
    try {
      const String fileName = FromUtf8(name);
      TextFile file(fileName, EncodingOfFile(options.encoding, fileName));
      file.Reset();
      while (!file.Eof()) anyMatch |= GrepLine(grep, file.ReadLn(), ++lineNumber, label, options, out);
      file.Close();
    } catch (const std::exception& e) {
      err << "qmx grep: " << DescribeError(e, name) << "\n";
      anyError = true;
    }
  }
  out.flush();
  if (anyError) return 2;
  return anyMatch ? 0 : 1;
}

}  // namespace

QMX_COMMAND("grep", "print the lines that match a regular expression",
            "usage: qmx grep [-i] [-n] [-o] [-u] [--encoding E] PATTERN [FILE...]\n\n"
            "Prints the lines of the files (standard input when none is given or for \"-\")\n"
            "in which PATTERN finds a match. Lines end at CR LF, LF or CR; the output is\n"
            "UTF-8. With several files each line is prefixed by its file name.\n\n"
            "  -i  ignore the case of ASCII letters\n"
            "  -n  prefix each line with its line number\n"
            "  -o  print each matched stretch instead of the line\n"
            "  -u  the same as --encoding utf8\n"
            "  --encoding E  auto (the default), utf8 or cp1252: how the bytes of the\n"
            "      input are characters. auto reads a file as UTF-8 when it starts with\n"
            "      a UTF-8 byte-order mark or its first 64 KiB are valid UTF-8, as\n"
            "      Windows-1252 otherwise, and standard input as UTF-8. A byte-order\n"
            "      mark is never part of a line.\n"
            "Options may stand among the operands; after -- every argument is one.\n\n"
            "Pattern syntax: c literal, . any character, [a-z] [^0-9] sets, (abc) a string,\n"
            "x* x+ x? repetitions of a character, set, . or group, ^ start, $ end,\n"
            "\\c c taken literally, \\#hh the character with hexadecimal code hh.\n"
            "A repetition inside the pattern takes as few repetitions as it can, one at\n"
            "the end as many as it can.\n\n"
            "Exits 0 when a line matched, 1 when none did, 2 for an invalid pattern or a\n"
            "file that cannot be read.\n",
            &RunGrep, ValueOptionsOf(kOptions));

}  // namespace qmx::tool

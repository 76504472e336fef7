// qmx words: counts the words of files or of standard input.
#include <algorithm>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "qmx/platform/stream.h"
#include "qmx/strings/words.h"
#include "tools/qmx/command.h"

namespace qmx::tool {
namespace {

constexpr std::int64_t kBlock = 1 << 20;

// The words of a byte stream read as Windows-1252, one block at a time. A
// word that crosses a block boundary is carried into the next block; since
// only "two or more characters" matters for a word not yet ended, at most
// two of its characters are carried, so memory stays flat however long the
// input or its words are.
Integer CountWordsOfStream(TStream& input) {
  std::unique_ptr<char[]> block(new char[kBlock]);
  String carry;
  Integer words = 0;
  for (;;) {
    const std::int64_t got = input.Read(block.get(), kBlock);
    if (got <= 0) break;
    String text = carry + FromCp1252(std::string_view(block.get(), static_cast<std::size_t>(got)));
    std::size_t lastSeparator = String::npos;
    for (std::size_t i = text.size(); i > 0; --i) {
      if (WordSeps.Contains(text[i - 1])) {
        lastSeparator = i - 1;
        break;
      }
    }
    if (lastSeparator == String::npos) {
      carry = text.substr(0, 2);
      continue;
    }
    words += CountWords(StringView(text).substr(0, lastSeparator + 1));
    carry = text.substr(lastSeparator + 1, 2);
  }
  // A word that runs up to the end of the input is not counted.
  return words + CountWords(carry);
}

int RunWords(const Args& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> names;
  bool optionsEnded = false;
  for (const std::string& a : args) {
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      err << "qmx words: unknown option '" << a << "' (see qmx words --help)\n";
      return 2;
    } else {
      names.push_back(a);
    }
  }
  const bool named = !names.empty();
  if (!named) names.push_back("-");
  int status = 0;
  long long total = 0;
  for (const std::string& name : names) {
    const std::string label = name == "-" ? "standard input" : name;
    try {
      Integer n = 0;
      if (name == "-") {
        StandardInput input;
        n = CountWordsOfStream(input);
      } else {
        TFileStream file(FromUtf8(name), fmOpenRead);
        n = CountWordsOfStream(file);
      }
      total += n;
      out << n;
      if (named) out << "\t" << name;
      out << "\n";
    } catch (const std::exception& e) {
      err << "qmx words: " << DescribeError(e, label) << "\n";
      status = 1;
    }
  }
  if (names.size() > 1) out << total << "\ttotal\n";
  return status;
}

}  // namespace

QMX_COMMAND("words", "count the words of files or of standard input",
            "usage: qmx words [FILE...]\n\n"
            "Counts the words of each FILE (\"-\" is standard input), or of standard\n"
            "input when no FILE is given, and prints the count and the file's name;\n"
            "with more than one FILE a total follows. Files are read as Windows-1252\n"
            "text, in blocks, so inputs of any size pass in little memory.\n\n"
            "A word is a run of two or more characters that is followed by a\n"
            "separator: NUL, line feed, carriage return, blank or one of\n"
            "  \" # % ' ( ) * + , - . / : ; < = > [ \\ ] { }\n"
            "A single character is not a word, and a word that runs up to the end of\n"
            "the text is not counted, so \"one two\" without a line end counts 1.\n\n"
            "Exits 1 when a file cannot be opened or read (the others are still\n"
            "counted).\n",
            &RunWords);

}  // namespace qmx::tool

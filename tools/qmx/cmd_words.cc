// qmx words: counts the words of files or of standard input.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>

#include "qmx/strings/words.h"
#include "tools/qmx/command.h"

namespace qmx::tool {
namespace {

// The words of a byte text read as Windows-1252.
Integer CountWordsOfBytes(const std::string& bytes) { return CountWords(FromCp1252(bytes)); }

int RunWords(const Args& args, std::ostream& out, std::ostream& err) {
  for (const std::string& a : args) {
    if (a.size() > 1 && a[0] == '-') {
      err << "qmx words: unknown option '" << a << "' (see qmx words --help)\n";
      return 2;
    }
  }
  if (args.empty()) {
    const std::string bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    out << CountWordsOfBytes(bytes) << "\n";
    return 0;
  }
  int status = 0;
  long long total = 0;
  for (const std::string& name : args) {
    std::string bytes;
    if (name == "-") {
      bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
      std::error_code ec;
      std::ifstream file;
      if (!std::filesystem::is_directory(name, ec)) file.open(name, std::ios::binary);
      if (!file.is_open()) {
        err << "qmx words: cannot open " << name << "\n";
        status = 1;
        continue;
      }
      std::ostringstream content;
      content << file.rdbuf();
      if (file.bad()) {
        err << "qmx words: cannot read " << name << "\n";
        status = 1;
        continue;
      }
      bytes = content.str();
    }
    const Integer n = CountWordsOfBytes(bytes);
    total += n;
    out << n << "\t" << name << "\n";
  }
  if (args.size() > 1) out << total << "\ttotal\n";
  return status;
}

}  // namespace

QMX_COMMAND("words", "count the words of files or of standard input",
            "usage: qmx words [FILE...]\n\n"
            "Counts the words of each FILE (\"-\" is standard input), or of standard\n"
            "input when no FILE is given, and prints the count and the file's name;\n"
            "with more than one FILE a total follows. Files are read as Windows-1252\n"
            "text.\n\n"
            "A word is a run of two or more characters that is followed by a\n"
            "separator: NUL, line feed, carriage return, blank or one of\n"
            "  \" # % ' ( ) * + , - . / : ; < = > [ \\ ] { }\n"
            "A single character is not a word, and a word that runs up to the end of\n"
            "the text is not counted, so \"one two\" without a line end counts 1.\n\n"
            "Exits 1 when a file cannot be read (the others are still counted).\n",
            &RunWords);

}  // namespace qmx::tool

// qmx html, qmx url, qmx htmlwords: the HTML template producer, URL coding
// and word counting outside tags.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

#include "qmx/html/html_support.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/string.h"
#include "tools/qmx/command.h"

namespace qmx::tool {
namespace {

// ---- qmx html ---------------------------------------------------------------

int RunHtml(const Args& args, std::ostream& out, std::ostream& err) {
  // One pass over the arguments. --set and --out consume the next word, any other word starting
  // with '-' is rejected, and the single remaining word is the template.
  std::string templateName;
  std::string outName;
  bool haveOut = false;
  // Keys are lowercased, so "--set Title=a --set TITLE=b" share one entry and the later value
  // wins.
  std::map<String, String> values;  // tag names in ASCII lower case
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--set" || a == "--out") {
      if (i + 1 >= args.size()) {
        err << "qmx html: " << a << " needs a value (see qmx html --help)\n";
        return 2;
      }
      // Pre-incrementing consumes the value, so it is never taken as the template name.
      const std::string& v = args[++i];
      if (a == "--out") {
        outName = v;
        haveOut = true;
        continue;
      }
      const std::size_t eq = v.find('=');
      // Only the first '=' splits the word. "k=a=b" sets k to "a=b", "k=" sets an empty value, and
      // "=v" is rejected for its empty name.
      if (eq == std::string::npos || eq == 0) {
        err << "qmx html: --set wants NAME=VALUE, not '" << v << "'\n";
        return 2;
      }
      values[AsciiLowerCase(FromUtf8(v.substr(0, eq)))] = FromUtf8(v.substr(eq + 1));
    } else if (a.size() > 1 && a[0] == '-') {
      err << "qmx html: unknown option '" << a << "' (see qmx html --help)\n";
      return 2;
    } else if (templateName.empty()) {
      templateName = a;
    } else {
      err << "qmx html: only one template file is taken (see qmx html --help)\n";
      return 2;
    }
  }
  if (templateName.empty()) {
    err << "qmx html: a template file is needed (see qmx html --help)\n";
    return 2;
  }
  // "--out ''" sets haveOut with an empty name, which is rejected here instead of at file
  // creation.
  if (haveOut && outName.empty()) {
    err << "qmx html: --out needs a file name\n";
    return 2;
  }

  try {
    THtmlProducer producer;
    int filled = 0;
    int left = 0;
    // Called for each placeholder tag. A known name gets its value and counts as filled. An
    // unknown one leaves the replacement untouched and counts as left, which yields the summary
    // counts.
    producer.OnHTMLTag = [&](TObject*, const String& name, const String&, String& replacement) {
      const auto it = values.find(name);
      if (it == values.end()) {
        ++left;
        return;
      }
      replacement = it->second;
      ++filled;
    };
    // The callback must be set before Convert, which is what invokes it.
    producer.ReadTemplateFromFile(FromUtf8(templateName));
    producer.Convert();
    if (haveOut) {
      producer.WriteConvertedHTMLToFile(FromUtf8(outName));
      // The summary is printed only with --out; without it, out carries the page itself, which a
      // summary would corrupt.
      out << outName << ": " << filled << (filled == 1 ? " tag" : " tags") << " filled, " << left << " left as "
          << (left == 1 ? "it was" : "they were") << "\n";
    } else {
      // The page is written as raw Windows-1252 bytes, not UTF-8.
      const std::string bytes = ToCp1252(producer.ConvertedHTML());
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.flush();
      if (!out) {
        err << "qmx html: cannot write the page to standard output\n";
        return 1;
      }
    }
  } catch (const std::exception& e) {
    // Errors from reading the template or writing the page end here with exit 1.
    err << "qmx html: " << DescribeError(e) << "\n";
    return 1;
  }
  return 0;
}

// ---- qmx url ----------------------------------------------------------------

int RunUrl(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || (args[0] != "encode" && args[0] != "decode")) {
    err << "qmx url: say encode or decode (see qmx url --help)\n";
    return 2;
  }
  // The first word picks the direction; every later word is a text to convert.
  const bool encode = args[0] == "encode";
  // Each input is decoded from UTF-8, converted and printed as one UTF-8 line.
  auto convert = [&](const std::string& utf8) {
    const String text = FromUtf8(utf8);
    out << ToUtf8(encode ? URLEncode(text) : URLDecode(text)) << "\n";
  };
  if (args.size() > 1) {
    for (std::size_t i = 1; i < args.size(); ++i) convert(args[i]);
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      // Drops the CR of CR LF input, so "a%20b\r" is decoded as "a%20b".
      if (!line.empty() && line.back() == '\r') line.pop_back();
      convert(line);
    }
    // Normal end of input sets only eof and fail; bad signals a real read error.
    if (std::cin.bad()) {
      err << "qmx url: cannot read standard input\n";
      return 1;
    }
  }
  out.flush();
  if (!out) {
    err << "qmx url: cannot write to standard output\n";
    return 1;
  }
  return 0;
}

// ---- qmx htmlwords --------------------------------------------------------------

int RunHtmlWords(const Args& args, std::ostream& out, std::ostream& err) {
  std::string name;
  bool skipNumbers = false;
  for (const std::string& a : args) {
    if (a == "--skip-numbers") {
      skipNumbers = true;
    } else if (a.size() > 1 && a[0] == '-') {
      err << "qmx htmlwords: unknown option '" << a << "' (see qmx htmlwords --help)\n";
      return 2;
    } else if (name.empty()) {
      name = a;
    } else {
      err << "qmx htmlwords: only one file is taken (see qmx htmlwords --help)\n";
      return 2;
    }
  }
  if (name.empty()) {
    err << "qmx htmlwords: a file name is needed (see qmx htmlwords --help)\n";
    return 2;
  }
  std::error_code ec;
  std::ifstream file;
  // A directory is never opened, so it reaches the "cannot open" error. ec keeps is_directory from
  // throwing; if the check itself fails it yields false and opening is attempted.
  if (!std::filesystem::is_directory(name, ec)) file.open(name, std::ios::binary);
  if (!file.is_open()) {
    err << "qmx htmlwords: cannot open " << name << "\n";
    return 1;
  }
  // The whole file at once: counted line by line, a word directly before a
  // tag that spans lines would be lost (a "<" does not close a word).
  std::ostringstream content;
  // Copies the whole file into memory through the stream buffer.
  content << file.rdbuf();
  if (file.bad()) {
    err << "qmx htmlwords: cannot read " << name << "\n";
    return 1;
  }
  // Set by CountWordsHTML to tell whether the text ended inside an unclosed tag.
  Boolean inTag = false;
  const Integer count = CountWordsHTML(FromCp1252(content.str()), skipNumbers, inTag);
  out << count << "\t" << name << "\n";
  // Ending inside a tag is only a note; the count is printed and the exit code stays 0.
  if (inTag) err << "qmx htmlwords: note: " << name << " ends inside a tag\n";
  return 0;
}

}  // namespace

QMX_COMMAND("html", "fill the placeholder tags of an HTML template",
            "usage: qmx html TEMPLATE [--set NAME=VALUE ...] [--out FILE]\n\n"
            "Reads TEMPLATE (Windows-1252 text; every line ends in CR LF afterwards)\n"
            "and replaces each placeholder tag <#NAME parameters> whose NAME was given\n"
            "with --set by its VALUE; names are compared without regard to ASCII\n"
            "letter case. Tags of other names stay as they are. A tag ends at the\n"
            "first '>' (or at the end of the template); other '<' are plain text.\n\n"
            "The page goes to standard output, or with --out into FILE, which is\n"
            "replaced only once the whole page is written. The page is Windows-1252;\n"
            "characters it cannot hold are written as '?'.\n\n"
            "Exits 1 when a file cannot be read or written, 2 on a usage error.\n",
            &RunHtml);

QMX_COMMAND("url", "percent-encode or decode text for URLs",
            "usage: qmx url encode|decode [TEXT...]\n\n"
            "Prints each TEXT encoded or decoded on a line of its own, or does so for\n"
            "each line of standard input when no TEXT is given. Texts are UTF-8.\n\n"
            "encode replaces the 20 characters  blank ! # $ % & ' ( ) * + , / : ; = ?\n"
            "@ [ ]  by %XX (upper-case hex); everything else is kept.\n"
            "decode replaces %XX (two hex digits) by the character of that code,\n"
            "twice over, so %2541 gives A; a stray % and + are kept. A code is one\n"
            "character: %C3%A9 gives the two characters of codes C3 and A9.\n",
            &RunUrl);

QMX_COMMAND("htmlwords", "count the words of an HTML file outside its tags",
            "usage: qmx htmlwords FILE [--skip-numbers]\n\n"
            "Counts the words of FILE (Windows-1252 text) that stand outside tags\n"
            "(from '<' to '>', across lines) and prints the count and\n"
            "the file's name. A word is a run of two or more characters followed by\n"
            "a separator (blank, line end and most punctuation; tab, ! ? & are none).\n"
            "With --skip-numbers, words that start with a digit are not counted.\n\n"
            "Exits 1 when the file cannot be read.\n",
            &RunHtmlWords);

}  // namespace qmx::tool

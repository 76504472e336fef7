// qmx words: counts the words of files or of standard input.
#include <algorithm>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "qmx/platform/stream.h"
#include "qmx/strings/words.h"
#include "tools/qmx/shared/arguments.h"
#include "tools/qmx/shared/command.h"
#include "tools/qmx/shared/encoding_option.h"

namespace qmx::tool {
namespace {

constexpr std::int64_t kBlock = 1 << 20;

// The words of a byte stream that `decoder` makes characters of, one block
// at a time. A
// word that crosses a block boundary is carried into the next block; since
// only "two or more characters" matters for a word not yet ended, at most
// two of its characters are carried, so memory stays flat however long the
// input or its words are. A UTF-8 byte-order mark at the start is no word.
Integer CountWordsOfStream(TStream& input, BlockDecoder decoder) {
  std::unique_ptr<char[]> block(new char[kBlock]);
  String carry;
  Integer words = 0;
  for (;;) {
    const std::int64_t got = input.Read(block.get(), kBlock);
    if (got <= 0) break;
    String text = carry;
    decoder.Decode(std::string_view(block.get(), static_cast<std::size_t>(got)), text);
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
  decoder.Finish(carry);
  // A word that runs up to the end of the input is not counted.
  return words + CountWords(carry);
}

constexpr Option kOptions[] = {kEncodingOption};

int RunWords(const Args& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> names;
  EncodingChoice choice = EncodingChoice::kAuto;
  try {
    const ParsedArguments parsed = ReadArguments("words", args, kOptions);
    choice = EncodingChoiceOf(parsed);
    names = parsed.operands;
  } catch (const BadArgument& e) {
    err << "qmx words: " << e.message << "\n";
    return 2;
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
        n = CountWordsOfStream(input, BlockDecoder(choice == EncodingChoice::kCp1252 ? teCp1252 : teUtf8));
      } else {
        const String file = FromUtf8(name);
        TFileStream stream(file, fmOpenRead);
        n = CountWordsOfStream(stream, BlockDecoder([&] { return EncodingOfFile(choice, file); }));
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
            "usage: qmx words [--encoding E] [FILE...]\n\n"
            "Counts the words of each FILE (\"-\" is standard input), or of standard\n"
            "input when no FILE is given, and prints the count and the file's name;\n"
            "with more than one FILE a total follows. Inputs are read in blocks, so\n"
            "inputs of any size pass in little memory.\n\n"
            "--encoding E is auto (the default), utf8 or cp1252: how the bytes are\n"
            "characters. auto reads a file as UTF-8 when it starts with a UTF-8\n"
            "byte-order mark or its first 64 KiB are valid UTF-8, as Windows-1252\n"
            "otherwise, and standard input as UTF-8. A byte-order mark is no word.\n"
            "After -- every argument is a FILE.\n\n"
            "A word is a run of two or more characters that is followed by a\n"
            "separator: NUL, line feed, carriage return, blank or one of\n"
            "  \" # % ' ( ) * + , - . / : ; < = > [ \\ ] { }\n"
            "A single character is not a word, and a word that runs up to the end of\n"
            "the text is not counted, so \"one two\" without a line end counts 1.\n\n"
            "Exits 1 when a file cannot be opened or read (the others are still\n"
            "counted), 2 on a usage error.\n",
            &RunWords, ValueOptionsOf(kOptions));

}  // namespace qmx::tool

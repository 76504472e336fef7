// qmx html, qmx url, qmx htmlwords: the HTML template producer, URL coding
// and word counting outside tags.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "qmx/html/html_support.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"
#include "qmx/strings/words.h"
#include "tools/qmx/shared/arguments.h"
#include "tools/qmx/shared/command.h"
#include "tools/qmx/shared/encoding_option.h"

namespace qmx::tool {
namespace {

// ---- qmx html ---------------------------------------------------------------

constexpr Option kHtmlOptions[] = {{"--set", true}, {"--set-text", true}, {"--out", true}, kEncodingOption};

// `text` with & < > " written as character entities, so that a value from
// outside shows as the text it is instead of becoming markup.
String EscapedForHtml(StringView text) {
  String escaped;
  // A value with no special characters comes out unchanged; each of the four grows the result, so
  // the reserve is only a lower bound, e.g. "a<b" (3) becomes "a&lt;b" (6).
  escaped.reserve(text.size());
  for (const Char c : text) {
    switch (c) {
      case u'&': escaped += u"&amp;"; break;
      case u'<': escaped += u"&lt;"; break;
      case u'>': escaped += u"&gt;"; break;
      case u'"': escaped += u"&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Reads the --set, --set-text and --out options and exactly one template, checks every value
// against the template's encoding, fills the known placeholder tags through the producer's
// callback, and writes the page to --out or standard output; returns 2 on a usage error, 1 on a
// read, write or encoding failure.
int RunHtml(const Args& args, std::ostream& out, std::ostream& err) {
  std::string templateName;
  std::string outName;
  bool haveOut = false;
  EncodingChoice choice = EncodingChoice::kAuto;
  struct Value {
    std::string name;  // as given
    String text;       // as it goes into the page
  };
  // Keyed by the lower-cased name, so a later --set or --set-text for the same name in any letter
  // case replaces an earlier one; the name as given is kept for messages.
  std::map<String, Value> values;  // by tag name in ASCII lower case
  try {
    const ParsedArguments parsed = ReadArguments("html", args, kHtmlOptions);
    choice = EncodingChoiceOf(parsed);
    for (const auto& [option, v] : parsed.options) {
      if (option == "--out") {
        if (v.empty()) throw BadArgument{"--out needs a file name"};
        outName = v;
        haveOut = true;
      } else if (option == "--set" || option == "--set-text") {
        // Split at the first '=', so a value may contain '=': "title=a=b" gives the name title and
        // the value a=b; eq == 0 refuses an empty name, while "title=" sets an empty value.
        const std::size_t eq = v.find('=');
        if (eq == std::string::npos || eq == 0) {
          throw BadArgument{std::string(option) + " wants NAME=VALUE, not '" + v + "'"};
        }
        const String value = FromUtf8(v.substr(eq + 1));
        // --set stores the value as given, --set-text its escaped form, so escaping happens once
        // here and the callback copies text unchanged.
        values[AsciiLowerCase(FromUtf8(v.substr(0, eq)))] = {v.substr(0, eq),
                                                             option == "--set" ? value : EscapedForHtml(value)};
      }
    }
    if (parsed.operands.empty()) throw BadArgument{"a template file is needed (see qmx html --help)"};
    if (parsed.operands.size() > 1) throw BadArgument{"only one template file is taken (see qmx html --help)"};
    templateName = parsed.operands[0];
  } catch (const BadArgument& e) {
    err << "qmx html: " << e.message << "\n";
    return 2;
  }

  try {
    // Template, values and page share one encoding: the template's.
    const String templateFile = FromUtf8(templateName);
    // The encoding is decided once from the template and used both for reading it and for writing
    // the page.
    const TTextEncoding encoding = EncodingOfFile(choice, templateFile);
    // Every value is checked before the template is read, so an unencodable one stops the command
    // before any output is produced.
    for (const auto& entry : values) RequireEncodable(entry.second.text, encoding, "the value of " + entry.second.name);
    THtmlProducer producer;
    int filled = 0;
    int left = 0;
    // Called for each placeholder during Convert; the name is looked up as the producer passes it
    // against the lower-cased keys, and a miss leaves replacement unassigned and is only counted.
    producer.OnHTMLTag = [&](TObject*, const String& name, const String&, String& replacement) {
      const auto it = values.find(name);
      if (it == values.end()) {
        ++left;
        return;
      }
      replacement = it->second.text;
      ++filled;
    };
    // The template must be read before Convert, which is what invokes the callback and updates
    // filled and left.
    producer.ReadTemplateFromFile(templateFile, encoding);
    producer.Convert();
    if (haveOut) {
      // The summary line goes to standard output only in this case, since there the page itself is
      // not on standard output.
      producer.WriteConvertedHTMLToFile(FromUtf8(outName), encoding);
      out << outName << ": " << filled << (filled == 1 ? " tag" : " tags") << " filled, " << left << " left as "
          << (left == 1 ? "it was" : "they were") << "\n";
    } else {
      // The whole page is encoded in memory and written with one call, so a write failure is found
      // by the single check below.
      const std::string bytes = EncodeText(producer.ConvertedHTML(), encoding);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.flush();
      if (!out) {
        err << "qmx html: cannot write the page to standard output\n";
        return 1;
      }
    }
  } catch (const UnencodableText& e) {
    // UnencodableText is caught before the general handler so it gets a message of its own.
    err << "qmx html: " << e.message << ", the template's encoding; nothing was written\n";
    return 1;
  } catch (const std::exception& e) {
    err << "qmx html: " << DescribeError(e, templateName) << "\n";
    return 1;
  }
  return 0;
}

// ---- qmx url ----------------------------------------------------------------

int RunUrl(const Args& rawArgs, std::ostream& out, std::ostream& err) {
  Args args;
  try {
    // ReadArguments is given no options, so only its operands are used here.
    args = ReadArguments("url", rawArgs, {}).operands;
  } catch (const BadArgument& e) {
    err << "qmx url: " << e.message << "\n";
    return 2;
  }
  if (args.empty() || (args[0] != "encode" && args[0] != "decode")) {
    err << "qmx url: say encode or decode (see qmx url --help)\n";
    return 2;
  }
  const bool encode = args[0] == "encode";
  // Each text is converted from UTF-8, coded, and printed as UTF-8 on its own line.
  auto convert = [&](const std::string& utf8) {
    const String text = FromUtf8(utf8);
    out << ToUtf8(encode ? URLEncode(text) : URLDecode(text)) << "\n";
  };
  if (args.size() > 1) {
    for (std::size_t i = 1; i < args.size(); ++i) convert(args[i]);
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      // std::getline drops only the LF, so a trailing CR is removed here to treat CR LF input like
      // LF input.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      convert(line);
    }
    // bad() rather than fail(): reaching the end of input sets failbit, which is the normal way
    // out of the loop.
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

constexpr Option kHtmlWordsOptions[] = {{"--skip-numbers", false}, kEncodingOption};

// The words of `input` outside tags, read in blocks: a block is counted up
// to its last separator outside a tag, where no word is open, and what
// follows is carried into the next block as the few characters that stand
// for its state (a word of one or of two or more characters, its first
// character, an open tag), so memory stays flat whatever the input holds.
Integer CountWordsHTMLOfStream(TStream& input, BlockDecoder decoder, bool skipNumbers, Boolean& inTag) {
  // One 1 MiB block of raw bytes is held at a time.
  constexpr std::int64_t kBlock = 1 << 20;
  std::unique_ptr<char[]> block(new char[kBlock]);
  String text;
  std::int64_t words = 0;
  // Counts the words of text up to its last cut and then reduces text to the few characters that
  // carry the rest's state into the next block.
  auto countUpToLastCut = [&] {
    bool tag = false;
    std::size_t cut = 0;  // the length of the head that ends at a cut
    for (std::size_t i = 0; i < text.size(); ++i) {
      const Char c = text[i];
      if (c == u'<') tag = true;
      if (c == u'>') tag = false;
      // A separator outside a tag ends any word, so the head through it holds only complete words;
      // cut counts the separator too.
      if (!tag && WordSeps.Contains(c)) cut = i + 1;
    }
    Boolean headTag = false;
    words += CountWordsHTML(StringView(text).substr(0, cut), skipNumbers, headTag);
    // The state the rest leaves, as a short text of the same effect.
    std::size_t length = 0;
    Char first = 0;
    tag = false;
    // Worked example: with text "ab cde<p" the cut is 3, after the blank; the rest counts c, d, e,
    // so length is 3 and first is 'c', then '<' opens a tag and p is skipped, and text becomes
    // "cx<".
    for (std::size_t i = cut; i < text.size(); ++i) {
      const Char c = text[i];
      if (c == u'<') tag = true;
      if (c == u'>') tag = false;
      if (tag) continue;
      if (length++ == 0) first = c;
    }
    text.clear();
    // first is kept so --skip-numbers can still judge the word by its first character; 'x' marks a
    // second character, since a one-character run is not a word.
    if (length > 0) text += first;
    if (length > 1) text += u'x';
    if (tag) text += u'<';
  };
  for (;;) {
    const std::int64_t got = input.Read(block.get(), kBlock);
    if (got <= 0) break;
    // The decoded characters go into text, after what the previous block carried over.
    decoder.Decode(std::string_view(block.get(), static_cast<std::size_t>(got)), text);
    countUpToLastCut();
  }
  decoder.Finish(text);
  // A word still open at the end is not counted; only the tag state is left.
  inTag = false;
  // inTag is reset above so that after this call it tells whether the input ends inside a tag.
  words += CountWordsHTML(text, skipNumbers, inTag);
  // words is summed in 64 bits and clamped to the largest Integer rather than wrapping.
  return static_cast<Integer>(std::min<std::int64_t>(words, std::numeric_limits<Integer>::max()));
}

// Reads --skip-numbers, --encoding and exactly one file, counts its words outside tags and prints
// the count, a tab and the name; returns 2 on a usage error and 1 when the file cannot be opened
// or read.
int RunHtmlWords(const Args& args, std::ostream& out, std::ostream& err) {
  std::string name;
  bool skipNumbers = false;
  EncodingChoice choice = EncodingChoice::kAuto;
  try {
    const ParsedArguments parsed = ReadArguments("htmlwords", args, kHtmlWordsOptions);
    choice = EncodingChoiceOf(parsed);
    skipNumbers = parsed.Has("--skip-numbers");
    if (parsed.operands.empty()) throw BadArgument{"a file name is needed (see qmx htmlwords --help)"};
    if (parsed.operands.size() > 1) throw BadArgument{"only one file is taken (see qmx htmlwords --help)"};
    name = parsed.operands[0];
  } catch (const BadArgument& e) {
    err << "qmx htmlwords: " << e.message << "\n";
    return 2;
  }
  Boolean inTag = false;
  Integer count = 0;
  try {
    const String file = FromUtf8(name);
    TFileStream stream(file, fmOpenRead);
    count = CountWordsHTMLOfStream(stream, BlockDecoder([&] { return EncodingOfFile(choice, file); }), skipNumbers,
                                   inTag);
  } catch (const std::exception& e) {
    err << "qmx htmlwords: " << DescribeError(e, name) << "\n";
    return 1;
  }
  out << count << "\t" << name << "\n";
  // Ending inside a tag is only a note on standard error; the count is printed and the exit status
  // stays 0.
  if (inTag) err << "qmx htmlwords: note: " << name << " ends inside a tag\n";
  return 0;
}

}  // namespace

QMX_COMMAND("html", "fill the placeholder tags of an HTML template",
            "usage: qmx html [--set NAME=VALUE ...] [--set-text NAME=VALUE ...]\n"
            "                [--out FILE] [--encoding E] TEMPLATE\n\n"
            "Reads TEMPLATE (every line ends in CR LF afterwards) and replaces each\n"
            "placeholder tag <#NAME parameters> whose NAME was given with its VALUE;\n"
            "names are compared without regard to ASCII letter case. Tags of other\n"
            "names stay as they are. A tag ends at the first '>' (or at the end of\n"
            "the template); other '<' are plain text.\n\n"
            "  --set NAME=VALUE       inserts VALUE as it is: markup in it stays\n"
            "                         markup (<b>x</b> is bold)\n"
            "  --set-text NAME=VALUE  inserts VALUE as text: & < > \" become &amp;\n"
            "                         &lt; &gt; &quot;, so a value from outside cannot\n"
            "                         add markup to the page\n"
            "  --out FILE             writes the page into FILE, replaced only once\n"
            "                         the whole page is written (standard output\n"
            "                         otherwise)\n"
            "  --encoding E           auto (the default), utf8 or cp1252: the\n"
            "                         encoding of the template, which the page keeps.\n"
            "                         auto takes UTF-8 when TEMPLATE starts with a\n"
            "                         UTF-8 byte-order mark or its first 64 KiB are\n"
            "                         valid UTF-8, Windows-1252 otherwise\n\n"
            "Values are given in UTF-8 and written in the page's encoding; a\n"
            "character that encoding cannot hold is an error naming it, and then\n"
            "nothing is written. A byte-order mark of the template is not copied.\n"
            "After -- every argument is an operand.\n\n"
            "Exits 1 when a file cannot be read or written or a value cannot be\n"
            "written in the page's encoding, 2 on a usage error.\n",
            &RunHtml, ValueOptionsOf(kHtmlOptions));

QMX_COMMAND("url", "percent-encode or decode text for URLs",
            "usage: qmx url encode|decode [TEXT...]\n\n"
            "Prints each TEXT encoded or decoded on a line of its own, or does so for\n"
            "each line of standard input when no TEXT is given. Texts are UTF-8. A\n"
            "TEXT that starts with - follows -- (qmx url encode -- -h).\n\n"
            "encode replaces the 20 characters  blank ! # $ % & ' ( ) * + , / : ; = ?\n"
            "@ [ ]  by %XX (upper-case hex); everything else is kept.\n"
            "decode replaces %XX (two hex digits) by the character of that code,\n"
            "twice over, so %2541 gives A; a stray % and + are kept. A code is one\n"
            "character: %C3%A9 gives the two characters of codes C3 and A9.\n",
            &RunUrl);

QMX_COMMAND("htmlwords", "count the words of an HTML file outside its tags",
            "usage: qmx htmlwords [--skip-numbers] [--encoding E] FILE\n\n"
            "Counts the words of FILE that stand outside tags (from '<' to '>',\n"
            "across lines) and prints the count and the file's name. A word is a run\n"
            "of two or more characters followed by a separator (blank, line end and\n"
            "most punctuation; tab, ! ? & are none). FILE is read in blocks, so files\n"
            "of any size pass in little memory.\n\n"
            "  --skip-numbers  words that start with a digit are not counted\n"
            "  --encoding E    auto (the default), utf8 or cp1252: how FILE's bytes\n"
            "                  are characters. auto takes UTF-8 when FILE starts\n"
            "                  with a UTF-8 byte-order mark or its first 64 KiB are\n"
            "                  valid UTF-8, Windows-1252 otherwise\n\n"
            "Exits 1 when the file cannot be opened or read (with the reason), 2 on\n"
            "a usage error.\n",
            &RunHtmlWords, ValueOptionsOf(kHtmlWordsOptions));

}  // namespace qmx::tool

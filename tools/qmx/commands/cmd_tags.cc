// qmx tags: lists the elements the tag reader finds in a file.
#include <exception>
#include <ostream>
#include <string>
#include <string_view>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"
#include "qmx/streams/stream_io.h"
#include "qmx/streams/tag_reader.h"
#include "tools/qmx/shared/arguments.h"
#include "tools/qmx/shared/command.h"
#include "tools/qmx/shared/encoding_option.h"

namespace qmx::tool {
namespace {

constexpr Option kOptions[] = {kEncodingOption};

// The reader takes one byte per character; in a UTF-8 file the characters
// are made from those bytes again.
String AsRead(const String& bytes, TTextEncoding encoding) {
  return encoding == teUtf8 ? FromUtf8(ToCp1252(bytes)) : bytes;
}

std::size_t CharacterCount(StringView text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) NextCodePoint(text, i);
  return n;
}

int RunTags(const Args& args, std::ostream& out, std::ostream& err) {
  ParsedArguments parsed;
  EncodingChoice choice = EncodingChoice::kAuto;
  try {
    parsed = ReadArguments("tags", args, kOptions);
    choice = EncodingChoiceOf(parsed);
    if (parsed.operands.empty()) throw BadArgument{"a file name is needed (see qmx tags --help)"};
  } catch (const BadArgument& e) {
    err << "qmx tags: " << e.message << "\n";
    return 2;
  }
  const std::string& fileName = parsed.operands[0];
  try {
    const String name = FromUtf8(fileName);
    const TTextEncoding encoding = EncodingOfFile(choice, name);
    // The names the user gives, as the bytes the file would hold them in,
    // then two entries of our own: "" (the reader found no name) and " " (a
    // name has no blank, so nothing matches it: the reader's "last index"
    // then means "not listed").
    TStrArray tagList;
    for (std::size_t i = 1; i < parsed.operands.size(); ++i) {
      const String given = AsciiLowerCase(FromUtf8(parsed.operands[i]));
      tagList.push_back(encoding == teUtf8 ? FromCp1252(ToUtf8(given)) : given);
    }
    const int named = static_cast<int>(tagList.size());
    tagList.push_back(String());
    tagList.push_back(u" ");

    TFileStream file(name, fmOpenRead);
    if (encoding == teUtf8) SkipByteOrderMark(file);
    int count = 0;
    String attributes;
    String content;
    for (;;) {
      // Only go on while a "<" is left; the reader itself cannot tell "no
      // more tags" from a tag it does not know.
      const std::int64_t at = file.Position();
      if (!FindInStream(file, '<')) break;
      file.SetPosition(at);
      const int index = ReadNextTagInStream(file, tagList, attributes, content);
      if (index == named && attributes.empty() && file.Position() >= file.Size()) break;  // only a comment was left
      out << ++count << ": ";
      if (index < named) {
        out << "index " << index << " (" << ToUtf8(AsRead(tagList[static_cast<std::size_t>(index)], encoding)) << ")";
      } else if (index == named) {
        out << "no name";
      } else {
        out << "not listed";
      }
      out << ", content " << CharacterCount(AsRead(content, encoding)) << " characters";
      if (!attributes.empty()) out << ", attributes " << ToUtf8(AsRead(attributes, encoding));
      out << "\n";
    }
    out << count << (count == 1 ? " tag\n" : " tags\n");
  } catch (const std::exception& e) {
    err << "qmx tags: " << DescribeError(e, fileName) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

QMX_COMMAND("tags", "list the tags the tag reader finds in a file",
            "usage: qmx tags [--encoding E] FILE [NAME...]\n\n"
            "Reads FILE element by element, as the stream tag reader does, and\n"
            "prints for each tag its index in the list of NAMEs (compared in\n"
            "lower case; a closing tag read on its own is named /name), the\n"
            "length of its content and its attributes. Tags whose name is not\n"
            "among the NAMEs are shown as \"not listed\". Comments (<!...>) are\n"
            "skipped; the content of an element is everything up to its closing\n"
            "tag, nested tags included.\n\n"
            "A declaration such as <?xml version=\"1.0\"?> is no comment to the reader:\n"
            "it is read as an element named ?xml that has no closing tag, so its\n"
            "content runs to the end of the input and it is the only tag listed.\n\n"
            "--encoding E is auto (the default), utf8 or cp1252: how the bytes of\n"
            "FILE are characters. auto takes UTF-8 when FILE starts with a UTF-8\n"
            "byte-order mark or its first 64 KiB are valid UTF-8, Windows-1252\n"
            "otherwise; a byte-order mark is skipped. Output is UTF-8. After --\n"
            "every argument is an operand.\n\n"
            "Exits 0 when the file was read, 1 when it cannot be opened or read,\n"
            "2 on a usage error.\n",
            &RunTags, ValueOptionsOf(kOptions));

}  // namespace qmx::tool

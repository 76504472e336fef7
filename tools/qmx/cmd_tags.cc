// qmx tags: lists the elements the tag reader finds in a file.
#include <exception>
#include <ostream>
#include <string>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"
#include "qmx/streams/stream_io.h"
#include "qmx/streams/tag_reader.h"
#include "tools/qmx/command.h"

namespace qmx::tool {
namespace {

int RunTags(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << "qmx tags: a file name is needed (see qmx tags --help)\n";
    return 2;
  }
  // The names the user gives, then two entries of our own: "" (the reader
  // found no name) and " " (a name has no blank, so nothing matches it: the
  // reader's "last index" then means "not listed").
  TStrArray tagList;
  for (std::size_t i = 1; i < args.size(); ++i) tagList.push_back(AsciiLowerCase(FromUtf8(args[i])));
  const int named = static_cast<int>(tagList.size());
  tagList.push_back(String());
  tagList.push_back(u" ");

  try {
    TFileStream file(FromUtf8(args[0]), fmOpenRead);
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
        out << "index " << index << " (" << ToUtf8(tagList[static_cast<std::size_t>(index)]) << ")";
      } else if (index == named) {
        out << "no name";
      } else {
        out << "not listed";
      }
      out << ", content " << content.size() << " characters";
      if (!attributes.empty()) out << ", attributes " << ToUtf8(attributes);
      out << "\n";
    }
    out << count << (count == 1 ? " tag\n" : " tags\n");
  } catch (const std::exception& e) {
    err << "qmx tags: " << DescribeError(e, args[0]) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

QMX_COMMAND("tags", "list the tags the tag reader finds in a file",
            "usage: qmx tags FILE [NAME...]\n\n"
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
            "Exits 0 when the file was read, 1 when it cannot be opened or read,\n"
            "2 on a usage error.\n",
            &RunTags);

}  // namespace qmx::tool

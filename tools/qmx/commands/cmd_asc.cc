// qmx asc: read the four-line header of an ASC data file and show its seven
// values and the status code.
#include <exception>
#include <ostream>
#include <string>
#include <string_view>

#include "qmx/filesys/asc_header.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/stream.h"
#include "tools/qmx/shared/arguments.h"
#include "tools/qmx/shared/command.h"
#include "tools/qmx/shared/encoding_option.h"

namespace qmx::tool {
namespace {

// Turns the status ReadHeaderOfASC returns into text; a value outside 0..-4 gets "unknown status"
// instead of failing.
std::string StatusText(Integer status) {
  switch (status) {
    case 0: return "header read";
    case -1: return "line 2 holds no valid integer";
    case -2: return "line 3 holds no valid integer";
    case -3: return "one of the first three flags is neither TRUE nor FALSE";
    case -4: return "line 1 contains a line feed";
  }
  return "unknown status";
}

// The shared encoding option and "--stream" together make up every option ReadArguments accepts
// for this command.
constexpr Option kOptions[] = {{"--stream", false}, kEncodingOption};

// Exit 2 for bad arguments, 1 when the file cannot be read, and otherwise 0 only when the status
// is 0 and all output was written.
int RunAsc(const Args& args, std::ostream& out, std::ostream& err) {
  ParsedArguments parsed;
  EncodingChoice choice = EncodingChoice::kAuto;
  try {
    parsed = ReadArguments("asc", args, kOptions);
    choice = EncodingChoiceOf(parsed);
    // Throwing here lets the operand check share the one exit-2 path with the errors of
    // ReadArguments and EncodingChoiceOf.
    if (parsed.operands.size() != 1) throw BadArgument{"expected one file name (see qmx asc --help)"};
  } catch (const BadArgument& e) {
    err << "qmx asc: " << e.message << '\n';
    return 2;
  }
  // Picks between the stream overload and the file-name overload; only the name overload is handed
  // the encoding.
  const bool fromStream = parsed.Has("--stream");
  const std::string& file = parsed.operands[0];
  String text;
  Integer first = 0;
  Integer second = 0;
  bool flags[4] = {false, false, false, false};
  Integer status = 0;
  try {
    const String name = FromUtf8(file);
    // The encoding is settled before either reader runs, so with auto it depends on the file's own
    // bytes.
    const TTextEncoding encoding = EncodingOfFile(choice, name);
    if (fromStream) {
      TFileStream s(name, fmOpenRead);
      // The stream reader takes one byte per character: a UTF-8 text is
      // decoded from those bytes afterwards, past its byte-order mark (which
      // is looked for where the stream can go back when there is none).
      if (encoding == teUtf8 && IsRegularFile(name)) SkipByteOrderMark(s);
      status = ReadHeaderOfASC(s, text, first, second, flags[0], flags[1], flags[2], flags[3]);
      // Turning the characters back into their bytes and decoding those as UTF-8 repairs the text:
      // "é" stored as C3 A9 is read as "Ã©", becomes C3 A9 again, then "é".
      if (encoding == teUtf8) text = FromUtf8(ToCp1252(text));
    } else {
      status = ReadHeaderOfASC(name, text, first, second, flags[0], flags[1], flags[2], flags[3], encoding);
    }
  } catch (const std::exception& e) {
    // Open or read failures exit 1, like a bad header, but print no header fields.
    err << "qmx asc: " << DescribeError(e, file) << '\n';
    return 1;
  }
  // Outputs the reader leaves alone on a status are shown as "-".
  const bool firstSet = status == 0 || status == -2 || status == -3 || status == -4;
  // Integer 2 and the flags count as set only for status 0 or -3; for -3 the flags print even
  // though one of them was invalid.
  const bool secondSet = status == 0 || status == -3;
  out << "text:     " << ToUtf8(text) << '\n';
  out << "integer1: " << (firstSet ? std::to_string(first) : "-") << '\n';
  out << "integer2: " << (secondSet ? std::to_string(second) : "-") << '\n';
  // The flags reuse secondSet, so they show "-" exactly when integer 2 does.
  for (int i = 0; i < 4; ++i) {
    out << "flag" << i + 1 << ":    " << (secondSet ? (flags[i] ? "TRUE" : "FALSE") : "-") << '\n';
  }
  out << "status:   " << status << " (" << StatusText(status) << ")\n";
  out.flush();
  // A failed write to standard output gives exit 1 even for a good header.
  if (!out) return 1;
  // Every nonzero status, -1 to -4 or unknown, maps to exit 1.
  return status == 0 ? 0 : 1;
}

}  // namespace

// The last argument is the list of options that take a value, built from the same table
// ReadArguments uses.
QMX_COMMAND("asc", "show the header of an ASC data file",
            "usage: qmx asc [--stream] [--encoding E] FILE\n\n"
            "Reads the four header lines of FILE (a text, two integers, four\n"
            "TRUE/FALSE flags) and prints the text, the integers, the flags and\n"
            "the status: 0 header read, -1 or -2 line 2 or 3 holds no valid\n"
            "integer, -3 a flag is neither TRUE nor FALSE, -4 line 1 holds a line\n"
            "feed. Values the status leaves unread are shown as \"-\". With\n"
            "--stream the file is read as a byte stream, where integers are\n"
            "taken as far as they have digits (so -1 and -2 do not occur).\n\n"
            "--encoding E is auto (the default), utf8 or cp1252: how the text of\n"
            "line 1 is read. auto takes UTF-8 when the file starts with a UTF-8\n"
            "byte-order mark or its first 64 KiB are valid UTF-8, Windows-1252\n"
            "otherwise; a byte-order mark is no part of the text. The text is\n"
            "printed as UTF-8. After -- every argument is an operand.\n\n"
            "Exit status 0 for a good header, 1 for a bad one or when the file\n"
            "cannot be read, 2 on a usage error.\n",
            RunAsc, ValueOptionsOf(kOptions));

}  // namespace qmx::tool

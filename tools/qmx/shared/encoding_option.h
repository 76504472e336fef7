// The --encoding option of the commands that read or write text files.
//
// "--encoding auto|utf8|cp1252" says how a file's bytes are characters.
// `auto`, the default, reads a file as UTF-8 when it starts with a UTF-8
// byte-order mark or its first 64 KiB are valid UTF-8 (plain ASCII counts
// as UTF-8), and as Windows-1252 otherwise; appends to an existing file in
// the encoding so decided; and creates new text files as UTF-8 without a
// byte-order mark. The library's stored formats (the label element, the
// feature matrix, the palette) keep the library's bytes, Windows-1252,
// unless UTF-8 is asked for. Text for people on standard output and error is
// always UTF-8.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"
#include "tools/qmx/shared/arguments.h"

namespace qmx::tool {

enum class EncodingChoice { kAuto, kUtf8, kCp1252 };

inline constexpr Option kEncodingOption{"--encoding", true};

// The text of the help that every such command shows.
inline constexpr const char* kEncodingHelp =
    "  --encoding E  how the bytes of the files are read and written: auto\n"
    "                (the default: UTF-8 when the file starts with a UTF-8\n"
    "                byte-order mark or its first 64 KiB are valid UTF-8,\n"
    "                otherwise Windows-1252), utf8 or cp1252\n";

// The choice the last --encoding in `parsed` names, kAuto without one.
// Raises BadArgument for a value other than auto, utf8 and cp1252.
EncodingChoice EncodingChoiceOf(const ParsedArguments& parsed);
// The choice `value` names ("auto", "utf8" or "cp1252"); raises as above.
EncodingChoice ParseEncodingChoice(const std::string& value);

// The encoding of the file `fileName` as the choice says. For auto, an
// existing regular file is judged by its first bytes (its encoding is then
// kept when a command appends to it); a file still to be created, a pipe or
// a device is UTF-8. Raises EInOutError when auto cannot read the file.
TTextEncoding EncodingOfFile(EncodingChoice choice, StringView fileName);

// True when `fileName` names a regular file (links followed).
bool IsRegularFile(StringView fileName);

// The encoding of one of the library's stored formats: Windows-1252 unless
// UTF-8 is asked for.
inline TTextEncoding EncodingOfStoredFormat(EncodingChoice choice) {
  return choice == EncodingChoice::kUtf8 ? teUtf8 : teCp1252;
}

// What stops a command before it writes a character its encoding cannot
// hold: the command prints the message and exits 1.
struct UnencodableText {
  std::string message;
};

// Raises UnencodableText when `text` holds a character that `encoding`
// cannot write, naming the first such character, its position (counted in
// characters from 1) and `what` ("the caption", "line 2", ...).
void RequireEncodable(StringView text, TTextEncoding encoding, const std::string& what);

// Moves `stream` (at its start, able to seek) past a UTF-8 byte-order
// mark; leaves it at its start when there is none.
void SkipByteOrderMark(TStream& stream);

// Turns a byte stream read in blocks into characters: a UTF-8 byte-order
// mark at the very start is dropped, and the bytes of a UTF-8 sequence that
// a block cuts wait for the next block.
class BlockDecoder {
 public:
  explicit BlockDecoder(TTextEncoding encoding) : encoding_(encoding), known_(true) {}
  // The encoding is asked of `encodingOf` once the first block is there, so
  // that a stream that cannot be read fails with its own error first.
  explicit BlockDecoder(std::function<TTextEncoding()> encodingOf) : encodingOf_(std::move(encodingOf)) {}
  // Appends the characters of the next block of bytes to `text`.
  void Decode(std::string_view bytes, String& text);
  // Appends what is left at the end of the input (a cut sequence reads as
  // U+FFFD).
  void Finish(String& text);

 private:
  TTextEncoding encoding_ = teUtf8;
  bool known_ = false;
  std::function<TTextEncoding()> encodingOf_;
  bool atStart_ = true;
  std::string pending_;  // bytes of a sequence still to be completed
};

// `text` as the bytes of `encoding`; call RequireEncodable first.
std::string EncodeText(StringView text, TTextEncoding encoding);

// `bytes` of `encoding` as text (malformed UTF-8 becomes U+FFFD).
String DecodeText(std::string_view bytes, TTextEncoding encoding);

}  // namespace qmx::tool

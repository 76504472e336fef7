#include "tools/qmx/shared/encoding_option.h"

#include <sys/stat.h>

#include <cstdio>
#include <string_view>

#include "qmx/filesys/text_inspection.h"
#include "qmx/platform/path_mapper.h"

namespace qmx::tool {

EncodingChoice EncodingChoiceOf(const ParsedArguments& parsed) {
  return ParseEncodingChoice(parsed.Last(kEncodingOption.name, "auto"));
}

EncodingChoice ParseEncodingChoice(const std::string& value) {
  if (value == "auto") return EncodingChoice::kAuto;
  if (value == "utf8") return EncodingChoice::kUtf8;
  if (value == "cp1252") return EncodingChoice::kCp1252;
  throw BadArgument{"bad encoding '" + value + "': auto, utf8 or cp1252"};
}

TTextEncoding EncodingOfFile(EncodingChoice choice, StringView fileName) {
  switch (choice) {
    case EncodingChoice::kUtf8: return teUtf8;
    case EncodingChoice::kCp1252: return teCp1252;
    case EncodingChoice::kAuto: break;
  }
  // Only a regular file has first bytes to judge without taking them away:
  // a new file, a pipe or a device is UTF-8.
  return IsRegularFile(fileName) ? DetectTextEncoding(fileName) : teUtf8;
}

bool IsRegularFile(StringView fileName) {
  const std::string host = HostPathOf(fileName);
  struct stat st;
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void RequireEncodable(StringView text, TTextEncoding encoding, const std::string& what) {
  try {
    CheckEncodable(text, encoding, u"");
  } catch (const ETextEncodingError& e) {
    // The library names a file; here the text is a value of the command.
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(e.CodePoint));
    String shown;
    const bool surrogate = e.CodePoint >= 0xD800 && e.CodePoint <= 0xDFFF;
    if (!surrogate) AppendCodePoint(shown, e.CodePoint);
    throw UnencodableText{"character " + std::to_string(e.Position) + " of " + what + ", " +
                          (surrogate ? std::string() : "\"" + ToUtf8(shown) + "\" ") + "(" + code +
                          "), cannot be written in " + TextEncodingName(encoding)};
  }
}

namespace {

// The length of the longest head of `bytes` that ends with no UTF-8
// sequence cut short.
std::size_t CompleteUtf8(std::string_view bytes) {
  const std::size_t n = bytes.size();
  // A sequence has at most 4 bytes: look back over up to 3 continuation
  // bytes for the byte that starts it.
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return length > back ? n - back : n;
  }
  return n;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

void BlockDecoder::Decode(std::string_view bytes, String& text) {
  if (!known_) {
    encoding_ = encodingOf_();
    known_ = true;
  }
  if (encoding_ != teUtf8) {
    text += FromCp1252(bytes);
    return;
  }
  pending_.append(bytes);
  std::string_view whole = pending_;
  if (atStart_) {
    if (whole.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(whole)) return;  // too early to tell
    if (whole.starts_with(kByteOrderMark)) whole.remove_prefix(kByteOrderMark.size());
    atStart_ = false;
  }
  const std::size_t complete = CompleteUtf8(whole);
  text += FromUtf8(whole.substr(0, complete));
  pending_ = std::string(whole.substr(complete));
}

void BlockDecoder::Finish(String& text) {
  text += FromUtf8(pending_);
  pending_.clear();
}

void SkipByteOrderMark(TStream& stream) {
  char mark[3] = {};
  if (stream.Read(mark, 3) != 3 || std::string_view(mark, 3) != kByteOrderMark) stream.SetPosition(0);
}

std::string EncodeText(StringView text, TTextEncoding encoding) {
  return encoding == teUtf8 ? ToUtf8(text) : ToCp1252(text);
}

String DecodeText(std::string_view bytes, TTextEncoding encoding) {
  return encoding == teUtf8 ? FromUtf8(bytes) : FromCp1252(bytes);
}

}  // namespace qmx::tool

/*
 * Implements the header's helpers: PrintString for the GoogleTest printer of u16string, whole-file
 * byte reading and writing, and TempDir, which creates a unique folder with mkdtemp and removes it
 * with all its contents on destruction.
 */
#include "qmx/testing/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qmx::testing {

void PrintString(const std::u16string& text, std::ostream* os) {
  static const char kHex[] = "0123456789ABCDEF";
  *os << "u\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    // A high surrogate followed by a low one is a valid pair, so both are converted together into
    // one UTF-8 character and i skips the low half.
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      *os << ToUtf8(text.substr(i, 2));
      ++i;
    } else if (c < 0x20 || c == 0x7F || high || low || c == u'"' || c == u'\\') {
      switch (c) {
        case u'\n': *os << "\\n"; break;
        case u'\r': *os << "\\r"; break;
        case u'\t': *os << "\\t"; break;
        case u'"': *os << "\\\""; break;
        case u'\\': *os << "\\\\"; break;
        // Other escaped units become four hex digits, most significant first, so a lone U+DC00
        // prints as \xDC00.
        default:
          *os << "\\x" << kHex[(c >> 12) & 15] << kHex[(c >> 8) & 15] << kHex[(c >> 4) & 15]
              << kHex[c & 15];
      }
    } else {
      *os << ToUtf8(std::u16string(1, c));
    }
  }
  *os << "\"";
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qmxtest-XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX in place, so afterwards pattern holds the name of the
  // folder it created.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace qmx::testing

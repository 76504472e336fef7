/*
 * Converts between the library's UTF-16 text and UTF-8 or Windows-1252 bytes, and folds ASCII
 * case. UTF-8 decoding takes one sequence at a time through DecodeUtf8 and writes each code point
 * with AppendUtf16. Encoding walks code points with NextCodePoint and emits them with AppendUtf8.
 * The Windows-1252 functions share one 32-entry table for bytes 0x80..0x9F; every other byte maps
 * to the character of the same value.
 */
#include "qmx/platform/string.h"

#include <array>

namespace qmx {

namespace {

// U+FFFD, substituted for each malformed sequence and each lone surrogate.
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; undefined bytes keep their C1 value.
constexpr std::array<Char, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code points from U+10000 become a surrogate pair. For U+1F600, cp-0x10000 = 0xF600, giving high
// unit 0xD800+0x3D = 0xD83D and low unit 0xDC00+0x200 = 0xDE00.
void AppendUtf16(String& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<Char>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<Char>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<Char>(0xDC00 + (cp & 0x3FF)));
  }
}

// Picks 1 to 4 bytes by size. For example, U+00E9 is below 0x800, so it becomes 0xC0|0x03 = 0xC3
// followed by 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::size_t DecodeUtf8(const unsigned char* p, std::size_t avail, char32_t& cp) {
  const unsigned char b = p[0];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  std::size_t len;
  char32_t min;
  // Lead bytes 0xC0, 0xC1, 0xF5 and above, and stray continuation bytes, reach the final else
  // branch and cost one byte each.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2; cp = b & 0x1F; min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3; cp = b & 0x0F; min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4; cp = b & 0x07; min = 0x10000;
  } else {
    cp = kReplacement;
    return 1;
  }
  std::size_t k = 1;
  // Stops at len, at the end of the input, or at the first byte that is not a continuation byte,
  // so k counts the bytes actually consumed.
  for (; k < len && k < avail && (p[k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (p[k] & 0x3F);
  // Rejects truncation, overlong forms (E0 80 80 decodes to 0, below the 0x800 minimum), values
  // above U+10FFFF and encoded surrogates.
  if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    // A malformed sequence costs one replacement and resumes at the first
    // byte that cannot belong to it.
    cp = kReplacement;
    return k;
  }
  return len;
}

void AppendCodePoint(String& out, char32_t cp) { AppendUtf16(out, cp); }

char32_t NextCodePoint(StringView text, std::size_t& i) {
  const Char c = text[i++];
  // Combines units only when a high surrogate is followed by a low one; otherwise the single unit
  // is returned and i advances by one.
  if (IsHighSurrogate(c) && i < text.size() && IsLowSurrogate(text[i])) {
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i++] - 0xDC00);
  }
  return c;
}

String FromUtf8(std::string_view utf8) {
  String out;
  // Reserving the byte count is enough, since each byte yields at most one UTF-16 unit: 4-byte
  // sequences give only 2 units.
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp;
    i += DecodeUtf8(p + i, utf8.size() - i, cp);
    AppendUtf16(out, cp);
  }
  return out;
}

std::string ToUtf8(StringView text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = NextCodePoint(text, i);
    // NextCodePoint passes lone surrogates through, so they are replaced here before encoding.
    AppendUtf8(out, (cp >= 0xD800 && cp <= 0xDFFF) ? kReplacement : cp);
  }
  return out;
}

Char Cp1252ToChar(std::uint8_t byte) {
  // Only 0x80..0x9F need the table; other bytes equal their Latin-1 character.
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return byte;
}

std::uint8_t CharToCp1252(Char c, std::uint8_t unmapped) {
  // The ranges that map to themselves are tested first; a linear search of the table covers the
  // rest.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
  for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
    if (kCp1252High[i] == c) return static_cast<std::uint8_t>(0x80 + i);
  }
  return unmapped;
}

bool IsCp1252Char(Char c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
  for (Char h : kCp1252High) {
    if (h == c) return true;
  }
  return false;
}

String FromCp1252(std::string_view bytes) {
  String out(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[i] = Cp1252ToChar(static_cast<std::uint8_t>(bytes[i]));
  }
  return out;
}

std::string ToCp1252(StringView text) {
  // Works on single UTF-16 units, so each half of a surrogate pair becomes its own '?'.
  std::string out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    out[i] = static_cast<char>(CharToCp1252(text[i]));
  }
  return out;
}

String AsciiLowerCase(StringView text) {
  String out(text);
  for (Char& c : out) c = AsciiLower(c);
  return out;
}

String AsciiUpperCase(StringView text) {
  String out(text);
  for (Char& c : out) c = AsciiUpper(c);
  return out;
}

}  // namespace qmx

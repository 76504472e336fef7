// Text types of the library and their conversions.
//
// Text crosses the library's interface as `String`, UTF-16 with value
// semantics; one `Char` is one UTF-16 code unit. Character positions that
// cross the interface are 1-based and 0 means "not found". Helpers here
// convert to and from UTF-8 (for the host and the terminal) and to and from
// Windows-1252 (the 8-bit code page of short strings, text files and byte
// streams). The 1252 mapping is lossless: the five byte values the code page
// leaves undefined map to the C1 controls of the same value, so every byte
// survives a round trip.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qmx {

using String = std::u16string;
using StringView = std::u16string_view;
using Char = char16_t;

// UTF-16 surrogate halves.
constexpr bool IsHighSurrogate(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Appends a code point (at most U+10FFFF) as one or two UTF-16 units.
void AppendCodePoint(String& out, char32_t cp);

// The code point at text[i], advancing i past it; a surrogate half that is
// not part of a pair is returned as it is. Requires i < text.size().
char32_t NextCodePoint(StringView text, std::size_t& i);

// Decodes one UTF-8 sequence from the `avail` (>= 1) bytes at p into cp and
// returns the number of bytes it takes. A malformed sequence gives U+FFFD
// and the count up to the first byte that cannot belong to it.
std::size_t DecodeUtf8(const unsigned char* p, std::size_t avail, char32_t& cp);

// UTF-8 to UTF-16. Malformed sequences (stray continuation bytes, overlong
// forms, surrogates, truncated sequences, values above U+10FFFF) become one
// U+FFFD each; never throws on content.
String FromUtf8(std::string_view utf8);

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string ToUtf8(StringView text);

// The Unicode character of a Windows-1252 byte (total, lossless).
Char Cp1252ToChar(std::uint8_t byte);

// The Windows-1252 byte of a character, or `unmapped` when the code page has
// no byte for it.
std::uint8_t CharToCp1252(Char c, std::uint8_t unmapped = '?');

// True if `c` has a byte in Windows-1252 (including the C1 stand-ins).
bool IsCp1252Char(Char c);

// Windows-1252 bytes to text, one character per byte.
String FromCp1252(std::string_view bytes);

// Text to Windows-1252 bytes, one byte per character; characters without a
// byte become '?'.
std::string ToCp1252(StringView text);

// ASCII-only case folding: only A-Z and a-z change.
constexpr Char AsciiLower(Char c) { return (c >= u'A' && c <= u'Z') ? static_cast<Char>(c + 32) : c; }
constexpr Char AsciiUpper(Char c) { return (c >= u'a' && c <= u'z') ? static_cast<Char>(c - 32) : c; }
String AsciiLowerCase(StringView text);
String AsciiUpperCase(StringView text);

// Text from an ASCII or UTF-8 narrow literal, for the library's own fixed
// texts and for tests: Str("abc") == u"abc".
inline String Str(std::string_view utf8) { return FromUtf8(utf8); }

}  // namespace qmx

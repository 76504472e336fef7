// Short strings: at most N one-byte characters in Windows-1252.
//
// A `ShortString<N>` is a length byte followed by N byte slots, the fixed
// record that the library's constant tables are made of. Converting from
// `String` cuts at N characters and writes '?' for characters that have no
// Windows-1252 byte; converting to `String` maps every byte back, so all 256
// byte values survive the round trip. Construction from a UTF-8 literal is
// constexpr, so tables of short strings are static data with no start-up
// work.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qmx/platform/string.h"

namespace qmx {

namespace detail {

// Windows-1252 byte of a code point, or '?' when it has none; constexpr twin
// of CharToCp1252 for compile-time tables.
constexpr std::uint8_t Cp1252ByteOf(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<std::uint8_t>(cp);
  constexpr char32_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  for (int i = 0; i < 32; ++i) {
    if (high[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
  }
  return '?';
}

}  // namespace detail

template <std::size_t N>
class ShortString {
  static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");

 public:
  static constexpr std::size_t kMaxLength = N;

  constexpr ShortString() = default;

  // From UTF-8 text (a literal in the tables); decodes one- to four-byte
  // sequences, maps them to Windows-1252 and cuts at N characters.
  constexpr ShortString(const char* utf8) : ShortString(std::string_view(utf8)) {}  // NOLINT
  constexpr explicit ShortString(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size() && len_ < N) {
      const auto b = static_cast<unsigned char>(utf8[i]);
      char32_t cp = b;
      std::size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
      if (extra) cp = b & (0x3F >> extra);
      for (std::size_t k = 1; k <= extra && i + k < utf8.size(); ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      }
      i += extra + 1;
      bytes_[len_++] = detail::Cp1252ByteOf(cp);
    }
  }

  // From text; cut at N characters, unmappable characters become '?'.
  explicit ShortString(StringView text) {
    for (std::size_t i = 0; i < text.size() && len_ < N; ++i) {
      bytes_[len_++] = CharToCp1252(text[i]);
    }
  }

  // From raw code-page bytes; cut at N.
  static constexpr ShortString FromBytes(std::string_view bytes) {
    ShortString s;
    for (std::size_t i = 0; i < bytes.size() && s.len_ < N; ++i) {
      s.bytes_[s.len_++] = static_cast<std::uint8_t>(bytes[i]);
    }
    return s;
  }

  constexpr std::size_t Length() const { return len_; }
  constexpr bool Empty() const { return len_ == 0; }

  // Byte at 1-based position i; 0 outside 1..Length().
  constexpr std::uint8_t Byte(std::size_t i) const {
    return (i >= 1 && i <= len_) ? bytes_[i - 1] : 0;
  }

  // The code-page bytes, without the length byte.
  constexpr std::string_view Bytes() const {
    return std::string_view(reinterpret_cast<const char*>(bytes_.data()), len_);
  }

  String ToString() const {
    String out(len_, u'\0');
    for (std::size_t i = 0; i < len_; ++i) out[i] = Cp1252ToChar(bytes_[i]);
    return out;
  }
  operator String() const { return ToString(); }  // NOLINT: tables read as text

  template <std::size_t M>
  constexpr bool operator==(const ShortString<M>& other) const {
    return Bytes() == other.Bytes();
  }
  bool operator==(StringView text) const { return ToString() == text; }

 private:
  template <std::size_t M>
  friend class ShortString;

  std::uint8_t len_ = 0;
  std::array<std::uint8_t, N> bytes_{};
};

}  // namespace qmx

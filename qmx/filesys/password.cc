#include "qmx/filesys/password.h"

#include <algorithm>

#include "qmx/platform/secure_random.h"

namespace qmx {

namespace {

constexpr char16_t kVowels[] = u"aeiouy";
constexpr char16_t kConsonants[] = u"bcdfghjklmnpqrstvwxz";
constexpr char16_t kSymbols[] = u"_!$%#=";
constexpr Integer kMaxLength = 14;

Char RandomOf(const char16_t* set, std::uint32_t size) { return set[SecureRandomBelow(size)]; }

// Writes a plain password of `length` (already limited to 4..14)
// characters to `out` and returns the length.
std::size_t InventPlain(Integer length, Char* out) {
  // The letters first, then the two digits go in after the sixth letter
  // (or after the last one of a shorter text).
  Char letters[kMaxLength];
  std::size_t n = 0;
  if (length % 2 != 0) letters[n++] = RandomOf(kVowels, 6);
  for (Integer i = 0; i < length / 2 - 1; ++i) {
    letters[n++] = RandomOf(kConsonants, 20);
    letters[n++] = RandomOf(kVowels, 6);
  }
  const std::uint32_t number = SecureRandomBelow(100);
  const std::size_t at = std::min<std::size_t>(6, n);
  std::copy(letters, letters + at, out);
  out[at] = static_cast<Char>(u'0' + number / 10);
  out[at + 1] = static_cast<Char>(u'0' + number % 10);
  std::copy(letters + at, letters + n, out + at + 2);
  return n + 2;
}

}  // namespace

String InventPassword(Integer length) {
  Char text[kMaxLength];
  const std::size_t n = InventPlain(std::clamp<Integer>(length, 4, kMaxLength), text);
  return String(text, n);
}

String InventPassword(Integer length, bool mixedCase, bool symbols) {
  Char text[kMaxLength];
  const std::size_t n = InventPlain(std::clamp<Integer>(length, 4, kMaxLength), text);
  if (mixedCase) {
    for (std::size_t i = 0; i < n; ++i) {
      Char& c = text[i];
      if (SecureRandomFloat() > 0.5 && c >= u'a' && c <= u'z') c = static_cast<Char>(c - u'a' + u'A');
    }
  }
  if (symbols) {
    for (std::size_t i = 0; i < n; ++i) {
      if (SecureRandomFloat() > 0.8) {
        const std::uint32_t k = 1 + SecureRandomBelow(16);
        text[i] = k > 6 ? static_cast<Char>(u'0' + (k - 7)) : kSymbols[k - 1];
      }
    }
  }
  return String(text, n);
}

}  // namespace qmx

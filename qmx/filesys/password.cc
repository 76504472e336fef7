#include "qmx/filesys/password.h"

#include <algorithm>

#include "qmx/platform/secure_random.h"

namespace qmx {

namespace {

constexpr char16_t kVowels[] = u"aeiouy";
constexpr char16_t kConsonants[] = u"bcdfghjklmnpqrstvwxz";
constexpr char16_t kSymbols[] = u"_!$%#=";

Char RandomOf(const char16_t* set, std::uint32_t size) { return set[SecureRandomBelow(size)]; }

}  // namespace

String InventPassword(Integer length) {
  length = std::clamp<Integer>(length, 4, 14);
  String text;
  if (length % 2 != 0) text += RandomOf(kVowels, 6);
  for (Integer i = 0; i < length / 2 - 1; ++i) {
    text += RandomOf(kConsonants, 20);
    text += RandomOf(kVowels, 6);
  }
  const std::uint32_t number = SecureRandomBelow(100);
  const String digits{static_cast<Char>(u'0' + number / 10), static_cast<Char>(u'0' + number % 10)};
  text.insert(std::min<std::size_t>(6, text.size()), digits);
  return text;
}

String InventPassword(Integer length, bool mixedCase, bool symbols) {
  String text = InventPassword(length);
  if (mixedCase) {
    for (Char& c : text)
      if (SecureRandomFloat() > 0.5 && c >= u'a' && c <= u'z') c = static_cast<Char>(c - u'a' + u'A');
  }
  if (symbols) {
    for (Char& c : text) {
      if (SecureRandomFloat() > 0.8) {
        const std::uint32_t k = 1 + SecureRandomBelow(16);
        c = k > 6 ? static_cast<Char>(u'0' + (k - 7)) : kSymbols[k - 1];
      }
    }
  }
  return text;
}

}  // namespace qmx

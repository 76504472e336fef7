/*
 * Case-maps and compares UTF-16 text by code point, using the case tables of a C.UTF-8 locale
 * opened once, or a fixed Latin-1 rule when no such locale can be opened. The text functions
 * decode each code point with NextCodePoint, map it through UpperCp or LowerCp and encode it
 * again. The single-unit functions map one Char directly. Comparison folds both sides to lower
 * case and orders by code point value, not by collation.
 */
#include "qmx/platform/locale_case.h"

#include <locale.h>
#include <wctype.h>

namespace qmx {

namespace {

// The case tables come from the built-in C.UTF-8 locale. If it cannot be
// opened, the Latin-1 letters are mapped by rule so that ä <-> Ä still holds.
locale_t CaseLocale() {
  // The lambda runs once, on first use, and tries both spellings of the locale name; a null result
  // is kept, so every later call falls back to the Latin-1 rule.
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr)) {
      l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    }
    return l;
  }();
  return loc;
}

char32_t Latin1Upper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  // This covers à..þ except ÷ (0xF7); ÿ has its capital outside Latin-1, at U+0178.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  return c;
}

char32_t Latin1Lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  return c;
}

char32_t UpperCp(char32_t c) {
  const locale_t l = CaseLocale();
  if (l == static_cast<locale_t>(nullptr)) return Latin1Upper(c);
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), l));
}

char32_t LowerCp(char32_t c) {
  const locale_t l = CaseLocale();
  if (l == static_cast<locale_t>(nullptr)) return Latin1Lower(c);
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), l));
}

template <class Map>
String MapText(StringView text, Map map) {
  String out;
  out.reserve(text.size());
  // NextCodePoint advances i, so the loop has no increment of its own.
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = NextCodePoint(text, i);
    // Surrogates that do not form a pair pass through untouched.
    AppendCodePoint(out, (cp >= 0xD800 && cp <= 0xDFFF) ? cp : map(cp));
  }
  return out;
}

StringView UpToNul(StringView s) {
  const std::size_t nul = s.find(u'\0');
  return nul == StringView::npos ? s : s.substr(0, nul);
}

}  // namespace

String LocaleUpperCase(StringView text) { return MapText(text, UpperCp); }
String LocaleLowerCase(StringView text) { return MapText(text, LowerCp); }

Char LocaleUpperChar(Char c) {
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  const char32_t u = UpperCp(c);
  // A capital outside the Basic Multilingual Plane cannot fit in one unit, so c is kept.
  return u < 0x10000 ? static_cast<Char>(u) : c;
}

Char LocaleLowerChar(Char c) {
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  const char32_t l = LowerCp(c);
  return l < 0x10000 ? static_cast<Char>(l) : c;
}

int LocaleCompareText(StringView a, StringView b) {
  a = UpToNul(a);
  b = UpToNul(b);
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Compare on the lower-case fold of each code point.
    const char32_t ca = LowerCp(NextCodePoint(a, i));
    const char32_t cb = LowerCp(NextCodePoint(b, j));
    // Order is by the code point of the folded letters: "abc" against "ABD" compares c with d and
    // gives -1.
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace qmx

#include "qmx/strings/string_utils.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "qmx/platform/locale_case.h"

namespace qmx {

namespace {

constexpr Char kBlank = u' ';

// A 0-based index as the 1-based position that crosses the interface.
Integer ToPos(std::size_t index) { return static_cast<Integer>(index + 1); }


bool AsciiEqualIgnoringCase(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Calls found(index) for each non-overlapping occurrence of `sub` in `s` at
// or after index `from`, left to right, until found returns false. `sub`
// must not be empty. Both texts are lower-cased once when ignoreCase holds;
// ASCII folding keeps every position, so indices refer to `s` itself.
template <class Found>
void ForEachOccurrence(StringView sub, StringView s, std::size_t from, bool ignoreCase, Found found) {
  String lowerSub, lowerS;
  if (ignoreCase) {
    lowerSub = AsciiLowerCase(sub);
    lowerS = AsciiLowerCase(s);
    sub = lowerSub;
    s = lowerS;
  }
  std::size_t at = from;
  while (at <= s.size()) {
    const std::size_t hit = s.find(sub, at);
    if (hit == StringView::npos) return;
    if (!found(hit)) return;
    at = hit + sub.size();
  }
}

// ---- Character sets -------------------------------------------------------

struct CharSetMacro {
  StringView name;
  String expansion;
};

String CharRange(unsigned first, unsigned last) {
  String out;
  for (unsigned code = first; code <= last; ++code) out.push_back(static_cast<Char>(code));
  return out;
}

// The macros in the order a pass replaces them.
const std::array<CharSetMacro, 5>& CharSetMacros() {
  static const std::array<CharSetMacro, 5> macros = {{
      {u"//dig", u"0123456789"},
      {u"//lc", u"abcdefghijklmnopqrstuvwxyz"},
      {u"//uc", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {u"//31dwn", CharRange(0, 31)},
      {u"//128up", CharRange(128, 255)},
  }};
  return macros;
}

// Expands the macros of a character set: each pass replaces the first
// occurrence of each macro, in table order, and passes repeat until a pass
// finds none. This always ends: no expansion contains a '/', and every macro
// continues its "//" with d, l, u, 3 or 1 while every expansion begins with
// 0, a, A, code 0 or code 128, so an expansion can neither hold nor complete
// a macro together with its neighbours, and each replacement leaves exactly
// one macro fewer ("///dig" becomes "/" plus the digits). The pass limit
// below is only a guard on that reasoning: a text of length L holds fewer
// than L macros.
String ExpandCharSet(StringView charSet) {
  String set(charSet);
  const std::size_t maxPasses = charSet.size();
  for (std::size_t pass = 0; pass < maxPasses; ++pass) {
    bool replaced = false;
    for (const CharSetMacro& macro : CharSetMacros()) {
      const std::size_t at = set.find(macro.name);
      if (at == String::npos) continue;
      set.replace(at, macro.name.size(), macro.expansion);
      replaced = true;
    }
    if (!replaced) break;
  }
  return set;
}

using CharFlags = std::array<bool, 256>;

// Characters above 255 have no slot in the table: in the set they are
// ignored, and in the text they never count as members. So StringContains
// skips them, and StringContainsOtherThan treats them as "other than" the
// set, which makes its result true.
bool FlagOf(const CharFlags& flags, Char c, bool aboveTable) {
  return c < flags.size() ? flags[c] : aboveTable;
}

// Scans `s` from the left; the result is the flag of the first character
// whose flag is set, i.e. whether any character has its flag set.
bool AnyFlagged(StringView s, const CharFlags& flags, bool aboveTable) {
  for (Char c : s) {
    if (FlagOf(flags, c, aboveTable)) return true;
  }
  return false;
}

CharFlags MemberFlags(StringView charSet, bool members) {
  CharFlags flags;
  flags.fill(!members);
  for (Char c : ExpandCharSet(charSet)) {
    if (c < flags.size()) flags[c] = members;
  }
  return flags;
}

}  // namespace

// ---- Trimming and ensuring characters -------------------------------------

String StripLTBlanks(StringView s) {
  const std::size_t first = s.find_first_not_of(kBlank);
  if (first == StringView::npos) return String();
  const std::size_t last = s.find_last_not_of(kBlank);
  return String(s.substr(first, last - first + 1));
}

String StripLeadingBlanks(StringView s) {
  std::size_t first = 0;
  while (first + 1 < s.size() && s[first] == kBlank) ++first;
  return String(s.substr(first));
}

String StripTrailingBlanks(StringView s) { return StripTrailingChars(kBlank, s); }

String StripLeadingChars(Char c, StringView s) {
  const std::size_t first = s.find_first_not_of(c);
  return first == StringView::npos ? String() : String(s.substr(first));
}

String StripTrailingChars(Char c, StringView s) {
  std::size_t length = s.size();
  while (length > 1 && s[length - 1] == c) --length;
  return String(s.substr(0, length));
}

String EnsureTrailingBkSlash(StringView s) { return EnsureTrailingChar(u'\\', s); }

String EnsureTrailingChar(Char c, StringView s) {
  String out(s);
  if (!out.empty() && out.back() != c) out.push_back(c);
  return out;
}

String EnsureLeadingChar(Char c, StringView s) {
  if (s.empty() || s.front() == c) return String(s);
  String out;
  out.reserve(s.size() + 1);
  out.push_back(c);
  out.append(s);
  return out;
}

// ---- Fixed width, repetition and shortening -------------------------------

String LeftString(StringView s, Byte n) {
  if (s.size() >= n) return String(s.substr(0, n));
  String out(s);
  out.append(n - s.size(), kBlank);
  return out;
}

String RightString(StringView s, Byte n) {
  if (s.size() >= n) return String(s.substr(0, n));
  String out(n - s.size(), kBlank);
  out.append(s);
  return out;
}

String CenterString(StringView s, Byte n) {
  if (s.size() >= n) return String(s.substr(0, n));
  const std::size_t blanks = n - s.size();
  String out(blanks / 2, kBlank);
  out.append(s);
  out.append(blanks - blanks / 2, kBlank);
  return out;
}

String MultiChar(Char c, Integer n) {
  return String(static_cast<std::size_t>(std::clamp<Integer>(n, 1, 255)), c);
}

String AbbrevString(StringView s, Integer n) {
  // Compared as 64-bit values so that a negative n is simply "shorter".
  if (static_cast<long long>(s.size()) <= n) return String(s);
  String out(s.substr(0, n < 2 ? 0 : static_cast<std::size_t>(n - 2)));
  out.append(u"..");
  return out;
}

String ReverseString(StringView s) {
  String out(s.rbegin(), s.rend());
  // Reversing code units turns each surrogate pair around; put the halves of
  // every pair back in order. A lone surrogate stays where it lands.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (IsLowSurrogate(out[i]) && IsHighSurrogate(out[i + 1])) {
      std::swap(out[i], out[i + 1]);
      ++i;
    }
  }
  return out;
}

// ---- Searching ------------------------------------------------------------

Integer NumberedPos(StringView sub, StringView s, Integer start, Integer n, bool ignoreCase) {
  if (n <= 0 || sub.empty()) return 0;
  const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
  if (from >= s.size()) return 0;
  Integer result = 0;
  Integer seen = 0;
  ForEachOccurrence(sub, s, from, ignoreCase, [&](std::size_t hit) {
    if (++seen < n) return true;
    result = ToPos(hit);
    return false;
  });
  return result;
}

Integer PosLast(StringView sub, StringView s) {
  if (sub.empty()) return 0;
  Integer last = 0;
  ForEachOccurrence(sub, s, 0, false, [&](std::size_t hit) {
    last = ToPos(hit);
    return true;
  });
  return last;
}

namespace {

template <class List>
Integer IndexInList(StringView s, bool caseSensitive, const List& list) {
  Integer index = 0;
  for (const auto& item : list) {
    ++index;
    const StringView element(item);
    if (caseSensitive ? element == s : AsciiEqualIgnoringCase(element, s)) return index;
  }
  return 0;
}

}  // namespace

Integer StringIx(StringView s, std::initializer_list<StringView> list) {
  return IndexInList(s, true, list);
}

Integer StringIx(StringView s, std::span<const String> list) { return IndexInList(s, true, list); }

Integer StringIx(StringView s, bool caseSensitive, std::initializer_list<StringView> list) {
  return IndexInList(s, caseSensitive, list);
}

Integer StringIx(StringView s, bool caseSensitive, std::span<const String> list) {
  return IndexInList(s, caseSensitive, list);
}

Integer FindFirstNonBlank(StringView s) {
  const std::size_t at = s.find_first_not_of(kBlank);
  return at == StringView::npos ? 0 : ToPos(at);
}

Integer FindFirstDigit(StringView s) {
  const std::size_t at = s.find_first_of(u"0123456789");
  return at == StringView::npos ? 0 : ToPos(at);
}

bool TestAllChar(StringView s, Char c) {
  return !s.empty() && s.find_first_not_of(c) == StringView::npos;
}

bool EqualAnsiStrings(StringView a, StringView b) { return LocaleSameText(a, b); }

bool StringContains(StringView s, StringView charSet) {
  return AnyFlagged(s, MemberFlags(charSet, true), false);
}

bool StringContainsOtherThan(StringView s, StringView charSet) {
  return AnyFlagged(s, MemberFlags(charSet, false), true);
}

// ---- Counting -------------------------------------------------------------

Integer CountCharInString(Char c, StringView s, bool caseSensitive) {
  if (caseSensitive) return static_cast<Integer>(std::count(s.begin(), s.end(), c));
  const Char upper = AsciiUpper(c);
  return static_cast<Integer>(
      std::count_if(s.begin(), s.end(), [upper](Char x) { return AsciiUpper(x) == upper; }));
}

Integer CountStringInString(StringView sub, StringView s, bool caseSensitive) {
  if (sub.empty()) return 0;
  Integer count = 0;
  ForEachOccurrence(sub, s, 0, !caseSensitive, [&](std::size_t) {
    ++count;
    return true;
  });
  return count;
}

// ---- Replacing and removing -----------------------------------------------

String ReplaceCharInString(StringView s, Char oldChar, Char newChar) {
  String out(s);
  std::replace(out.begin(), out.end(), oldChar, newChar);
  return out;
}

String ReplaceStringInString(StringView s, StringView oldText, StringView newText, bool ignoreCase) {
  if (oldText.empty()) return String(s);
  // Matches never overlap and the search resumes after the replaced text, so
  // the result is the text between matches with `newText` in each gap; it is
  // built in one pass instead of deleting and inserting in place.
  String out;
  out.reserve(s.size());
  std::size_t copied = 0;
  ForEachOccurrence(oldText, s, 0, ignoreCase, [&](std::size_t hit) {
    out.append(s.substr(copied, hit - copied));
    out.append(newText);
    copied = hit + oldText.size();
    return true;
  });
  out.append(s.substr(copied));
  return out;
}

String RemoveCharInString(StringView s, Char c) {
  String out;
  out.reserve(s.size());
  for (Char x : s) {
    if (x != c) out.push_back(x);
  }
  return out;
}

String RemoveMultiChars(StringView s, Char c) {
  String out;
  out.reserve(s.size());
  for (Char x : s) {
    if (x == c && !out.empty() && out.back() == c) continue;
    out.push_back(x);
  }
  return out;
}

String RemoveControlChars(StringView s) {
  String out;
  out.reserve(s.size());
  for (Char x : s) {
    if (x >= 32) out.push_back(x);
  }
  return out;
}

}  // namespace qmx

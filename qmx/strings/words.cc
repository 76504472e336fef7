#include "qmx/strings/words.h"

#include <algorithm>
#include <cstddef>

#include "qmx/platform/locale_case.h"
#include "qmx/strings/string_utils.h"

namespace qmx {

constinit TByteCharSet WordSeps = kDefaultWordSeps;

namespace {

bool IsAsciiUpper(Char c) { return c >= u'A' && c <= u'Z'; }
bool IsAsciiLower(Char c) { return c >= u'a' && c <= u'z'; }

// The part of a text before its first NUL character.
StringView UpToNul(StringView s) {
  const std::size_t nul = s.find(u'\0');
  return nul == StringView::npos ? s : s.substr(0, nul);
}

// True if s, from 0-based position at, begins with prefix, ignoring ASCII case.
bool StartsWithIgnoringAsciiCase(StringView s, std::size_t at, StringView prefix) {
  if (at > s.size() || s.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(s[at + i]) != AsciiLower(prefix[i])) return false;
  }
  return true;
}

int HexValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The hexadecimal value of the short field after "\#": leading blanks are
// skipped, a "$" in the first position is ignored, digits are read up to the
// first other character; no digit gives 0.
int ReadHexField(StringView field) {
  std::size_t k = 0;
  if (!field.empty() && field[0] == u'$') {
    k = 1;
  } else {
    while (k < field.size() && field[k] == u' ') ++k;
  }
  int value = 0;
  for (; k < field.size(); ++k) {
    const int d = HexValue(field[k]);
    if (d < 0) break;
    value = value * 16 + d;
  }
  return value;
}

}  // namespace

// ---- Character classes ------------------------------------------------------

Boolean IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

Boolean IsLetter(Char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }

Boolean IsDigitLetter(Char c) { return IsDigit(c) || IsLetter(c); }

Boolean IsHexChar(Char c) { return HexValue(c) >= 0; }

Boolean IsUmlaut(Char c) {
  return c == u'\u00E4' || c == u'\u00F6' || c == u'\u00FC' || c == u'\u00C4' || c == u'\u00D6' ||
         c == u'\u00DC' || c == u'\u00DF';
}

// ---- Case ---------------------------------------------------------------------

String ChangeCase(StringView s) {
  String out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      // A character outside the BMP: map the pair as one character.
      const StringView pair = s.substr(i, 2);
      const String upper = LocaleUpperCase(pair);
      out += (upper == pair) ? LocaleLowerCase(pair) : upper;
      i += 2;
      continue;
    }
    const Char c = s[i++];
    const Char upper = LocaleUpperChar(c);
    out += (upper == c) ? LocaleLowerChar(c) : upper;
  }
  return out;
}

String CapitalizeString(StringView s) {
  String out(s);
  bool atWordStart = true;
  for (Char& c : out) {
    const bool boundary = c <= 127 && !IsDigitLetter(c);
    if (boundary) {
      atWordStart = true;
      continue;
    }
    if (atWordStart) c = AsciiUpper(c);
    atWordStart = false;
  }
  return out;
}

Boolean IsAbbreviation(StringView s) {
  int longestRun = 0;
  int run = 0;
  int lowerOrDigit = 0;
  for (Char c : s) {
    if (IsAsciiUpper(c)) {
      longestRun = std::max(longestRun, ++run);
      continue;
    }
    run = 0;
    if (IsAsciiLower(c) || IsDigit(c)) ++lowerOrDigit;
  }
  return longestRun >= 2 && lowerOrDigit < longestRun;
}

// ---- Words ----------------------------------------------------------------------

Integer CountWords(StringView s) {
  Integer words = 0;
  Integer run = 0;
  for (Char c : s) {
    if (WordSeps.Contains(c)) {
      if (run >= 2) ++words;
      run = 0;
    } else if (run < 2) {
      // Only "two or more" matters; capping keeps the counter from overflowing.
      ++run;
    }
  }
  return words;
}

String ExtractWordFromString(StringView s, Integer pos, Integer& startIx, Integer& endIx) {
  startIx = 0;
  endIx = 0;
  const Integer len = static_cast<Integer>(std::min<std::size_t>(s.size(), 0x7FFFFFFF));
  if (pos < 1 || pos > len) return String();
  // 1-based scans: first the separator left of the word (or 0), then the one
  // right of it (or len + 1).
  Integer left = pos;
  while (left >= 1 && !WordSeps.Contains(s[left - 1])) --left;
  Integer right = pos;
  while (right <= len && !WordSeps.Contains(s[right - 1])) ++right;
  if (right - left > 1) {
    startIx = left + 1;
    endIx = right - 1;
    return String(s.substr(static_cast<std::size_t>(startIx - 1), static_cast<std::size_t>(endIx - startIx + 1)));
  }
  // The character at pos is a separator: it is the result.
  startIx = pos;
  endIx = pos;
  return String(1, s[pos - 1]);
}

String ExtractWordFromString(StringView s, Integer pos) {
  Integer startIx = 0;
  Integer endIx = 0;
  return ExtractWordFromString(s, pos, startIx, endIx);
}

// ---- Fields ---------------------------------------------------------------------

String ExtractSubString(StringView s, Integer index, StringView delimiter) {
  s = UpToNul(s);
  delimiter = UpToNul(delimiter);
  if (index < 0 || s.empty()) return String();
  // Every field begins with the empty delimiter, so every field is empty.
  if (delimiter.empty()) return String();
  if (index == 0 && delimiter.size() == 1 && s[0] == delimiter[0]) return String();

  std::size_t pos = 0;  // 0-based start of the current field
  for (Integer i = 0; i < index; ++i) {
    const std::size_t found = s.find(delimiter, pos);
    if (found == StringView::npos) return String();
    pos = found + delimiter.size();
    if (pos >= s.size()) return String();  // nothing follows the delimiter
  }
  // A field that begins with the delimiter, in any ASCII case, is empty.
  if (StartsWithIgnoringAsciiCase(s, pos, delimiter)) return String();
  // The next delimiter is searched from the field's second character.
  const std::size_t end = s.find(delimiter, pos + 1);
  return String(s.substr(pos, end == StringView::npos ? StringView::npos : end - pos));
}

// ---- Tokens ---------------------------------------------------------------------

namespace {

constexpr std::size_t kMaxTokens = 1000;

// Splits s into tokens, keeping the start of the unsplit rest instead of
// cutting it off, so the work is linear in the length of s. With hasEscape,
// a delimiter whose preceding character (inside the rest) is the escape does
// not split, and the search resumes one character after its start.
Integer SplitTokens(StringView s, StringView delimiter, bool hasEscape, Char escape,
                    TOpenStringArray& tokens) {
  tokens.clear();
  tokens.reserve(std::min<std::size_t>(kMaxTokens, s.size() / std::max<std::size_t>(delimiter.size(), 1) + 1));
  std::size_t rest = 0;  // 0-based start of the rest of s
  if (!delimiter.empty()) {
    std::size_t searchFrom = 0;
    while (tokens.size() < kMaxTokens - 1) {
      const std::size_t found = s.find(delimiter, searchFrom);
      if (found == StringView::npos) break;
      if (hasEscape && found > rest && s[found - 1] == escape) {
        searchFrom = found + 1;
        continue;
      }
      tokens.emplace_back(s.substr(rest, found - rest));
      rest = found + delimiter.size();
      searchFrom = rest;
    }
  }
  tokens.emplace_back(s.substr(rest));
  return static_cast<Integer>(tokens.size());
}

}  // namespace

Integer Tokenize(StringView s, StringView delimiter, TOpenStringArray& tokens) {
  return SplitTokens(s, delimiter, false, u'\0', tokens);
}

Integer Tokenize(StringView s, StringView delimiter, Char escape, TOpenStringArray& tokens) {
  const Integer n = SplitTokens(s, delimiter, true, escape, tokens);
  const String escapedEscape(2, escape);
  const String single(1, escape);
  String escapedDelimiter = single;
  escapedDelimiter += delimiter;
  const String delimiterText(delimiter);
  for (String& token : tokens) {
    token = ReplaceStringInString(token, escapedEscape, single, true);
    // With an empty delimiter the second pass would delete every escape.
    if (!delimiter.empty()) token = ReplaceStringInString(token, escapedDelimiter, delimiterText, true);
  }
  return n;
}

// ---- Conversions ----------------------------------------------------------------

String ReduceStringToAZ09(StringView s) {
  String out(s);
  for (Char& c : out) {
    if (!IsDigitLetter(c)) c = u'_';
  }
  return out;
}

String ReduceStringToFN83CompliantChars(StringView s) {
  static constexpr TByteCharSet kAllowedExtra = {'@', '`', '!', '#', '$', '%', '&', '\'', '(',
                                                  ')', '-', '.', '^', '_', '{', '}', '~'};
  String out(s);
  for (Char& c : out) {
    if (!IsDigitLetter(c) && !kAllowedExtra.Contains(c)) c = u'_';
  }
  return out;
}

String ExpandDiphthongs(StringView s) {
  String out;
  out.reserve(s.size() + s.size() / 4);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const Char c = s[i];
    // The upper-case letters take a lower-case "e" only before a lower-case
    // ASCII letter, so "Äpfel" -> "Aepfel" but "ÄRGER" -> "AERGER".
    const bool lowerFollows = i + 1 < s.size() && IsAsciiLower(s[i + 1]);
    switch (c) {
      case u'\u00E4': out += u"ae"; break;
      case u'\u00F6': out += u"oe"; break;
      case u'\u00FC': out += u"ue"; break;
      case u'\u00DF': out += u"ss"; break;
      case u'\u00B5': out += u"u"; break;
      case u'\u00C4': out += lowerFollows ? u"Ae" : u"AE"; break;
      case u'\u00D6': out += lowerFollows ? u"Oe" : u"OE"; break;
      case u'\u00DC': out += lowerFollows ? u"Ue" : u"UE"; break;
      default: out += c; break;
    }
  }
  return out;
}

String ProcessHexChars(StringView s) {
  String out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const Char c = s[i];
    if (c != u'\\' || i + 1 >= s.size()) {
      out += c;
      ++i;
      continue;
    }
    const Char next = s[i + 1];
    if (next == u'#') {
      // The field is the two characters after "#", or fewer at the end of s.
      const StringView field = s.substr(i + 2, 2);
      out += static_cast<Char>(ReadHexField(field));
      i += 2 + field.size();
    } else if (next == u'\\') {
      out += u'\\';
      i += 2;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

String ReadLnString(StringView s, Integer& ix, Boolean& endOfString, Integer mode) {
  endOfString = false;
  String line;
  // A position before the text reads from its beginning.
  if (ix < 1) ix = 1;
  for (;;) {
    if (static_cast<std::size_t>(ix) > s.size()) {
      endOfString = true;
      return line;
    }
    const Char c = s[static_cast<std::size_t>(ix) - 1];
    const Char previous = ix >= 2 ? s[static_cast<std::size_t>(ix) - 2] : u'\0';
    ++ix;
    if (c >= 32) {
      line += c;
      continue;
    }
    bool endsLine = false;
    switch (mode) {
      case 0: endsLine = c == u'\n'; break;
      case 1: endsLine = c == u'\r'; break;
      case 2: endsLine = c == u'\r' || c == u'\n'; break;
      case 3: endsLine = c == u'\r' && previous == u'\n'; break;
      case 4: endsLine = c == u'\n' && previous == u'\r'; break;
      default: break;
    }
    if (endsLine) return line;
  }
}

}  // namespace qmx

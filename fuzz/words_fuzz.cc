// Fuzzes the word, field and token functions and the conversions of the
// string module on one text.
//
// Input: three option bytes, the delimiter, then the text.
//   byte 0  bits 0-2  ReadLnString mode (0..4 end lines, 5..7 never do)
//           bit 3     the text and the delimiter are UTF-16 (pairs of
//                     bytes, low byte first); otherwise one byte each
//           bits 4-5  delimiter length in characters (0..3)
//   byte 1  the escape character for Tokenize
//   byte 2  ExtractSubString's field index and ReadLnString's first
//           position: the byte minus 2 (-2..253)
// The text is everything after the delimiter.
//
// Properties:
//  - Tokenize gives 1..1000 tokens; rejoined with the delimiter they give
//    back the text (also the 1000th, which keeps the rest); no token but the
//    last holds the delimiter, nor the last unless it is the 1000th; an
//    empty delimiter gives the text as one token;
//  - Tokenize with an escape equals a plain transcription of its documented
//    steps (split where the delimiter is not preceded by the escape inside
//    the current token, then the two replacements), and equals the plain
//    Tokenize when the text holds no escape character in either ASCII case;
//  - ExtractSubString gives the field Tokenize finds at that index, or the
//    empty text where the text at the field's start begins with the
//    delimiter in another ASCII case (texts cut at their first NUL);
//  - ProcessHexChars never lengthens the text and keeps a text without
//    backslashes as it is;
//  - ReadLnString from any start: the position moves forward by at least
//    one per line and stays within 1..L + 1, the lines hold no control
//    characters, each line but the last ends at a character that ends lines
//    in that mode, and the lines together are the text from the start
//    position with its control characters removed;
//  - CountWords counts at most one word per three characters;
//    ExtractWordFromString gives the stretch of the text between startIx
//    and endIx, a run without separators or one separator;
//  - ReduceStringToAZ09 and ReduceStringToFN83CompliantChars keep the
//    length; ExpandDiphthongs at most doubles it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qmx/strings/string_utils.h"
#include "qmx/strings/words.h"

namespace {

using qmx::Char;
using qmx::Integer;
using qmx::String;
using qmx::StringView;
using qmx::TOpenStringArray;

String Join(const TOpenStringArray& tokens, StringView delimiter) {
  String out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0) out += delimiter;
    out += tokens[i];
  }
  return out;
}

// The escaped form of Tokenize as its documentation tells it: cut tokens
// off the front of the rest, skipping occurrences right after an escape.
TOpenStringArray PlainEscapedTokenize(StringView s, StringView delimiter, Char escape) {
  TOpenStringArray tokens;
  String rest(s);
  if (!delimiter.empty()) {
    std::size_t from = 0;
    while (tokens.size() < 999) {
      const std::size_t found = rest.find(delimiter, from);
      if (found == String::npos) break;
      if (found > 0 && rest[found - 1] == escape) {
        from = found + 1;
        continue;
      }
      tokens.push_back(rest.substr(0, found));
      rest.erase(0, found + delimiter.size());
      from = 0;
    }
  }
  tokens.push_back(rest);
  const String single(1, escape);
  for (String& t : tokens) {
    t = qmx::ReplaceStringInString(t, String(2, escape), single, true);
    if (!delimiter.empty()) t = qmx::ReplaceStringInString(t, single + String(delimiter), delimiter, true);
  }
  return tokens;
}

StringView UpToNul(StringView s) { return s.substr(0, s.find(u'\0')); }

bool StartsWithIgnoringAsciiCase(StringView s, StringView prefix) {
  if (prefix.size() > s.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (qmx::AsciiLower(s[i]) != qmx::AsciiLower(prefix[i])) return false;
  }
  return true;
}

bool EndsLine(StringView s, Integer ix, Integer mode) {
  // ix is just after the character that ended the line.
  const Char c = s[static_cast<std::size_t>(ix - 2)];
  const Char before = ix >= 3 ? s[static_cast<std::size_t>(ix - 3)] : u'\0';
  switch (mode) {
    case 0: return c == u'\n';
    case 1: return c == u'\r';
    case 2: return c == u'\r' || c == u'\n';
    case 3: return c == u'\r' && before == u'\n';
    case 4: return c == u'\n' && before == u'\r';
    default: return false;
  }
}

void CheckTokenize(StringView text, StringView delimiter, Char escape) {
  TOpenStringArray tokens{u"old"};
  const Integer n = qmx::Tokenize(text, delimiter, tokens);
  QMX_FUZZ_CHECK(n >= 1 && n <= 1000);
  QMX_FUZZ_CHECK(static_cast<std::size_t>(n) == tokens.size());
  QMX_FUZZ_CHECK(Join(tokens, delimiter) == text);
  if (delimiter.empty()) {
    QMX_FUZZ_CHECK(n == 1 && tokens[0] == text);
  } else {
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) QMX_FUZZ_CHECK(tokens[i].find(delimiter) == String::npos);
    if (n < 1000) QMX_FUZZ_CHECK(tokens.back().find(delimiter) == String::npos);
  }

  TOpenStringArray escaped{u"old"};
  const Integer m = qmx::Tokenize(text, delimiter, escape, escaped);
  QMX_FUZZ_CHECK(m >= 1 && m <= 1000);
  QMX_FUZZ_CHECK(static_cast<std::size_t>(m) == escaped.size());
  QMX_FUZZ_CHECK(escaped == PlainEscapedTokenize(text, delimiter, escape));
  // The rewriting matches the escape ignoring ASCII case, so only a text
  // without the escape in either case is left as the plain form splits it.
  const bool noEscape = text.find(qmx::AsciiLower(escape)) == StringView::npos &&
                        text.find(qmx::AsciiUpper(escape)) == StringView::npos;
  if (noEscape && !delimiter.empty()) QMX_FUZZ_CHECK(escaped == tokens);
}

void CheckExtractSubString(StringView text, StringView delimiter, Integer index) {
  const String field = qmx::ExtractSubString(text, index, delimiter);
  const StringView s = UpToNul(text);
  const StringView d = UpToNul(delimiter);
  if (index < 0 || s.empty()) {
    QMX_FUZZ_CHECK(field.empty());
    return;
  }
  TOpenStringArray tokens;
  qmx::Tokenize(s, d, tokens);
  if (d.empty()) {
    QMX_FUZZ_CHECK(field.empty());  // every field begins with the empty delimiter
    return;
  }
  if (static_cast<std::size_t>(index) >= tokens.size()) {
    QMX_FUZZ_CHECK(field.empty());
    return;
  }
  if (index >= 999) return;  // the 1000th token keeps the rest: no field
  const String& expected = tokens[static_cast<std::size_t>(index)];
  if (field != expected) {
    // The only difference allowed: the field is empty when the text at its
    // start begins with the delimiter in another letter case.
    std::size_t at = 0;
    for (Integer i = 0; i < index; ++i) at += tokens[static_cast<std::size_t>(i)].size() + d.size();
    QMX_FUZZ_CHECK(field.empty());
    QMX_FUZZ_CHECK(StartsWithIgnoringAsciiCase(s.substr(at), d));
  }
}

void CheckReadLnString(StringView text, Integer firstIx, Integer mode) {
  const Integer L = static_cast<Integer>(text.size());
  String all;
  Integer ix = firstIx;
  Integer previous = std::max(firstIx, 1);
  bool eos = false;
  for (Integer calls = 0; !eos; ++calls) {
    QMX_FUZZ_CHECK(calls <= L + 1);
    const String line = qmx::ReadLnString(text, ix, eos, mode);
    QMX_FUZZ_CHECK(ix >= 1 && ix <= std::max(L + 1, previous));
    if (previous <= L) QMX_FUZZ_CHECK(ix > previous);
    QMX_FUZZ_CHECK(static_cast<Integer>(line.size()) <= ix - previous);
    for (Char c : line) QMX_FUZZ_CHECK(c >= 32);
    if (!eos) QMX_FUZZ_CHECK(EndsLine(text, ix, mode));
    all += line;
    previous = ix;
  }
  String expected;
  for (std::size_t i = static_cast<std::size_t>(std::max(firstIx, 1)) - 1; i < text.size(); ++i) {
    if (text[i] >= 32) expected += text[i];
  }
  QMX_FUZZ_CHECK(all == expected);
}

void CheckWords(StringView text, Integer index) {
  QMX_FUZZ_CHECK(qmx::CountWords(text) >= 0);
  QMX_FUZZ_CHECK(static_cast<std::size_t>(qmx::CountWords(text)) * 3 <= text.size());
  const Integer pos = text.empty() ? index : index % static_cast<Integer>(text.size() + 2);
  Integer startIx = -1;
  Integer endIx = -1;
  const String word = qmx::ExtractWordFromString(text, pos, startIx, endIx);
  if (word.empty()) {
    QMX_FUZZ_CHECK(startIx == 0 && endIx == 0);
    QMX_FUZZ_CHECK(pos < 1 || pos > static_cast<Integer>(text.size()));
    return;
  }
  QMX_FUZZ_CHECK(startIx >= 1 && startIx <= pos && pos <= endIx && endIx <= static_cast<Integer>(text.size()));
  QMX_FUZZ_CHECK(word == text.substr(static_cast<std::size_t>(startIx - 1), static_cast<std::size_t>(endIx - startIx + 1)));
  if (word.size() > 1) {
    for (Char c : word) QMX_FUZZ_CHECK(!qmx::WordSeps.Contains(c));
  }
  QMX_FUZZ_CHECK(word == qmx::ExtractWordFromString(text, pos));
}

void CheckConversions(StringView text) {
  const String hex = qmx::ProcessHexChars(text);
  QMX_FUZZ_CHECK(hex.size() <= text.size());
  if (text.find(u'\\') == StringView::npos) QMX_FUZZ_CHECK(hex == text);

  QMX_FUZZ_CHECK(qmx::ReduceStringToAZ09(text).size() == text.size());
  QMX_FUZZ_CHECK(qmx::ReduceStringToFN83CompliantChars(text).size() == text.size());
  const String expanded = qmx::ExpandDiphthongs(text);
  QMX_FUZZ_CHECK(expanded.size() >= text.size() && expanded.size() <= 2 * text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const Integer mode = data[0] & 7;
  const bool wide = (data[0] & 8) != 0;
  const std::size_t delimiterLength = (data[0] >> 4) & 3;
  const Char escape = static_cast<Char>(data[1]);
  const Integer index = static_cast<Integer>(data[2]) - 2;
  data += 3;
  size -= 3;
  const std::size_t delimiterBytes = std::min(size, delimiterLength * (wide ? 2 : 1));
  const String delimiter = wide ? qmx::fuzz::BytesAsUtf16(data, delimiterBytes)
                                : qmx::fuzz::BytesAsChars(data, delimiterBytes);
  data += delimiterBytes;
  size -= delimiterBytes;
  const String text = wide ? qmx::fuzz::BytesAsUtf16(data, size) : qmx::fuzz::BytesAsChars(data, size);

  CheckTokenize(text, delimiter, escape);
  CheckExtractSubString(text, delimiter, index);
  CheckReadLnString(text, index, mode);
  CheckWords(text, index);
  CheckConversions(text);
  return 0;
}

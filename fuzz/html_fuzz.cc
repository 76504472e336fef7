// Fuzzes the HTML template producer, the word count outside tags and URL
// coding.
//
// Input: byte 0 selects the text form (bit 0: UTF-16 pairs, low byte
// first; otherwise one byte per character), carries the "skip numbers"
// flag (bit 1) and seeds the choice of cuts for the word count (bits 2-7);
// the rest is the text.
//
// Properties:
//  - Convert, with a handler that puts "@" in place of every tag, equals a
//    plain model of the tag rules (a tag runs from "<#" to the first ">" or
//    the end; name = body up to the first blank, lowered A-Z; parameters =
//    the rest without surrounding blanks), and the handler sees exactly the
//    model's tags with their names, parameters and tag texts; without a
//    handler Convert gives the template back;
//  - CountWordsHTML over pieces of the text cut just after separator
//    characters that stand outside tags (at places the input picks), with
//    the in-tag flag passed on,
//    adds up to the count of the whole text and ends with the same flag;
//    the count never exceeds a third of the length;
//  - URLDecode equals two plain decoding passes (a model); URLDecode(
//    URLEncode(x)) = x for x with "%" removed; URLEncode only lengthens by
//    two per escaped character; URLDecode never lengthens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qmx/html/html_support.h"
#include "qmx/strings/words.h"
#include "qmx/testing/url_model.h"

namespace {

using qmx::Char;
using qmx::String;
using qmx::StringView;

struct ModelTag {
  String name;
  String params;
  String text;
};

String TrimBlanks(StringView s) {
  std::size_t a = 0;
  std::size_t b = s.size();
  while (a < b && s[a] == u' ') ++a;
  while (b > a && s[b - 1] == u' ') --b;
  return String(s.substr(a, b - a));
}

// The tag rules written out character by character.
String ModelConvert(const String& t, std::vector<ModelTag>& tags) {
  String out;
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] == u'<' && i + 1 < t.size() && t[i + 1] == u'#') {
      std::size_t e = i + 2;
      while (e < t.size() && t[e] != u'>') ++e;
      const bool closed = e < t.size();
      const String text = t.substr(i, closed ? e + 1 - i : e - i);
      const String body = t.substr(i + 2, e - (i + 2));
      ModelTag tag;
      tag.text = text;
      std::size_t k = 0;
      while (k < body.size() && body[k] != u' ') ++k;
      tag.name = qmx::fuzz::AsciiFold(body.substr(0, k));
      if (k < body.size()) tag.params = TrimBlanks(StringView(body).substr(k + 1));
      tags.push_back(tag);
      out += u"@";
      i = closed ? e + 1 : e;
    } else {
      out.push_back(t[i]);
      ++i;
    }
  }
  return out;
}

void CheckConvert(const String& text) {
  std::vector<ModelTag> expected;
  const String model = ModelConvert(text, expected);
  std::vector<ModelTag> seen;
  qmx::THtmlProducer p;
  p.SetTemplate(text);
  QMX_FUZZ_CHECK(p.Convert() == text);
  p.OnHTMLTag = [&](qmx::TObject*, const String& name, const String& params, String& replacement) {
    seen.push_back({name, params, replacement});
    replacement = u"@";
  };
  QMX_FUZZ_CHECK(p.Convert() == model);
  QMX_FUZZ_CHECK(p.ConvertedHTML() == model);
  QMX_FUZZ_CHECK(seen.size() == expected.size());
  for (std::size_t k = 0; k < seen.size(); ++k) {
    QMX_FUZZ_CHECK(seen[k].name == expected[k].name);
    QMX_FUZZ_CHECK(seen[k].params == expected[k].params);
    QMX_FUZZ_CHECK(seen[k].text == expected[k].text);
  }
}

void CheckWordPieces(const String& text, bool skipNumbers, std::uint32_t seed) {
  bool inTag = false;
  const qmx::Integer whole = qmx::CountWordsHTML(text, skipNumbers, inTag);
  QMX_FUZZ_CHECK(whole >= 0 && static_cast<std::size_t>(whole) <= text.size() / 3);
  // Cut after about every other separator that closes a word, at places the
  // seed picks (a hash of the position, so that the choice does not follow
  // the characters). A separator closes the word when it is handled outside
  // a tag: "<" and the characters inside a tag are skipped, and the word
  // before a tag runs on to the ">".
  bool pieceTag = false;
  qmx::Integer sum = 0;
  std::size_t from = 0;
  bool modelTag = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (c == u'<') modelTag = true;
    if (c == u'>') modelTag = false;
    if (modelTag || !qmx::WordSeps.Contains(c)) continue;
    const bool cut = ((((static_cast<std::uint32_t>(i) + 1) * 0x9E3779B1u) ^ seed) >> 16 & 1) != 0;
    if (cut) {
      sum += qmx::CountWordsHTML(StringView(text).substr(from, i + 1 - from), skipNumbers, pieceTag);
      from = i + 1;
    }
  }
  sum += qmx::CountWordsHTML(StringView(text).substr(from), skipNumbers, pieceTag);
  QMX_FUZZ_CHECK(sum == whole);
  QMX_FUZZ_CHECK(pieceTag == inTag);
}

void CheckUrlCoding(const String& text) {
  QMX_FUZZ_CHECK(qmx::URLDecode(text) == qmx::testing::DecodePercentOncePlainly(qmx::testing::DecodePercentOncePlainly(text)));
  String noPercent;
  for (const Char c : text) {
    if (c != u'%') noPercent.push_back(c);
  }
  const String encoded = qmx::URLEncode(noPercent);
  QMX_FUZZ_CHECK(encoded.size() >= noPercent.size() && encoded.size() <= 3 * noPercent.size());
  QMX_FUZZ_CHECK(qmx::URLDecode(encoded) == noPercent);
  QMX_FUZZ_CHECK(qmx::URLDecode(text).size() <= text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool wide = (data[0] & 1) != 0;
  const bool skipNumbers = (data[0] & 2) != 0;
  const String text = wide ? qmx::fuzz::BytesAsUtf16(data + 1, size - 1) : qmx::fuzz::BytesAsChars(data + 1, size - 1);
  CheckConvert(text);
  CheckWordPieces(text, skipNumbers, static_cast<std::uint32_t>(data[0] >> 2) * 0x10001u);
  CheckUrlCoding(text);
  return 0;
}

#include "qmx/streams/tag_reader.h"

#include <cstring>
#include <string>

#include "qmx/strings/string_utils.h"
#include "qmx/streams/internal/stream_reader.h"

namespace qmx {

namespace {

// The first read-ahead of a tag read: a few small elements.
constexpr std::size_t kTagBlock = detail::StreamReader::kInlineBlock;

constexpr char LowerUnit(char u) { return (u >= 'A' && u <= 'Z') ? static_cast<char>(u + 32) : u; }
constexpr Char LowerUnit(Char u) { return AsciiLower(u); }

// The input of the stream reader: bytes, kept as bytes until the parts of
// the element are known.
class StreamSource {
 public:
  using Unit = char;
  using Text = std::string;

  explicit StreamSource(TStream& stream) : in_(stream, kTagBlock) {}

  // Consumes up to and including `unit`; false when the input ends first.
  bool SkipPast(Unit unit) {
    while (in_.Fill()) {
      const std::uint8_t* p = in_.Data();
      const void* hit = std::memchr(p, static_cast<unsigned char>(unit), in_.Available());
      if (hit != nullptr) {
        in_.Consume(static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p) + 1);
        return true;
      }
      in_.Consume(in_.Available());
    }
    return false;
  }

  // Appends to `out` up to and including `unit`; false when the input ends
  // first (everything up to the end is appended).
  bool AppendThrough(Unit unit, Text& out) {
    while (in_.Fill()) {
      const std::uint8_t* p = in_.Data();
      const std::size_t n = in_.Available();
      const void* hit = std::memchr(p, static_cast<unsigned char>(unit), n);
      const std::size_t take =
          hit == nullptr ? n : static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p) + 1;
      out.append(reinterpret_cast<const char*>(p), take);
      in_.Consume(take);
      if (hit != nullptr) return true;
    }
    return false;
  }

  static String ToText(const Text& text) { return detail::BytesAsText(text); }

  void Finish() { in_.Finish(); }

 private:
  detail::StreamReader in_;
};

// The input of the text-file reader: characters as the file's codec
// delivers them.
class TextFileSource {
 public:
  using Unit = Char;
  using Text = String;

  explicit TextFileSource(TextFile& file) : file_(file) {}

  bool SkipPast(Unit unit) {
    Char c = 0;
    while (Next(c)) {
      if (c == unit) return true;
    }
    return false;
  }

  bool AppendThrough(Unit unit, Text& out) {
    Char c = 0;
    while (Next(c)) {
      out.push_back(c);
      if (c == unit) return true;
    }
    return false;
  }

  static String ToText(const Text& text) { return text; }

  void Finish() {}

 private:
  bool Next(Char& c) {
    if (file_.Eof()) return false;
    file_.Read(c);
    return true;
  }

  TextFile& file_;
};

template <class Text>
bool EndsWithNoCase(const Text& text, const Text& lowered) {
  if (text.size() < lowered.size()) return false;
  const std::size_t at = text.size() - lowered.size();
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    if (LowerUnit(text[at + i]) != lowered[i]) return false;
  }
  return true;
}

int IndexOfTag(const TStrArray& tagList, const String& name) {
  for (std::size_t i = 0; i < tagList.size(); ++i) {
    if (tagList[i] == name) return static_cast<int>(i);
  }
  // No entry: the last index, -1 for an empty list.
  return static_cast<int>(tagList.size()) - 1;
}

template <class Source>
int ReadNextTag(Source& source, const TStrArray& tagList, String& attributes, String& content) {
  using Unit = typename Source::Unit;
  using Text = typename Source::Text;
  attributes.clear();
  content.clear();

  Text tagText;
  bool found = false;
  while (source.SkipPast(Unit('<'))) {
    tagText.clear();
    source.AppendThrough(Unit('>'), tagText);
    if (!tagText.empty() && tagText[0] == Unit('!')) continue;  // a comment or declaration
    found = true;
    break;
  }

  Text name;
  bool opensElement = false;
  if (found) {
    // The tag text ends at its first ">", so "/>" can only be its end.
    const bool emptyElement =
        tagText.size() >= 2 && tagText[tagText.size() - 2] == Unit('/') && tagText.back() == Unit('>');
    std::size_t end = tagText.size();
    if (emptyElement) {
      end -= 2;
    } else if (!tagText.empty() && tagText.back() == Unit('>')) {
      end -= 1;  // a tag cut off by the end of the input has no ">"
    }
    const std::size_t blank = tagText.find(Unit(' '));
    if (blank != Text::npos && blank < end) {
      name = tagText.substr(0, blank);
      attributes = StripLTBlanks(Source::ToText(tagText.substr(blank + 1, end - blank - 1)));
    } else {
      name = tagText.substr(0, end);
    }
    for (Unit& u : name) u = LowerUnit(u);
    opensElement = !emptyElement && !name.empty() && name[0] != Unit('/');
  }

  if (opensElement) {
    // Each ">" may complete the closing tag; the first complete one ends
    // the content, so only the end of the text has to be compared.
    Text closing;
    closing.push_back(Unit('<'));
    closing.push_back(Unit('/'));
    closing += name;
    closing.push_back(Unit('>'));
    Text body;
    while (source.AppendThrough(Unit('>'), body)) {
      if (EndsWithNoCase(body, closing)) {
        body.resize(body.size() - closing.size());
        break;
      }
    }
    content = Source::ToText(body);
  }
  source.Finish();
  return IndexOfTag(tagList, Source::ToText(name));
}

}  // namespace

int ReadNextTagInStream(TStream& stream, const TStrArray& tagList, String& attributes, String& content) {
  StreamSource source(stream);
  return ReadNextTag(source, tagList, attributes, content);
}

int ReadNextTagInTextFile(TextFile& file, const TStrArray& tagList, String& attributes, String& content) {
  TextFileSource source(file);
  return ReadNextTag(source, tagList, attributes, content);
}

String ScanForXMLAttrib(StringView params, StringView name) {
  const String wanted = AsciiLowerCase(name);
  enum class State { kName, kAfterEquals, kQuoted, kUnquoted };
  State state = State::kName;
  String pairName;
  String value;
  std::size_t i = 0;
  for (;;) {
    const bool atEnd = i == params.size();
    bool pairEnds = atEnd;
    if (!atEnd) {
      const Char c = params[i++];
      switch (state) {
        case State::kName:
          if (c == u'"') return String();
          if (c == u'=') {
            state = State::kAfterEquals;
          } else {
            pairName.push_back(c);
          }
          break;
        case State::kAfterEquals:
          if (c == u'=') return String();
          if (c == u'"') {
            state = State::kQuoted;
          } else if (c != u' ') {
            value.push_back(c);
            state = State::kUnquoted;
          }
          break;
        case State::kQuoted:
          if (c == u'"') {
            pairEnds = true;
          } else {
            value.push_back(c);
          }
          break;
        case State::kUnquoted:
          if (c == u'=') return String();
          if (c == u' ' || c == u'"') {
            pairEnds = true;
          } else {
            value.push_back(c);
          }
          break;
      }
    }
    if (pairEnds) {
      if (AsciiLowerCase(StripLTBlanks(pairName)) == wanted) return value;
      if (atEnd) return String();
      pairName.clear();
      value.clear();
      state = State::kName;
    }
  }
}

}  // namespace qmx

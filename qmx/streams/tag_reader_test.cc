/*
 * Tests the tag readers and the attribute lookup. Each parameterized test runs once per input
 * source: five kinds of byte stream built by the stream maker, and a temporary text file holding
 * the same bytes. The tests check single reads (result, attributes, content and the bytes left
 * unread), a document read element by element, every prefix of a generated document against reads
 * of the whole, and random garbage. Separate tests cover a huge unclosed element, text-file errors
 * and codecs, and tables for `ScanForXMLAttrib`.
 */
#include "qmx/testing/test_support.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/stream.h"
#include "qmx/platform/text_file.h"
#include "qmx/streams/tag_reader.h"
#include "qmx/testing/byte_streams.h"
#include "qmx/testing/stream_maker.h"

namespace qmx {
namespace {

using testing::StreamKind;
using namespace std::string_literals;

// The tag readers over bytes: the stream reader over each kind of stream,
// and the text-file reader over a file of those bytes (one Windows-1252
// character per byte).
enum class TagSource { kMemory, kFile, kChunked, kByteChunks, kForward, kTextFile };

const char* TagSourceName(TagSource source) {
  switch (source) {
    case TagSource::kMemory: return "StreamMemory";
    case TagSource::kFile: return "StreamFile";
    case TagSource::kChunked: return "StreamChunked";
    case TagSource::kByteChunks: return "StreamByteChunks";
    case TagSource::kForward: return "StreamForward";
    case TagSource::kTextFile: return "TextFile";
  }
  // Reached only for a value outside the enum, since the switch has no default.
  return "?";
}

// Gives every source the same calls: `Next` for one read, `Rest` for the unread bytes, and `AtEnd`
// and `Position` for where the reader stopped.
class TagInput {
 public:
  TagInput(TagSource source, const std::string& bytes, testing::StreamMaker& maker, const ::qmx::testing::TempDir& dir)
      : source_(source), size_(static_cast<std::int64_t>(bytes.size())) {
    // Shared by every input in the process, so each text-file input gets its own file name in the
    // temporary directory.
    static int files = 0;
    switch (source) {
      case TagSource::kMemory: stream_ = maker.Make(StreamKind::kMemory, bytes); break;
      case TagSource::kFile: stream_ = maker.Make(StreamKind::kFile, bytes); break;
      case TagSource::kChunked: stream_ = maker.Make(StreamKind::kChunked, bytes); break;
      case TagSource::kByteChunks: stream_ = maker.Make(StreamKind::kByteChunks, bytes); break;
      case TagSource::kForward: stream_ = maker.Make(StreamKind::kForward, bytes); break;
      case TagSource::kTextFile: {
        const auto path = dir.File("tags" + std::to_string(files++) + ".txt");
        // The writing stream is a temporary, destroyed at the end of this statement, before the
        // same path is assigned and reset for reading.
        TFileStream(FromUtf8(path.string()), fmCreate).WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        file_.Assign(FromUtf8(path.string()));
        file_.Reset();
        break;
      }
    }
  }

  int Next(const TStrArray& tagList, String& attributes, String& content) {
    if (source_ == TagSource::kTextFile) return ReadNextTagInTextFile(file_, tagList, attributes, content);
    return ReadNextTagInStream(*stream_, tagList, attributes, content);
  }

  // What the reader left unread.
  std::string Rest() {
    // A text file has no byte position to read from, so its rest is read character by character
    // until its end.
    if (source_ != TagSource::kTextFile) return testing::RestOf(*stream_);
    String rest;
    while (!file_.Eof()) {
      Char c = 0;
      file_.Read(c);
      rest.push_back(c);
    }
    // The file decodes one Windows-1252 character per byte, so converting back gives the unread
    // bytes to compare with a case's `rest`.
    return ToCp1252(rest);
  }

  bool AtEnd() {
    if (source_ == TagSource::kTextFile) return file_.Eof();
    // Compares with the byte count taken at construction rather than asking the stream for its
    // size.
    return stream_->Position() >= size_;
  }
  // -1 for a text file, which has no byte position; the prefix test skips its position check for
  // that source.
  std::int64_t Position() { return source_ == TagSource::kTextFile ? -1 : stream_->Position(); }

 private:
  TagSource source_;
  std::int64_t size_;  // a forward-only stream cannot tell its size
  std::unique_ptr<TStream> stream_;
  TextFile file_;
};

// Each test gets its own stream maker and temporary directory; `Input` builds an input for the
// current source.
class TagReaders : public ::testing::TestWithParam<TagSource> {
 protected:
  TagInput Input(const std::string& bytes) { return TagInput(GetParam(), bytes, maker_, dir_); }
  testing::StreamMaker maker_;
  ::qmx::testing::TempDir dir_;
};

// The test names end in the source names from `TagSourceName`.
INSTANTIATE_TEST_SUITE_P(Sources, TagReaders,
                         ::testing::Values(TagSource::kMemory, TagSource::kFile, TagSource::kChunked,
                                           TagSource::kByteChunks, TagSource::kForward, TagSource::kTextFile),
                         [](const auto& info) { return std::string(TagSourceName(info.param)); });

// One read of `input` with `tagList`: the expected index, attributes and content, and `rest`, the
// bytes left unread.
struct TagCase {
  const char* what;
  std::string input;
  TStrArray tagList;
  int result;
  String attributes;
  String content;
  std::string rest;
};

TEST_P(TagReaders, ReadsOneElement) {
  const TStrArray ptLine = {u"pt", u"line"};
  // For example, "<line><line>x</line></line>" ends at the first "</line>", giving the content
  // "<line>x" and leaving "</line>"; "< pt>" has an empty name, so it opens no element and
  // "inner</pt>" stays unread.
  const TagCase cases[] = {
      {"empty element with attributes", "junk <pt x=\"1\" y=\"2\"/> rest", ptLine, 0, u"x=\"1\" y=\"2\"", u"", " rest"},
      {"empty element without blank", "<br/>", {u"pt", u"br", u"z"}, 1, u"", u"", ""},
      {"element with nested content", "<Line color=\"red\">a<b>c</b></LINE>tail", ptLine, 1, u"color=\"red\"",
       u"a<b>c</b>", "tail"},
      {"comment skipped", "<!-- note --><pt/>", ptLine, 0, u"", u"", ""},
      {"comment ends at its first >", "<!-- a > b --><pt/>x", ptLine, 0, u"", u"", "x"},
      {"declaration skipped", "<!DOCTYPE x><line>q</line>", ptLine, 1, u"", u"q", ""},
      {"closing tag listed", "</line>", {u"pt", u"line", u"/line"}, 2, u"", u"", ""},
      {"closing tag not listed", "</line>x", ptLine, 1, u"", u"", "x"},
      {"no closing tag", "<data>abc", {u"data"}, 0, u"", u"abc", ""},
      {"closing tag cut off", "<line>abc</line", ptLine, 1, u"", u"abc</line", ""},
      {"closing tag with a blank is no closing tag", "<line>x</line >y", ptLine, 1, u"", u"x</line >y", ""},
      {"processing instruction runs to the end", "<?xml version=\"1.0\"?><pt/>", {u"?xml", u"pt"}, 0,
       u"version=\"1.0\"?", u"<pt/>", ""},
      {"attributes trimmed", "<pt   a=1   />", ptLine, 0, u"a=1", u"", ""},
      {"attributes of an element trimmed", "<line  w=2  >c</line>", ptLine, 1, u"w=2", u"c", ""},
      {"name lower-cased", "<PT/>", ptLine, 0, u"", u"", ""},
      {"same-named nesting ends early", "<line><line>x</line></line>", ptLine, 1, u"", u"<line>x", "</line>"},
      {"slash inside a value", "<pt a=\"x/y\"/>", ptLine, 0, u"a=\"x/y\"", u"", ""},
      {"tab is no blank", "<pt\tx>c</pt\tx>", {u"pt", u"pt\tx", u"z"}, 1, u"", u"c", ""},
      {"no tag: empty name, last index", "plain text", ptLine, 1, u"", u"", ""},
      {"no tag: empty name listed", "plain text", {u"pt", u"", u"line"}, 1, u"", u"", ""},
      {"empty input", "", ptLine, 1, u"", u"", ""},
      {"< at the very end", "abc<", ptLine, 1, u"", u"", ""},
      {"blank first: empty name, no content", "< pt>inner</pt>", {u"", u"pt"}, 0, u"pt", u"", "inner</pt>"},
      {"truncated tag", "<pt x=", ptLine, 0, u"x=", u"", ""},
      {"truncated empty element", "<pt x=1/", ptLine, 0, u"x=1/", u"", ""},
      {"unterminated comment", "<!-- never closed", ptLine, 1, u"", u"", ""},
      {"empty tag list", "<pt x=\"1\">c</pt>z", {}, -1, u"x=\"1\"", u"c", "z"},
      {"lone </>", "</>x", {u"", u"pt"}, 0, u"", u"", "x"},
      {"only ASCII letters fold", "<\xC9>x</\xE9>", {u"\u00C9", u"\u00E9"}, 0, u"", u"x</\u00E9>", ""},
      {"bytes above 127", "<t a=\"\xE4\">\xE9</T>", {u"t"}, 0, u"a=\"\u00E4\"", u"\u00E9", ""},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.what);
    TagInput in = Input(c.input);
    // Starting from non-empty values checks that both outputs are cleared even when nothing is
    // found.
    String attributes = u"stale", content = u"stale";
    EXPECT_EQ(in.Next(c.tagList, attributes, content), c.result);
    EXPECT_EQ(attributes, c.attributes);
    EXPECT_EQ(content, c.content);
    // Checks that the reader stopped exactly after the element, so the next read starts in the
    // right place.
    EXPECT_EQ(in.Rest(), c.rest);
  }
}

TEST_P(TagReaders, ReadsADocumentElementByElement) {
  const std::string body =
      "<doc version=\"2\">\r\n"
      "  <!-- points -->\r\n"
      "  <pt x=\"1\" y=\"2\"/>\r\n"
      "  <line color=\"red\" width=3>a<b>bold</b>c</line>\r\n"
      "  <PT/>\r\n"
      "</doc>\r\n";
  const TStrArray tags = {u"doc", u"pt", u"line", u"/doc", u"other"};
  TagInput in = Input(body);
  String a, c;
  EXPECT_EQ(in.Next(tags, a, c), 0);
  EXPECT_EQ(a, u"version=\"2\"");
  // 17 is the length of the opening tag `<doc version="2">` and 8 that of "</doc>\r\n", so the
  // content is everything between them.
  EXPECT_EQ(ToCp1252(c), body.substr(17, body.size() - 17 - 8));
  EXPECT_EQ(in.Rest(), "\r\n");

  // The same content read tag by tag.
  TagInput inner = Input(ToCp1252(c));
  // The comment and the blanks and line breaks before each tag are skipped.
  EXPECT_EQ(inner.Next(tags, a, c), 1);
  EXPECT_EQ(a, u"x=\"1\" y=\"2\"");
  EXPECT_EQ(inner.Next(tags, a, c), 2);
  EXPECT_EQ(a, u"color=\"red\" width=3");
  EXPECT_EQ(c, u"a<b>bold</b>c");
  // "<PT/>" is lower-cased to "pt", index 1; being an empty element, it has no content.
  EXPECT_EQ(inner.Next(tags, a, c), 1);
  EXPECT_EQ(c, u"");
  EXPECT_EQ(inner.Next(tags, a, c), 4);  // nothing left: the empty name, last index
  // The last read consumed the final "\r\n" while finding no tag.
  EXPECT_TRUE(inner.AtEnd());
}

// ---- Every prefix of a valid document ---------------------------------------

struct Read {
  // The `tagList` index returned by the read.
  int result;
  String attributes;
  String content;
  std::int64_t end;  // where the input stood after the read
};

// A fixed seed makes the document the same on every run. Its items are empty elements, elements
// with nested content, comments, junk text and stray closing tags, all inside one root element.
std::string GeneratedDocument(std::uint32_t seed, int elements) {
  std::mt19937 rng(seed);
  std::string doc = "<root>";
  const char* names[] = {"pt", "line", "Data", "x"};
  for (int i = 0; i < elements; ++i) {
    const std::string name = names[rng() % 4];
    switch (rng() % 5) {
      case 0: doc += "<" + name + " x=\"" + std::to_string(rng() % 100) + "\" y='2'/>"; break;
      case 1: doc += "<" + name + " a=\"v\">text " + std::to_string(i) + "<b>in</b></" + name + ">"; break;
      case 2: doc += "<!-- comment " + std::to_string(i) + " -->"; break;
      case 3: doc += " junk\r\n"; break;
      case 4: doc += "</" + name + ">"; break;
    }
  }
  return doc + "</root>";
}

// Each read of a prefix that ends within the prefix gives what the same read
// of the whole document gives; later reads end cleanly at the end.
TEST_P(TagReaders, EveryPrefixOfAValidDocumentReadsCleanly) {
  const bool textFile = GetParam() == TagSource::kTextFile;
  const bool slow = GetParam() == TagSource::kByteChunks || GetParam() == TagSource::kForward;
  // Fewer elements for the text file and the byte-by-byte sources, since every prefix is read
  // again from the start.
  const std::string doc = GeneratedDocument(1234, textFile || slow ? 12 : 40);
  const TStrArray tags = {u"pt", u"line", u"data", u"/pt", u"/line", u"root", u"other"};

  // Inside the root element, the document's parts one by one.
  const std::string inner = doc.substr(6, doc.size() - 13);
  for (const std::string* text : {&doc, &inner}) {
    std::vector<Read> reference;
    {
      // The reference reads go through a string stream whatever the source, so the other sources
      // are compared with it.
      TStringStream s{std::string_view(*text)};
      while (s.Position() < s.Size()) {
        Read r;
        r.result = ReadNextTagInStream(s, tags, r.attributes, r.content);
        r.end = s.Position();
        reference.push_back(r);
      }
    }
    // Only every seventh prefix for the text file, which is written to disk once per prefix.
    const std::size_t step = textFile ? 7 : 1;
    for (std::size_t n = 0; n <= text->size(); n += step) {
      SCOPED_TRACE(n);
      TagInput in = Input(text->substr(0, n));
      std::size_t k = 0;
      while (!in.AtEnd()) {
        Read r;
        r.result = in.Next(tags, r.attributes, r.content);
        // Only reads that ended within the prefix must match; a read cut off by the end of the
        // prefix may give something else.
        if (k < reference.size() && reference[k].end <= static_cast<std::int64_t>(n)) {
          ASSERT_EQ(r.result, reference[k].result) << "read " << k;
          ASSERT_EQ(r.attributes, reference[k].attributes) << "read " << k;
          ASSERT_EQ(r.content, reference[k].content) << "read " << k;
          if (!textFile) {
            ASSERT_EQ(in.Position(), reference[k].end);
          }
        }
        // A prefix of n bytes leaves room for at most n + 1 reads; more means a read consumed
        // nothing and the loop would never end.
        ASSERT_LE(++k, n + 1) << "no progress";
      }
      // One more read past the end finds nothing.
      String a = u"x", c = u"x";
      // An empty name matches no entry, so the result is the last index, 6.
      EXPECT_EQ(in.Next(tags, a, c), static_cast<int>(tags.size()) - 1);
      EXPECT_EQ(a, u"");
      EXPECT_EQ(c, u"");
    }
  }
}

TEST(TagReaderBadInput, BinaryGarbage) {
  std::mt19937 rng(5);
  const char alphabet[] = {'<', '>', '/', '!', ' ', 'a', 'B', '"', '\0', '\xFF'};
  for (int round = 0; round < 20; ++round) {
    std::string bytes(1 + rng() % 3000, ' ');
    // About one byte in four is any value; the rest come from an alphabet rich in markup
    // characters.
    for (char& c : bytes) c = (rng() % 4 == 0) ? static_cast<char>(rng()) : alphabet[rng() % 10];
    TStringStream s{std::string_view(bytes)};
    testing::ChunkStream chunked(bytes, 7);
    std::size_t calls = 0;
    String a, c;
    while (s.Position() < s.Size()) {
      const int r = ReadNextTagInStream(s, {u"a", u"b"}, a, c);
      // With two entries, any name gives 0, 1 or the last index 1, so the result must lie in 0..1.
      ASSERT_GE(r, 0);
      ASSERT_LE(r, 1);
      const int r2 = ReadNextTagInStream(chunked, {u"a", u"b"}, a, c);
      // A stream that delivers 7 bytes per read must give the same result and stop at the same
      // position as the string stream at each step.
      ASSERT_EQ(r2, r);
      ASSERT_EQ(chunked.Position(), s.Position());
      // Since the loop runs until the end, each call must consume at least one byte.
      ASSERT_LE(++calls, bytes.size());
    }
  }
}

TEST(TagReaderBadInput, LargeContentWithoutClosingTag) {
  // 64 MiB of content that keeps almost closing the element.
  testing::PatternStream s("<data>x</dat></data >", 64LL << 20);
  String a, c;
  // "</dat>" and "</data >" are near misses of the closing tag, so the element is never closed and
  // takes everything to the end.
  EXPECT_EQ(ReadNextTagInStream(s, {u"data", u"z"}, a, c), 0);
  // All bytes except the 6 of the opening tag "<data>".
  EXPECT_EQ(static_cast<std::int64_t>(c.size()), (64LL << 20) - 6);
  EXPECT_EQ(s.Position(), 64LL << 20);
}

TEST(TagReaderTextFile, ErrorsOfTheFileArePassedOn) {
  TextFile notOpen;
  String a, c;
  // A file that was never assigned or opened is not open for reading.
  EXPECT_THROW(ReadNextTagInTextFile(notOpen, {u"pt"}, a, c), EInOutError);
  ::qmx::testing::TempDir dir;
  TextFile output(FromUtf8(dir.File("out.txt").string()));
  output.Rewrite();
  try {
    // `Rewrite` opened the file for output, so the first read must throw.
    ReadNextTagInTextFile(output, {u"pt"}, a, c);
    ADD_FAILURE() << "reading a file open for output";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 104);
  }
}

TEST(TagReaderTextFile, CharactersComeThroughTheFilesCodec) {
  ::qmx::testing::TempDir dir;
  const String name = FromUtf8(dir.File("utf8.xml").string());
  const std::string bytes = "<p n=\"\xE2\x82\xAC\">\xCE\xBB</P>";
  TFileStream(name, fmCreate).WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // With the UTF-8 codec, each multi-byte sequence reaches the reader as one character, as the
  // expected strings below show.
  TextFile f(name, teUtf8);
  f.Reset();
  String a, c;
  // "</P>" closes "<p" because closing tags match in any letter case.
  EXPECT_EQ(ReadNextTagInTextFile(f, {u"p"}, a, c), 0);
  EXPECT_EQ(a, u"n=\"\u20AC\"");
  EXPECT_EQ(c, u"\u03BB");
  // The closing tag was consumed up to the last byte of the file.
  EXPECT_TRUE(f.Eof());
}

// ---- Attribute lookup -------------------------------------------------------

TEST(ScanForXMLAttrib, PicksTheValueOfANamedPair) {
  struct Case {
    String params;
    String name;
    String value;
  };
  // The first match wins: "x=1 x=2" gives "1", and in "x=1 y==2" the x is found before the error.
  // A name runs up to its "=", so "a b" is one name and "b" is absent.
  const Case cases[] = {
      {u"a=\"1 2\" B=3 c", u"a", u"1 2"},
      {u"a=\"1 2\" B=3 c", u"b", u"3"},
      {u"a=\"1 2\" B=3 c", u"B", u"3"},
      {u"a=\"1 2\" B=3 c", u"c", u""},  // a pair without "="
      {u"a=\"1 2\" B=3 c", u"d", u""},
      {u"a\"b=1 x=2", u"x", u""},  // syntax error in the first name
      {u"x==1", u"x", u""},
      {u"x=1=2", u"x", u""},
      {u"x=1 y==2", u"x", u"1"},  // found before the error
      {u"x=1 y==2", u"y", u""},
      {u"x = \"a=b\"", u"x", u"a=b"},
      {u"x=   7", u"x", u"7"},
      {u"x=\"never closed", u"x", u"never closed"},
      {u"x=1\"y=2", u"y", u"2"},  // a quote ends an unquoted value
      {u"x=\"\" y=3", u"x", u""},
      {u"x=\"\" y=3", u"y", u"3"},
      {u"x=1 x=2", u"x", u"1"},
      {u"x=a\tb", u"x", u"a\tb"},
      {u"a b=1", u"a b", u"1"},
      {u"a b=1", u"b", u""},
      {u"  Title=\" spaced \"  ", u"TITLE", u" spaced "},
      {u"x=&amp;", u"x", u"&amp;"},
      {u"", u"x", u""},
      {u"x=", u"x", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.params) + " / " + ToUtf8(c.name));
    EXPECT_EQ(ScanForXMLAttrib(c.params, c.name), c.value);
  }
}

TEST(ScanForXMLAttrib, ReadsTheAttributesOfATag) {
  TStringStream s{std::string_view("<save Title=\"Save data\" Filter=\"*.txt\" Index=2/>")};
  String a, c;
  ASSERT_EQ(ReadNextTagInStream(s, {u"save"}, a, c), 0);
  // The attribute text returned by the reader feeds the lookup directly, and "title" finds "Title"
  // because names match in any letter case.
  EXPECT_EQ(ScanForXMLAttrib(a, u"title"), u"Save data");
  EXPECT_EQ(ScanForXMLAttrib(a, u"filter"), u"*.txt");
  EXPECT_EQ(ScanForXMLAttrib(a, u"index"), u"2");
}

}  // namespace
}  // namespace qmx

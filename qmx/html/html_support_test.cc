/*
 * Tests THtmlProducer and the free web-text helpers against what the header promises, mostly as
 * tables of inputs and expected outputs. The conversion tests use a handler that records each
 * call, so they compare both the result text and the name, parameters and tag text the handler
 * received. The stream, read and write tests work on real files in a temporary folder and check
 * raw bytes, file modes, links and the folder's listing. The URL decoding tests add a seeded
 * random comparison with two plain decoding passes.
 */
#include "qmx/testing/test_support.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qmx/html/html_support.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/stream.h"
#include "qmx/strings/words.h"
#include "qmx/testing/url_model.h"

namespace qmx {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Host paths reach the producer as String, with the path's narrow form taken as UTF-8.
String Name(const std::filesystem::path& path) { return FromUtf8(path.string()); }

// Sorted entry names of a folder, so ElementsAre can show that a write left no temporary file
// behind, whatever order the folder lists them in.
std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One call of the tag handler as it saw it.
struct TagCall {
  String name;
  String params;
  String tagText;  // Replacement on entry
  // The defaulted comparison lets EXPECT_EQ compare whole lists of calls, in order.
  bool operator==(const TagCall&) const = default;
};

// GoogleTest finds this printer by argument-dependent lookup, so a failed comparison shows the
// three texts of each call.
void PrintTo(const TagCall& c, std::ostream* os) {
  *os << "{";
  ::qmx::testing::PrintString(c.name, os);
  *os << ", ";
  ::qmx::testing::PrintString(c.params, os);
  *os << ", ";
  ::qmx::testing::PrintString(c.tagText, os);
  *os << "}";
}

// A producer whose handler records every call and puts "{name|params}" in
// place of the tag.
class RecordingProducer {
 public:
  // The handler captures this, so the object must stay where it was built: a copy or a move would
  // leave the handler recording into the original's list.
  RecordingProducer() {
    producer.OnHTMLTag = [this](TObject* sender, const String& name, const String& params, String& replacement) {
      // Every call must name the producer itself as Sender.
      EXPECT_EQ(sender, &producer);
      calls.push_back({name, params, replacement});
      // The braces and bar put the name and the parameters into the result, so each expected text
      // shows how the tag was split.
      replacement = u"{" + name + u"|" + params + u"}";
    };
  }
  THtmlProducer producer;
  std::vector<TagCall> calls;
};

// ---- Convert ------------------------------------------------------------------

TEST(HtmlProducerConvert, TagsAreFoundAndSplitIntoNameAndParameters) {
  struct Case {
    const char16_t* templ;
    const char16_t* expected;
    std::vector<TagCall> calls;
  };
  // In "<#Name   a=1  b=2 >" the name ends at the first blank and is lowered to "name". The
  // parameters lose the blanks around them but keep the two inside: "a=1  b=2".
  const Case cases[] = {
      {u"a<b", u"a<b", {}},
      {u"a<", u"a<", {}},
      {u"<", u"<", {}},
      {u"#<", u"#<", {}},
      {u"< #x>", u"< #x>", {}},
      {u"x<#", u"x{|}", {{u"", u"", u"<#"}}},
      {u"<#>", u"{|}", {{u"", u"", u"<#>"}}},
      {u"<#Name   a=1  b=2 >", u"{name|a=1  b=2}", {{u"name", u"a=1  b=2", u"<#Name   a=1  b=2 >"}}},
      {u"<#date>rest of text", u"{date|}rest of text", {{u"date", u"", u"<#date>"}}},
      {u"<#date long", u"{date|long}", {{u"date", u"long", u"<#date long"}}},
      {u"<p><#date format=long></p>", u"<p>{date|format=long}</p>",
       {{u"date", u"format=long", u"<#date format=long>"}}},
      // Tags do not nest: the first ">" ends the outer one.
      {u"<#a<#b>c>", u"{a<#b|}c>", {{u"a<#b", u"", u"<#a<#b>"}}},
      {u"<#a x>y>", u"{a|x}y>", {{u"a", u"x", u"<#a x>"}}},
      {u"<<#t>", u"<{t|}", {{u"t", u"", u"<#t>"}}},
      // A blank right after "<#": empty name, the rest are parameters.
      {u"<# lead >", u"{|lead}", {{u"", u"lead", u"<# lead >"}}},
      {u"<#x   >", u"{x|}", {{u"x", u"", u"<#x   >"}}},
      // Only a blank (code 32) separates; only A-Z are lowered.
      {u"<#A\tB>", u"{a\tb|}", {{u"a\tb", u"", u"<#A\tB>"}}},
      {u"<#\u00C4Bc D>", u"{\u00C4bc|D}", {{u"\u00C4bc", u"D", u"<#\u00C4Bc D>"}}},
      {u"<#a><#B>", u"{a|}{b|}", {{u"a", u"", u"<#a>"}, {u"b", u"", u"<#B>"}}},
      {u"<#a>\r\n<#b p\r\nq>", u"{a|}\r\n{b|p\r\nq}", {{u"a", u"", u"<#a>"}, {u"b", u"p\r\nq", u"<#b p\r\nq>"}}},
      {u"", u"", {}},
  };
  for (const Case& c : cases) {
    // All cases share one test, so the trace names the template that failed.
    SCOPED_TRACE(::testing::PrintToString(String(c.templ)));
    // A fresh producer for each case, so calls and results of earlier cases cannot leak into it.
    RecordingProducer r;
    r.producer.SetTemplate(c.templ);
    EXPECT_EQ(r.producer.Convert(), c.expected);
    EXPECT_EQ(r.producer.ConvertedHTML(), c.expected);
    EXPECT_EQ(r.calls, c.calls);
  }
}

TEST(HtmlProducerConvert, TagsStayAsTheyAreWithoutAChange) {
  const String templ = u"<html><#title Main page>\r\n<p>a<b</p><#tail";
  THtmlProducer bare;
  bare.SetTemplate(templ);
  // Without a handler, the tags, the stray "<" and the unclosed "<#tail" all come out exactly as
  // written.
  EXPECT_EQ(bare.Convert(), templ);

  THtmlProducer passive;
  int calls = 0;
  // A handler that leaves Replacement alone keeps the tag text it was given. The result equals the
  // template, yet both tags are still reported.
  passive.OnHTMLTag = [&](TObject*, const String&, const String&, String&) { ++calls; };
  passive.SetTemplate(templ);
  EXPECT_EQ(passive.Convert(), templ);
  EXPECT_EQ(calls, 2);
}

TEST(HtmlProducerConvert, AReplacementIsNotScannedAgain) {
  THtmlProducer p;
  int calls = 0;
  p.OnHTMLTag = [&](TObject*, const String&, const String&, String& replacement) {
    ++calls;
    // The replacement holds tag syntax, but it appears verbatim and the count stays at two, so
    // Convert does not scan it.
    replacement = u"<#again> and <#more>";
  };
  p.SetTemplate(u"1<#x>2<#y>3");
  EXPECT_EQ(p.Convert(), u"1<#again> and <#more>2<#again> and <#more>3");
  EXPECT_EQ(calls, 2);
}

TEST(HtmlProducerConvert, EachCallReplacesTheResult) {
  THtmlProducer p;
  // The counter runs on across conversions. A second Convert giving "3,4" therefore shows that
  // each call runs the handler again rather than returning the stored result.
  int n = 0;
  p.OnHTMLTag = [&](TObject*, const String&, const String&, String& replacement) {
    replacement = FromUtf8(std::to_string(++n));
  };
  p.SetTemplate(u"<#n>,<#n>");
  EXPECT_EQ(p.Convert(), u"1,2");
  EXPECT_EQ(p.Convert(), u"3,4");
  p.SetTemplate(u"plain");
  EXPECT_EQ(p.ConvertedHTML(), u"3,4");  // a new template alone does not convert
  EXPECT_EQ(p.Convert(), u"plain");
  EXPECT_EQ(p.ConvertedHTML(), u"plain");
}

TEST(HtmlProducerConvert, AHandlerThatSetsANewTemplateAffectsOnlyTheNextConversion) {
  // The handler clears the template at every tag. The scan must still reach the second tag and the
  // 5000-character tail, which holds only if Convert goes on with the text it started with.
  const String templ = u"a<#t>b<#t>c" + String(5000, u'z');
  THtmlProducer p;
  int calls = 0;
  p.OnHTMLTag = [&](TObject*, const String&, const String&, String& replacement) {
    if (++calls == 1) {
      // On the first call Template() still shows the text being converted. Afterwards it shows the
      // empty text set from inside the handler.
      EXPECT_EQ(p.Template(), templ);
    }
    p.SetTemplate(u"");
    replacement = u"X";
  };
  p.SetTemplate(templ);
  EXPECT_EQ(p.Convert(), u"aXbXc" + String(5000, u'z'));
  EXPECT_EQ(p.Template(), u"");

  // Reading a template in the handler does not disturb the scan either.
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("next.html"), "next");
  p.OnHTMLTag = [&](TObject*, const String&, const String&, String& replacement) {
    // Reading a file also swaps the template in the middle of a scan; the file's single line gets
    // CR LF appended.
    p.ReadTemplateFromFile(Name(dir.File("next.html")));
    replacement = u"Y";
  };
  p.SetTemplate(templ);
  EXPECT_EQ(p.Convert(), u"aYbYc" + String(5000, u'z'));
  EXPECT_EQ(p.Template(), u"next\r\n");
  EXPECT_EQ(p.Convert(), u"next\r\n");
}

TEST(HtmlProducerConvert, LargeTemplatesConvertCompletely) {
  // Many tags among plain text, and an unclosed tag at the end that takes
  // the whole remaining megabyte.
  String templ;
  String expected;
  // 20000 pieces with one tag each, plus the final unclosed tag, give the 20001 handler calls
  // expected below.
  for (int i = 0; i < 20000; ++i) {
    templ += u"text <b>bold</b> <#v i>";
    expected += u"text <b>bold</b> V";
  }
  // No ">" follows, so this tag runs to the end of the template. Its parameters are the whole run
  // of 1 << 20 "<" characters, none of them a blank to trim, and none starts a tag because no "#"
  // follows.
  templ += u"<#rest " + String(1 << 20, u'<');
  expected += u"R";
  THtmlProducer p;
  int tags = 0;
  p.OnHTMLTag = [&](TObject*, const String& name, const String& params, String& replacement) {
    ++tags;
    replacement = name == u"v" ? u"V" : u"R";
    if (name == u"rest") {
      EXPECT_EQ(params.size(), std::size_t{1} << 20);
    }
  };
  p.SetTemplate(templ);
  EXPECT_EQ(p.Convert(), expected);
  EXPECT_EQ(tags, 20001);
}

// ---- The stream -----------------------------------------------------------------

TEST(HtmlProducerStream, HoldsTheLastResultAsCodePageBytesAtPositionZero) {
  THtmlProducer p;
  // Both replacement characters have single Windows-1252 bytes, so the stream's bytes can be
  // compared exactly.
  p.OnHTMLTag = [](TObject*, const String&, const String&, String& replacement) { replacement = u"caf\u00E9 \u20AC"; };
  p.SetTemplate(u"<p><#price></p>");
  p.Convert();
  p.SetTemplate(u"something else");  // the stream is made from ConvertedHTML, not converted anew
  TStringStream* s = p.ConvertedHTMLAsStream();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Position(), 0);
  EXPECT_EQ(s->Bytes(), "<p>caf\xE9 \x80</p>");
}

TEST(HtmlProducerStream, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  THtmlProducer p;
  // A CJK character and an emoji. The emoji takes two code units in the String, which is why it
  // becomes two question marks.
  p.SetTemplate(u"a\u4E2Db\U0001F600c");
  p.Convert();
  EXPECT_EQ(p.ConvertedHTMLAsStream()->Bytes(), "a?b??c");
}

TEST(HtmlProducerStream, StaysValidUntilTheNextCallAndIsFreedWithTheProducer) {
  auto owner = std::make_unique<TComponent>();
  // The TComponent owner owns the producer, which is never deleted directly; resetting the owner
  // at the end must free both the producer and its stream.
  auto* p = new THtmlProducer(owner.get());
  p->SetTemplate(u"first");
  p->Convert();
  TStringStream* first = p->ConvertedHTMLAsStream();
  // Changing the result leaves the stream handed out alone.
  p->SetTemplate(u"second");
  p->Convert();
  char buffer[5];
  // The first stream still reads "first" after the result became "second", so it holds its own
  // bytes rather than a view of ConvertedHTML.
  ASSERT_EQ(first->Read(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "first");
  TStringStream* second = p->ConvertedHTMLAsStream();  // frees the first
  EXPECT_EQ(second->DataString(), u"second");
  EXPECT_EQ(second->Position(), 0);
  // Destroying the owner destroys the producer and its stream; the address
  // sanitizer's leak check reports a stream left behind.
  owner.reset();
}

TEST(HtmlProducerStream, BeforeAnyConversionTheStreamIsEmpty) {
  THtmlProducer p;
  // Before any Convert the result is empty, so a stream is still returned, holding zero bytes.
  EXPECT_EQ(p.ConvertedHTMLAsStream()->Size(), 0);
}

// ---- Reading templates ----------------------------------------------------------------

TEST(HtmlProducerRead, EveryLineOfAFileEndsWithCrLf) {
  struct Case {
    const char* bytes;
    const char16_t* templ;
  };
  // "a\rb" shows a lone CR ending a line. "" gives an empty template because no line needs ending,
  // while "\r\n" is one empty line kept as CR LF.
  const Case cases[] = {
      {"a\r\nb\r\n", u"a\r\nb\r\n"},
      {"a\nb\n", u"a\r\nb\r\n"},
      {"a\nb", u"a\r\nb\r\n"},
      {"a\rb", u"a\r\nb\r\n"},
      {"a\r\n\r\nb", u"a\r\n\r\nb\r\n"},
      {"\r\n", u"\r\n"},
      {"", u""},
      {"<#x y>\xE9\x80", u"<#x y>\u00E9\u20AC\r\n"},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(FromCp1252(c.bytes)));
    testing::WriteFileBytes(dir.File("t.html"), c.bytes);
    THtmlProducer p;
    // Each case starts from a different template, so even an empty file is seen to replace it.
    p.SetTemplate(u"old");
    p.ReadTemplateFromFile(Name(dir.File("t.html")));
    EXPECT_EQ(p.Template(), c.templ);
  }
}

TEST(HtmlProducerRead, AMissingFileRaisesAndKeepsTheTemplate) {
  testing::TempDir dir;
  THtmlProducer p;
  p.SetTemplate(u"kept");
  try {
    p.ReadTemplateFromFile(Name(dir.File("missing.html")));
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 2);
  }
  EXPECT_EQ(p.Template(), u"kept");
}

TEST(HtmlProducerRead, AStreamIsReadWholeFromItsStart) {
  TStringStream s{std::string_view("<p>\xE9\x80\x81\r\n<#x></p>")};
  // The stream is first left at its end, so ReadTemplateFromStream reads anything only if it
  // rewinds it.
  s.SetPosition(s.Size());
  THtmlProducer p;
  p.ReadTemplateFromStream(s);
  EXPECT_EQ(p.Template(), u"<p>\u00E9\u20AC\u0081\r\n<#x></p>");
  EXPECT_EQ(s.Position(), s.Size());
}

TEST(HtmlProducerRead, TheProducersOwnStreamReadsBackAsTheSameText) {
  String all;
  // Every byte value is mapped to its Windows-1252 character. Converting and reading back through
  // the stream must return all 256 characters unchanged.
  for (int b = 0; b < 256; ++b) all.push_back(Cp1252ToChar(static_cast<std::uint8_t>(b)));
  THtmlProducer p;
  p.SetTemplate(all);
  p.Convert();
  THtmlProducer back;
  back.ReadTemplateFromStream(*p.ConvertedHTMLAsStream());
  EXPECT_EQ(back.Template(), all);
}

// ---- Writing the page ---------------------------------------------------------------

class HtmlProducerWrite : public ::testing::Test {
 protected:
  testing::TempDir dir;
  THtmlProducer p;
};

TEST_F(HtmlProducerWrite, WritesTheResultUnchangedAndReplacesAnOldFile) {
  // The 10000-byte old file is longer than the new page, so a leftover tail would show if the file
  // were not replaced whole.
  testing::WriteFileBytes(dir.File("page.html"), std::string(10000, 'o'));
  p.SetTemplate(u"<h1>Caf\u00E9</h1>\r\n<#x>\nend");
  p.Convert();
  p.WriteConvertedHTMLToFile(Name(dir.File("page.html")));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("page.html")), "<h1>Caf\xE9</h1>\r\n<#x>\nend");
  // Only the page remains, so the temporary file was renamed into place, not left beside it.
  EXPECT_THAT(FilesIn(dir.Path()), ElementsAre("page.html"));

  // An empty result makes an empty file; reading it back gives no lines.
  p.SetTemplate(u"");
  p.Convert();
  p.WriteConvertedHTMLToFile(Name(dir.File("page.html")));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("page.html")), "");
}

TEST_F(HtmlProducerWrite, AFailedWriteLeavesTheOldFileWhole) {
  const std::string old = "<html>the old page</html>";
  testing::WriteFileBytes(dir.File("page.html"), old);
  p.SetTemplate(String(200000, u'x'));
  p.Convert();

  // The file-size limit makes the write fail half-way.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The process-wide file-size limit drops to 4096 bytes while the 200000-character page is
  // written. SIGXFSZ is ignored so that exceeding the limit makes the write return an error
  // instead of ending the test process.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int code = 0;
  try {
    p.WriteConvertedHTMLToFile(Name(dir.File("page.html")));
  } catch (const EInOutError& e) {
    code = e.ErrorCode;
  }
  // Limit and handler are restored before any expectation, so a failure here cannot leave later
  // writes limited.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(code, 101);
  EXPECT_EQ(testing::ReadFileBytes(dir.File("page.html")), old);
  EXPECT_THAT(FilesIn(dir.Path()), ElementsAre("page.html"));

  // With the limit lifted, the same page is written in full, so the failed attempt left nothing in
  // the way.
  p.WriteConvertedHTMLToFile(Name(dir.File("page.html")));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("page.html")).size(), 200000u);
}

TEST_F(HtmlProducerWrite, KeepsTheModeAndWritesBehindALink) {
  testing::WriteFileBytes(dir.File("real.html"), "old");
  // The target gets mode 0640, and the masked st_mode below must still equal it after the page has
  // replaced the file.
  ASSERT_EQ(::chmod(dir.File("real.html").c_str(), 0640), 0);
  std::filesystem::create_symlink(dir.File("real.html"), dir.File("link.html"));
  p.SetTemplate(u"<p>new</p>");
  p.Convert();
  p.WriteConvertedHTMLToFile(Name(dir.File("link.html")));
  // The link itself must survive, and the page must land in the file it points to.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.html")));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("real.html")), "<p>new</p>");
  struct stat st;
  ASSERT_EQ(::stat(dir.File("real.html").c_str(), &st), 0);
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(HtmlProducerWrite, AMissingFolderOrAFolderAsTargetRaises) {
  p.SetTemplate(u"x");
  p.Convert();
  try {
    p.WriteConvertedHTMLToFile(Name(dir.File("no-such-folder/page.html")));
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 3);
  }
  std::filesystem::create_directory(dir.File("folder"));
  // A folder as target also raises, and no temporary file is left inside it or beside it.
  EXPECT_THROW(p.WriteConvertedHTMLToFile(Name(dir.File("folder"))), EInOutError);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
  EXPECT_THAT(FilesIn(dir.File("folder")), IsEmpty());
  EXPECT_THAT(FilesIn(dir.Path()), ElementsAre("folder"));
}

TEST_F(HtmlProducerWrite, AReadOnlyFileIsRefused) {
  // The root user can write a read-only file, so the refusal cannot be observed there.
  if (geteuid() == 0) GTEST_SKIP() << "root ignores the read-only mode";
  testing::WriteFileBytes(dir.File("page.html"), "old");
  // Only the file loses write permission; the folder stays writable. A rename over the file would
  // succeed, so the refusal must come from the file's own mode.
  std::filesystem::permissions(dir.File("page.html"), std::filesystem::perms::owner_read);
  p.SetTemplate(u"new");
  p.Convert();
  try {
    p.WriteConvertedHTMLToFile(Name(dir.File("page.html")));
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 5);
  }
  EXPECT_EQ(testing::ReadFileBytes(dir.File("page.html")), "old");
}

// ---- CountWordsHTML ------------------------------------------------------------------

TEST(CountWordsHTML, CountsClosedWordsOutsideTags) {
  struct Case {
    const char16_t* text;
    bool skipNumbers;
    bool inTagBefore;
    int count;
    bool inTagAfter;
  };
  // "Hel<b>lo " counts 2: "Hel" runs on through the tag, the ">" closes it as a three-character
  // word, and the blank closes "lo". In "2024 a1 " with skipNumbers, only "a1" counts because it
  // starts with a letter.
  const Case cases[] = {
      {u"<b>Hello</b> big world", false, false, 2, false},
      {u"2024 a1 ", true, false, 1, false},
      {u"2024 a1 ", false, false, 2, false},
      {u"1st 2nd x9 ", true, false, 1, false},
      {u"a b c ", false, false, 0, false},  // one-letter words do not count
      {u"ab", false, false, 0, false},      // nor does a word the text ends in
      {u"ab\tcd!? ef.", false, false, 2, false},  // tab, ! and ? belong to words
      {u"attr=\"1\"> word ", false, true, 1, false},
      {u"text <a href=x", false, false, 1, true},
      {u"", false, true, 0, true},
      // A ">" ends the tag and then closes the word before the tag.
      {u"Hel<b>lo ", false, false, 2, false},
      {u"x<br>y ", false, false, 0, false},
      {u"\u00E9t\u00E9 \u4E2D\u6587,", false, false, 2, false},
      {u"one\r\ntwo\r\n", false, false, 2, false},
      {u"<!-- a comment with words -->done.", false, false, 1, false},
      // The word before a tag is closed by the ">" only, so one before a tag
      // that the text does not close is never counted.
      {u"ab<x y", false, false, 0, true},
      {u"ab<x y>", false, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.text)));
    // inTag is both input and output, so each case fixes where it starts and checks where it ends.
    Boolean inTag = c.inTagBefore;
    EXPECT_EQ(CountWordsHTML(c.text, c.skipNumbers, inTag), c.count);
    EXPECT_EQ(inTag, c.inTagAfter);
  }
}

TEST(CountWordsHTML, PiecesEndingInSeparatorsAddUpToTheWhole) {
  const String lines[] = {u"<html><body class=\"main\r\n",
                          u"   wide\">First line of text,\r\n",
                          u"second <a href=\"x\r\n",
                          u"y\">link</a> and 12 numbers 3x.\r\n",
                          u"</body></html>\r\n"};
  String whole;
  for (const String& l : lines) whole += l;
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    Boolean inTag = false;
    // The only state shared from line to line is the in-tag flag, passed on each time; two of the
    // lines end inside an open tag.
    const Integer all = CountWordsHTML(whole, skip, inTag);
    Boolean pieceTag = false;
    Integer sum = 0;
    for (const String& l : lines) sum += CountWordsHTML(l, skip, pieceTag);
    EXPECT_EQ(sum, all);
    EXPECT_EQ(pieceTag, inTag);
    // First, line, of, text, second, link, and, 12, numbers, 3x.
    EXPECT_EQ(all, skip ? 8 : 10);
  }
}

TEST(CountWordsHTML, TheSeparatorsAreWordSeps) {
  // WordSeps is global, so the test saves it and puts it back at the end.
  const TByteCharSet saved = WordSeps;
  Boolean inTag = false;
  // With the default separators "!" belongs to words. "ab!cd!ef" is then one word still open at
  // the end, so nothing counts.
  EXPECT_EQ(CountWordsHTML(u"ab!cd!ef", false, inTag), 0);
  WordSeps.Include(u'!');
  // With "!" as a separator, "ab" and "cd" are closed and counted, while "ef" is still open at the
  // end.
  EXPECT_EQ(CountWordsHTML(u"ab!cd!ef", false, inTag), 2);
  WordSeps.Exclude(u'>');
  // Now the ">" that ends a tag joins the word before the tag instead of
  // closing it.
  EXPECT_EQ(CountWordsHTML(u"ab<i>cd ", false, inTag), 1);
  WordSeps = saved;
}

// ---- ExtractHTTPPath ----------------------------------------------------------------------

TEST(ExtractHTTPPath, CutsTheSchemeAndTheLastName) {
  struct Case {
    const char16_t* address;
    const char16_t* path;
  };
  const Case cases[] = {
      {u"HTTP://server/docs/index.html", u"server/docs/"},
      {u"http://server", u"server"},
      {u"http://server/", u"server/"},
      {u"hTtP://h/a/b/c.htm?q=/x", u"h/a/b/c.htm?q=/"},
      {u"ftp://host/a/b.txt", u"ftp://host/a/"},
      {u"https://host/a/b", u"https://host/a/"},
      {u"see http://a/b http://c/d", u"a/b http://c/"},
      {u"http://", u""},
      {u"noslash", u"noslash"},
      {u"/", u"/"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.address)));
    EXPECT_EQ(ExtractHTTPPath(c.address), c.path);
  }
}

// ---- URLEncode and URLDecode ------------------------------------------------------------

TEST(URLCoding, EncodeEscapesTheTwentyCharacters) {
  struct Case {
    const char16_t* text;
    const char16_t* encoded;
  };
  // Tilde, braces, quotes and angle brackets pass through, as do tab, CR, LF and non-ASCII
  // characters.
  const Case cases[] = {
      {u"a b&c", u"a%20b%26c"},
      {u" !#$%&'()*+,/:;=?@[]", u"%20%21%23%24%25%26%27%28%29%2A%2B%2C%2F%3A%3B%3D%3F%40%5B%5D"},
      {u"\"<>-._~{}|\\^`", u"\"<>-._~{}|\\^`"},
      {u"\u00E9\u20AC\u4E2D\t\r\n", u"\u00E9\u20AC\u4E2D\t\r\n"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.text)));
    EXPECT_EQ(URLEncode(c.text), c.encoded);
  }
  // Every other character from 0 to 255 is left alone.
  int escaped = 0;
  // Each code from 0 to 255 is tried as a one-character text, and exactly twenty of them change.
  for (int code = 0; code < 256; ++code) {
    const String one(1, static_cast<Char>(code));
    if (URLEncode(one) != one) ++escaped;
  }
  EXPECT_EQ(escaped, 20);
}

TEST(URLCoding, DecodeRunsTwoPasses) {
  struct Case {
    const char16_t* text;
    String decoded;
  };
  // Trace of "%2%41": the first pass copies the stray "%" and the "2", then turns "%41" into "A",
  // giving "%2A". The second pass turns "%2A" into "*". Likewise "%252525" gives "%2525" after one
  // pass and "%25" after two.
  const Case cases[] = {
      {u"a%20b%26c", u"a b&c"},
      {u"%2541", u"A"},
      {u"%2520", u" "},
      {u"%252e%252e%252f", u"../"},
      {u"%25", u"%"},
      {u"%2525", u"%"},
      {u"%252525", u"%25"},
      {u"%41%62%e9%FF%00", String(u"Ab\u00E9\u00FF") + Char(0)},
      {u"100%", u"100%"},
      {u"%zz", u"%zz"},
      {u"%4", u"%4"},
      {u"%4g", u"%4g"},
      {u"%", u"%"},
      {u"a+b", u"a+b"},
      // "%%41" gives "%A" after the first pass, which the second leaves.
      {u"%%4141", u"\u00A41"},
      {u"%\u0661\u0662", u"%\u0661\u0662"},  // only ASCII hex digits count
      // Second-pass escapes whose digits come out of first-pass escapes.
      {u"%25%34%31", u"A"},
      {u"%2%41", u"*"},
      {u"%%2541", u"%A"},
      {u"%25%25%34%31", u"%A"},
      {u"%2", u"%2"},
      {u"ab%25", u"ab%"},
      {u"ab%254", u"ab%4"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.text)));
    EXPECT_EQ(URLDecode(c.text), c.decoded);
  }
}

// Texts dense in "%", the digits of "%25" and other hex digits, at lengths
// around the 8-character steps of the search for "%", against two plain
// passes.
TEST(URLCoding, DecodeEqualsTwoPlainPasses) {
  // Several "%" in the alphabet make escapes frequent; the non-ASCII characters must be neither
  // taken as digits nor altered.
  const String alphabet = u"%%%2541aF0g z\u00E9\u4E2D";
  // A fixed seed draws the same 40000 texts on every run, so a failure reproduces; each text is 0
  // to 39 characters long.
  std::mt19937 rng(8);
  for (int round = 0; round < 40000; ++round) {
    String text(rng() % 40, u' ');
    for (Char& c : text) c = alphabet[rng() % alphabet.size()];
    ASSERT_EQ(URLDecode(text), testing::DecodePercentOncePlainly(testing::DecodePercentOncePlainly(text))) << ::testing::PrintToString(text);
  }
}

TEST(URLCoding, DecodeUndoesEncodeForTextWithoutPercent) {
  String all;
  for (int code = 0; code < 256; ++code) {
    // "%" is left out because URLEncode turns it into "%25". The first decoding pass makes that
    // "%" again, and the second pass could join it with hex digits that follow.
    if (code != '%') all.push_back(static_cast<Char>(code));
  }
  // Two characters above 255 are added; URLEncode copies them unchanged and decoding leaves them
  // as they are.
  all += u"\u20AC\u4E2D";
  EXPECT_EQ(URLDecode(URLEncode(all)), all);
}

// ---- Encodings ---------------------------------------------------------------

TEST(HtmlProducerEncoding, AUtf8TemplateAndPageKeepEveryCharacter) {
  testing::TempDir dir;
  // The file starts with the UTF-8 byte-order mark, which ReadTemplateFromFile skips; both lines
  // gain CR LF.
  testing::WriteFileBytes(dir.File("t.html"), "\xEF\xBB\xBF<p>Jos\xC3\xA9 \xE6\x97\xA5</p>\n<#name>");
  THtmlProducer p;
  p.ReadTemplateFromFile(Name(dir.File("t.html")), teUtf8);
  EXPECT_EQ(p.Template(), u"<p>Jos\u00E9 \u65E5</p>\r\n<#name>\r\n");
  p.OnHTMLTag = [](TObject*, const String&, const String&, String& r) { r = u"\U0001F600 \u00FC"; };
  p.Convert();
  // The page is written in UTF-8 without a byte-order mark, emoji included.
  p.WriteConvertedHTMLToFile(Name(dir.File("page.html")), teUtf8);
  EXPECT_EQ(testing::ReadFileBytes(dir.File("page.html")),
            "<p>Jos\xC3\xA9 \xE6\x97\xA5</p>\r\n\xF0\x9F\x98\x80 \xC3\xBC\r\n");
  // The same page in Windows-1252 cannot be written: the error names the
  // first character it has no byte for, by line and place in the line.
  testing::WriteFileBytes(dir.File("old.html"), "old");
  try {
    p.WriteConvertedHTMLToFile(Name(dir.File("old.html")));
    ADD_FAILURE() << "no error";
  } catch (const ETextEncodingError& e) {
    EXPECT_EQ(e.CodePoint, U'\u65E5');
    EXPECT_EQ(e.Line, 1u);
    EXPECT_EQ(e.Position, 9u);
  }
  p.SetTemplate(u"fine \u00E9\r\nline two \u20AC\nx<#t>");
  p.Convert();
  try {
    p.WriteConvertedHTMLToFile(Name(dir.File("old.html")), teCp1252);
    ADD_FAILURE() << "no error";
  } catch (const ETextEncodingError& e) {
    EXPECT_EQ(e.CodePoint, U'\U0001F600');
    EXPECT_EQ(e.Line, 3u);
    EXPECT_EQ(e.Position, 2u);
  }
  // Both failed writes left old.html untouched, and the write below creates no new.html.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("old.html")), "old");
  EXPECT_THROW(p.WriteConvertedHTMLToFile(Name(dir.File("new.html"))), ETextEncodingError);
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.html")));
}

}  // namespace
}  // namespace qmx

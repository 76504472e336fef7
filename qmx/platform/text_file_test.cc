#include "qmx/testing/test_support.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/text_file.h"

namespace qmx {
namespace {

using ::qmx::testing::TempDir;

String NameOf(const std::filesystem::path& path) { return FromUtf8(path.string()); }

// The I/O error code a call raises, or 0 when it raises nothing.
template <class F>
int ErrorCodeOf(F&& call) {
  try {
    call();
  } catch (const EInOutError& e) {
    return e.ErrorCode;
  }
  return 0;
}

std::vector<String> ReadAllLines(TextFile& f) {
  std::vector<String> lines;
  while (!f.Eof()) lines.push_back(f.ReadLn());
  return lines;
}

class TextFileTest : public ::testing::Test {
 protected:
  String Name(const std::string& file) const { return NameOf(dir_.File(file)); }
  std::filesystem::path Path(const std::string& file) const { return dir_.File(file); }

  TempDir dir_;
};

// ---- Codecs ------------------------------------------------------------

TEST_F(TextFileTest, EveryByteRoundTripsInWindows1252) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  testing::WriteFileBytes(Path("all.bin"), all);

  TextFile in(Name("all.bin"));
  in.Reset();
  String chars;
  while (!in.Eof()) {
    Char c;
    in.Read(c);
    chars.push_back(c);
  }
  in.Close();
  ASSERT_EQ(chars.size(), 256u);
  // Known points of the code page: ASCII and Latin-1 keep their codes, the
  // 0x80 row holds the typographic characters, undefined bytes stay C1.
  EXPECT_EQ(chars[0x41], u'A');
  EXPECT_EQ(chars[0x0D], u'\r');
  EXPECT_EQ(chars[0x80], u'\u20AC');
  EXPECT_EQ(chars[0x81], u'\u0081');
  EXPECT_EQ(chars[0x93], u'\u201C');
  EXPECT_EQ(chars[0x9F], u'\u0178');
  EXPECT_EQ(chars[0xE9], u'\u00E9');
  EXPECT_EQ(chars[0xFF], u'\u00FF');

  TextFile out(Name("copy.bin"));
  out.Rewrite();
  out.Write(chars);
  out.Close();
  EXPECT_EQ(testing::ReadFileBytes(Path("copy.bin")), all);
}

TEST_F(TextFileTest, CharactersWithoutAByteAreWrittenAsQuestionMarks) {
  TextFile out(Name("q.txt"));
  out.Rewrite();
  out.Write(u"A\u0100\U0001F600\u20ACz");
  out.Close();
  EXPECT_EQ(testing::ReadFileBytes(Path("q.txt")), "A??\x80z");
}

TEST_F(TextFileTest, Utf8WritesAndReadsEveryPlane) {
  const String text = u"a\u00E4\u20AC\U0001F600z";
  TextFile out(Name("u.txt"), teUtf8);
  out.Rewrite();
  out.WriteLn(text);
  // A pair written in two calls still forms one character.
  out.Write(String(1, text[3]));
  out.Write(String(1, text[4]));
  out.Close();
  EXPECT_EQ(testing::ReadFileBytes(Path("u.txt")), "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z\r\n\xF0\x9F\x98\x80");

  TextFile in(Name("u.txt"), teUtf8);
  in.Reset();
  EXPECT_EQ(in.ReadLn(), text);
  Char high = 0;
  Char low = 0;
  in.Read(high);
  EXPECT_FALSE(in.Eof()) << "the second half of the pair is still to come";
  in.Read(low);
  EXPECT_EQ(high, text[3]);
  EXPECT_EQ(low, text[4]);
  EXPECT_TRUE(in.Eof());
}

TEST_F(TextFileTest, Utf8ReadingSkipsAByteOrderMarkAndReplacesMalformedBytes) {
  testing::WriteFileBytes(Path("bom.txt"), "\xEF\xBB\xBFx\xFFy\xE2\x82\r\nz\xC3");
  TextFile in(Name("bom.txt"), teUtf8);
  in.Reset();
  EXPECT_EQ(in.ReadLn(), u"x\uFFFDy\uFFFD");
  Char c;
  in.Read(c);
  EXPECT_EQ(c, u'z');
  in.Read(c);
  EXPECT_EQ(c, u'\uFFFD');
  EXPECT_TRUE(in.Eof());

  // In Windows-1252 mode the same bytes are plain characters.
  in.SetEncoding(teCp1252);
  in.Reset();
  EXPECT_EQ(in.ReadLn(), u"\u00EF\u00BB\u00BFx\u00FFy\u00E2\u201A");
}

TEST_F(TextFileTest, Utf8PairSplitAtTheEndOfTheFileBecomesAReplacement) {
  TextFile out(Name("half.txt"), teUtf8);
  out.Rewrite();
  out.Write(u"a\xD83D");
  out.Close();
  EXPECT_EQ(testing::ReadFileBytes(Path("half.txt")), "a\xEF\xBF\xBD");
}

// ---- Lines -------------------------------------------------------------

TEST_F(TextFileTest, LinesEndAtCrLfLfOrALoneCr) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<String> lines;
  };
  const Case cases[] = {
      {"CR LF", "ab\r\ncd\r\n", {u"ab", u"cd"}},
      {"LF", "ab\ncd\n", {u"ab", u"cd"}},
      {"lone CR", "ab\rcd\r", {u"ab", u"cd"}},
      {"mixed", "a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
      {"CR CR is two line ends", "a\r\rb", {u"a", u"", u"b"}},
      {"LF CR is two line ends", "a\n\rb", {u"a", u"", u"b"}},
      {"CR LF LF", "a\r\n\nb", {u"a", u"", u"b"}},
      {"last line without line end", "one\r\ntwo", {u"one", u"two"}},
      {"only a line end", "\r\n", {u""}},
      {"empty file", "", {}},
      {"blank lines kept", "\n\n x \n", {u"", u"", u" x "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFileBytes(Path("lines.txt"), c.bytes);
    for (TTextEncoding e : {teCp1252, teUtf8}) {
      TextFile f(Name("lines.txt"), e);
      f.Reset();
      EXPECT_EQ(ReadAllLines(f), c.lines);
    }
  }
}

TEST_F(TextFileTest, CrLfSplitAcrossReadBlocksIsOneLineEnd) {
  // The block is 64 KiB: put the CR as its last byte and the LF first in the
  // next, and try the neighbouring offsets too.
  for (std::size_t len : {65534u, 65535u, 65536u}) {
    SCOPED_TRACE(len);
    const std::string first(len, 'x');
    testing::WriteFileBytes(Path("big.txt"), first + "\r\nnext\r");
    TextFile f(Name("big.txt"));
    f.Reset();
    const std::vector<String> lines = ReadAllLines(f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], String(len, u'x'));
    EXPECT_EQ(lines[1], u"next");
  }
}

TEST_F(TextFileTest, WriteLnWritesCrLfAndManyLinesRoundTrip) {
  TextFile out(Name("many.txt"));
  out.Rewrite();
  for (int i = 0; i < 50000; ++i) {
    out.Write(u"line ");
    out.Write(i);
    out.WriteLn();
  }
  out.Close();
  const std::string bytes = testing::ReadFileBytes(Path("many.txt"));
  EXPECT_EQ(bytes.substr(0, 16), "line 0\r\nline 1\r\n");

  TextFile in(Name("many.txt"));
  in.Reset();
  int count = 0;
  bool allEqual = true;
  while (!in.Eof()) {
    const String line = in.ReadLn();
    allEqual = allEqual && line == u"line " + FromUtf8(std::to_string(count));
    ++count;
  }
  EXPECT_EQ(count, 50000);
  EXPECT_TRUE(allEqual);
}

TEST_F(TextFileTest, EofAndEolnFollowTheReadPosition) {
  testing::WriteFileBytes(Path("e.txt"), "ab\r\n\r\nc");
  TextFile f(Name("e.txt"));
  f.Reset();
  EXPECT_FALSE(f.Eof());
  EXPECT_FALSE(f.Eoln());
  Char c;
  f.Read(c);
  f.Read(c);
  EXPECT_EQ(c, u'b');
  EXPECT_TRUE(f.Eoln());
  EXPECT_EQ(f.ReadLn(), u"");  // the rest of the line: nothing
  EXPECT_TRUE(f.Eoln());
  EXPECT_EQ(f.ReadLn(), u"");  // the empty second line
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(f.ReadLn(), u"c");
  EXPECT_TRUE(f.Eof());
  EXPECT_TRUE(f.Eoln());
  // Past the end ReadLn gives empty lines and Read raises.
  EXPECT_EQ(f.ReadLn(), u"");
  EXPECT_EQ(ErrorCodeOf([&] { f.Read(c); }), 100);
}

TEST_F(TextFileTest, ResetRewindsAndRewriteEmpties) {
  testing::WriteFileBytes(Path("r.txt"), "first\nsecond\n");
  TextFile f(Name("r.txt"));
  f.Reset();
  EXPECT_EQ(f.ReadLn(), u"first");
  EXPECT_EQ(f.ReadLn(), u"second");
  f.Reset();
  EXPECT_EQ(f.ReadLn(), u"first");

  // Reset of a file open for writing writes what is buffered first.
  f.Rewrite();
  f.Write(u"new");
  f.Reset();
  EXPECT_EQ(f.ReadLn(), u"new");
  EXPECT_TRUE(f.Eof());
  f.Close();
}

TEST_F(TextFileTest, AppendAddsAtTheEnd) {
  testing::WriteFileBytes(Path("a.txt"), "old\r\n");
  TextFile f(Name("a.txt"));
  f.Append();
  f.WriteLn(u"more");
  f.Close();
  EXPECT_EQ(testing::ReadFileBytes(Path("a.txt")), "old\r\nmore\r\n");
}

TEST_F(TextFileTest, DestructorWritesWhatIsBuffered) {
  {
    TextFile f(Name("d.txt"));
    f.Rewrite();
    f.Write(u"kept");
  }
  EXPECT_EQ(testing::ReadFileBytes(Path("d.txt")), "kept");
}

TEST_F(TextFileTest, WritesNumbers) {
  TextFile f(Name("n.txt"));
  f.Rewrite();
  f.Write(42);
  f.Write(u' ');
  f.Write(-7LL);
  f.Write(' ');
  f.Write(18446744073709551615ULL);
  f.Write(' ');
  f.Write(0.1);
  f.Write(' ');
  f.Write(-2.5e-300);
  f.WriteLn("|");
  f.Close();
  EXPECT_EQ(testing::ReadFileBytes(Path("n.txt")), "42 -7 18446744073709551615 0.1 -2.5e-300|\r\n");
}

// ---- ReadInt -----------------------------------------------------------

TEST_F(TextFileTest, ReadIntReadsSignedDecimalTokens) {
  testing::WriteFileBytes(Path("i.txt"), "  12\t-7\r\n\r\n+3 2147483647 -2147483648\n  \t\r\n");
  TextFile f(Name("i.txt"));
  f.Reset();
  EXPECT_EQ(f.ReadInt(), 12);
  EXPECT_EQ(f.ReadInt(), -7);
  EXPECT_EQ(f.ReadInt(), 3);
  EXPECT_EQ(f.ReadInt(), 2147483647);
  EXPECT_EQ(f.ReadInt(), -2147483647 - 1);
  EXPECT_EQ(f.ReadInt(), 0) << "only blanks remain";
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.ReadInt(), 0) << "end of file";
}

TEST_F(TextFileTest, ReadIntLeavesTheDelimiter) {
  testing::WriteFileBytes(Path("i.txt"), "5 rest\r\nnext");
  TextFile f(Name("i.txt"));
  f.Reset();
  EXPECT_EQ(f.ReadInt(), 5);
  EXPECT_EQ(f.ReadLn(), u" rest");
  EXPECT_EQ(f.ReadLn(), u"next");
}

TEST_F(TextFileTest, ReadIntRejectsBadTokens) {
  const char* bad[] = {"12a", "-", "+", "2147483648", "-2147483649", "99999999999999999999", "0x10", "1.5", "--1"};
  for (const char* token : bad) {
    SCOPED_TRACE(token);
    testing::WriteFileBytes(Path("bad.txt"), std::string(" ") + token + "\n");
    TextFile f(Name("bad.txt"));
    f.Reset();
    try {
      f.ReadInt();
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, 106);
      EXPECT_THAT(e.what(), ::testing::HasSubstr(token));
    }
  }
}

// ---- Errors ------------------------------------------------------------

TEST_F(TextFileTest, MissingFilesAndFolders) {
  TextFile f(Name("missing.txt"));
  EXPECT_EQ(ErrorCodeOf([&] { f.Reset(); }), 2);
  EXPECT_EQ(ErrorCodeOf([&] { f.Append(); }), 2);
  EXPECT_FALSE(std::filesystem::exists(Path("missing.txt"))) << "Append must not create the file";

  TextFile g(Name("nofolder/x.txt"));
  EXPECT_EQ(ErrorCodeOf([&] { g.Reset(); }), 3);
  EXPECT_EQ(ErrorCodeOf([&] { g.Rewrite(); }), 3);
  EXPECT_EQ(ErrorCodeOf([&] { g.Append(); }), 3);

  TextFile empty(u"");
  EXPECT_EQ(ErrorCodeOf([&] { empty.Reset(); }), 2);

  // A folder is not a text file.
  TextFile dir(NameOf(dir_.Path()));
  EXPECT_EQ(ErrorCodeOf([&] { dir.Reset(); }), 5);
  EXPECT_EQ(ErrorCodeOf([&] { dir.Rewrite(); }), 5);
  EXPECT_FALSE(dir.IsOpen());
}

TEST_F(TextFileTest, MessagesNameTheFile) {
  TextFile f(Name("missing.txt"));
  try {
    f.Reset();
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("File not found"));
    EXPECT_THAT(e.what(), ::testing::HasSubstr(Path("missing.txt").string()));
  }
}

TEST_F(TextFileTest, ReadOnlyFileCannotBeRewritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores permission bits";
  testing::WriteFileBytes(Path("ro.txt"), "x");
  std::filesystem::permissions(Path("ro.txt"), std::filesystem::perms::owner_read);
  TextFile f(Name("ro.txt"));
  EXPECT_EQ(ErrorCodeOf([&] { f.Rewrite(); }), 5);
  EXPECT_EQ(ErrorCodeOf([&] { f.Append(); }), 5);
}

TEST_F(TextFileTest, OperationsNeedAnAssignedOpenFileInTheRightMode) {
  Char c;
  TextFile unassigned;
  struct Op {
    const char* name;
    std::function<void(TextFile&)> run;
    bool reads;
  };
  const Op ops[] = {
      {"ReadLn", [](TextFile& f) { f.ReadLn(); }, true},
      {"Read", [&c](TextFile& f) { f.Read(c); }, true},
      {"ReadInt", [](TextFile& f) { f.ReadInt(); }, true},
      {"Eof", [](TextFile& f) { f.Eof(); }, true},
      {"Eoln", [](TextFile& f) { f.Eoln(); }, true},
      {"Write", [](TextFile& f) { f.Write(u"x"); }, false},
      {"Write number", [](TextFile& f) { f.Write(1); }, false},
      {"WriteLn", [](TextFile& f) { f.WriteLn(); }, false},
  };
  testing::WriteFileBytes(Path("in.txt"), "data\n");
  TextFile closed(Name("in.txt"));
  TextFile input(Name("in.txt"));
  input.Reset();
  TextFile output(Name("out.txt"));
  output.Rewrite();
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(ErrorCodeOf([&] { op.run(unassigned); }), 102);
    EXPECT_EQ(ErrorCodeOf([&] { op.run(closed); }), 103);
    if (op.reads) {
      EXPECT_EQ(ErrorCodeOf([&] { op.run(output); }), 104);
    } else {
      EXPECT_EQ(ErrorCodeOf([&] { op.run(input); }), 105);
    }
  }
  EXPECT_EQ(ErrorCodeOf([&] { unassigned.Reset(); }), 102);
  EXPECT_EQ(ErrorCodeOf([&] { unassigned.Rewrite(); }), 102);
  EXPECT_EQ(ErrorCodeOf([&] { unassigned.Close(); }), 102);
  EXPECT_EQ(ErrorCodeOf([&] { closed.Close(); }), 103);
  // The failed operations changed nothing: the input still reads.
  EXPECT_EQ(input.ReadLn(), u"data");
  input.Close();
  EXPECT_EQ(ErrorCodeOf([&] { input.Close(); }), 103) << "closing twice";
}

TEST_F(TextFileTest, FullDiskIsReportedAsCode101) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TextFile f(u"/dev/full");
  f.Rewrite();
  f.Write(u"x");
  EXPECT_EQ(ErrorCodeOf([&] { f.Close(); }), 101);
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(TextFileTest, AssignClosesAnOpenFile) {
  TextFile f(Name("first.txt"));
  f.Rewrite();
  f.Write(u"one");
  f.Assign(Name("second.txt"));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(testing::ReadFileBytes(Path("first.txt")), "one");
  EXPECT_EQ(f.FileName(), Name("second.txt"));
}

}  // namespace
}  // namespace qmx

/*
 * Tests TextFile, a text file that is opened with Reset, Rewrite or Append and then read or
 * written through a buffer, using real files in a temporary folder that each test gets fresh. Each
 * test writes exact bytes with WriteFileBytes, drives a TextFile by name, and checks what it reads
 * or the bytes it leaves behind with ReadFileBytes. The cases cover the Windows-1252 and UTF-8
 * codecs, line-end rules, Eof and Eoln state, ReadInt parsing, the EInOutError codes raised for
 * each wrong order of calls, the encoding checks, and raw byte peeking.
 */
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

// Every file name handed to TextFile goes through this: the host path's UTF-8 text converted to
// String.
String NameOf(const std::filesystem::path& path) { return FromUtf8(path.string()); }

// The I/O error code a call raises, or 0 when it raises nothing.
template <class F>
int ErrorCodeOf(F&& call) {
  // Only EInOutError is caught here; any other exception escapes and fails the test rather than
  // reading as code 0.
  try {
    call();
  } catch (const EInOutError& e) {
    return e.ErrorCode;
  }
  return 0;
}

// Loops until Eof. A file that ends with a line end therefore yields no trailing empty line, and
// an empty file yields an empty vector, which is what the line-end cases expect.
std::vector<String> ReadAllLines(TextFile& f) {
  std::vector<String> lines;
  while (!f.Eof()) lines.push_back(f.ReadLn());
  return lines;
}

// Name and Path give the same file in the fixture's folder: Name is the form TextFile takes, Path
// is the form the byte helpers take.
class TextFileTest : public ::testing::Test {
 protected:
  String Name(const std::string& file) const { return NameOf(dir_.File(file)); }
  std::filesystem::path Path(const std::string& file) const { return dir_.File(file); }

  TempDir dir_;
};

// ---- Codecs ------------------------------------------------------------

TEST_F(TextFileTest, EveryByteRoundTripsInWindows1252) {
  std::string all;
  // The bytes run 0..255 in order, so chars[b] is the character decoded from byte b.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  testing::WriteFileBytes(Path("all.bin"), all);

  // No encoding is given, and the checks below expect Windows-1252 decoding.
  TextFile in(Name("all.bin"));
  in.Reset();
  String chars;
  // Single-character reads return CR and LF as ordinary characters. A size of 256 therefore shows
  // that no byte was dropped or merged, including the LF CR pair at 0x0A, 0x0D.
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
  // Writing the 256 decoded characters must give back exactly the original bytes, so decoding
  // loses nothing, even for the undefined bytes.
  EXPECT_EQ(testing::ReadFileBytes(Path("copy.bin")), all);
}

TEST_F(TextFileTest, CharactersWithoutAByteAreWrittenAsQuestionMarks) {
  TextFile out(Name("q.txt"));
  out.Rewrite();
  // U+0100 has no byte, so it becomes one '?'. The surrogate pair of U+1F600 also becomes a single
  // '?', not two. The euro sign becomes byte 0x80.
  out.Write(u"A\u0100\U0001F600\u20ACz");
  out.Close();
  EXPECT_EQ(testing::ReadFileBytes(Path("q.txt")), "A??\x80z");
}

TEST_F(TextFileTest, Utf8WritesAndReadsEveryPlane) {
  const String text = u"a\u00E4\u20AC\U0001F600z";
  TextFile out(Name("u.txt"), teUtf8);
  out.Rewrite();
  // WriteLn ends the line with CR LF, as in the expected bytes.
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
  // A character beyond U+FFFF is read as two Chars. After the high half, Eof stays false because
  // the low half is still pending.
  in.Read(high);
  EXPECT_FALSE(in.Eof()) << "the second half of the pair is still to come";
  in.Read(low);
  EXPECT_EQ(high, text[3]);
  EXPECT_EQ(low, text[4]);
  EXPECT_TRUE(in.Eof());
}

TEST_F(TextFileTest, Utf8ReadingSkipsAByteOrderMarkAndReplacesMalformedBytes) {
  // The bytes are: a byte-order mark, x, a byte that cannot start a sequence, y, a three-byte
  // sequence cut off after two bytes by CR LF, z, and a lead byte with nothing after it at the end
  // of the file.
  testing::WriteFileBytes(Path("bom.txt"), "\xEF\xBB\xBFx\xFFy\xE2\x82\r\nz\xC3");
  TextFile in(Name("bom.txt"), teUtf8);
  in.Reset();
  // Each malformed run gives exactly one U+FFFD. The truncated sequence before CR becomes one
  // replacement character, not two.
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
  // A high half with no low half is still pending when Close runs. It is then written as the
  // replacement character's UTF-8 bytes.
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
  // CR LF counts as one line end, but CR CR, LF CR and CR LF LF each count as two. A last line
  // with no line end still counts as a line.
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
    // Both codecs must split lines in the same way.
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
    // The trailing "next\r" also checks that a lone CR at the end of the file ends the last line
    // without adding an empty one.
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
  // 50000 lines take well over one 64 KiB block, so line ends land on block boundaries many times,
  // both when writing and when reading.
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
    // The result is gathered into one flag so that a mismatch reports a single failure instead of
    // up to 50000.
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
  // After 'b' the position is at the CR: Eoln is true, but the line end has not been consumed.
  EXPECT_TRUE(f.Eoln());
  // ReadLn returns the rest of the current line, here empty, and consumes its CR LF.
  EXPECT_EQ(f.ReadLn(), u"");  // the rest of the line: nothing
  EXPECT_TRUE(f.Eoln());
  EXPECT_EQ(f.ReadLn(), u"");  // the empty second line
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(f.ReadLn(), u"c");
  // The last line has no line end. After reading it, Eof and Eoln are both true.
  EXPECT_TRUE(f.Eof());
  EXPECT_TRUE(f.Eoln());
  // Past the end ReadLn gives empty lines and Read raises.
  EXPECT_EQ(f.ReadLn(), u"");
  // Code 100 is raised by Read past the end. ReadLn past the end does not raise.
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

// No Close is called here; leaving the scope must still put the buffered text into the file.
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
  // The largest unsigned 64-bit value must print in full, not as a negative number.
  f.Write(18446744073709551615ULL);
  f.Write(' ');
  // The double is written in its shortest form, "0.1", not with all its significant digits.
  f.Write(0.1);
  f.Write(' ');
  f.Write(-2.5e-300);
  f.WriteLn("|");
  f.Close();
  EXPECT_EQ(testing::ReadFileBytes(Path("n.txt")), "42 -7 18446744073709551615 0.1 -2.5e-300|\r\n");
}

// ---- ReadInt -----------------------------------------------------------

TEST_F(TextFileTest, ReadIntReadsSignedDecimalTokens) {
  // ReadInt skips spaces, tabs and line ends, blank lines included, before each token. It accepts
  // a leading '+', and the int32 limits parse exactly.
  testing::WriteFileBytes(Path("i.txt"), "  12\t-7\r\n\r\n+3 2147483647 -2147483648\n  \t\r\n");
  TextFile f(Name("i.txt"));
  f.Reset();
  EXPECT_EQ(f.ReadInt(), 12);
  EXPECT_EQ(f.ReadInt(), -7);
  EXPECT_EQ(f.ReadInt(), 3);
  EXPECT_EQ(f.ReadInt(), 2147483647);
  EXPECT_EQ(f.ReadInt(), -2147483647 - 1);
  // When only blanks remain, ReadInt consumes them and returns 0, which is why Eof is true right
  // after.
  EXPECT_EQ(f.ReadInt(), 0) << "only blanks remain";
  EXPECT_TRUE(f.Eof());
  // At the end of the file ReadInt returns 0 instead of raising.
  EXPECT_EQ(f.ReadInt(), 0) << "end of file";
}

TEST_F(TextFileTest, ReadIntLeavesTheDelimiter) {
  testing::WriteFileBytes(Path("i.txt"), "5 rest\r\nnext");
  TextFile f(Name("i.txt"));
  f.Reset();
  EXPECT_EQ(f.ReadInt(), 5);
  // ReadInt stops just after the last digit, so the space that ended the token is still part of
  // the line.
  EXPECT_EQ(f.ReadLn(), u" rest");
  EXPECT_EQ(f.ReadLn(), u"next");
}

TEST_F(TextFileTest, ReadIntRejectsBadTokens) {
  // These are a trailing letter, a sign alone, one past each int32 limit, a far larger number,
  // hex, a fraction, and a doubled sign. Each must raise code 106 with the token quoted in the
  // message.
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
  // Append needs the file to exist already: it raises code 2 and creates nothing.
  EXPECT_EQ(ErrorCodeOf([&] { f.Append(); }), 2);
  EXPECT_FALSE(std::filesystem::exists(Path("missing.txt"))) << "Append must not create the file";

  TextFile g(Name("nofolder/x.txt"));
  EXPECT_EQ(ErrorCodeOf([&] { g.Reset(); }), 3);
  EXPECT_EQ(ErrorCodeOf([&] { g.Rewrite(); }), 3);
  EXPECT_EQ(ErrorCodeOf([&] { g.Append(); }), 3);

  TextFile empty(u"");
  // An empty name is treated as a missing file and raises code 2.
  EXPECT_EQ(ErrorCodeOf([&] { empty.Reset(); }), 2);

  // A folder is not a text file.
  TextFile dir(NameOf(dir_.Path()));
  // Opening a folder raises code 5 for both reading and writing, and the failed open leaves the
  // object closed.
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
  // Permission bits do not stop root, so the check below would fail under root.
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
  // The codes are 102 for an object with no name, 103 for a named file that is not open, 104 for
  // reading a file open for writing, and 105 for writing a file open for reading. Eof and Eoln
  // count as reads.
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
  // /dev/full opens, but every write to it fails. Because "x" was only buffered, the failure shows
  // up at Close as code 101, and the file ends up closed anyway.
  EXPECT_EQ(ErrorCodeOf([&] { f.Close(); }), 101);
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(TextFileTest, AssignClosesAnOpenFile) {
  TextFile f(Name("first.txt"));
  f.Rewrite();
  f.Write(u"one");
  // Assign on an open file closes it first, which flushes "one", and then takes the new name.
  f.Assign(Name("second.txt"));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(testing::ReadFileBytes(Path("first.txt")), "one");
  EXPECT_EQ(f.FileName(), Name("second.txt"));
}

// ---- Characters an encoding cannot write ------------------------------------

TEST(TextEncodingCheck, FindsTheFirstCharacterAnEncodingCannotWrite) {
  struct Case {
    const char* what;
    String text;
    std::size_t cp1252;  // FirstUnencodableChar under each encoding
    std::size_t utf8;
  };
  const Case cases[] = {
      {"empty", u"", 0, 0},
      {"ASCII", u"plain text\r\n", 0, 0},
      {"Latin-1 letters", u"gr\u00FCn \u00E9t\u00E9", 0, 0},
      {"the code page's own high characters", u"\u20AC \u2122 \u0178 \u0152", 0, 0},
      {"the stand-ins of the undefined bytes", u"\u0081\u008D\u008F\u0090\u009D", 0, 0},
      {"U+0080 has no byte (80 is the euro)", u"a\u0080", 2, 0},
      {"CJK", u"\u65E5\u672C ok", 1, 0},
      {"after text that can be written", u"Temp \u00B0C \u00E9 \u4E2D", 11, 0},
      {"a pair beyond U+FFFF", u"a\U0001F600b", 2, 0},
      {"a lone high half", u"ab\xD800z", 3, 3},
      {"a lone low half", u"\xDC00", 1, 1},
      {"a pair the wrong way round", u"x\xDC00\xD800", 2, 2},
      {"a high half at the very end", u"ok\xD83D", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FirstUnencodableChar(c.text, teCp1252), c.cp1252);
    EXPECT_EQ(FirstUnencodableChar(c.text, teUtf8), c.utf8);
  }
}

TEST(TextEncodingCheck, TheErrorNamesTheCharacterAndItsPositionInCharacters) {
  struct Case {
    const char* what;
    String text;
    TTextEncoding encoding;
    std::size_t line;
    char32_t codePoint;
    std::size_t position;
    const char* message;
  };
  // Position counts characters, and a pair counts once: in "\U0001F600a\xD800" the lone half is
  // character 3, although it is the fourth Char. A line of 0 leaves "of line" out of the message.
  // A lone half is shown only as its U+ code.
  const Case cases[] = {
      {"CJK in Windows-1252", u"\u65E5\u672C ok", teCp1252, 0, 0x65E5, 1,
       "Cannot write \"\u65E5\" (U+65E5), character 1, in Windows-1252: \"f.txt\""},
      {"a pair before it counts once", u"\u00E9\U0001F600\u4E2D", teCp1252, 2, 0x1F600, 2,
       "Cannot write \"\U0001F600\" (U+1F600), character 2 of line 2, in Windows-1252: \"f.txt\""},
      {"a lone half in UTF-8", u"\U0001F600a\xD800", teUtf8, 0, 0xD800, 3,
       "Cannot write (U+D800), character 3, in UTF-8: \"f.txt\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      CheckEncodable(c.text, c.encoding, u"f.txt", c.line);
      ADD_FAILURE() << "no error";
    } catch (const ETextEncodingError& e) {
      EXPECT_EQ(e.CodePoint, c.codePoint);
      EXPECT_EQ(e.Position, c.position);
      EXPECT_EQ(e.Line, c.line);
      EXPECT_EQ(e.Encoding, c.encoding);
      EXPECT_EQ(e.ErrorCode, 101);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_NO_THROW(CheckEncodable(u"\u65E5\u672C", teUtf8, u"f.txt"));
  EXPECT_NO_THROW(CheckEncodable(u"gr\u00FCn \u20AC", teCp1252, u"f.txt"));
}

// ---- Raw bytes -----------------------------------------------------------------

TEST_F(TextFileTest, PeekBytesGivesTheUnreadBytesAndTextReadingGoesOnAfterThem) {
  // Reset has already skipped the byte-order mark, so PeekBytes starts at "one". SkipBytes(5)
  // moves past "one\r\n", and ReadLn carries on from that point.
  testing::WriteFileBytes(Path("raw.txt"), "\xEF\xBB\xBFone\r\ntwo\r\n");
  TextFile f(Name("raw.txt"), teUtf8);
  f.Reset();
  std::string_view bytes = f.PeekBytes();
  EXPECT_EQ(bytes, "one\r\ntwo\r\n");  // the byte-order mark was skipped by Reset
  f.SkipBytes(5);
  EXPECT_EQ(f.ReadLn(), u"two");
  EXPECT_TRUE(f.PeekBytes().empty());
  EXPECT_TRUE(f.Eof());
  TextFile closed(Name("raw.txt"));
  EXPECT_EQ(ErrorCodeOf([&] { closed.PeekBytes(); }), 103);
}

TEST_F(TextFileTest, PeekBytesReadsAFileLargerThanItsBufferBlockByBlock) {
  std::string big;
  for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + i % 26);
  testing::WriteFileBytes(Path("big.txt"), big);
  TextFile f(Name("big.txt"));
  f.Reset();
  std::string seen;
  // Each view holds only the buffered unread bytes. When a view is used up, the next PeekBytes
  // refills the buffer, and an empty view means the end of the file.
  for (std::string_view b = f.PeekBytes(); !b.empty(); b = f.PeekBytes()) {
    // Take an odd share of each block, so blocks start anywhere.
    const std::size_t take = std::max<std::size_t>(1, b.size() / 3);
    seen.append(b.substr(0, take));
    f.SkipBytes(take);
  }
  EXPECT_TRUE(seen == big);
}

}  // namespace
}  // namespace qmx

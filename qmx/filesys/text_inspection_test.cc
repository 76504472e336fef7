/*
 * Checks the text inspection functions against byte-exact files written into a temporary folder
 * per test, and against reference readings made with the text file's own ReadLn. Each fixture test
 * writes its input with Put, calls the function by name or on a TextFile, and compares the result,
 * the I/O code caught by IoErrorOf, or the output bytes read back with Get. Randomised tests with
 * fixed seeds check the block-based line counter, the last-lines reader and the finder against
 * plain per-line or per-character models, with the bytes split at varied points. Table rows carry
 * a SCOPED_TRACE, so a failure names its row.
 */
#include "qmx/testing/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "qmx/filesys/internal/line_ends.h"
#include "qmx/filesys/internal/text_finder.h"
#include "qmx/filesys/text_inspection.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/text_file.h"
#include "qmx/testing/crlf_model.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The narrow path string is decoded as UTF-8 to give the String that the functions under test
// take.
String Name(const fs::path& p) { return FromUtf8(p.string()); }

// The I/O code of the EInOutError that `f` raises, or -1 when it raises none.
template <class F>
int IoErrorOf(F f) {
  // Only EInOutError is caught, and ETextEncodingError with it, since the header makes it an
  // EInOutError. Any other exception leaves the test and fails it instead of being read as -1.
  try {
    f();
  } catch (const EInOutError& e) {
    return e.ErrorCode;
  }
  // No expected I/O code is negative, so -1 cannot pass for one. EXPECT_NE(..., -1) therefore
  // means only that some I/O error was raised.
  return -1;
}

// The lines of a file as the text file's ReadLn gives them, one after another.
std::vector<String> LinesByReadLn(StringView fileName, TTextEncoding encoding = teCp1252) {
  // The reference reader uses the same codec as the function under test, so a byte-order mark and
  // malformed UTF-8 are handled exactly as ReadLn handles them.
  TextFile f(fileName, encoding);
  f.Reset();
  std::vector<String> lines;
  while (!f.Eof()) lines.push_back(f.ReadLn());
  return lines;
}

// The last lines the plain way: every line read with ReadLn into a ring.
std::vector<String> LastLinesByReadLn(StringView fileName, std::size_t n, TTextEncoding encoding) {
  const std::vector<String> all = LinesByReadLn(fileName, encoding);
  // Pads to exactly n elements, as ReadLastNLinesOfTextFile does. With 2 lines and n = 3, one
  // empty text comes first; with 7 lines and n = 2 there is no padding.
  std::vector<String> last(n > all.size() ? n - all.size() : 0);
  // Copies the last min(n, size) lines, oldest first. For all = {1..7} and n = 2 the copy starts
  // at all.end() - 2, giving {6, 7}.
  last.insert(last.end(), all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end());
  return last;
}

// Each test gets its own TempDir, so names do not collide between tests. Within a test, Put writes
// each table row over the same file name.
class TextInspection : public ::testing::Test {
 protected:
  // Writes `bytes` to the file `name` in the test folder and returns its name.
  String Put(const std::string& name, const std::string& bytes) {
    testing::WriteFileBytes(dir_.File(name), bytes);
    return Name(dir_.File(name));
  }
  // Reads the raw bytes, so outputs are compared byte for byte, with no codec in between.
  std::string Get(const std::string& name) const { return testing::ReadFileBytes(dir_.File(name)); }
  // Gives a name without creating anything; used for missing inputs and for outputs the function
  // must create.
  String Path(const std::string& name) const { return Name(dir_.File(name)); }
  // The names in the test folder, to see that nothing was left behind.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    // Lets tests show that no temporary name from the output replacement is left behind. Sorting
    // makes the comparison independent of directory order.
    for (const auto& e : fs::directory_iterator(dir_.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir dir_;
};

// ---- CheckTextFileType -----------------------------------------------------

TEST_F(TextInspection, CheckTextFileTypeReadsTheFirstFourBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    TTextfileType expected;
  };
  using namespace std::string_literals;
  // Each row isolates one of CheckTextFileType's ordered checks. Literals with the s suffix keep
  // their embedded zero bytes, which a const char* would end at.
  const Case cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBFtext", tftUTF8},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", tftUTF8},
      {"UTF-16 LE mark and text", "\xFF\xFE\x41\x00"s, tftUnicode_le},
      {"UTF-16 LE mark alone reads as four bytes with zeros", "\xFF\xFE", tftUnicode4_le},
      {"UTF-32 LE mark", "\xFF\xFE\x00\x00\x41\x00\x00\x00"s, tftUnicode4_le},
      {"UTF-32 BE mark", "\x00\x00\xFE\xFF\x00\x00\x00\x41"s, tftUnicode4_be},
      {"UTF-16 BE mark", "\xFE\xFF\x00\x41"s, tftUnicode_be},
      {"UTF-16 BE mark alone", "\xFE\xFF", tftUnicode_be},
      {"RTF", "{\\rtf1\\ansi}", tftRTF},
      {"RTF opening alone", "{\\r", tftRTF},
      {"RTF with an upper-case R is not", "{\\Rtf1", tftUnknown},
      {"plain ASCII", "Hello, world\r\n", tftUnknown},
      {"empty", "", tftUnknown},
      {"half a UTF-8 mark", "\xEF\xBB", tftUnknown},
      {"a UTF-32 BE mark cut short", "\x00\x00\xFE"s, tftUnknown},
      {"a mark after the fourth byte does not count", "abcd\xEF\xBB\xBF", tftUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckTextFileType(Put("t.bin", c.bytes)), c.expected);
  }
}

TEST_F(TextInspection, CheckTextFileTypeRaisesForWhatCannotBeRead) {
  // A folder opened as a file must fail with code 5, distinct from 2 for a missing file and 3 for
  // a missing parent folder.
  fs::create_directory(dir_.File("folder"));
  EXPECT_EQ(IoErrorOf([&] { CheckTextFileType(Path("missing.txt")); }), 2);
  EXPECT_EQ(IoErrorOf([&] { CheckTextFileType(Path("nofolder/x.txt")); }), 3);
  EXPECT_EQ(IoErrorOf([&] { CheckTextFileType(Path("folder")); }), 5);
}

// ---- Counting lines --------------------------------------------------------

// Texts whose lines end in every way a line can end, with the number of
// lines of each.
struct LineCase {
  const char* what;
  std::string bytes;
  Integer lines;
};

// Each row's count is also checked against LinesByReadLn, which guards the table itself. "LF CR"
// traces as: LF ends "a", CR ends an empty line, then "b" makes 3. "CR CR LF" traces as: CR ends
// "a", CR LF ends an empty line, then "b" makes 3.
const std::vector<LineCase>& LineCases() {
  static const std::vector<LineCase> cases = {
      {"empty", "", 0},
      {"one line without break", "abc", 1},
      {"CR LF", "a\r\nb\r\n", 2},
      {"LF", "a\nb\n", 2},
      {"CR", "a\rb\r", 2},
      {"no final break", "a\r\nb\nc", 3},
      {"empty lines", "\r\n\r\n\n\r", 4},
      {"LF CR is two line ends", "a\n\rb", 3},
      {"CR CR LF is two", "a\r\r\nb", 3},
      {"a lone break", "\n", 1},
      {"blank last line", "a\r\n ", 2},
      {"control characters are text", std::string("\x00\x01\x1A\t", 4), 1},
  };
  return cases;
}

TEST_F(TextInspection, CountLinesCountsWhatReadLnReads) {
  for (const LineCase& c : LineCases()) {
    SCOPED_TRACE(c.what);
    const String name = Put("lines.txt", c.bytes);
    // Goes through the file name overload, which opens, counts in bytes and closes.
    EXPECT_EQ(CountLinesInTextFile(name), c.lines);
    EXPECT_EQ(static_cast<std::size_t>(c.lines), LinesByReadLn(name).size());
  }
}

TEST_F(TextInspection, CountLinesOfAnOpenFileRewindsItBeforeAndAfter) {
  const String name = Put("open.txt", "one\r\ntwo\r\nthree\r\n");
  TextFile f(name);
  f.Reset();
  EXPECT_EQ(f.ReadLn(), u"one");  // the caller has read on
  EXPECT_EQ(CountLinesInTextFile(f), 3);
  // The count ends with Reset, so the file stays open for input, and the next ReadLn starts again
  // at "one" whatever the caller had read.
  ASSERT_TRUE(f.IsOpenForInput());
  EXPECT_EQ(f.ReadLn(), u"one");
  // A bound but closed file is opened.
  f.Close();
  EXPECT_EQ(CountLinesInTextFile(f), 3);
  EXPECT_EQ(f.ReadLn(), u"one");
}

TEST_F(TextInspection, CountLinesOfAUtf8FileSkipsItsByteOrderMark) {
  struct Case {
    std::string bytes;
    Integer lines;
  };
  // A mark alone gives 0 lines, and a mark with CR LF gives one empty line. A half mark EF BB is
  // not skipped: BoundFileBytes reads only 2 of its 3 bytes, so both bytes are text and make one
  // line.
  const Case cases[] = {{"\xEF\xBB\xBF", 0}, {"\xEF\xBB\xBF\r\n", 1}, {"\xEF\xBB\xBFx", 1}, {"\xEF\xBB", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const String name = Put("utf8.txt", c.bytes);
    // The TextFile is bound but not opened; the count opens it with Reset. The teUtf8 set here is
    // what BoundFileBytes checks before skipping the mark.
    TextFile f(name, teUtf8);
    EXPECT_EQ(CountLinesInTextFile(f), c.lines);
    EXPECT_EQ(static_cast<std::size_t>(c.lines), LinesByReadLn(name, teUtf8).size());
  }
  // The default codec reads the mark as characters: a line.
  EXPECT_EQ(CountLinesInTextFile(Put("mark.txt", "\xEF\xBB\xBF")), 1);
}

TEST_F(TextInspection, CountLinesCallsTheFeedbackEveryThousandLines) {
  struct Case {
    int lines;
    bool finalBreak;
    std::vector<double> calls;
  };
  // 999 lines never reach a multiple of 1000. In the 2000-line row with no final break, only 1999
  // line ends are seen while reading, so the call at 2000 comes from the final report of
  // counter.Lines().
  const Case cases[] = {
      {999, true, {}},
      {2500, true, {1000, 2000}},
      {2000, false, {1000, 2000}},  // the last line, without break, is the 2000th
      {3000, true, {1000, 2000, 3000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string text;
    // Lines are numbered 1 to c.lines; only the last line's CR LF depends on finalBreak.
    for (int i = 1; i <= c.lines; ++i) text += "line " + std::to_string(i) + (i < c.lines || c.finalBreak ? "\r\n" : "");
    std::vector<double> calls;
    // Each call must carry a null sender and a zero percent, and only the counts are recorded.
    TFeedbackProc feedback = [&](TObject* sender, Double count, Double percent) {
      EXPECT_EQ(sender, nullptr);
      EXPECT_EQ(percent, 0);
      calls.push_back(count);
    };
    EXPECT_EQ(CountLinesInTextFile(Put("many.txt", text), feedback), c.lines);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(TextInspection, CountLinesRaisesForWhatCannotBeRead) {
  fs::create_directory(dir_.File("folder"));
  EXPECT_EQ(IoErrorOf([&] { CountLinesInTextFile(Path("missing.txt")); }), 2);
  EXPECT_EQ(IoErrorOf([&] { CountLinesInTextFile(Path("folder")); }), 5);
  TextFile unbound;
  // A TextFile bound to no name cannot be reset; code 102 is expected before any byte is read.
  EXPECT_EQ(IoErrorOf([&] { CountLinesInTextFile(unbound); }), 102);
}

// The counter works on blocks of a megabyte: line ends on both sides of a
// block border, a CR LF split by it, and a line longer than a block.
TEST_F(TextInspection, CountLinesAcrossBlockBorders) {
  // Matches kReadBlock, so each row places a line end at a block border of BoundFileBytes::Read.
  // In the first row the CR is the last byte of block one and the LF the first of block two, and
  // the pair must count once.
  const std::size_t block = std::size_t{1} << 20;
  struct Case {
    const char* what;
    std::string bytes;
    Integer lines;
  };
  const Case cases[] = {
      {"CR LF split by the border", std::string(block - 1, 'a') + "\r\nb", 2},
      {"CR at the end of a block, text after", std::string(block - 1, 'a') + "\rb", 2},
      {"LF first in the second block", std::string(block, 'a') + "\nb\n", 2},
      {"a line of three blocks", std::string(3 * block + 17, 'x'), 1},
      {"a line of three blocks and a CR", std::string(3 * block, 'x') + "\r", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const String name = Put("blocks.txt", c.bytes);
    EXPECT_EQ(CountLinesInTextFile(name), c.lines);
    EXPECT_EQ(static_cast<std::size_t>(c.lines), LinesByReadLn(name).size());
    Integer lines = 0;
    // The last-lines reader also crosses block borders: both of its passes must agree with the
    // ReadLn model on the same files.
    EXPECT_TRUE(ReadLastNLinesOfTextFile(name, 2, lines) == LastLinesByReadLn(name, 2, teCp1252));
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(LineEndCounter, GivesTheSameCountHoweverTheBytesAreSplit) {
  // A fixed seed keeps the 300 rounds reproducible. The four-character alphabet makes CR LF pairs,
  // lone breaks and runs of breaks common.
  std::mt19937 random(7);
  const char alphabet[] = {'\r', '\n', 'a', ' '};
  for (int round = 0; round < 300; ++round) {
    std::string text(random() % 200, ' ');
    for (char& ch : text) ch = alphabet[random() % 4];
    // A split-free count by the rules: every LF or CR ends a line, except
    // an LF right after a CR; text after the last end is one more line.
    std::int64_t expected = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) ++expected;
    }
    if (!text.empty() && text.back() != '\r' && text.back() != '\n') ++expected;
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    // The first feed ends at 0 (everything in the second feed), at the middle and at a random
    // point. A CR ending one feed and an LF starting the next must count as one line end.
    for (std::size_t split : {std::size_t{0}, text.size() / 2, static_cast<std::size_t>(random() % (text.size() + 1))}) {
      detail::LineEndCounter counter;
      counter.Feed(p, split);
      counter.Feed(p + split, text.size() - split);
      ASSERT_EQ(counter.Lines(), expected) << "split at " << split;
    }
    detail::LineEndCounter bytewise;
    // One byte per feed splits every CR LF pair across two feeds, which is the hardest case for
    // the counter's carried state.
    for (std::size_t i = 0; i < text.size(); ++i) bytewise.Feed(p + i, 1);
    ASSERT_EQ(bytewise.Lines(), expected);
  }
}

// ---- The last lines --------------------------------------------------------

TEST_F(TextInspection, ReadLastLinesGivesTheLastNOldestFirst) {
  struct Case {
    const char* what;
    std::string bytes;
    Integer n;
    std::vector<String> expected;
    Integer lines;
  };
  const std::string five = "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n";
  const Case cases[] = {
      {"3 of 5", five, 3, {u"three", u"four", u"five"}, 5},
      {"3 of 2: empty texts first", "one\r\ntwo\r\n", 3, {u"", u"one", u"two"}, 2},
      {"5 of 5", five, 5, {u"one", u"two", u"three", u"four", u"five"}, 5},
      {"1 of 5", five, 1, {u"five"}, 5},
      {"0 of 5: nothing, but counted", five, 0, {}, 5},
      {"-1 of 5", five, -1, {}, 5},
      {"2 of an empty file", "", 2, {u"", u""}, 0},
      {"mixed breaks, no final break", "a\nb\rc\r\nd", 3, {u"b", u"c", u"d"}, 4},
      {"empty lines are lines", "x\r\n\r\n\r\n", 2, {u"", u""}, 3},
      {"the ring wraps more than once", "1\n2\n3\n4\n5\n6\n7\n", 2, {u"6", u"7"}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const String name = Put("last.txt", c.bytes);
    // Starts at -7 so that a function leaving numberOfLines untouched is caught.
    Integer lines = -7;
    EXPECT_THAT(ReadLastNLinesOfTextFile(name, c.n, lines), ElementsAreArray(c.expected));
    EXPECT_EQ(lines, c.lines);
  }
}

// Random texts of line ends, Windows-1252 letters, UTF-8 sequences (whole,
// cut short or malformed) and byte-order marks, read with both codecs.
TEST_F(TextInspection, ReadLastLinesGivesWhatReadLnGivesUnderBothCodecs) {
  std::mt19937 random(3);
  // A lone C3 or 80 next to a break checks that the second pass decodes a UTF-8 line only at its
  // end, as ReadLn does. A mark in mid-text is ordinary bytes.
  const std::string pieces[] = {"\r", "\n", "\r\n", "a", "xyz", "\x80", "\xE9", "\xC3\xA9", "\xC3", "\xEF\xBB\xBF", " "};
  for (int round = 0; round < 200; ++round) {
    // One round in four starts with a byte-order mark, which only the UTF-8 codec must skip.
    std::string bytes = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
    for (std::size_t k = random() % 20; k > 0; --k) bytes += pieces[random() % std::size(pieces)];
    const String name = Put("random.txt", bytes);
    for (const TTextEncoding encoding : {teCp1252, teUtf8}) {
      const auto n = static_cast<Integer>(1 + random() % 6);
      SCOPED_TRACE(::testing::Message() << "round " << round << ", n " << n << ", UTF-8 " << (encoding == teUtf8));
      // A fresh, unopened TextFile for each codec; the reader opens it with Reset and reads the
      // encoding set here.
      TextFile f(name, encoding);
      Integer lines = -1;
      // The result must match the ring model element for element, padding included, under both
      // codecs.
      EXPECT_EQ(ReadLastNLinesOfTextFile(f, n, lines), LastLinesByReadLn(name, static_cast<std::size_t>(n), encoding));
      EXPECT_EQ(static_cast<std::size_t>(lines), LinesByReadLn(name, encoding).size());
    }
  }
}

TEST_F(TextInspection, ReadLastLinesOfAnOpenFileLeavesItRewound) {
  const String name = Put("open.txt", "alpha\r\nbeta\r\ngamma");
  TextFile f(name);
  f.Reset();
  f.ReadLn();
  Integer lines = 0;
  EXPECT_THAT(ReadLastNLinesOfTextFile(f, 2, lines), ElementsAre(u"beta", u"gamma"));
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(f.ReadLn(), u"alpha");
  // n = 0 takes the count-only branch, yet still rewinds, so "alpha" comes first again below.
  EXPECT_THAT(ReadLastNLinesOfTextFile(f, 0, lines), ElementsAre());
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(f.ReadLn(), u"alpha");
}

TEST_F(TextInspection, ReadLastLinesRaisesForAMissingFile) {
  Integer lines = 0;
  EXPECT_EQ(IoErrorOf([&] { ReadLastNLinesOfTextFile(Path("missing.txt"), 3, lines); }), 2);
}

// Only meaningful where a huge request fails at once (not under the address
// sanitizer, which aborts, and not where the system grants any request).
TEST_F(TextInspection, ReadLastLinesRefusesAResultThatCannotBeHad) {
  QMX_SKIP_WHERE_HUGE_ALLOCATIONS_ABORT();
  std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
  int mode = 0;
  // Under that mode a huge reserve can succeed, so the expected refusal would not happen.
  if (overcommit >> mode && mode == 1) GTEST_SKIP() << "the system grants every request";
  Integer lines = 0;
  // Integer max elements cannot be reserved. The reserve comes before the file is read, so the
  // error is EQMXFileSysError, not an I/O error.
  EXPECT_THROW(ReadLastNLinesOfTextFile(Put("small.txt", "a\r\n"), std::numeric_limits<Integer>::max(), lines),
               EQMXFileSysError);
}

// ---- Words -----------------------------------------------------------------

TEST_F(TextInspection, ReadNextWordSkipsBlanksAndControlsAndConsumesTheEnd) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<String> words;  // read until an empty one
  };
  // Bytes E9 and A0 decode under the default codec to code points above 32, so the no-break space
  // A0 starts a word like any letter.
  const Case cases[] = {
      {"two words", "  alpha beta", {u"alpha", u"beta"}},
      {"across lines", "one\r\n\r\n\ttwo\nthree\r", {u"one", u"two", u"three"}},
      {"control characters separate", "a\x01" "b\x1F" "c", {u"a", u"b", u"c"}},
      {"a word up to the end keeps its last character", "x", {u"x"}},
      {"empty file", "", {}},
      {"only blanks", " \t\r\n ", {}},
      {"characters above 127 are word characters", "caf\xE9 \xA0x", {u"caf\u00E9", u"\u00A0x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextFile f(Put("words.txt", c.bytes));
    f.Reset();
    std::vector<String> words;
    // Reads until an empty word, which marks that only characters of code 32 or less remained.
    for (String w = ReadNextWordInTextFile(f); !w.empty(); w = ReadNextWordInTextFile(f)) words.push_back(w);
    EXPECT_EQ(words, c.words);
    EXPECT_TRUE(f.Eof());
    // Once at the end, another call returns an empty word and raises nothing.
    EXPECT_EQ(ReadNextWordInTextFile(f), u"");
  }
}

TEST_F(TextInspection, ReadNextWordStopsJustAfterTheCharacterThatEndsIt) {
  TextFile f(Put("words.txt", "ab\rcd ef"));
  f.Reset();
  // The CR that ends "ab" is consumed, so the next Read gives 'c', not the CR.
  EXPECT_EQ(ReadNextWordInTextFile(f), u"ab");
  Char c = 0;
  f.Read(c);
  EXPECT_EQ(c, u'c');
  // "d" ends at the blank, which is consumed too, so the next character read is 'e'.
  EXPECT_EQ(ReadNextWordInTextFile(f), u"d");
  f.Read(c);
  EXPECT_EQ(c, u'e');
}

// ---- Searching -------------------------------------------------------------

TEST_F(TextInspection, DetectStringCountsOverTheLinesUpToTheMaximum) {
  struct Case {
    const char* what;
    std::string bytes;
    String text;
    bool ignoreCase;
    Integer maxPosition;
    Integer expected;
  };
  // The first row traces as: "abc" adds 3, then 'y' is at 2 in "xyz", so total = 5 <= 5 and 5 is
  // returned. With maximum 4 the total of 5 is over it, found stays false, and the loop stops
  // because total >= maxPosition. Empty lines add 0, so "b" in the third line is at 2.
  const Case cases[] = {
      {"in line 2 at the maximum", "abc\r\nxyz", u"y", false, 5, 5},
      {"in line 2 beyond the maximum", "abc\r\nxyz", u"y", false, 4, 0},
      {"line breaks do not count, whatever they are", "abc\nxyz", u"y", false, 5, 5},
      {"lone CR", "abc\rxyz", u"y", false, 100, 5},
      {"first character", "abc", u"a", false, 1, 1},
      {"a whole line", "abc\r\nxyz", u"xyz", false, 10, 4},
      {"first occurrence only", "ab\r\nab\r\nab", u"b", false, 100, 2},
      {"a later match does not rescue one beyond the maximum", "abcy\r\nzy", u"y", false, 3, 0},
      {"no match", "abc\r\nxyz", u"q", false, 100, 0},
      {"matches do not span lines", "abc\r\nxyz", u"cx", false, 100, 0},
      {"empty text", "abc", u"", false, 100, 0},
      {"maximum 0", "abc", u"a", false, 0, 0},
      {"negative maximum", "abc", u"a", false, -5, 0},
      {"empty file", "", u"a", false, 100, 0},
      {"ignore case folds the text", "abc\r\nXYZ", u"y", true, 100, 5},
      {"ignore case folds the line", "abc\r\nxyz", u"Y", true, 100, 5},
      {"case matters otherwise", "abc\r\nxyz", u"Y", false, 100, 0},
      {"only A-Z fold", "\xE4pfel", u"\u00C4PFEL", true, 100, 0},
      {"other letters match as they are", "gr\xFCn \xE4pfel", u"\u00E4PFEL", true, 100, 6},
      {"empty lines", "\r\n\r\nab", u"b", false, 100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DetectStringInFile(Put("find.txt", c.bytes), c.text, c.ignoreCase, c.maxPosition), c.expected);
  }
}

TEST_F(TextInspection, FindFirstMatchGivesThePositionAndTheLineInItsOwnCase) {
  struct Case {
    const char* what;
    std::string bytes;
    String text;
    bool ignoreCase;
    Integer expected;
    String line;
  };
  // "ÄPFEL" is lowered by the locale to "äpfel", which "Grüne äpfel" holds at 7. The returned line
  // is the file's line as written, not its folded form.
  const Case cases[] = {
      {"locale lower case", "Obst\r\nGr\xFCne \xE4pfel\r\n", u"\u00C4PFEL", true, 7, u"Gr\u00FCne \u00E4pfel"},
      {"the line keeps its case", "Obst\r\nGR\xDCNE \xC4PFEL\r\n", u"gr\u00FCne", true, 1, u"GR\u00DCNE \u00C4PFEL"},
      {"case matters without ignoreCase", "Gr\xFCne \xE4pfel", u"\u00C4PFEL", false, 0, u""},
      {"exact case", "x\r\nGr\xFCne \xE4pfel", u"\xE4pf", false, 7, u"Gr\u00FCne \u00E4pfel"},
      {"the first matching line", "one a\nb\ntwo a\n", u"a", false, 5, u"one a"},
      {"LF-only file", "abc\nxyz\n", u"z", false, 3, u"xyz"},
      {"no match", "abc\r\nxyz", u"q", true, 0, u""},
      {"empty text", "abc", u"", true, 0, u""},
      {"empty file", "", u"a", true, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts non-empty so that a miss is seen to clear the line.
    String line = u"left over";
    EXPECT_EQ(FindFirstMatchInTextFile(Put("find.txt", c.bytes), c.text, c.ignoreCase, line), c.expected);
    EXPECT_EQ(line, c.line);
  }
}

TEST_F(TextInspection, SearchesRaiseForAMissingFileAndClearTheLine) {
  String line = u"left over";
  EXPECT_EQ(IoErrorOf([&] { FindFirstMatchInTextFile(Path("missing.txt"), u"a", false, line); }), 2);
  // The line is cleared before the file is opened, so even a raise leaves it empty.
  EXPECT_EQ(line, u"");
  EXPECT_EQ(IoErrorOf([&] { DetectStringInFile(Path("missing.txt"), u"a", false, 10); }), 2);
  // Even an empty text needs the file.
  EXPECT_EQ(IoErrorOf([&] { DetectStringInFile(Path("missing.txt"), u"", false, 10); }), 2);
}

// One line of a megabyte: the match at its end is found, and the
// searches do not restart at each position ("aaa...ab" in a line of a's).
TEST_F(TextInspection, SearchesInAVeryLongLine) {
  const std::size_t length = 1 << 20;
  std::string bytes(length, 'a');
  bytes += "b\r\n";
  const String name = Put("long.txt", bytes);
  const String needle = String(2000, u'a') + u"b";
  // The needle of 2000 a's and a b must end at the b, position length + 1, so it starts at length
  // + 1 - 2000. A search that began again after every partial match would take far too long here.
  const auto expected = static_cast<Integer>(length + 1 - 2000);
  EXPECT_EQ(DetectStringInFile(name, needle, false, std::numeric_limits<Integer>::max()), expected);
  EXPECT_EQ(DetectStringInFile(name, String(2000, u'A') + u"B", true, std::numeric_limits<Integer>::max()), expected);
  String line;
  EXPECT_EQ(FindFirstMatchInTextFile(name, String(2000, u'A') + u"B", true, line), expected);
  // The line comes back whole, without its CR LF: length a's and one b.
  EXPECT_EQ(line.size(), length + 1);
  EXPECT_EQ(CountLinesInTextFile(name), 1);
  Integer lines = 0;
  const TStrArray last = ReadLastNLinesOfTextFile(name, 2, lines);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0], u"");
  EXPECT_EQ(last[1].size(), length + 1);
  EXPECT_EQ(lines, 1);
}

TEST(TextFinder, FindsWhatAPlainSearchFinds) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    // A two-letter alphabet makes many partial matches to fall back from.
    String line(random() % 40, u'a');
    for (Char& c : line) c = random() % 2 ? u'a' : u'b';
    String text(1 + random() % 5, u'a');
    for (Char& c : text) c = random() % 2 ? u'a' : u'b';
    const std::size_t at = line.find(text);
    // The finder gives 1-based positions and 0 for none, so find's npos maps to 0 and index i to i
    // + 1.
    const std::size_t expected = at == String::npos ? 0 : at + 1;
    ASSERT_EQ(detail::TextFinder(text).Find(line, detail::NoFold{}), expected)
        << ToUtf8(text) << " in " << ToUtf8(line);
  }
  // An empty needle and a needle longer than the line both give 0.
  EXPECT_EQ(detail::TextFinder(u"").Find(u"abc", detail::NoFold{}), 0u);
  EXPECT_EQ(detail::TextFinder(u"abcd").Find(u"abc", detail::NoFold{}), 0u);
}

// ---- CR LF -----------------------------------------------------------------

TEST_F(TextInspection, EnsureCrLfGivesEveryCrAnLf) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  // "three CRs" traces as: the first CR reads the second as d, and since d is not LF it writes LF
  // and then CR. The third CR is at the end, so d keeps its default LF and is written once, giving
  // \r\n\r\r\n.
  const Case cases[] = {
      {"lone CR", "a\rb", "a\r\nb"},
      {"CR LF unchanged", "a\r\nb", "a\r\nb"},
      {"lone LF unchanged", "a\nb", "a\nb"},
      {"CR at the end", "a\r", "a\r\n"},
      {"CR CR x: the second CR is not looked at", "\r\rx", "\r\n\rx"},
      {"three CRs", "\r\r\r", "\r\n\r\r\n"},
      {"LF CR", "\n\r", "\n\r\n"},
      {"empty", "", ""},
      {"no line breaks", "abc", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pins the reference model to the table first; the random and encoding tests below compare
    // against that model.
    ASSERT_EQ(qmx::testing::CrLfModel(c.in), c.out);
    EnsureCRLFInFile(Put("in.txt", c.in), Path("out.txt"));
    EXPECT_EQ(Get("out.txt"), c.out);
    // The input must be left unchanged.
    EXPECT_EQ(Get("in.txt"), c.in);
  }
}

TEST_F(TextInspection, EnsureCrLfCopiesEveryByteValue) {
  std::mt19937 random(5);
  std::string in;
  // All 256 byte values come first, so each value passes through the one-character-per-byte
  // default codec.
  for (int i = 0; i < 256; ++i) in += static_cast<char>(i);
  // One byte in four comes from the break characters, giving CR pairs and runs. 200000 bytes span
  // several kOutputChunk flushes.
  for (int i = 0; i < 200000; ++i) in += static_cast<char>(random() % 4 == 0 ? "\r\n\r\x0D"[random() % 4] : random() % 256);
  EnsureCRLFInFile(Put("in.bin", in), Path("out.bin"));
  EXPECT_TRUE(Get("out.bin") == qmx::testing::CrLfModel(in));
}

TEST_F(TextInspection, EnsureCrLfReplacesAnExistingOutputAndLeavesNoTemporaryFile) {
  Put("out.txt", "an older and much longer output file\r\n");
  EnsureCRLFInFile(Put("in.txt", "x\ry"), Path("out.txt"));
  EXPECT_EQ(Get("out.txt"), "x\r\ny");
  // The temporary output was renamed into place; no other name is left in the folder.
  EXPECT_THAT(Listing(), ElementsAre("in.txt", "out.txt"));
}

TEST_F(TextInspection, EnsureCrLfRefusesToWriteOverItsInput) {
  fs::create_directory(dir_.File("sub"));
  const std::string content = "a\rb\r";
  const String in = Put("in.txt", content);
  fs::create_hard_link(dir_.File("in.txt"), dir_.File("hard.txt"));
  fs::create_symlink(dir_.File("in.txt"), dir_.File("soft.txt"));
  struct Case {
    const char* what;
    String out;
  };
  const Case cases[] = {
      {"the same name", in},
      {"another spelling", Name(dir_.Path() / "sub" / ".." / "in.txt")},
      {"a hard link", Path("hard.txt")},
      {"a symbolic link", Path("soft.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IoErrorOf([&] { EnsureCRLFInFile(in, c.out); }), 5);
    // SameFile is checked before any replacement is made, so the input keeps its bytes.
    EXPECT_EQ(Get("in.txt"), content);
  }
  // Besides the input being unchanged, no temporary file was made for any of the four spellings.
  EXPECT_THAT(Listing(), ElementsAre("hard.txt", "in.txt", "soft.txt", "sub"));
}

TEST_F(TextInspection, EnsureCrLfFailuresLeaveTheOutputAsItWas) {
  Put("out.txt", "previous");
  fs::create_directory(dir_.File("folder"));
  // A missing input: the output is not touched.
  EXPECT_EQ(IoErrorOf([&] { EnsureCRLFInFile(Path("missing.txt"), Path("out.txt")); }), 2);
  EXPECT_EQ(Get("out.txt"), "previous");
  // An output in a missing folder, and one that names a folder.
  Put("in.txt", "a\rb");
  EXPECT_EQ(IoErrorOf([&] { EnsureCRLFInFile(Path("in.txt"), Path("nofolder/out.txt")); }), 3);
  // Only that some I/O error is raised is checked; the folder must stay empty and in place.
  EXPECT_NE(IoErrorOf([&] { EnsureCRLFInFile(Path("in.txt"), Path("folder")); }), -1);
  EXPECT_TRUE(fs::is_directory(dir_.File("folder")));
  EXPECT_TRUE(fs::is_empty(dir_.File("folder")));
  EXPECT_THAT(Listing(), ElementsAre("folder", "in.txt", "out.txt"));
  // Skipped as root, where the permission bits would not stop the write.
  if (::geteuid() != 0) {
    // An output the caller may not write is not replaced behind its back.
    fs::permissions(dir_.File("out.txt"), fs::perms::owner_read);
    // The read-only output is refused with code 5, not renamed over.
    EXPECT_EQ(IoErrorOf([&] { EnsureCRLFInFile(Path("in.txt"), Path("out.txt")); }), 5);
    EXPECT_EQ(Get("out.txt"), "previous");
  }
}

TEST_F(TextInspection, EnsureCrLfKeepsTheOutputsModeAndWritesBehindALink) {
  Put("in.txt", "a\rb");
  Put("real.txt", "previous");
  // An unusual mode, so that a replacement made with default permissions would show.
  ASSERT_EQ(::chmod(dir_.File("real.txt").c_str(), 0604), 0);
  fs::create_symlink(dir_.File("real.txt"), dir_.File("link.txt"));
  EnsureCRLFInFile(Path("in.txt"), Path("link.txt"));
  // The link is still a link; the new bytes went into the file it points to.
  EXPECT_TRUE(fs::is_symlink(dir_.File("link.txt")));
  EXPECT_EQ(Get("real.txt"), "a\r\nb");
  struct stat st;
  ASSERT_EQ(::stat(dir_.File("real.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// ---- Appending -------------------------------------------------------------

TEST_F(TextInspection, AppendCreatesAMissingFileAndKeepsAnExistingOne) {
  struct Case {
    const char* what;
    bool exists;
    std::string before;
    std::string after;
  };
  // Appending adds no break before the line, so an existing file without a final break gets the
  // line joined to its last line.
  const Case cases[] = {
      {"missing file", false, "", "new line\r\n"},
      {"existing file", true, "old\r\n", "old\r\nnew line\r\n"},
      {"existing file without final break", true, "old", "oldnew line\r\n"},
      {"existing empty file", true, "", "new line\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts with no file, so rows do not carry bytes into each other.
    fs::remove(dir_.File("log.txt"));
    if (c.exists) Put("log.txt", c.before);
    AppendToTextFile(Path("log.txt"), u"new line");
    EXPECT_EQ(Get("log.txt"), c.after);
  }
}

TEST_F(TextInspection, AppendWritesEveryLineOfAListInOrder) {
  AppendToTextFile(Path("log.txt"), TStringList{u"b", u"a", u"", u"\u00E4"});
  // Under the default Windows-1252 encoding, ä is the single byte E4.
  EXPECT_EQ(Get("log.txt"), "b\r\na\r\n\r\n\xE4\r\n");
  AppendToTextFile(Path("log.txt"), TStringList{u"c"});
  EXPECT_EQ(Get("log.txt"), "b\r\na\r\n\r\n\xE4\r\nc\r\n");
  // An empty list still leaves a file behind.
  AppendToTextFile(Path("empty.txt"), TStringList{});
  EXPECT_EQ(Get("empty.txt"), "");
  EXPECT_TRUE(fs::exists(dir_.File("empty.txt")));
}

TEST_F(TextInspection, AppendFailuresRaiseAndLeaveFilesAsTheyWere) {
  fs::create_directory(dir_.File("folder"));
  EXPECT_EQ(IoErrorOf([&] { AppendToTextFile(Path("nofolder/log.txt"), u"x"); }), 3);
  // Appending creates no missing parent folder.
  EXPECT_FALSE(fs::exists(dir_.File("nofolder")));
  EXPECT_NE(IoErrorOf([&] { AppendToTextFile(Path("folder"), u"x"); }), -1);
  // Appending to a folder raises and creates nothing inside it.
  EXPECT_TRUE(fs::is_empty(dir_.File("folder")));
  if (::geteuid() != 0) {
    Put("locked.txt", "keep\r\n");
    fs::permissions(dir_.File("locked.txt"), fs::perms::owner_read);
    EXPECT_EQ(IoErrorOf([&] { AppendToTextFile(Path("locked.txt"), u"x"); }), 5);
    EXPECT_EQ(Get("locked.txt"), "keep\r\n");
  }
}

// ---- Encodings ---------------------------------------------------------------

TEST_F(TextInspection, DetectTextEncodingJudgesTheFirst64KiB) {
  struct Case {
    const char* what;
    std::string bytes;
    TTextEncoding expected;
  };
  using namespace std::string_literals;
  const std::size_t probe = kTextEncodingProbeSize;
  // Where the 64 KiB border cuts a sequence, C3 is the last probe byte and A9 lies beyond, so more
  // is true and the cut counts as valid. When the file ends right after C3, PeekBytes returns
  // empty, more stays false and the cut is invalid. FF, opening the UTF-16 mark, is never a UTF-8
  // lead byte.
  const Case cases[] = {
      {"empty", "", teUtf8},
      {"plain ASCII", "Hello\r\nworld\r\n", teUtf8},
      {"UTF-8 letters", "gr\xC3\xBCn \xE6\x97\xA5 \xF0\x9F\x98\x80", teUtf8},
      {"a byte-order mark before bytes that are not UTF-8", "\xEF\xBB\xBFgr\xFCn", teUtf8},
      {"a Windows-1252 letter", "gr\xFCn", teCp1252},
      {"overlong form of NUL", "a\xC0\x80", teCp1252},
      {"overlong three-byte form", "\xE0\x80\xAF", teCp1252},
      {"an encoded surrogate", "\xED\xA0\x80", teCp1252},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", teCp1252},
      {"a stray continuation byte", "a\x80" "b", teCp1252},
      {"a sequence cut by the end of the file", "ok \xC3", teCp1252},
      {"a UTF-16 byte-order mark", "\xFF\xFE" "a\x00"s, teCp1252},
      {"NUL bytes are ASCII", "a\x00" "b"s, teUtf8},
      {"a sequence cut by the 64 KiB border", std::string(probe - 1, 'a') + "\xC3\xA9", teUtf8},
      {"a four-byte sequence cut by the border", std::string(probe - 2, 'a') + "\xF0\x9F\x98\x80", teUtf8},
      {"cut at the border, and the file ends there", std::string(probe - 1, 'a') + "\xC3", teCp1252},
      {"a bad byte beyond the border does not count", std::string(probe, 'a') + "\xFC", teUtf8},
      {"a bad byte just inside the border", std::string(probe - 1, 'a') + "\xFC", teCp1252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DetectTextEncoding(Put("guess.txt", c.bytes)), c.expected);
  }
  // A missing file gives code 2 from the CheckTextFileType call made first.
  EXPECT_EQ(IoErrorOf([&] { DetectTextEncoding(Path("missing.txt")); }), 2);
}

// The same text as UTF-8 with and without a byte-order mark, and as
// Windows-1252: each read in its encoding gives the same lines, counts and
// positions; the mark is never a character.
TEST_F(TextInspection, TheNamedFileFunctionsReadInTheEncodingGiven) {
  struct Case {
    const char* what;
    std::string bytes;
    TTextEncoding encoding;
  };
  const Case cases[] = {
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFgr\xC3\xBCn\r\nzwei \xC3\xBC\nend \xE6\x97\xA5", teUtf8},
      {"UTF-8 without", "gr\xC3\xBCn\r\nzwei \xC3\xBC\nend \xE6\x97\xA5", teUtf8},
      {"Windows-1252", "gr\xFCn\r\nzwei \xFC\nend \x80", teCp1252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const String name = Put("enc.txt", c.bytes);
    // The last line ends in 日 in UTF-8, and byte 80 decodes to € in Windows-1252.
    const String last = c.encoding == teUtf8 ? u"end \u65E5" : u"end \u20AC";
    EXPECT_EQ(CountLinesInTextFile(name, nullptr, c.encoding), 3);
    Integer lines = 0;
    EXPECT_THAT(ReadLastNLinesOfTextFile(name, 4, lines, c.encoding), ElementsAre(u"", u"gr\u00FCn", u"zwei \u00FC", last));
    EXPECT_EQ(lines, 3);
    // "ü" is at 3 in "grün" in all three files, because the mark is never counted.
    EXPECT_EQ(DetectStringInFile(name, u"\u00FC", false, 100, c.encoding), 3);
    EXPECT_EQ(DetectStringInFile(name, u"G", true, 100, c.encoding), 1);
    // The last character: "grün" adds 4, "zwei ü" adds 6, and it is the fifth of "end x", so 4 + 6
    // + 5 = 15.
    EXPECT_EQ(DetectStringInFile(name, last.substr(4), false, 100, c.encoding), 15);
    String line;
    // "I Ü" lowered by the locale is "i ü", found at 4 in "zwei ü".
    EXPECT_EQ(FindFirstMatchInTextFile(name, u"I \u00DC", true, line, c.encoding), 4);
    EXPECT_EQ(line, u"zwei \u00FC");
    EXPECT_EQ(FindFirstMatchInTextFile(name, last.substr(4), false, line, c.encoding), 5);
    EXPECT_EQ(line, last);
  }
  // Read in the wrong encoding, UTF-8 bytes are two characters and the mark
  // three: what the encoding argument is there to avoid.
  const String name = Put("enc.txt", "\xEF\xBB\xBFgr\xC3\xBCn");
  // Under the default codec the mark is 3 characters and ü is 2, so "n" sits at 3 + 2 + 2 + 1 = 8.
  // Under UTF-8 it is g, r, ü, n: 4.
  EXPECT_EQ(DetectStringInFile(name, u"n", false, 100), 8);
  EXPECT_EQ(DetectStringInFile(name, u"n", false, 100, teUtf8), 4);
}

TEST_F(TextInspection, AFileOfOnlyAByteOrderMarkHasNoLinesInUtf8) {
  const String name = Put("mark.txt", "\xEF\xBB\xBF");
  EXPECT_EQ(CountLinesInTextFile(name, nullptr, teUtf8), 0);
  Integer lines = -1;
  EXPECT_THAT(ReadLastNLinesOfTextFile(name, 1, lines, teUtf8), ElementsAre(u""));
  EXPECT_EQ(lines, 0);
  // The default codec reads the three mark bytes as one line of text.
  EXPECT_EQ(CountLinesInTextFile(name), 1);
}

TEST_F(TextInspection, AppendWritesTheEncodingAskedFor) {
  struct Case {
    const char* what;
    std::string before;
    TTextEncoding encoding;
    std::string after;
  };
  // An existing mark stays at the front and nothing new is put before the line; a new file gets no
  // mark.
  const Case cases[] = {
      {"UTF-8 after a byte-order mark", "\xEF\xBB\xBFgr\xC3\xBCn\r\n", teUtf8,
       "\xEF\xBB\xBFgr\xC3\xBCn\r\nzwei \xC3\xBC \xE6\x97\xA5\r\n"},
      {"UTF-8, new file: no byte-order mark", "", teUtf8, "zwei \xC3\xBC \xE6\x97\xA5\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_.File("log.txt"));
    if (!c.before.empty()) Put("log.txt", c.before);
    AppendToTextFile(Path("log.txt"), u"zwei \u00FC \u65E5", c.encoding);
    EXPECT_EQ(Get("log.txt"), c.after);
  }
  fs::remove(dir_.File("log.txt"));
  AppendToTextFile(Path("log.txt"), TStringList{u"\u00FC", u"\u20AC"}, teCp1252);
  AppendToTextFile(Path("log.txt"), TStringList{u"\u00FC", u"\U0001F600"}, teUtf8);
  // ü becomes FC and € becomes 80 in Windows-1252. In UTF-8, ü becomes C3 BC and the emoji takes
  // four bytes.
  EXPECT_EQ(Get("log.txt"), "\xFC\r\n\x80\r\n\xC3\xBC\r\n\xF0\x9F\x98\x80\r\n");
}

// Nothing is written, not even a new empty file, when a character cannot
// be written: the error tells which character, where.
TEST_F(TextInspection, AppendRefusesACharacterTheEncodingCannotWrite) {
  struct Case {
    const char* what;
    TStringList lines;
    TTextEncoding encoding;
    char32_t codePoint;
    std::size_t position;
    std::size_t line;
  };
  const Case cases[] = {
      {"CJK in Windows-1252", {u"\u65E5\u672C ok"}, teCp1252, 0x65E5, 1, 1},
      {"in the second line", {u"fine \u00E9", u"ab\U0001F600"}, teCp1252, 0x1F600, 3, 2},
      {"a lone surrogate in UTF-8", {u"a", u"b", u"x\xDC00"}, teUtf8, 0xDC00, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row runs with the file missing and with it present, since every character is checked
    // before the file is created or opened.
    for (const bool exists : {false, true}) {
      fs::remove(dir_.File("log.txt"));
      if (exists) Put("log.txt", "old\r\n");
      try {
        AppendToTextFile(Path("log.txt"), c.lines, c.encoding);
        ADD_FAILURE() << "no error";
      } catch (const ETextEncodingError& e) {
        EXPECT_EQ(e.CodePoint, c.codePoint);
        EXPECT_EQ(e.Position, c.position);
        EXPECT_EQ(e.Line, c.line);
      }
      // A missing file stays missing: CheckEncodable comes before OpenForAppending creates
      // anything.
      EXPECT_EQ(fs::exists(dir_.File("log.txt")), exists);
      if (exists) {
        EXPECT_EQ(Get("log.txt"), "old\r\n");
      }
    }
  }
  // The single-line form, and the Part's form, which writes Windows-1252.
  fs::remove(dir_.File("log.txt"));
  // The default encoding is Windows-1252, which cannot write 日 either.
  EXPECT_THROW(AppendToTextFile(Path("log.txt"), u"\u65E5"), ETextEncodingError);
  EXPECT_THROW(AppendToTextFile(Path("log.txt"), u"\u65E5", teCp1252), ETextEncodingError);
  EXPECT_FALSE(fs::exists(dir_.File("log.txt")));
}

TEST_F(TextInspection, EnsureCrLfCopiesTheBytesUnderEitherEncoding) {
  // Holds a mark, a malformed pair C3 28 and a lone FC. Decoding and encoding these again would
  // change them, so only a byte copy matches the model under both encodings.
  const std::string in = "\xEF\xBB\xBFgr\xC3\xBCn\rbad \xC3\x28 \xFC\r";
  for (const TTextEncoding encoding : {teCp1252, teUtf8}) {
    EnsureCRLFInFile(Put("in.txt", in), Path("out.txt"), encoding);
    EXPECT_EQ(Get("out.txt"), qmx::testing::CrLfModel(in));
  }
}

}  // namespace
}  // namespace qmx

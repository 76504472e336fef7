/*
 * Tests both ReadHeaderOfASC overloads against headers given as raw bytes. Each read fills a
 * Header, whose fields start from set values so that outputs the reader must leave alone can be
 * checked. Expect and Stopped build the Header a case should yield. The fixture writes the bytes
 * to a fresh temporary file or wraps them in one of four stream kinds. Most cases run twice, with
 * CR LF and with LF-only line ends; each is read by the file overload and then by every stream
 * kind, and for streams the bytes left unread are compared too.
 */
#include "qmx/testing/test_support.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "qmx/filesys/asc_header.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/stream.h"
#include "qmx/testing/byte_streams.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

// What the reader hands out. Outputs start from values the reader never
// gives, so that an output it must leave alone shows that it did.
struct Header {
  Integer status = 99;
  String text = u"untouched";
  Integer first = 777;
  Integer second = 888;
  // Entries 0 and 2 start true, so an expected false there shows that the reader cleared the flags
  // before it stopped or returned.
  bool flags[4] = {true, false, true, false};

  // Used by EXPECT_EQ; the four flags are compared element by element with std::equal.
  bool operator==(const Header& o) const {
    return status == o.status && text == o.text && first == o.first && second == o.second &&
           std::equal(flags, flags + 4, o.flags);
  }
};

// googletest finds this by argument-dependent lookup and uses it to print a Header when an
// expectation fails.
void PrintTo(const Header& h, std::ostream* os) {
  *os << "{status " << h.status << ", \"" << ToUtf8(h.text) << "\", " << h.first << ", " << h.second << ", flags "
      << h.flags[0] << h.flags[1] << h.flags[2] << h.flags[3] << "}";
}

// Builds the full set of outputs for a read that got as far as the flags line.
Header Expect(Integer status, String text, Integer first, Integer second, bool f1, bool f2, bool f3, bool f4) {
  Header h;
  h.status = status;
  h.text = std::move(text);
  h.first = first;
  h.second = second;
  h.flags[0] = f1;
  h.flags[1] = f2;
  h.flags[2] = f3;
  h.flags[3] = f4;
  return h;
}

// A header whose outputs after the text stay as the caller passed them.
Header Stopped(Integer status, String text, Integer first = 777) {
  // The second integer and the flags keep their defaults of 888 and {true, false, true, false};
  // the first integer defaults to 777 for a -1, where the reader never assigns it.
  Header h;
  h.status = status;
  h.text = std::move(text);
  h.first = first;
  return h;
}

Header ReadFromStream(TStream& s) {
  Header h;
  // The flags are passed as references to the elements of the bool array, so the reader writes
  // straight into the Header.
  h.status = ReadHeaderOfASC(s, h.text, h.first, h.second, h.flags[0], h.flags[1], h.flags[2], h.flags[3]);
  return h;
}

Header ReadFromFile(StringView name) {
  Header h;
  h.status = ReadHeaderOfASC(name, h.text, h.first, h.second, h.flags[0], h.flags[1], h.flags[2], h.flags[3]);
  return h;
}

// The kinds of stream the reader meets: the library's memory and file
// streams, a seekable stream that hands out a few bytes per read, and one
// that cannot seek.
enum class Kind { kMemory, kFile, kPieces, kForward };
// Every stream loop runs over this array, so each case meets all four kinds.
const Kind kKinds[] = {Kind::kMemory, Kind::kFile, Kind::kPieces, Kind::kForward};
const char* KindName(Kind k) {
  switch (k) {
    case Kind::kMemory: return "memory stream";
    case Kind::kFile: return "file stream";
    case Kind::kPieces: return "stream in 3-byte pieces";
    case Kind::kForward: return "forward-only stream";
  }
  // Reached only for a value outside the four enumerators.
  return "?";
}

std::string RestOf(TStream& s) {
  std::string rest;
  char buffer[256];
  // Reads in 256-byte blocks until Read returns zero or less, collecting every byte after the
  // stream's current position.
  for (std::int64_t n; (n = s.Read(buffer, sizeof buffer)) > 0;) rest.append(buffer, static_cast<std::size_t>(n));
  return rest;
}

class AscHeader : public ::testing::Test {
 protected:
  String Put(const std::string& bytes) {
    // The running counter gives each call its own file name, so earlier files in the same test are
    // not overwritten.
    const fs::path p = dir_.File("header" + std::to_string(files_++) + ".asc");
    // Binary mode keeps CR LF bytes as given; the temporary ofstream is destroyed at the end of
    // the statement, which flushes and closes the file before it is read.
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return FromUtf8(p.string());
  }

  // Reads `bytes` through the stream overload on a stream of kind `k`;
  // `rest` receives what the reader left unread.
  Header ReadStream(Kind k, const std::string& bytes, std::string& rest) {
    std::unique_ptr<TStream> s;
    switch (k) {
      case Kind::kMemory: s = std::make_unique<TStringStream>(std::string_view(bytes)); break;
      // A file stream reads the bytes back from a fresh temporary file written by Put.
      case Kind::kFile: s = std::make_unique<TFileStream>(Put(bytes), fmOpenRead); break;
      case Kind::kPieces: s = std::make_unique<testing::ChunkStream>(bytes, 3); break;
      case Kind::kForward: s = std::make_unique<testing::ForwardStream>(bytes); break;
    }
    const Header h = ReadFromStream(*s);
    // Taken after the header read, so rest is exactly what the reader left unread.
    rest = RestOf(*s);
    return h;
  }

  testing::TempDir dir_;
  int files_ = 0;
};

std::string LfOnly(std::string s) {
  // Erases the CR of each CR LF pair, so "T\r\n1\r\n" becomes "T\n1\n"; a lone CR not followed by
  // LF is kept.
  for (std::size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 1);
  return s;
}

// Headers both overloads read alike, with CR LF and with LF-only line ends,
// from every kind of stream. `rest` is what follows the last line read.
struct CommonCase {
  const char* what;
  std::string bytes;  // with CR LF line ends
  Header expected;
  std::string rest;
};

const std::vector<CommonCase>& CommonCases() {
  // Built once and shared. In "a word that only starts like a flag", TRUE matches the start of
  // TRUEX and sets the first flag, but the rest "X FALSE FALSE" begins with neither word, so the
  // status is -3 with only the first flag true.
  static const std::vector<CommonCase> cases = {
      {"the worked example", "Title\r\n3\r\n100\r\ntrue False TRUE\r\nDATA 1\r\n",
       Expect(0, u"Title", 3, 100, true, false, true, false), "DATA 1\r\n"},
      {"four flags", "Measurement 12\r\n3\r\n1024\r\nTRUE FALSE FALSE TRUE\r\n1 2 3",
       Expect(0, u"Measurement 12", 3, 1024, true, false, false, true), "1 2 3"},
      {"tabs between the flags", "T\r\n1\r\n2\r\nTRUE\tFALSE\tFALSE\tTRUE\r\nx",
       Expect(0, u"T", 1, 2, true, false, false, true), "x"},
      {"blanks and tabs around the flags", "T\r\n1\r\n2\r\n \t true  \t false false\t true \t\r\n",
       Expect(0, u"T", 1, 2, true, false, false, true), ""},
      {"no separator needed", "T\r\n1\r\n2\r\nTRUEFALSETRUE\r\n", Expect(0, u"T", 1, 2, true, false, true, false), ""},
      {"the fourth flag may be anything", "T\r\n1\r\n2\r\nFALSE FALSE FALSE maybe\r\n",
       Expect(0, u"T", 1, 2, false, false, false, false), ""},
      {"a fourth flag glued on", "T\r\n1\r\n2\r\nfalse false falsetrue\r\n",
       Expect(0, u"T", 1, 2, false, false, false, true), ""},
      {"the third flag missing", "T\r\n1\r\n2\r\nTRUE FALSE\r\nx",
       Expect(-3, u"T", 1, 2, true, false, false, false), "x"},
      {"no flag words at all", "T\r\n1\r\n2\r\nYES NO\r\nx", Expect(-3, u"T", 1, 2, false, false, false, false), "x"},
      {"a word that only starts like a flag", "T\r\n1\r\n2\r\nTRUEX FALSE FALSE\r\n",
       Expect(-3, u"T", 1, 2, true, false, false, false), ""},
      {"an empty flags line", "T\r\n1\r\n2\r\n\r\nx", Expect(-3, u"T", 1, 2, false, false, false, false), "x"},
      {"text after the number", "T\r\n12 columns\r\n7 rows\r\nTRUE TRUE TRUE TRUE\r\n",
       Expect(0, u"T", 12, 7, true, true, true, true), ""},
      {"a tab after the number", "T\r\n12\tcolumns\r\n7\r\nTRUE TRUE TRUE\r\n",
       Expect(0, u"T", 12, 7, true, true, true, false), ""},
      {"blanks before the number", "T\r\n   42\r\n  -1\r\nTRUE TRUE TRUE\r\n",
       Expect(0, u"T", 42, -1, true, true, true, false), ""},
      {"signs and the 32-bit limits", "T\r\n-2147483648\r\n+2147483647\r\nFALSE TRUE FALSE\r\n",
       Expect(0, u"T", -2147483648, 2147483647, false, true, false, false), ""},
      {"an empty line 2 makes the rest one line late", "T\r\n\r\n5\r\n6\r\nTRUE TRUE TRUE\r\nDATA\r\n",
       Expect(0, u"T", 5, 6, true, true, true, false), "DATA\r\n"},
      {"an empty line 3 too", "T\r\n5\r\n\r\n6\r\nTRUE FALSE TRUE\r\nDATA\r\n",
       Expect(0, u"T", 5, 6, true, false, true, false), "DATA\r\n"},
      {"the text line keeps blanks and tabs", "  a\tb  \r\n1\r\n2\r\nTRUE TRUE TRUE\r\n",
       Expect(0, u"  a\tb  ", 1, 2, true, true, true, false), ""},
      {"an empty text line", "\r\n1\r\n2\r\nTRUE TRUE TRUE\r\n", Expect(0, u"", 1, 2, true, true, true, false), ""},
      {"no line break after the flags", "T\r\n1\r\n2\r\nFALSE FALSE TRUE TRUE",
       Expect(0, u"T", 1, 2, false, false, true, true), ""},
  };
  return cases;
}

TEST_F(AscHeader, BothOverloadsReadTheSameHeaders) {
  for (const CommonCase& c : CommonCases()) {
    for (const bool lf : {false, true}) {
      // The LF-only variant is derived from the CR LF bytes rather than written out separately.
      const std::string bytes = lf ? LfOnly(c.bytes) : c.bytes;
      SCOPED_TRACE(std::string(c.what) + (lf ? ", LF only" : ", CR LF"));
      EXPECT_EQ(ReadFromFile(Put(bytes)), c.expected) << "file overload";
      for (const Kind k : kKinds) {
        SCOPED_TRACE(KindName(k));
        std::string rest;
        EXPECT_EQ(ReadStream(k, bytes, rest), c.expected);
        // The expected rest is converted the same way as the input, so one string serves both
        // line-end forms.
        EXPECT_EQ(rest, lf ? LfOnly(c.rest) : c.rest);
      }
    }
  }
}

// Where the overloads part: the file overload checks the integer tokens,
// the stream overload reads what digits there are.
TEST_F(AscHeader, TheOverloadsDifferInWhatIntegersTheyAccept) {
  struct Case {
    const char* what;
    std::string bytes;
    Header file;
    Header stream;
  };
  // The flags line shared by all cases here: TRUE FALSE TRUE, which gives flags true, false, true,
  // false wherever it is reached.
  const std::string flags = "TRUE FALSE TRUE\r\n";
  const Case cases[] = {
      {"letters in line 2", "T\r\nabc\r\n5\r\n" + flags, Stopped(-1, u"T"),
       Expect(0, u"T", 0, 5, true, false, true, false)},
      {"letters after the digits", "T\r\n12abc\r\n5\r\n" + flags, Stopped(-1, u"T"),
       Expect(0, u"T", 12, 5, true, false, true, false)},
      {"a sign alone", "T\r\n-\r\n5\r\n" + flags, Stopped(-1, u"T"), Expect(0, u"T", 0, 5, true, false, true, false)},
      {"letters in line 3", "T\r\n4\r\nx\r\n" + flags, Stopped(-2, u"T", 4),
       Expect(0, u"T", 4, 0, true, false, true, false)},
      {"beyond 32 bits", "T\r\n2147483648\r\n-2147483649\r\n" + flags, Stopped(-1, u"T"),
       Expect(0, u"T", 2147483647, -2147483648, true, false, true, false)},
      {"far beyond 32 bits in line 3", "T\r\n1\r\n99999999999999999999999\r\n" + flags, Stopped(-2, u"T", 1),
       Expect(0, u"T", 1, 2147483647, true, false, true, false)},
      {"the file ends after line 1", "Title\r\n", Stopped(-1, u"Title"),
       Expect(-3, u"Title", 0, 0, false, false, false, false)},
      {"the file ends after line 2", "Title\r\n8\r\n", Stopped(-2, u"Title", 8),
       Expect(-3, u"Title", 8, 0, false, false, false, false)},
      {"an empty file", "", Stopped(-1, u""), Expect(-3, u"", 0, 0, false, false, false, false)},
  };
  for (const Case& c : cases) {
    for (const bool lf : {false, true}) {
      const std::string bytes = lf ? LfOnly(c.bytes) : c.bytes;
      SCOPED_TRACE(std::string(c.what) + (lf ? ", LF only" : ", CR LF"));
      // Only the outputs are compared here; the bytes left unread are not checked.
      EXPECT_EQ(ReadFromFile(Put(bytes)), c.file) << "file overload";
      for (const Kind k : kKinds) {
        SCOPED_TRACE(KindName(k));
        std::string rest;
        EXPECT_EQ(ReadStream(k, bytes, rest), c.stream);
      }
    }
  }
}

// The file overload reads lines that end in a lone CR too, as text files do.
TEST_F(AscHeader, TheFileOverloadReadsLinesEndingInCr) {
  // Every line, the last included, ends in a lone CR; the expected values match those of CR LF
  // input.
  EXPECT_EQ(ReadFromFile(Put("T\r3\r100\rTRUE FALSE TRUE TRUE\r")), Expect(0, u"T", 3, 100, true, false, true, true));
}

TEST_F(AscHeader, TheStreamOverloadStartsAtTheStreamPosition) {
  TStringStream s(std::string_view("skip me\r\nT\r\n1\r\n2\r\nTRUE TRUE TRUE\r\nDATA"));
  // Position 9 is just past "skip me\r\n", seven characters plus CR LF, so the header starts at
  // the T.
  s.SetPosition(9);
  EXPECT_EQ(ReadFromStream(s), Expect(0, u"T", 1, 2, true, true, true, false));
  // After a status of 0 the stream sits at the first data byte.
  EXPECT_EQ(RestOf(s), "DATA");
}

TEST_F(AscHeader, TheFileOverloadRaisesWhenTheFileCannotBeOpened) {
  // Default outputs, so the comparison at the end can show that the throw left all of them, text
  // included, as passed.
  Header h;
  try {
    ReadHeaderOfASC(FromUtf8(dir_.File("missing.asc").string()), h.text, h.first, h.second, h.flags[0], h.flags[1],
                    h.flags[2], h.flags[3]);
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 2);
  }
  EXPECT_EQ(h, Header{});
}

// Number lines of some hundred kilobytes of blanks and digits (beyond the
// text file's and the stream readers' blocks) are read by both overloads.
TEST_F(AscHeader, LongNumberLines) {
  // Each run of 300000 characters is meant to exceed the block sizes of the text file and the
  // stream readers.
  const std::string blanks(300000, ' ');
  const std::string bytes = "T\r\n" + blanks + "17" + blanks + "\r\n" + std::string(300000, '9') + "\r\nTRUE TRUE TRUE\r\n";
  // The line of nines lies beyond 32 bits, so the file overload returns -2 with 17 kept as the
  // first integer.
  EXPECT_EQ(ReadFromFile(Put(bytes)), Stopped(-2, u"T", 17));
  std::string rest;
  // The stream overload holds the same line at 2147483647 and reads the flags; only the file
  // stream kind is used here.
  EXPECT_EQ(ReadStream(Kind::kFile, bytes, rest), Expect(0, u"T", 17, 2147483647, true, true, true, false));
}

TEST(AscHeaderEncoding, AUtf8FileIsReadAsUtf8AndItsByteOrderMarkSkipped) {
  // This test has no fixture, so it makes its own temporary directory.
  testing::TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
    TTextEncoding encoding;
    String text;
  };
  // The first case checks that the byte-order mark is skipped when reading UTF-8; the last reads
  // the same mark as Windows-1252, where its three bytes become three characters of the text.
  const Case cases[] = {
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFMessung \xC2\xB0" "C \xE6\x97\xA5\r\n3\r\n1024\r\nTRUE FALSE FALSE TRUE\r\n",
       teUtf8, u"Messung \u00B0C \u65E5"},
      {"UTF-8 without", "Messung \xC2\xB0" "C\n3\n1024\nTRUE FALSE FALSE TRUE\n", teUtf8, u"Messung \u00B0C"},
      {"Windows-1252", "Messung \xB0" "C\r\n3\r\n1024\r\nTRUE FALSE FALSE TRUE\r\n", teCp1252, u"Messung \u00B0C"},
      {"UTF-8 read as Windows-1252: the mark is text", "\xEF\xBB\xBFM\r\n3\r\n1024\r\nTRUE FALSE FALSE TRUE\r\n",
       teCp1252, u"\u00EF\u00BB\u00BFM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same file before reading it.
    testing::WriteFileBytes(dir.File("h.asc"), c.bytes);
    Header h;
    h.status = ReadHeaderOfASC(FromUtf8(dir.File("h.asc").string()), h.text, h.first, h.second, h.flags[0],
                               h.flags[1], h.flags[2], h.flags[3], c.encoding);
    EXPECT_EQ(h, Expect(0, c.text, 3, 1024, true, false, false, true));
  }
}

}  // namespace
}  // namespace qmx

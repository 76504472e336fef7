/*
 * Tests the stream value and text routines against the little-endian value images, the line-end
 * rules and how the routines leave the stream position. The binary and writing tests use memory,
 * string and chunked streams directly. The reader tests run as a suite parameterized over every
 * stream kind, so that readers which read ahead and give back unused bytes are checked on seekable
 * and forward-only streams alike. The line reader is also compared with LinesByDefinition, a
 * byte-at-a-time model of it, on random input. The bad-input tests cover long lines, binary
 * garbage, positions past the end and derived memory streams.
 */
#include "qmx/testing/test_support.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/stream.h"
#include "qmx/platform/text_file.h"
#include "qmx/streams/internal/stream_reader.h"
#include "qmx/streams/stream_io.h"
#include "qmx/testing/byte_streams.h"
#include "qmx/testing/stream_maker.h"

namespace qmx {
namespace {

using testing::ChunkStream;
using testing::RestOf;
using testing::StreamKind;
using testing::StreamMaker;
using namespace std::string_literals;
using namespace std::string_view_literals;

// Copies exactly Size() bytes from the memory block, so embedded zero bytes are kept and the whole
// written image can be compared.
std::string BytesOf(TMemoryStream& s) { return std::string(reinterpret_cast<const char*>(s.Memory()), s.Size()); }

// ---- Binary values ----------------------------------------------------------

// The layouts, known from the IEEE 754 and x87 formats.
TEST(StreamValues, ExtendedLayoutIsTheTenByteX87Image) {
  struct Case {
    Extended value;
    std::string bytes;
  };
  // Each expected image is the full 10-byte value, so a writer that emitted sizeof(Extended)
  // bytes, with padding, would fail the comparison and the position check.
  const Case cases[] = {
      {1.0L, "\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F"s},
      {-2.5L, "\x00\x00\x00\x00\x00\x00\x00\xA0\x00\xC0"s},
      {0.0L, std::string(10, '\0')},
      // 0.1 rounds up in the last of its 64 significand bits.
      {0.1L, "\xCD\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xFB\x3F"s},
      {std::numeric_limits<Extended>::infinity(), "\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x7F"s},
      {std::numeric_limits<Extended>::denorm_min(), "\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00"s},
  };
  for (const Case& c : cases) {
    // Extended has no stream output of its own here, so the trace prints it converted to double.
    SCOPED_TRACE(static_cast<double>(c.value));
    TMemoryStream s;
    WriteExtendedToStream(s, c.value);
    EXPECT_EQ(BytesOf(s), c.bytes);
    EXPECT_EQ(s.Position(), 10);
    s.SetPosition(0);
    // Starting at true makes sure the reader really clears ioError on a complete read.
    bool ioError = true;
    const Extended back = ReadExtendedFromStream(s, ioError);
    EXPECT_FALSE(ioError);
    // Exact equality holds because all 10 bytes, including the 64-bit significand, come back
    // unchanged.
    EXPECT_EQ(back, c.value);
    EXPECT_EQ(s.Position(), 10);
  }
}

// Each case pairs a writer with a reader check that is bound to the same value, so one loop covers
// three types.
TEST(StreamValues, DoubleSingleAndLongintLayouts) {
  struct Case {
    const char* what;
    std::string bytes;
    std::function<void(TStream&)> write;
    std::function<bool(TStream&, bool&)> readsBack;
  };
  auto dbl = [](Double v) {
    return std::pair{std::function<void(TStream&)>([v](TStream& s) { WriteDoubleToStream(s, v); }),
                     std::function<bool(TStream&, bool&)>([v](TStream& s, bool& e) {
                       const Double r = ReadDoubleFromStream(s, e);
                       // Comparing bit images rather than values keeps -0.0 apart from 0.0, which
                       // == would treat as equal.
                       return std::memcmp(&r, &v, sizeof v) == 0;
                     })};
  };
  auto sgl = [](Single v) {
    return std::pair{std::function<void(TStream&)>([v](TStream& s) { WriteSingleToStream(s, v); }),
                     std::function<bool(TStream&, bool&)>([v](TStream& s, bool& e) {
                       const Single r = ReadSingleFromStream(s, e);
                       return std::memcmp(&r, &v, sizeof v) == 0;
                     })};
  };
  auto lng = [](Integer v) {
    return std::pair{std::function<void(TStream&)>([v](TStream& s) { WriteLongintToStream(s, v); }),
                     std::function<bool(TStream&, bool&)>([v](TStream& s, bool& e) {
                       return ReadLongintFromStream(s, e) == v;
                     })};
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, std::string bytes, auto fns) {
    cases.push_back({what, std::move(bytes), fns.first, fns.second});
  };
  add("double 1", "\x00\x00\x00\x00\x00\x00\xF0\x3F"s, dbl(1.0));
  add("double 0.1", "\x9A\x99\x99\x99\x99\x99\xB9\x3F"s, dbl(0.1));
  add("double -2", "\x00\x00\x00\x00\x00\x00\x00\xC0"s, dbl(-2.0));
  add("double -0", "\x00\x00\x00\x00\x00\x00\x00\x80"s, dbl(-0.0));
  add("single 1", "\x00\x00\x80\x3F"s, sgl(1.0f));
  add("single -0.5", "\x00\x00\x00\xBF"s, sgl(-0.5f));
  add("single inf", "\x00\x00\x80\x7F"s, sgl(std::numeric_limits<Single>::infinity()));
  add("longint 0x12345678", "\x78\x56\x34\x12"s, lng(0x12345678));
  add("longint -2", "\xFE\xFF\xFF\xFF"s, lng(-2));
  // The most negative value checks that the sign bit lands in the last byte.
  add("longint min", "\x00\x00\x00\x80"s, lng(std::numeric_limits<Integer>::min()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream s;
    c.write(s);
    EXPECT_EQ(BytesOf(s), c.bytes);
    s.SetPosition(0);
    bool ioError = true;
    EXPECT_TRUE(c.readsBack(s, ioError));
    EXPECT_FALSE(ioError);
    EXPECT_EQ(s.Position(), static_cast<std::int64_t>(c.bytes.size()));
  }
}

TEST(StreamValues, ValuesFollowEachOtherWithoutPadding) {
  TMemoryStream s;
  WriteLongintToStream(s, 7);
  WriteExtendedToStream(s, -3.25L);
  WriteSingleToStream(s, 2.5f);
  WriteDoubleToStream(s, 1e300);
  WriteStringStream(s, u"ab");
  // 4 + 10 + 4 + 8 + 2 = 28 bytes: the Extended takes 10 bytes, not sizeof(Extended), and nothing
  // separates the values.
  EXPECT_EQ(s.Size(), 4 + 10 + 4 + 8 + 2);
  s.SetPosition(0);
  bool e1 = true, e2 = true, e3 = true, e4 = true;
  EXPECT_EQ(ReadLongintFromStream(s, e1), 7);
  EXPECT_EQ(ReadExtendedFromStream(s, e2), -3.25L);
  EXPECT_EQ(ReadSingleFromStream(s, e3), 2.5f);
  EXPECT_EQ(ReadDoubleFromStream(s, e4), 1e300);
  EXPECT_FALSE(e1 || e2 || e3 || e4);
  // The two characters come straight after the Double, so StreamAsString takes exactly the last
  // two bytes.
  EXPECT_EQ(StreamAsString(s), u"ab");
}

// A value cut off by the end of the stream keeps the bytes that came in its
// low bytes, the rest zero, and reports the failure.
TEST(StreamValues, TruncatedValuesKeepTheDeliveredBytes) {
  {
    TStringStream s{"\x34\x12"sv};
    bool ioError = false;
    // The two bytes fill the low half of the image and the high half stays zero, so the value is
    // 0x1234.
    EXPECT_EQ(ReadLongintFromStream(s, ioError), 0x1234);
    EXPECT_TRUE(ioError);
    EXPECT_EQ(s.Position(), 2);
  }
  {
    // An empty stream gives zero for every type and sets every flag.
    TStringStream empty{""sv};
    bool e1 = false, e2 = false, e3 = false, e4 = false;
    EXPECT_EQ(ReadExtendedFromStream(empty, e1), 0.0L);
    EXPECT_EQ(ReadDoubleFromStream(empty, e2), 0.0);
    EXPECT_EQ(ReadSingleFromStream(empty, e3), 0.0f);
    EXPECT_EQ(ReadLongintFromStream(empty, e4), 0);
    EXPECT_TRUE(e1 && e2 && e3 && e4);
  }
  // Every prefix of a written Extended and Double.
  TMemoryStream full;
  WriteExtendedToStream(full, -1234.5678L);
  WriteDoubleToStream(full, 6.02214076e23);
  const std::string image = BytesOf(full);
  // Cuts 0 through 9 are each one byte short of a full Extended or less; the expected image is the
  // prefix followed by zeros.
  for (std::size_t cut = 0; cut < 10; ++cut) {
    SCOPED_TRACE(cut);
    TStringStream s{std::string_view(image.data(), cut)};
    bool ioError = false;
    const Extended v = ReadExtendedFromStream(s, ioError);
    EXPECT_TRUE(ioError);
    unsigned char expected[sizeof(Extended)] = {};
    std::memcpy(expected, image.data(), cut);
    EXPECT_EQ(std::memcmp(&v, expected, 10), 0);
    // The reader consumes exactly the bytes that came, never more.
    EXPECT_EQ(s.Position(), static_cast<std::int64_t>(cut));
  }
  for (std::size_t cut = 0; cut < 8; ++cut) {
    SCOPED_TRACE(cut);
    // The Double image starts at offset 10, right after the Extended.
    TStringStream s{std::string_view(image.data() + 10, cut)};
    bool ioError = false;
    const Double v = ReadDoubleFromStream(s, ioError);
    EXPECT_TRUE(ioError);
    unsigned char expected[8] = {};
    std::memcpy(expected, image.data() + 10, cut);
    EXPECT_EQ(std::memcmp(&v, expected, 8), 0);
  }
}

TEST(StreamValues, ReadersAbsorbFailuresAndShortReads) {
  // Two bytes, then the device fails: no exception, the two bytes are kept.
  testing::FailingStream failing("\x01\x02\x03\x04"s, 2);
  bool ioError = false;
  // The two bytes delivered before the failure fill the low bytes: 0x0201.
  EXPECT_EQ(ReadLongintFromStream(failing, ioError), 0x0201);
  EXPECT_TRUE(ioError);
  // After the failure, the next read gets nothing, and it still returns zero without raising.
  EXPECT_EQ(ReadDoubleFromStream(failing, ioError), 0.0);
  EXPECT_TRUE(ioError);
  // A stream that hands out one byte per read still gives whole values.
  ChunkStream pieces("\x78\x56\x34\x12"s, 1);
  // ReadAvailable keeps reading after short reads, so four one-byte reads still make the whole
  // value.
  EXPECT_EQ(ReadLongintFromStream(pieces, ioError), 0x12345678);
  EXPECT_FALSE(ioError);
}

TEST(StreamValues, WriteFailuresPropagate) {
  // Each of these streams is expected to refuse bytes before the value or text is complete, and
  // the error must reach the caller.
  ChunkStream full(""s, 1 << 30, 3);
  EXPECT_THROW(WriteLongintToStream(full, 1), EWriteError);
  ChunkStream full2(""s, 1 << 30, 9);
  EXPECT_THROW(WriteExtendedToStream(full2, 1.0L), EWriteError);
  ChunkStream full3(""s, 1 << 30, 10);
  EXPECT_THROW(WriteStringStream(full3, u"eleven char"), EWriteError);
  ChunkStream full4(""s, 1 << 30, 3);
  // The text here is shorter than the limit, so the failure must come from the CR LF written after
  // it.
  EXPECT_THROW(WriteLnStream(full4, u"abc"), EWriteError);
}

// ---- Writing text -----------------------------------------------------------

TEST(StreamText, WritesThroughA4096ByteBuffer) {
  struct Case {
    std::size_t length;
    std::vector<std::int64_t> writes;
  };
  // 5000 characters make one full 4096-byte write and then 904; exact multiples of 4096 make only
  // full writes, and empty text makes none.
  const Case cases[] = {{5000, {4096, 904}}, {4096, {4096}}, {8192, {4096, 4096}}, {1, {1}}, {0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    ChunkStream s(""s);
    String text;
    // The letters cycle a to z, so a misplaced byte shows up in the content comparison.
    for (std::size_t i = 0; i < c.length; ++i) text.push_back(static_cast<Char>(u'a' + i % 26));
    WriteStringStream(s, text);
    // Empty remainders write nothing: the stream sees no zero-byte writes.
    EXPECT_EQ(s.Writes(), c.writes);
    ASSERT_EQ(s.Bytes().size(), c.length);
    EXPECT_EQ(String(s.Bytes().begin(), s.Bytes().end()), text);
  }
}

TEST(StreamText, OneBytePerCharacter) {
  TMemoryStream s;
  // No code page: the low 8 bits of each code are stored, so 321 gives 65
  // ("A"), the euro sign U+20AC gives 0xAC, U+0080 gives 0x80.
  WriteStringStream(s, u"x\u0141\u20AC\u0080\u00E9\u0000y"s);
  EXPECT_EQ(BytesOf(s), "x\x41\xAC\x80\xE9\x00y"s);
  // An empty line writes only the bytes 13 and 10.
  WriteLnStream(s, u"");
  WriteLnStream(s, u"end");
  EXPECT_EQ(BytesOf(s), "x\x41\xAC\x80\xE9\x00y\r\nend\r\n"s);
}

TEST(StreamText, EveryByteRoundTripsThroughText) {
  std::string all;
  // All 256 byte values are read as text and written back, so the two mappings must invert each
  // other on codes 0 to 255.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  TStringStream in{std::string_view(all)};
  const String text = StreamAsString(in);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(text[0x41], u'A');
  EXPECT_EQ(text[0x80], u'\u0080');  // byte b is the character with code b
  EXPECT_EQ(text[0xFF], u'\u00FF');
  TMemoryStream out;
  WriteStringStream(out, text);
  EXPECT_EQ(BytesOf(out), all);
}

// ---- Reading over every kind of stream --------------------------------------

class StreamReaders : public ::testing::TestWithParam<StreamKind> {
 protected:
  // Builds the test's stream kind holding `bytes`, with the readers meant to begin at `start`.
  std::unique_ptr<TStream> Make(const std::string& bytes, std::int64_t start = 0) {
    return maker_.Make(GetParam(), bytes, start);
  }
  StreamMaker maker_;
};

// Names each instantiation after its stream kind, so a failure shows which kind of stream broke.
INSTANTIATE_TEST_SUITE_P(Kinds, StreamReaders, ::testing::ValuesIn(testing::kAllStreamKinds),
                         [](const auto& info) { return std::string(testing::StreamKindName(info.param)); });

// One expected result of ReadLnStream: the text, the endOfStream flag and the stream position
// after the call.
struct Line {
  String text;
  bool endOfStream;
  std::int64_t position;
};

TEST_P(StreamReaders, ReadLnStreamByMode) {
  struct Case {
    const char* what;
    std::string bytes;
    int mode;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {"mode 0, CR LF then LF", "a\r\n\nb"s, 0, {{u"a", false, 3}, {u"", false, 4}, {u"b", true, 5}}},
      {"exhausted stream", ""s, 0, {{u"", true, 0}, {u"", true, 0}}},
      {"LF at the very end", "x\n"s, 0, {{u"x", false, 2}, {u"", true, 2}}},
      {"mode 0 keeps a lone CR", "a\rb\n"s, 0, {{u"a\rb", false, 4}}},
      {"mode 0 cut off keeps CR", "a\r"s, 0, {{u"a\r", true, 2}}},
      {"control characters kept", "\x01\t\0x\n"s, 0, {{u"\x01\t\0x"s, false, 5}}},
      {"byte b is character b", "\x80\xFF\n"s, 0, {{u"\u0080\u00FF", false, 3}}},
      {"mode 1 leaves the LF", "a\r\nb\r\n"s, 1, {{u"a", false, 2}, {u"\nb", false, 5}, {u"\n", true, 6}}},
      {"mode 1 LF only", "a\nb"s, 1, {{u"a\nb", true, 3}}},
      {"mode 2 CR LF gives an empty line", "a\r\nb"s, 2, {{u"a", false, 2}, {u"", false, 3}, {u"b", true, 4}}},
      {"mode 2 lone CR", "\r"s, 2, {{u"", false, 1}, {u"", true, 1}}},
      {"mode 3 LF CR", "a\n\rb\nc"s, 3, {{u"a", false, 3}, {u"b\nc", true, 6}}},
      {"mode 3 CR first is no end", "\rx\n\r"s, 3, {{u"\rx", false, 4}}},
      {"mode 3 CR LF is no end", "a\r\nb"s, 3, {{u"a\r\nb", true, 4}}},
      {"mode 4 CR LF", "a\r\nb\nc\r"s, 4, {{u"a", false, 3}, {u"b\nc\r", true, 7}}},
      {"mode 4 strips twice", "\nz\r\n"s, 4, {{u"\nz", false, 4}}},
      {"mode 4 only line ends", "\r\n\r\n"s, 4, {{u"", false, 2}, {u"", false, 4}, {u"", true, 4}}},
      {"mode 4 lone LF after LF", "\n\nq"s, 4, {{u"\n\nq", true, 3}}},
      {"other mode: the rest", "a\r\nb\n"s, 7, {{u"a\r\nb\n", true, 5}}},
      {"negative mode: the rest", "a\nb"s, -1, {{u"a\nb", true, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = Make(c.bytes);
    for (const Line& expected : c.lines) {
      // Starting the flag at the opposite of the expected value catches a reader that leaves it
      // unset.
      bool eos = !expected.endOfStream;
      EXPECT_EQ(ReadLnStream(*s, eos, c.mode), expected.text);
      EXPECT_EQ(eos, expected.endOfStream);
      EXPECT_EQ(s->Position(), expected.position);
    }
  }
}

// Line ends that straddle the reader's blocks (b, 4b, 16b ... bytes for
// the first block b).
TEST_P(StreamReaders, ReadLnStreamAcrossBlockBoundaries) {
  const std::size_t b = detail::StreamReader::kInlineBlock;
  // With the first block b and the next ones 4b and 16b, 5b = b + 4b and 21b = b + 4b + 16b are
  // block ends; the lengths put the two line-end bytes before, across and after each boundary.
  for (std::size_t length : {b - 2, b - 1, b, 5 * b - 2, 5 * b - 1, 5 * b, 21 * b - 1, 21 * b}) {
    for (int mode : {0, 3, 4}) {
      SCOPED_TRACE(::testing::Message() << "length " << length << " mode " << mode);
      const std::string end = mode == 3 ? "\n\r"s : "\r\n"s;
      const std::string bytes = std::string(length, 'x') + end + "tail";
      auto s = Make(bytes);
      bool eos = true;
      // In every mode the two-byte ending is dropped in full, even when its halves lie in
      // different blocks.
      EXPECT_EQ(ReadLnStream(*s, eos, mode), String(length, u'x'));
      EXPECT_FALSE(eos);
      EXPECT_EQ(s->Position(), static_cast<std::int64_t>(length + 2));
      EXPECT_EQ(RestOf(*s), "tail");
    }
  }
}

// A line longer than the limit raises instead of growing without bound;
// a line at the limit is read.
TEST_P(StreamReaders, ReadLnStreamStopsAtALineLongerThanTheLimit) {
  const TLineLengthLimit limit(600);
  for (int mode : {0, 2, 4, 7}) {
    SCOPED_TRACE(mode);
    // (In mode 7 the whole stream is one line.)
    auto fits = Make(std::string(600, 'x') + (mode == 7 ? "" : "\r\nnext"));
    bool eos = true;
    EXPECT_EQ(ReadLnStream(*fits, eos, mode), String(600, u'x'));
    // Read up to the long line, which raises.
    auto over = Make("a\r\n" + std::string(2000, 'x') + "\r\nnext");
    int lines = 0;
    EXPECT_THROW(
        for (eos = false; !eos && lines < 5; ++lines) EXPECT_LE(ReadLnStream(*over, eos, mode).size(), 600u),
        EReadError);
  }
}

TEST_P(StreamReaders, ReadersStartAtThePositionAndLeaveTheRest) {
  // From position 4, the Longint takes bytes 4 to 7 and "line one\r\n" takes bytes 8 to 17, so the
  // line ends at 18; in "line two" the w is at 24, so FindInStream stops at 25 and the rest
  // "o\nrest" runs to 31.
  auto s = Make("skip\x01\x00\x00\x00line one\r\nline two\nrest"s, 4);
  bool ioError = true;
  EXPECT_EQ(ReadLongintFromStream(*s, ioError), 1);
  EXPECT_FALSE(ioError);
  bool eos = true;
  EXPECT_EQ(ReadLnStream(*s, eos, 0), u"line one");
  EXPECT_EQ(s->Position(), 18);
  EXPECT_TRUE(FindInStream(*s, 'w'));
  EXPECT_EQ(s->Position(), 25);
  EXPECT_EQ(StreamAsString(*s), u"o\nrest");
  EXPECT_EQ(s->Position(), 31);
}

TEST_P(StreamReaders, StreamAsStringTakesTheRest) {
  const std::string big(70000, 'q');
  // 70000 bytes are more than one 65536-byte bulk block, so the loop in StreamAsString goes round
  // more than once.
  for (const std::string& bytes : {""s, "abc"s, "a\r\n\0b"s, big}) {
    for (std::int64_t start : {std::int64_t{0}, std::int64_t{1}}) {
      if (start > static_cast<std::int64_t>(bytes.size())) continue;
      auto s = Make(bytes, start);
      EXPECT_EQ(StreamAsString(*s), FromCp1252(bytes.substr(start)));
      EXPECT_EQ(s->Position(), static_cast<std::int64_t>(bytes.size()));
      // A second call at the end finds nothing and returns empty text.
      EXPECT_EQ(StreamAsString(*s), u"");
    }
  }
}

TEST_P(StreamReaders, CountLinesCountsLineFeeds) {
  struct Case {
    std::string bytes;
    std::int64_t start;
    Integer lines;
  };
  // Only LF bytes count: "a\nb\nc" gives 2 without a final LF, CR-only text gives 0, and starting
  // at 2 skips the bytes before.
  const Case cases[] = {{"a\nb\nc"s, 0, 2}, {"a\nb\nc\n"s, 0, 3}, {""s, 0, 0},        {"\r\r\r"s, 0, 0},
                        {"\n\n\n\n"s, 2, 2},  {"a\nb\nc"s, 2, 1},   {std::string(100000, '\n'), 0, 100000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 10));
    auto s = Make(c.bytes, c.start);
    EXPECT_EQ(CountLinesInStream(*s), c.lines);
    EXPECT_EQ(s->Position(), static_cast<std::int64_t>(c.bytes.size()));
  }
}

TEST_P(StreamReaders, FindInStreamStopsJustAfterTheByte) {
  auto s = Make("ab\0cd\0e"s);
  // The zero bytes at 2 and 5 leave the stream at 3 and then 6; the third search runs to the end
  // at 7 and fails.
  EXPECT_TRUE(FindInStream(*s, 0));
  EXPECT_EQ(s->Position(), 3);
  EXPECT_TRUE(FindInStream(*s, 0));
  EXPECT_EQ(s->Position(), 6);
  EXPECT_FALSE(FindInStream(*s, 0));
  EXPECT_EQ(s->Position(), 7);
  // The y at index 100000 lies beyond the first bulk block, so the search must carry on across
  // blocks.
  auto far = Make(std::string(100000, 'x') + "y" + "z");
  EXPECT_TRUE(FindInStream(*far, 'y'));
  EXPECT_EQ(far->Position(), 100001);
  EXPECT_EQ(RestOf(*far), "z");
}

TEST_P(StreamReaders, ReadStreamUntilFindsTheTagInAnyAsciiCase) {
  struct Case {
    const char* what;
    std::string bytes;
    String tag;
    String result;
    int status;
    std::int64_t position;
  };
  // The cases reach each search path of NoCaseFinder: three-letter tags use the plain scan, a
  // one-byte tag the memchr anchor, and tags of four or more bytes the skip table.
  const Case cases[] = {
      {"the example", "abc end xyz"s, u"END", u"abc end", 0, 7},
      {"first occurrence", "xENDyEND"s, u"end", u"xEND", 0, 4},
      {"at the start", "EnDrest"s, u"eNd", u"EnD", 0, 3},
      {"overlapping start", "aaab"s, u"aab", u"aaab", 0, 4},
      {"overlapping long tag", "ABAABABx"s, u"abab", u"ABAABAB", 0, 7},
      {"long tag after near-misses", "xx<dat<data <DATA>z"s, u"<data>", u"xx<dat<data <DATA>", 0, 18},
      {"tag at the very end", "....ab\nCD"s, u"AB\ncd", u"....ab\nCD", 0, 9},
      {"not a letter", "x</DATA>y"s, u"</data>", u"x</DATA>", 0, 8},
      {"not found: the rest", "abc"s, u"abcd", u"abc", -1, 3},
      {"empty stream", ""s, u"x", u"", -1, 0},
      {"empty tag: at once", "abc"s, u"", u"", 0, 0},
      {"byte 0x80 is U+0080", "a\x80z"s, u"\u0080", u"a\u0080", 0, 2},
      // U+20AC would be written as byte 0xAC, but no byte reads as it: never found.
      {"character that no byte reads as", "a\x80z"s, u"\u20AC", u"a\u0080z", -1, 3},
      {"only ASCII letters fold", "\xC9t\xE9"s, u"\u00E9", u"\u00C9t\u00E9", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = Make(c.bytes);
    // 42 is neither result, so the test sees whether status was written.
    int status = 42;
    EXPECT_EQ(ReadStreamUntil(*s, c.tag, status), c.result);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(s->Position(), c.position);
  }
}

// Markers that straddle the reader's blocks, after near-misses.
TEST_P(StreamReaders, ReadStreamUntilAcrossBlockBoundaries) {
  // One-byte reads make every byte its own block, so a short input reaches the carry-over path
  // between blocks many times.
  if (GetParam() == StreamKind::kByteChunks || GetParam() == StreamKind::kForward) {
    // One byte per read: the same paths at a fraction of the size.
    const std::string bytes = "marke" + std::string(300, 'm') + "MARKER!";
    auto s = Make(bytes);
    int status = -2;
    // The result runs through "MARKER" and leaves only the "!" unread.
    EXPECT_EQ(ReadStreamUntil(*s, u"marker", status).size(), bytes.size() - 1);
    EXPECT_EQ(status, 0);
    return;
  }
  // The tag starts at `at`; 65536 is the bulk block size, so these starts put the six tag bytes
  // before, across and after the first boundary, and 327680 is 5 × 65536.
  for (std::size_t at : {65530u, 65531u, 65533u, 65535u, 65536u, 65537u, 327675u, 327680u}) {
    SCOPED_TRACE(at);
    std::string bytes(at, 'a');
    // "MARKE" just before the tag is a near-miss: the carried-over tail must not match it, and it
    // must not hide the real match.
    bytes.replace(at - 5, 5, "MARKE");  // a near-miss right before
    bytes += "mArKeR-after";
    auto s = Make(bytes);
    int status = -2;
    const String text = ReadStreamUntil(*s, u"marker", status);
    EXPECT_EQ(status, 0);
    // All at bytes before the tag and the six tag bytes come back, with the tag spelt as in the
    // stream.
    ASSERT_EQ(text.size(), at + 6);
    EXPECT_EQ(text.substr(at), u"mArKeR");
    EXPECT_EQ(s->Position(), static_cast<std::int64_t>(at + 6));
    EXPECT_EQ(RestOf(*s), "-after");
  }
}

// ---- Against the byte-at-a-time definition ----------------------------------

// Lines read one byte at a time, as the line reader is defined.
std::vector<Line> LinesByDefinition(const std::string& bytes, int mode) {
  std::vector<Line> lines;
  std::size_t at = 0;
  for (;;) {
    String line;
    bool ended = false;
    bool eos = false;
    Char prev = 0;
    for (;;) {
      if (at == bytes.size()) {
        eos = true;
        break;
      }
      const Char c = static_cast<std::uint8_t>(bytes[at++]);  // byte b is character b
      line.push_back(c);
      const bool lf = c == 10, cr = c == 13;
      // Modes 3 and 4 look at the byte before within the same line only, because prev is reset for
      // each new line.
      ended = (mode == 0 && lf) || (mode == 1 && cr) || (mode == 2 && (lf || cr)) || (mode == 3 && cr && prev == 10) ||
              (mode == 4 && lf && prev == 13);
      prev = c;
      if (ended) break;
    }
    if (ended) {
      for (int i = 0; i < 2; ++i) {
        if (!line.empty() && (line.back() == 10 || line.back() == 13)) line.pop_back();
      }
    }
    lines.push_back({line, eos, static_cast<std::int64_t>(at)});
    if (eos) return lines;
  }
}

TEST_P(StreamReaders, ReadLnStreamAgreesWithTheDefinitionOnRandomText) {
  std::mt19937 rng(20240611);
  // CR, LF, two letters, NUL and a byte above 127 make line ends common and mix them with control
  // and high bytes.
  const char alphabet[] = {'\r', '\n', 'a', 'b', '\0', '\xE9'};
  for (int round = 0; round < 12; ++round) {
    // The first six rounds use up to 40 bytes; the later ones use up to 9000, enough to reach past
    // the first blocks of the line reader.
    std::string bytes(1 + rng() % (round < 6 ? 40 : 9000), ' ');
    for (char& c : bytes) c = alphabet[rng() % 6];
    // Mode 5 is an unknown mode, so the whole input forms one line.
    for (int mode = 0; mode <= 5; ++mode) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " mode " << mode);
      const std::vector<Line> expected = LinesByDefinition(bytes, mode);
      auto s = Make(bytes);
      for (const Line& line : expected) {
        bool eos = false;
        ASSERT_EQ(ReadLnStream(*s, eos, mode), line.text);
        ASSERT_EQ(eos, line.endOfStream);
        ASSERT_EQ(s->Position(), line.position);
      }
    }
  }
}

// ---- Bad input --------------------------------------------------------------

TEST(StreamBadInput, HundredMebibyteLineWithoutLineEnd) {
  // 100 MiB is under the 256 MiB line limit, so the whole line must be read and must not raise.
  constexpr std::int64_t kSize = 100LL << 20;
  {
    testing::PatternStream s("0123456789abcdef", kSize);
    bool eos = false;
    const String line = ReadLnStream(s, eos, 0);
    EXPECT_TRUE(eos);
    ASSERT_EQ(static_cast<std::int64_t>(line.size()), kSize);
    EXPECT_EQ(line.substr(line.size() - 3), u"def");
    EXPECT_EQ(s.Position(), kSize);
  }
  {
    TMemoryStream s;
    s.SetSize(kSize);  // zero bytes: control characters, no line end
    bool eos = false;
    // Mode 4 needs a CR then an LF, and the zero bytes hold neither, so the whole stream is one
    // line.
    EXPECT_EQ(static_cast<std::int64_t>(ReadLnStream(s, eos, 4).size()), kSize);
    EXPECT_TRUE(eos);
    s.SetPosition(0);
    int status = 0;
    EXPECT_EQ(static_cast<std::int64_t>(ReadStreamUntil(s, u"never", status).size()), kSize);
    EXPECT_EQ(status, -1);
    s.SetPosition(0);
    EXPECT_EQ(CountLinesInStream(s), 0);
  }
}

TEST(StreamBadInput, BinaryGarbageEndsEveryReader) {
  std::mt19937 rng(7);
  std::string garbage(50000, '\0');
  for (char& c : garbage) c = static_cast<char>(rng());
  const auto newlines = std::count(garbage.begin(), garbage.end(), '\n');
  StreamMaker maker;
  for (StreamKind kind : {StreamKind::kMemory, StreamKind::kFile, StreamKind::kChunked}) {
    SCOPED_TRACE(testing::StreamKindName(kind));
    auto s = maker.Make(kind, garbage);
    for (int mode = 0; mode <= 5; ++mode) {
      s->SetPosition(0);
      bool eos = false;
      std::size_t calls = 0;
      while (!eos) {
        ReadLnStream(*s, eos, mode);
        // Each call must consume at least one byte, so more calls than bytes plus one would mean a
        // reader stuck without progress.
        ASSERT_LE(++calls, garbage.size() + 1);
      }
      EXPECT_EQ(s->Position(), static_cast<std::int64_t>(garbage.size()));
    }
    s->SetPosition(0);
    // The expected count comes straight from std::count over the same bytes.
    EXPECT_EQ(CountLinesInStream(*s), newlines);
    s->SetPosition(0);
    int status = 0;
    // Each U+00FF reads from byte 0xFF, so this tag can be found in principle and the search
    // really runs over the whole input.
    EXPECT_EQ(ReadStreamUntil(*s, u"\u00FF\u00FF\u00FF\u00FF", status).size(), garbage.size());
    EXPECT_EQ(status, -1);
  }
}

// A memory stream positioned beyond its end reads as exhausted and stays.
TEST(StreamBadInput, PositionBeyondTheEnd) {
  TStringStream s{"abc"sv};
  s.SetPosition(10);
  bool eos = false;
  EXPECT_EQ(ReadLnStream(s, eos, 0), u"");
  EXPECT_TRUE(eos);
  EXPECT_EQ(StreamAsString(s), u"");
  EXPECT_EQ(CountLinesInStream(s), 0);
  EXPECT_FALSE(FindInStream(s, 'a'));
  int status = 0;
  EXPECT_EQ(ReadStreamUntil(s, u"a", status), u"");
  EXPECT_EQ(status, -1);
  // None of the readers moves the position back to the end or past it; the stream stays at 10.
  EXPECT_EQ(s.Position(), 10);
}

// A class derived from the memory stream may deliver other bytes than its
// memory holds: it is read through its own Read.
TEST(StreamBadInput, DerivedMemoryStreamsAreReadThroughRead) {
  // Upper changes the bytes inside Read only, so a reader that copied the memory directly would
  // see lower-case text.
  class Upper : public TMemoryStream {
   public:
    std::int64_t Read(void* buffer, std::int64_t count) override {
      const std::int64_t n = TMemoryStream::Read(buffer, count);
      auto* p = static_cast<char*>(buffer);
      for (std::int64_t i = 0; i < n; ++i) p[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[i])));
      return n;
    }
  } s;
  s.WriteBuffer("ab\ncd", 5);
  s.SetPosition(0);
  bool eos = false;
  EXPECT_EQ(ReadLnStream(s, eos, 0), u"AB");
  // The reader gives back the bytes it read ahead, leaving the stream just after the LF.
  EXPECT_EQ(s.Position(), 3);
}

}  // namespace
}  // namespace qmx

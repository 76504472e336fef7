#include "qmx/testing/test_support.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "qmx/dstruct/ascii85.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/stream.h"
#include "qmx/testing/byte_streams.h"

namespace qmx {
namespace {

using testing::ChunkStream;

std::string Encode(const std::string& bytes) {
  TStringStream source{std::string_view(bytes)};
  TStringStream destination;
  EncodeASCII85(source, destination);
  return destination.Bytes();
}

struct Decoded {
  std::string bytes;
  Integer result;
};

Decoded Decode(const std::string& text) {
  TStringStream source{std::string_view(text)};
  TStringStream destination;
  const Integer result = DecodeASCII85(source, destination);
  return {destination.Bytes(), result};
}

std::string RandomBytes(std::mt19937& rng, std::size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() % 4 == 0 ? 0 : rng());  // with runs of zero bytes
  return s;
}

using namespace std::string_literals;

// ---- Encoding -----------------------------------------------------------------

TEST(EncodeASCII85Test, WritesTheFormByteForByte) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"", "~>"},
      {"\0\0\0\0"s, "z~>"},
      {"\0"s, "!!~>"},
      {"Man ", "9jqo^~>"},
      {"abc", "+B>H~>"},
      // The last group is its own number, not filled up with zeros.
      {"Man", ")6m>~>"},
      {"\xFF", "$!~>"},
      {"\xFF\xFF", "*'!~>"},
      {"\xFF\xFF\xFF", "<<*!~>"},
      {"\x01", "!\"~>"},
      {"\0\0\0"s, "!!!!~>"},  // only a whole group of zeros becomes z
      // Whole groups as in the usual ASCII85.
      {"Man is distinguished", "9jqo^BlbD-BleB1DJ+*+F(f,q~>"},
      {"\xFF\xFF\xFF\xFF", "s8W-!~>"},
      {"\0\0\0\0\x01\x02\x03\x04"s, "z!<N?+~>"},
      {"\0\0\0\x01"s, "!!!!\"~>"},
      {"\0\0\0\0\0\0\0\0Man"s, "zz)6m>~>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Encode(c.bytes), c.text);
  }
}

TEST(EncodeASCII85Test, ReadsFromThePositionAndWritesAtTheDestinationsPosition) {
  TStringStream source{std::string_view("xxabc")};
  source.SetPosition(2);
  TStringStream destination{std::string_view("head:")};
  destination.Seek(0, soFromEnd);
  EncodeASCII85(source, destination);
  EXPECT_EQ(destination.Bytes(), "head:+B>H~>");
  EXPECT_EQ(source.Position(), 5);
}

TEST(EncodeASCII85Test, ASourceThatDeliversShortPiecesIsEncodedWhole) {
  std::mt19937 rng(17);
  const std::string bytes = RandomBytes(rng, 1000);
  for (std::int64_t piece : {1, 3, 5, 4096}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    ChunkStream source(bytes, piece);
    TStringStream destination;
    EncodeASCII85(source, destination);
    EXPECT_EQ(destination.Bytes(), Encode(bytes));
  }
}

TEST(EncodeASCII85Test, ADestinationThatRefusesBytesRaises) {
  TStringStream source{std::string_view("some bytes to encode")};
  ChunkStream destination("", 1 << 30, 10);
  EXPECT_THROW(EncodeASCII85(source, destination), EWriteError);
}

// ---- Decoding -----------------------------------------------------------------

struct DecodeCase {
  std::string text;
  std::string bytes;
  Integer result;
};

TEST(DecodeASCII85Test, DecodesValidText) {
  const DecodeCase cases[] = {
      {"", "", 0},
      {"~>", "", 0},
      {"+B>H~>", "abc", 0},
      {"z~>", "\0\0\0\0"s, 0},
      {"!!~>", "\0"s, 0},
      {")6m>~>", "Man", 0},
      {"9jqo^", "Man ", 0},  // no terminator: the end of the source ends the data
      {"9jqo^~>", "Man ", 0},
      {"9j\r\nqo^~>", "Man ", 0},  // line breaks inside a group are skipped
      {"\r\n9jqo^\n\n+B>H\r~>", "Man abc", 0},
      {"9jqo^z9jqo^~>", "Man \0\0\0\0Man "s, 0},
      {"s8W-!~>", "\xFF\xFF\xFF\xFF", 0},
      {"<<*!~>", "\xFF\xFF\xFF", 0},
      {"9jqo^BlbD-BleB1DJ+*+F(f,q~>", "Man is distinguished", 0},
      {"+B>H~", "abc", 0},  // the '>' is not needed
      {"9jqo^9~>", "Man ", 0},  // a last group of one digit gives no bytes
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Decoded d = Decode(c.text);
    EXPECT_EQ(d.bytes, c.bytes);
    EXPECT_EQ(d.result, c.result);
  }
}

TEST(DecodeASCII85Test, ReportsBadDigitsAndStillWritesTheirBytes) {
  const DecodeCase cases[] = {
      // A blank in a group: -1; its value is formed with the blank as digit -1.
      {"9jq o^~>", "\x4D\x61\x53\xF6", -1},
      {"9j\tqo~>", "\x4D\x55\xF7\xB3", -1},
      // A 'z' inside a group: -2.
      {"9zqo^~>", "\x4D\xF7\x5C\xF0", -2},
      // The last bad digit decides, within a group and across groups.
      {"!z! !~>", "\x03\x42\x00\x10"s, -1},
      {"! !z!~>", "\xFF\xF6\xBE\xA0", -2},
      {"9zqo^9jq o~>", "\x4D\xF7\x5C\xF0\x4D\x61\x53\xF6", -1},
      {"9jq o9zqo^~>", "\x4D\x61\x53\xF6\x4D\xF7\x5C\xF0", -2},
      // A '~' before the last one of the final group is a bad digit.
      {"9j~q~>", "\xE9\x11\xAA", -1},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Decoded d = Decode(c.text);
    EXPECT_EQ(d.bytes, c.bytes);
    EXPECT_EQ(d.result, c.result);
  }
}

// Five valid digits can stand for values up to 85^5 - 1, beyond 32 bits:
// such a group is reported as bad instead of being written as good bytes. A
// shorter last group keeps the format's rule (its low k - 1 bytes, result
// decided by its digits alone).
TEST(DecodeASCII85Test, WholeGroupsAbove32BitsAreInvalid) {
  const DecodeCase cases[] = {
      {"s8W-!", "\xFF\xFF\xFF\xFF", 0},          // 2^32 - 1, the largest value
      {"s8W-\"", "\0\0\0\0"s, -1},                // 2^32, wraps to 0
      {"uuuuu~>", "\x08\x78\x0E\xC4", -1},        // 85^5 - 1
      {"s8W-\"\r\n~>", "\0\0\0\0"s, -1},          // the same through the slow path
      {"$!~>", "\xFF", 0},                        // 255 in two digits
      {"$\"~>", "\0"s, 0},                        // a short last group keeps its low bytes
      {"uu~>", "\x38", 0},
      {"*'!~>", "\xFF\xFF", 0},
      {"*'\"~>", "\0\0"s, 0},                     // 65536
      {"<<*!~>", "\xFF\xFF\xFF", 0},
      {"<<*\"~>", "\0\0\0"s, 0},                  // 2^24
      {"9jq", "\xBD\xE5", 0},                     // a cut-off group: two bytes, all digits valid
      {"s8W-\"9jqo^~>", "\0\0\0\0Man "s, -1},     // the bad group decides
      {"9zqo^s8W-\"~>", "\x4D\xF7\x5C\xF0\0\0\0\0"s, -1},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Decoded d = Decode(c.text);
    EXPECT_EQ(d.bytes, c.bytes);
    EXPECT_EQ(d.result, c.result);
  }
}

TEST(DecodeASCII85Test, LeavesTheSourceJustAfterTheLastCharacterTaken) {
  struct Case {
    std::string text;
    std::int64_t position;
  };
  const Case cases[] = {
      {"+B>H~>rest", 5},      // the '~' fills the group; the '>' stays
      {"9jqo^~>rest", 10},    // the group after the data takes five characters
      {"+B~>rest", 5},
      {"9jqo^", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TStringStream source{std::string_view(c.text)};
    TStringStream destination;
    DecodeASCII85(source, destination);
    EXPECT_EQ(source.Position(), c.position);
    // The same through a source read in short pieces.
    ChunkStream pieces(c.text, 2);
    TStringStream destination2;
    DecodeASCII85(pieces, destination2);
    EXPECT_EQ(pieces.Position(), c.position);
    EXPECT_EQ(destination2.Bytes(), destination.Bytes());
  }
}

TEST(DecodeASCII85Test, ADestinationThatRefusesBytesRaises) {
  TStringStream source{std::string_view("9jqo^BlbD-BleB1DJ+*+F(f,q~>")};
  ChunkStream destination("", 1 << 30, 5);
  EXPECT_THROW(DecodeASCII85(source, destination), EWriteError);
}

// ---- Round trips and truncation -----------------------------------------------------

TEST(ASCII85RoundTripTest, DecodingUndoesEncoding) {
  std::mt19937 rng(4711);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 70; ++n) lengths.push_back(n);
  lengths.push_back(64 * 1024 - 1);
  lengths.push_back(64 * 1024 + 2);
  lengths.push_back(300001);
  for (std::size_t n : lengths) {
    SCOPED_TRACE("length " + std::to_string(n));
    const std::string bytes = RandomBytes(rng, n);
    const std::string text = Encode(bytes);
    const Decoded d = Decode(text);
    ASSERT_EQ(d.result, 0);
    ASSERT_EQ(d.bytes, bytes);
    // Line breaks anywhere change nothing.
    std::string broken;
    for (std::size_t i = 0; i < text.size(); ++i) {
      broken += text[i];
      if (i % 7 == 3) broken += (i % 2 ? "\r\n" : "\n");
    }
    const Decoded b = Decode(broken);
    ASSERT_EQ(b.result, 0);
    ASSERT_EQ(b.bytes, bytes);
  }
}

// Every prefix of an encoded text decodes to the bytes of its complete
// groups, followed by k - 1 bytes for a cut group of k digits, and reports
// at most -1; never more bytes, never a read past the text.
TEST(ASCII85RoundTripTest, EveryPrefixOfAnEncodedTextDecodesItsCompleteGroups) {
  std::mt19937 rng(8);
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{11},
                        std::size_t{38}, std::size_t{77}}) {
    std::string bytes = RandomBytes(rng, n);
    if (n >= 8) bytes.replace(4, 4, 4, '\0');  // a z group
    const std::string text = Encode(bytes);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      SCOPED_TRACE("length " + std::to_string(n) + ", first " + std::to_string(cut) + " characters of " + text);
      const std::string prefix = text.substr(0, cut);
      // Walk the groups of the prefix: z, five digits, or the short last group.
      std::size_t at = 0;
      std::size_t complete = 0;  // bytes of complete groups
      std::size_t partial = 0;   // bytes of a cut group
      while (at < prefix.size() && prefix[at] != '~') {
        if (prefix[at] == 'z') {
          ++at;
          complete += 4;
          continue;
        }
        std::size_t k = 0;
        while (k < 5 && at + k < prefix.size() && prefix[at + k] != '~') ++k;
        const bool whole = k == 5 || (at + k < prefix.size() && prefix[at + k] == '~');
        if (k >= 2 && whole) complete += k - 1;
        if (!whole && k >= 2) partial = k - 1;
        at += k;
      }
      const std::size_t originalBytes = std::min(complete, bytes.size());
      const Decoded d = Decode(prefix);
      ASSERT_EQ(d.bytes.size(), complete + partial);
      ASSERT_EQ(d.bytes.substr(0, originalBytes), bytes.substr(0, originalBytes));
      ASSERT_TRUE(d.result == 0 || d.result == -1) << d.result;
      if (partial == 0) {
        ASSERT_EQ(d.result, 0);
      }
    }
  }
}

}  // namespace
}  // namespace qmx

#include "qmx/testing/test_support.h"

#include "qmx/dstruct/fifo_rle.h"

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qmx/platform/exceptions.h"

namespace qmx {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// ---- TFifo -----------------------------------------------------------------

TEST(FifoTest, NewFifoIsEmptyWith256Slots) {
  TFifo f;
  EXPECT_EQ(f.Size(), 256);
  EXPECT_EQ(f.CountBytes(), 0);
  std::uint8_t b = 77;
  EXPECT_FALSE(f.GetByte(b));
  EXPECT_EQ(b, 77);
  EXPECT_FALSE(f.SenseByte(0, b));
  EXPECT_EQ(b, 77);
}

TEST(FifoTest, HoldsSizeMinusOneAndForceDropsTheOldest) {
  TFifo f;
  f.SetSize(4);
  EXPECT_TRUE(f.PutByte(1));
  EXPECT_TRUE(f.PutByte(2));
  EXPECT_TRUE(f.PutByte(3));
  EXPECT_FALSE(f.PutByte(4));
  EXPECT_EQ(f.CountBytes(), 3);
  EXPECT_TRUE(f.ForceByte(4));
  std::uint8_t b = 0;
  ASSERT_TRUE(f.GetByte(b));
  EXPECT_EQ(b, 2);
  EXPECT_FALSE(f.ForceByte(5));  // room again: nothing dropped
  Bytes rest;
  while (f.GetByte(b)) rest.push_back(b);
  EXPECT_THAT(rest, ElementsAre(3, 4, 5));
}

TEST(FifoTest, SenseByteLooksWithoutTaking) {
  TFifo f;
  f.PutByte(7);
  f.PutByte(8);
  std::uint8_t b = 0;
  ASSERT_TRUE(f.SenseByte(0, b));
  EXPECT_EQ(b, 7);
  ASSERT_TRUE(f.SenseByte(1, b));
  EXPECT_EQ(b, 8);
  EXPECT_EQ(f.CountBytes(), 2);
  b = 99;
  EXPECT_FALSE(f.SenseByte(2, b));
  EXPECT_FALSE(f.SenseByte(-1, b));
  EXPECT_EQ(b, 99);
}

TEST(FifoTest, SenseByteAcrossTheWrap) {
  TFifo f;
  f.SetSize(5);
  std::uint8_t b = 0;
  for (int i = 0; i < 3; ++i) {
    f.PutByte(0);
    f.GetByte(b);
  }
  for (std::uint8_t v : {10, 11, 12, 13}) ASSERT_TRUE(f.PutByte(v));
  for (Integer ix = 0; ix < 4; ++ix) {
    ASSERT_TRUE(f.SenseByte(ix, b));
    EXPECT_EQ(b, 10 + ix);
  }
}

TEST(FifoTest, LoadBackRestoresTheTakenByte) {
  TFifo f;
  f.SetSize(8);
  for (std::uint8_t v : {1, 2, 3}) f.PutByte(v);
  std::uint8_t b = 0;
  ASSERT_TRUE(f.GetByte(b));
  EXPECT_TRUE(f.LoadBack(b));
  EXPECT_EQ(f.CountBytes(), 3);
  Bytes all;
  while (f.GetByte(b)) all.push_back(b);
  EXPECT_THAT(all, ElementsAre(1, 2, 3));

  // At read position 0 the byte goes to the last slot.
  f.Clear();
  EXPECT_TRUE(f.LoadBack(42));
  ASSERT_TRUE(f.SenseByte(0, b));
  EXPECT_EQ(b, 42);
  EXPECT_EQ(f.CountBytes(), 1);
}

TEST(FifoTest, LoadBackIntoAFullFifoIsRefused) {
  TFifo f;
  f.SetSize(3);
  f.PutByte(1);
  f.PutByte(2);
  EXPECT_FALSE(f.LoadBack(9));
  EXPECT_EQ(f.CountBytes(), 2);
  std::uint8_t b = 0;
  f.GetByte(b);
  EXPECT_EQ(b, 1);
}

TEST(FifoTest, PositionsWrap) {
  TFifo f;
  std::uint8_t b = 0;
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(f.PutByte(static_cast<std::uint8_t>(i)));
    ASSERT_TRUE(f.GetByte(b));
    ASSERT_EQ(b, static_cast<std::uint8_t>(i));
  }
  EXPECT_EQ(f.CountBytes(), 0);
}

TEST(FifoTest, ClearEmpties) {
  TFifo f;
  f.PutByte(1);
  f.PutByte(2);
  f.Clear();
  EXPECT_EQ(f.CountBytes(), 0);
  std::uint8_t b;
  EXPECT_FALSE(f.GetByte(b));
}

TEST(FifoTest, ResizingKeepsHeldBytesInsideTheSlots) {
  // Held bytes wrapped around the end of a large ring; shrinking below the
  // positions must not write past the new slots.
  const struct {
    Integer newSize;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {3, {14, 15}},                       // only the newest two fit
      {6, {11, 12, 13, 14, 15}},           // everything fits exactly
      {100, {10, 11, 12, 13, 14, 15}},     // growing keeps all
      {1, {}},                             // one slot holds nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newSize);
    TFifo f;
    f.SetSize(8);
    std::uint8_t b = 0;
    for (int i = 0; i < 5; ++i) {
      f.PutByte(0);
      f.GetByte(b);
    }
    for (std::uint8_t v = 10; v <= 15; ++v) ASSERT_TRUE(f.PutByte(v));
    f.SetSize(c.newSize);
    EXPECT_EQ(f.Size(), c.newSize);
    EXPECT_EQ(f.CountBytes(), static_cast<Integer>(c.expected.size()));
    Bytes got;
    while (f.GetByte(b)) got.push_back(b);
    EXPECT_EQ(got, c.expected);
    // Still a working FIFO of the new size.
    Integer accepted = 0;
    while (f.PutByte(1) && accepted < 1000) ++accepted;
    EXPECT_EQ(accepted, c.newSize - 1);
  }
}

TEST(FifoTest, InvalidSizesAreIgnored) {
  TFifo f;
  f.SetSize(0);
  f.SetSize(-4);
  EXPECT_EQ(f.Size(), 256);
}

TEST(FifoTest, OneSlotFifoHoldsNothing) {
  TFifo f;
  f.SetSize(1);
  EXPECT_FALSE(f.PutByte(1));
  EXPECT_TRUE(f.ForceByte(1));  // stored and dropped at once
  EXPECT_EQ(f.CountBytes(), 0);
  EXPECT_FALSE(f.LoadBack(1));
}

// Run in a child process whose address space is limited to 512 MiB, where a
// FIFO of 2 GiB slots cannot be had: exits 0 when SetSize raised the FIFO's
// message and left it as it was.
[[noreturn]] void GrowFifoBeyondTheMemory() {
  const rlimit limit{512u << 20, 512u << 20};
  setrlimit(RLIMIT_AS, &limit);
  TFifo f;
  f.SetName(u"Queue");
  f.PutByte(5);
  try {
    f.SetSize(0x7FFFFFFF);
  } catch (const EQMXDStructError& e) {
    std::uint8_t b = 0;
    const bool kept = f.Size() == 256 && f.CountBytes() == 1 && f.GetByte(b) && b == 5;
    std::exit(e.Message() == u"Component \"Queue\": FIFO structure too large" && kept ? 0 : 1);
  }
  std::exit(2);
}

TEST(FifoTest, SizeBeyondTheMemoryRaisesAndKeepsTheFifo) {
  QMX_SKIP_WHERE_HUGE_ALLOCATIONS_ABORT();
  EXPECT_EXIT(GrowFifoBeyondTheMemory(), ::testing::ExitedWithCode(0), "");
}

// ---- TRLEncoder: the encoded form ------------------------------------------

// Encodes `input` in one call and collects everything a correct caller
// would: blocks while they are ready, then Finish until a short result.
Bytes EncodeAll(const Bytes& input, Integer bufLeng = 256) {
  TRLEncoder rle;
  rle.SetBufLeng(bufLeng);
  Bytes out, block(static_cast<std::size_t>(bufLeng));
  std::size_t pos = 0;
  do {
    const std::size_t n = std::min<std::size_t>(input.size() - pos, static_cast<std::size_t>(bufLeng));
    if (rle.Encode(std::span(input).subspan(pos, n), static_cast<Integer>(n))) {
      const Integer got = rle.GetResult(block);
      out.insert(out.end(), block.begin(), block.begin() + got);
    }
    pos += n;
  } while (pos < input.size());
  Integer n = 0;
  do {
    n = rle.Finish(block);
    out.insert(out.end(), block.begin(), block.begin() + n);
  } while (n == bufLeng);
  return out;
}

// Decodes `encoded` as a correct caller would.
Bytes DecodeAll(const Bytes& encoded, Integer bufLeng = 256) {
  TRLEncoder rle;
  rle.SetBufLeng(bufLeng);
  Bytes out, block(static_cast<std::size_t>(bufLeng));
  for (std::uint8_t b : encoded) {
    if (rle.Decode(b)) {
      const Integer got = rle.GetResult(block);
      out.insert(out.end(), block.begin(), block.begin() + got);
    }
  }
  // The rest of the decoded bytes. (Before any Decode a coder does not know
  // it decodes, and Finish would close an empty encoder run.)
  while (rle.BufferedBytes() > 0) {
    const Integer n = rle.Finish(block);
    out.insert(out.end(), block.begin(), block.begin() + n);
  }
  return out;
}

Bytes Repeat(std::uint8_t value, std::size_t n) { return Bytes(n, value); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(RLEncoderTest, EncodedFormByteByByte) {
  // Worked by hand from the token rules: runs of 1 and 2 ordinary bytes
  // stand as themselves, longer runs and any lead-in byte take A5 n b, a run
  // reaching 255 is cut there, and Finish closes with a three-byte token.
  const struct {
    const char* name;
    Bytes input;
    Bytes encoded;
  } cases[] = {
      {"mixed", {0x41, 0x41, 0x41, 0x41, 0x42, 0xA5, 0x43, 0x43},
       {0xA5, 0x04, 0x41, 0x42, 0xA5, 0x01, 0xA5, 0xA5, 0x02, 0x43}},
      {"300 sevens", Repeat(7, 300), {0xA5, 0xFF, 0x07, 0xA5, 0x2D, 0x07}},
      {"single byte", {9}, {0xA5, 0x01, 0x09}},
      {"pair then single", {9, 9, 5}, {0x09, 0x09, 0xA5, 0x01, 0x05}},
      {"lone lead-in", {0xA5}, {0xA5, 0x01, 0xA5}},
      {"nothing", {}, {0xA5, 0x00, 0x00}},
      {"singles and a pair", {1, 2, 2, 3}, {0x01, 0x02, 0x02, 0xA5, 0x01, 0x03}},
      {"run of three", {0x61, 0x61, 0x61, 0x62}, {0xA5, 0x03, 0x61, 0xA5, 0x01, 0x62}},
      {"exactly 255", Repeat(0x78, 255), {0xA5, 0xFF, 0x78, 0xA5, 0x00, 0x78}},
      {"256", Repeat(0x78, 256), {0xA5, 0xFF, 0x78, 0xA5, 0x01, 0x78}},
      {"510", Repeat(0, 510), {0xA5, 0xFF, 0x00, 0xA5, 0xFF, 0x00, 0xA5, 0x00, 0x00}},
      {"pair of lead-ins", {0x78, 0xA5, 0xA5, 0x79},
       {0x78, 0xA5, 0x02, 0xA5, 0xA5, 0x01, 0x79}},
      {"zero bytes", {0, 0, 1}, {0x00, 0x00, 0xA5, 0x01, 0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeAll(c.input), c.encoded);
    // The form decodes back, whatever the block length.
    for (Integer bufLeng : {256, 85, 7, 1}) {
      SCOPED_TRACE(bufLeng);
      EXPECT_EQ(DecodeAll(c.encoded, bufLeng), c.input);
    }
  }
}

TEST(RLEncoderTest, NothingLeavesBeforeFinish) {
  TRLEncoder rle;
  const Bytes in{0xA5};
  EXPECT_FALSE(rle.Encode(in, 1));
  EXPECT_EQ(rle.BufferedBytes(), 0);
  Bytes block(256);
  EXPECT_EQ(rle.GetResult(block), 0);
}

TEST(RLEncoderTest, EmptyRunTokenDecodesToNothing) {
  EXPECT_TRUE(DecodeAll({0xA5, 0x00, 0x41}).empty());
  EXPECT_EQ(DecodeAll({0x41, 0xA5, 0x00, 0x42, 0x43}), (Bytes{0x41, 0x43}));
}

TEST(RLEncoderTest, BlocksComeInBufLengPiecesAndFurtherFinishAddsEmptyTokens) {
  // BufLeng 4, "abcdef" fed in two calls: "abcd" puts out a b c with d
  // pending; "ef" adds d and e, a block is ready and taken, f is pending.
  // Finish then holds e A5 01 66 (a full block), so a second Finish adds
  // A5 00 66 and hands out three bytes.
  TRLEncoder rle;
  rle.SetBufLeng(4);
  const Bytes in{'a', 'b', 'c', 'd', 'e', 'f'};
  Bytes block(4);
  EXPECT_FALSE(rle.Encode(in, 4));
  EXPECT_EQ(rle.GetResult(block), 0);
  ASSERT_TRUE(rle.Encode(std::span(in).subspan(4), 2));
  ASSERT_EQ(rle.GetResult(block), 4);
  EXPECT_THAT(block, ElementsAre('a', 'b', 'c', 'd'));
  EXPECT_EQ(rle.Finish(block), 4);
  EXPECT_THAT(block, ElementsAre('e', 0xA5, 0x01, 'f'));
  EXPECT_EQ(rle.Finish(block), 3);
  EXPECT_THAT(std::span(block).first(3), ElementsAre(0xA5, 0x00, 'f'));
}

TEST(RLEncoderTest, ExactBlockAtFinishNeedsOneMoreCall) {
  TRLEncoder rle;
  rle.SetBufLeng(3);
  Bytes block(3);
  EXPECT_EQ(rle.Finish(block), 3);  // A5 00 00 fills a block
  EXPECT_THAT(block, ElementsAre(0xA5, 0x00, 0x00));
  // A block length of 3 would refill itself with empty tokens forever; the
  // further call ends the sequence instead.
  EXPECT_EQ(rle.Finish(block), 0);
}

TEST(RLEncoderTest, RepeatedFinishTerminatesForEveryBlockLength) {
  const Bytes input = Concat({Repeat(1, 3), {2, 0xA5, 3}, Repeat(4, 600), {5, 6, 7, 8, 9}});
  for (Integer bufLeng : {1, 2, 3, 4, 5, 16, 256}) {
    SCOPED_TRACE(bufLeng);
    TRLEncoder rle;
    rle.SetBufLeng(bufLeng);
    rle.Encode(input);  // everything at once, blocks left untaken
    Bytes out, block(static_cast<std::size_t>(bufLeng));
    while (Integer got = rle.GetResult(block)) out.insert(out.end(), block.begin(), block.begin() + got);
    int calls = 0;
    Integer n = 0;
    do {
      n = rle.Finish(block);
      out.insert(out.end(), block.begin(), block.begin() + n);
    } while (n == bufLeng && ++calls < 100000);
    EXPECT_LT(calls, 100000);
    EXPECT_EQ(DecodeAll(out), input);
  }
}

TEST(RLEncoderTest, CallersBeyondTheLimitsGetTheSameOutput) {
  // A long input with runs, lead-ins and plain bytes.
  Bytes input;
  std::uint32_t x = 99;
  while (input.size() < 200000) {
    x = x * 1664525u + 1013904223u;
    const std::uint8_t b = (x >> 28) < 3 ? 0xA5 : static_cast<std::uint8_t>(x >> 24);
    const std::size_t run = (x >> 8) % 7 == 0 ? (x >> 12) % 700 : 1;
    input.insert(input.end(), run, b);
  }
  const Bytes reference = EncodeAll(input, 64);

  // One call far longer than BufLeng, nothing taken until the end.
  TRLEncoder rle;
  rle.SetBufLeng(64);
  EXPECT_TRUE(rle.Encode(input));
  Bytes out, block(64);
  while (Integer got = rle.GetResult(block)) {
    ASSERT_EQ(got, 64);
    out.insert(out.end(), block.begin(), block.begin() + got);
  }
  Integer n = 0;
  do {
    n = rle.Finish(block);
    out.insert(out.end(), block.begin(), block.begin() + n);
  } while (n == 64);
  EXPECT_EQ(out, reference);
  EXPECT_EQ(DecodeAll(reference, 85), input);
  EXPECT_EQ(DecodeAll(reference, 1), input);  // far below the run length
}

TEST(RLEncoderTest, DecodingWithUntakenBlocksAndTinyBufLeng) {
  const Bytes encoded{0xA5, 0xFF, 0x41, 0xA5, 0xFF, 0x42, 0x43};
  TRLEncoder rle;
  rle.SetBufLeng(2);
  for (std::uint8_t b : encoded) rle.Decode(b);  // no block taken
  EXPECT_EQ(rle.BufferedBytes(), 511);
  Bytes out, block(2);
  while (Integer got = rle.GetResult(block)) out.insert(out.end(), block.begin(), block.begin() + got);
  Integer n = 0;
  do {
    n = rle.Finish(block);
    out.insert(out.end(), block.begin(), block.begin() + n);
  } while (n == 2);
  EXPECT_EQ(out, Concat({Repeat(0x41, 255), Repeat(0x42, 255), {0x43}}));
}

TEST(RLEncoderTest, FinishAfterDecodingAddsNothing) {
  TRLEncoder rle;
  for (std::uint8_t b : {0x41, 0x42}) rle.Decode(b);
  Bytes block(256);
  EXPECT_EQ(rle.Finish(block), 2);
  EXPECT_THAT(std::span(block).first(2), ElementsAre(0x41, 0x42));
  EXPECT_EQ(rle.Finish(block), 0);
}

TEST(RLEncoderTest, EveryPrefixOfAnEncodedInputDecodesCleanly) {
  const Bytes input = Concat({{1, 2, 2}, Repeat(0xA5, 3), Repeat(9, 300), {0xA5, 7, 7, 7}});
  const Bytes encoded = EncodeAll(input);
  const Bytes full = DecodeAll(encoded);
  ASSERT_EQ(full, input);
  for (std::size_t len = 0; len <= encoded.size(); ++len) {
    SCOPED_TRACE(len);
    const Bytes prefix(encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(len));
    TRLEncoder rle;
    rle.SetBufLeng(5);
    Bytes out, block(5);
    for (std::uint8_t b : prefix) {
      if (rle.Decode(b)) {
        const Integer got = rle.GetResult(block);
        out.insert(out.end(), block.begin(), block.begin() + got);
      }
    }
    const bool midToken = rle.DecodeState() != rlData;
    while (rle.BufferedBytes() > 0) {
      const Integer n = rle.Finish(block);
      out.insert(out.end(), block.begin(), block.begin() + n);
    }
    // A cut token is dropped whole, so what comes out starts the full result.
    ASSERT_LE(out.size(), full.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), full.begin()));
    if (len == encoded.size()) {
      EXPECT_FALSE(midToken);
    }
  }
}

TEST(RLEncoderTest, ArbitraryBytesDecodeWithoutFault) {
  // Not an encoded form at all: every byte value, lead-ins at the end.
  Bytes junk;
  for (int i = 0; i < 256; ++i) junk.push_back(static_cast<std::uint8_t>(255 - i));
  junk.push_back(0xA5);
  junk.push_back(0xA5);
  const Bytes out = DecodeAll(junk, 3);
  // 255..A6 as themselves, then A5 A4 A3 = 164 copies of A3, then A2..00,
  // and the final A5 A5 is a cut token.
  Bytes expected;
  for (int v = 255; v >= 0xA6; --v) expected.push_back(static_cast<std::uint8_t>(v));
  expected.insert(expected.end(), 0xA4, 0xA3);
  for (int v = 0xA2; v >= 0; --v) expected.push_back(static_cast<std::uint8_t>(v));
  EXPECT_EQ(out, expected);
}

TEST(RLEncoderTest, CountsBeyondTheBufferAreClamped) {
  TRLEncoder rle;
  const Bytes in{5, 5, 5};
  rle.Encode(in, 1000);  // only three bytes exist
  rle.Encode(in, -4);    // nothing
  Bytes block(256);
  ASSERT_EQ(rle.Finish(block), 3);
  EXPECT_THAT(std::span(block).first(3), ElementsAre(0xA5, 0x03, 0x05));
}

TEST(RLEncoderTest, ShortOutputBufferGetsWhatFits) {
  TRLEncoder rle;
  rle.SetBufLeng(4);
  const Bytes in{1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(rle.Encode(in));
  Bytes small(2);
  EXPECT_EQ(rle.GetResult(small), 2);
  EXPECT_THAT(small, ElementsAre(1, 2));
  Bytes block(4);
  EXPECT_EQ(rle.GetResult(block), 0);  // 3 4 5 held: less than a block
  EXPECT_EQ(rle.Finish(block), 4);
  EXPECT_THAT(block, ElementsAre(3, 4, 5, 0xA5));
  EXPECT_EQ(rle.Finish(block), 4);
  EXPECT_THAT(block, ElementsAre(0x01, 0x06, 0xA5, 0x00));
}

TEST(RLEncoderTest, BufLengChangesKeepHeldBytesAndIgnoreNonPositive) {
  TRLEncoder rle;
  EXPECT_EQ(rle.BufLeng(), 256);
  rle.SetBufLeng(0);
  rle.SetBufLeng(-5);
  EXPECT_EQ(rle.BufLeng(), 256);
  const Bytes in{1, 2, 3, 4, 5};
  rle.Encode(in);
  rle.SetBufLeng(2);
  Bytes block(2);
  ASSERT_EQ(rle.GetResult(block), 2);
  EXPECT_THAT(block, ElementsAre(1, 2));
  ASSERT_EQ(rle.GetResult(block), 2);
  EXPECT_THAT(block, ElementsAre(3, 4));
}

TEST(RLEncoderTest, ResetStartsAfresh) {
  TRLEncoder rle;
  const Bytes in{8, 8, 8, 8};
  rle.Encode(in);
  rle.Reset();
  Bytes block(256);
  ASSERT_EQ(rle.Finish(block), 3);
  EXPECT_THAT(std::span(block).first(3), ElementsAre(0xA5, 0x00, 0x00));
  rle.Reset();
  rle.Decode(0xA5);
  EXPECT_EQ(rle.DecodeState(), rlLeadin);
  rle.Decode(3);
  EXPECT_EQ(rle.DecodeState(), rlCnt);
  rle.Reset();
  EXPECT_EQ(rle.DecodeState(), rlData);
  rle.Decode(0x41);
  EXPECT_EQ(rle.Finish(block), 1);
  EXPECT_EQ(block[0], 0x41);
}

TEST(RLEncoderTest, RandomRoundTripsAgainstAnIndependentDecoder) {
  // A direct reading of the token rules, kept apart from the coder.
  auto referenceDecode = [](const Bytes& enc) {
    Bytes out;
    for (std::size_t i = 0; i < enc.size();) {
      if (enc[i] != 0xA5) {
        out.push_back(enc[i++]);
      } else if (i + 2 < enc.size()) {
        out.insert(out.end(), enc[i + 1], enc[i + 2]);
        i += 3;
      } else {
        break;
      }
    }
    return out;
  };
  std::uint32_t x = 5;
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    Bytes input;
    const std::size_t len = trial * 13 % 900;
    while (input.size() < len) {
      x = x * 1664525u + 1013904223u;
      const std::uint8_t palette[] = {0xA5, 0x00, 0xFF, 0x41};
      input.insert(input.end(), (x >> 20) % 5 + (x % 11 == 0 ? 300 : 0), palette[(x >> 28) % 4]);
    }
    const Integer bufLeng = 1 + trial % 97;
    const Bytes encoded = EncodeAll(input, bufLeng);
    ASSERT_EQ(referenceDecode(encoded), input);
    ASSERT_EQ(DecodeAll(encoded, bufLeng), input);
  }
}

// ---- TStringAccu -----------------------------------------------------------

TEST(StringAccuTest, CountsDistinctTextsCaseSignificant) {
  TStringAccu acc;
  EXPECT_EQ(acc.Size(), 0);
  for (const char16_t* s : {u"a", u"b", u"a", u"A"}) acc.Add(s);
  EXPECT_EQ(acc.Size(), 3);
  EXPECT_EQ(acc.Elem(1), u"a");
  EXPECT_EQ(acc.Elem(2), u"b");
  EXPECT_EQ(acc.Elem(3), u"A");
  EXPECT_EQ(acc.Count(1), 2);
  EXPECT_EQ(acc.Count(2), 1);
  EXPECT_EQ(acc.Count(3), 1);
  EXPECT_EQ(acc.Elem(0), u"");
  EXPECT_EQ(acc.Elem(4), u"");
  EXPECT_EQ(acc.Count(0), 0);
  EXPECT_EQ(acc.Count(-1), 0);
}

TEST(StringAccuTest, EmptyTextAndNonAsciiAreTextsLikeOthers) {
  TStringAccu acc;
  acc.Add(u"");
  acc.Add(u"\u00e4");
  acc.Add(u"\u00c4");
  acc.Add(u"");
  EXPECT_EQ(acc.Size(), 3);
  EXPECT_EQ(acc.Count(1), 2);
  acc.Clear();
  EXPECT_EQ(acc.Size(), 0);
  EXPECT_EQ(acc.Elem(1), u"");
  acc.Add(u"x");
  EXPECT_EQ(acc.Elem(1), u"x");
}

}  // namespace
}  // namespace qmx

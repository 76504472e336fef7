#include "qmx/testing/test_support.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "qmx/foundation/startup.h"
#include "qmx/platform/random.h"
#include "qmx/strings/scramble.h"

namespace qmx {
namespace {

// The 256 characters 0..255 in order.
String AllByteCodes() {
  String s(256, u'\0');
  for (int i = 0; i < 256; ++i) s[static_cast<std::size_t>(i)] = static_cast<Char>(i);
  return s;
}

// The scrambled and descrambled forms of all 256 codes, taken while the test
// program starts, before any test can rebuild the tables.
const String kForwardAtLoad = Scramble(AllByteCodes());
const String kBackwardAtLoad = DeScramble(AllByteCodes());

// An independent reference of the tables, built straight from the
// generator's documented formula: state = state * 134775813 + 1 (mod 2^32),
// a draw from 0..n-1 is (state * n) >> 32 taken after the step.
struct ReferenceTables {
  std::array<int, 256> forward{};
  std::array<int, 256> backward{};
  std::uint32_t finalState = 0;
};

ReferenceTables BuildReference(Integer seed) {
  ReferenceTables t;
  std::uint64_t state = static_cast<std::uint32_t>(seed);
  for (int i = 1; i <= 255; ++i) {
    int a = 0;
    do {
      state = (state * 134775813u + 1u) & 0xFFFFFFFFu;
      a = static_cast<int>((state * 255u) >> 32) + 1;
    } while (t.backward[static_cast<std::size_t>(a)] != 0);
    t.forward[static_cast<std::size_t>(i)] = a;
    t.backward[static_cast<std::size_t>(a)] = i;
  }
  t.finalState = static_cast<std::uint32_t>(state);
  return t;
}

String AsText(const std::array<int, 256>& table) {
  String s;
  for (int v : table) s += static_cast<Char>(v);
  return s;
}

// Tests that rebuild the tables put the start-up tables back afterwards.
class ScrambleTest : public ::testing::Test {
 protected:
  void TearDown() override { InitScramble(kDefaultScrambleSeed); }
};

TEST_F(ScrambleTest, StartUpBuildsTheTablesFromSeed7396) {
  EXPECT_EQ(kDefaultScrambleSeed, 7396);
  const ReferenceTables ref = BuildReference(7396);
  EXPECT_EQ(kForwardAtLoad, AsText(ref.forward));
  EXPECT_EQ(kBackwardAtLoad, AsText(ref.backward));
  const auto& started = StartedModules();
  EXPECT_NE(std::find(started.begin(), started.end(), "QMX_stringl"), started.end());
}

TEST_F(ScrambleTest, PinnedScrambledTextForTheDefaultSeed) {
  // Worked out by hand from the generator formula for seed 7396: the first
  // entries of F are 0, 22, 67, 214, 113, 78, 40, 234, 153, 149, 180, ...
  const String expected = u"\x77\x0B\x7E\x7E\x98\xAF\x1F\xA1\x98\x13\x7E\x5B\xBE";
  EXPECT_EQ(Scramble(u"Hello, World!"), expected);
  EXPECT_EQ(DeScramble(expected), u"Hello, World!");
  EXPECT_EQ(Scramble(String(u"\0\x01\x02\x03\x04\x05", 6)), String(u"\0\x16\x43\xD6\x71\x4E", 6));
}

TEST_F(ScrambleTest, TablesArePermutationsKeepingZeroForManySeeds) {
  const Integer seeds[] = {7396, 0, 1, -1, 42, 123456789, INT_MIN, INT_MAX};
  const String all = AllByteCodes();
  for (Integer seed : seeds) {
    SCOPED_TRACE(seed);
    InitScramble(seed);
    const String forward = Scramble(all);
    const String backward = DeScramble(all);
    ASSERT_EQ(forward.size(), 256u);
    EXPECT_EQ(forward[0], u'\0');
    EXPECT_EQ(backward[0], u'\0');
    // F restricted to 1..255 is a permutation of 1..255, B its inverse.
    String sorted = forward.substr(1);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, all.substr(1));
    for (int i = 1; i < 256; ++i) {
      EXPECT_EQ(backward[forward[static_cast<std::size_t>(i)]], static_cast<Char>(i)) << "i = " << i;
    }
    EXPECT_EQ(DeScramble(forward), all);
    EXPECT_EQ(Scramble(backward), all);
    const ReferenceTables ref = BuildReference(seed);
    EXPECT_EQ(forward, AsText(ref.forward));
    EXPECT_EQ(backward, AsText(ref.backward));
  }
}

TEST_F(ScrambleTest, DifferentSeedsGiveDifferentTables) {
  InitScramble(1);
  const String one = Scramble(AllByteCodes());
  InitScramble(2);
  EXPECT_NE(Scramble(AllByteCodes()), one);
  InitScramble(1);
  EXPECT_EQ(Scramble(AllByteCodes()), one);
}

TEST_F(ScrambleTest, ReseedsTheSharedGenerator) {
  RandSeed = 99;
  InitScramble(7396);
  EXPECT_EQ(RandSeed, BuildReference(7396).finalState);
  InitScramble(-5);
  EXPECT_EQ(RandSeed, BuildReference(-5).finalState);
}

TEST_F(ScrambleTest, CharactersAbove255PassUnchanged) {
  const String wide = u"\u0100\u0141\u20AC\uFFFF\U0001F600";
  EXPECT_EQ(Scramble(wide), wide);
  EXPECT_EQ(DeScramble(wide), wide);
  // Mixed texts keep the round trip and only the 8-bit characters change.
  const String mixed = u"Gr\u00FC\u00DFe \u20AC 5\u0141";
  const String scrambled = Scramble(mixed);
  ASSERT_EQ(scrambled.size(), mixed.size());
  EXPECT_EQ(scrambled[6], u'\u20AC');
  EXPECT_EQ(scrambled[9], u'\u0141');
  EXPECT_NE(scrambled.substr(0, 6), mixed.substr(0, 6));
  EXPECT_EQ(DeScramble(scrambled), mixed);
  EXPECT_EQ(Scramble(u""), u"");
}

}  // namespace
}  // namespace qmx

/*
 * Checks the generator against values of its formula worked by hand, checks that a seed repeats
 * its sequence and that draws stay in bounds, and checks that the locale-aware case functions map
 * non-ASCII and surrogate-pair letters and compare text only up to an embedded NUL.
 */
#include "qmx/testing/test_support.h"

#include <clocale>
#include <cstdint>

#include "qmx/platform/locale_case.h"
#include "qmx/platform/random.h"

namespace qmx {
namespace {

// ---- Random ---------------------------------------------------------------

class RandomTest : public ::testing::Test {
 protected:
  // RandSeed is process-wide, so each test saves it first and restores it afterwards, leaving the
  // sequence other tests see unchanged.
  void SetUp() override { saved_ = RandSeed; }
  void TearDown() override { RandSeed = saved_; }
  std::uint32_t saved_ = 0;
};

TEST_F(RandomTest, FollowsTheDocumentedFormula) {
  // Worked by hand: 0 -> 1 -> 134775814 -> ...
  RandSeed = 0;
  EXPECT_EQ(Random(1000), 0);  // seed 1: (1 * 1000) >> 32 = 0
  EXPECT_EQ(RandSeed, 1u);
  EXPECT_EQ(Random(1000), 31);  // seed 134775814: 134775814000 >> 32 = 31
  EXPECT_EQ(RandSeed, 134775814u);
  // Unsigned arithmetic wraps mod 2^32 just as Step does, so this is the third seed and the value
  // RandomFloat scales.
  const std::uint32_t next = 134775814u * 134775813u + 1u;
  EXPECT_DOUBLE_EQ(RandomFloat(), next / 4294967296.0);
}

TEST_F(RandomTest, SameSeedSameSequenceAndValuesInRange) {
  RandSeed = 7396;
  std::vector<int> first;
  // The same seed twice must give identical draws, and each draw must fall in 0..254.
  for (int i = 0; i < 200; ++i) first.push_back(Random(255));
  RandSeed = 7396;
  for (int i = 0; i < 200; ++i) {
    const int v = Random(255);
    EXPECT_EQ(v, first[static_cast<std::size_t>(i)]);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 255);
  }
  for (int i = 0; i < 100; ++i) {
    const double f = RandomFloat();
    EXPECT_GE(f, 0.0);
    EXPECT_LT(f, 1.0);
  }
}

TEST_F(RandomTest, NonPositiveRangeGivesZeroButSteps) {
  RandSeed = 5;
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-3), 0);
  // Both calls still step the generator, so the seed has moved on from 5 even though both results
  // were 0.
  EXPECT_NE(RandSeed, 5u);
}

// ---- Locale-aware case ----------------------------------------------------

TEST(LocaleCase, MapsNonAsciiLettersUnderAnyProcessLocale) {
  // A null locale argument only queries the current setting; the name is copied because a later
  // setlocale call may overwrite the returned string.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  // In the C locale the C library's own case mapping covers only ASCII, so these letters have to
  // map without it.
  std::setlocale(LC_ALL, "C");
  // U+00DF has no single uppercase letter, so it stays as it is while x becomes X.
  EXPECT_EQ(LocaleUpperCase(u"\u00E4\u00F6\u00FC\u00DFx"), u"\u00C4\u00D6\u00DC\u00DFX");
  EXPECT_EQ(LocaleLowerCase(u"\u00C4RGER \u0391"), u"\u00E4rger \u03B1");
  EXPECT_EQ(LocaleUpperChar(u'\u00E4'), u'\u00C4');
  EXPECT_EQ(LocaleLowerChar(u'\u00C4'), u'\u00E4');
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(LocaleCase, SupplementaryCharactersMapAsPairs) {
  // DESERET CAPITAL LETTER LONG I <-> SMALL LETTER LONG I
  EXPECT_EQ(LocaleLowerCase(u"\U00010400"), u"\U00010428");
  EXPECT_EQ(LocaleUpperCase(u"\U00010428"), u"\U00010400");
  // An unpaired surrogate passes through.
  const String lone(1, Char(0xDC00));
  EXPECT_EQ(LocaleUpperCase(lone), lone);
  EXPECT_EQ(LocaleUpperChar(Char(0xD801)), Char(0xD801));
}

TEST(LocaleCase, CompareTextIgnoresCaseAndStopsAtNul) {
  EXPECT_TRUE(LocaleSameText(u"\u00C4pfel", u"\u00E4PFEL"));
  EXPECT_FALSE(LocaleSameText(u"abc", u"abd"));
  EXPECT_LT(LocaleCompareText(u"abc", u"ABD"), 0);
  EXPECT_GT(LocaleCompareText(u"abcd", u"ABC"), 0);
  // Both strings are 7 units long with a NUL at index 3 and differ only after it, so they compare
  // equal.
  EXPECT_TRUE(LocaleSameText(String(u"abc\0xyz", 7), String(u"ABC\0" u"123", 7)));
  // An empty string equals one that starts with NUL, whatever follows it.
  EXPECT_TRUE(LocaleSameText(u"", String(u"\0x", 2)));
}

}  // namespace
}  // namespace qmx

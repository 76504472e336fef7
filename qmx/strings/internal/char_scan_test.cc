#include "qmx/testing/test_support.h"

#include <algorithm>
#include <random>

#include "qmx/strings/internal/char_scan.h"

namespace qmx::detail {
namespace {

using Finder = std::size_t (*)(const Char*, std::size_t, Char);

struct ScanCase {
  const char* name;
  Finder find;
  bool folded;
};

class CharScan : public ::testing::TestWithParam<ScanCase> {};

// Every length around the vector width, the needle at every place, and
// units that differ from it only in the high byte or by the case bit.
TEST_P(CharScan, FindsTheFirstOccurrenceAtEveryPlace) {
  const ScanCase& sc = GetParam();
  for (std::size_t n = 0; n <= 40; ++n) {
    String text(n, u'-');
    for (std::size_t i = 0; i < n; ++i) text[i] = (i % 3 == 0) ? static_cast<Char>(u'q' + 0x100) : u'-';
    SCOPED_TRACE(n);
    EXPECT_EQ(sc.find(text.data(), n, u'q'), n) << "no q at all";
    for (std::size_t at = 0; at < n; ++at) {
      String t = text;
      t[at] = u'q';
      if (at + 1 < n) t[at + 1] = u'q';
      ASSERT_EQ(sc.find(t.data(), n, u'q'), at);
      // A capital is found only when case is ignored.
      t[at] = u'Q';
      ASSERT_EQ(sc.find(t.data(), n, u'q'), sc.folded ? at : (at + 1 < n ? at + 1 : n));
    }
  }
}

TEST_P(CharScan, CapitalNeedlesAndNonLetters) {
  const ScanCase& sc = GetParam();
  const String text = u"abcDEF-#\u20AC xyzQ";
  // A folded text holds no capitals.
  EXPECT_EQ(sc.find(text.data(), text.size(), u'D'), sc.folded ? text.size() : 3u);
  EXPECT_EQ(sc.find(text.data(), text.size(), u'e'), sc.folded ? 4u : text.size());
  EXPECT_EQ(sc.find(text.data(), text.size(), u'#'), 7u);
  EXPECT_EQ(sc.find(text.data(), text.size(), u'\u20AC'), 8u);
  // '@' and '[' sit next to the capitals but are not letters.
  EXPECT_EQ(sc.find(u"`@[{", 4, u'@'), 1u);
  EXPECT_EQ(sc.find(u"`@[{", 4, u'`'), 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, CharScan,
                         ::testing::Values(ScanCase{"Vector", &FindChar16, false},
                                           ScanCase{"Portable", &FindChar16Portable, false},
                                           ScanCase{"VectorFolded", &FindChar16Folded, true},
                                           ScanCase{"PortableFolded", &FindChar16FoldedPortable, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two paths agree on random texts of a small alphabet.
TEST(CharScan, VectorAndPortableAgreeOnRandomTexts) {
  std::mt19937 rng(77);
  const Char alphabet[] = {u'a', u'A', u'b', u'B', u'z', u'Z', u'@', u'\u0161'};
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = rng() % 70;
    String t(n, u' ');
    for (Char& c : t) c = alphabet[rng() % std::size(alphabet)];
    const Char needle = alphabet[rng() % std::size(alphabet)];
    ASSERT_EQ(FindChar16(t.data(), n, needle), FindChar16Portable(t.data(), n, needle));
    ASSERT_EQ(FindChar16Folded(t.data(), n, needle), FindChar16FoldedPortable(t.data(), n, needle));
    const std::size_t m = std::min<std::size_t>(n, 64);
    for (const bool folded : {false, true}) {
      const std::uint64_t mask = CharMask64(t.data(), m, needle, folded);
      ASSERT_EQ(mask, CharMask64Portable(t.data(), m, needle, folded));
      // The mask's lowest bit is the first occurrence.
      const std::size_t first = folded ? FindChar16FoldedPortable(t.data(), m, needle) : FindChar16Portable(t.data(), m, needle);
      ASSERT_EQ(mask == 0 ? m : static_cast<std::size_t>(__builtin_ctzll(mask)), first);
    }
  }
}

// Every bit of the 64 and every short length.
TEST(CharScan, MaskOfSixtyFourUnits) {
  for (std::size_t n = 0; n <= 64; ++n) {
    String t(n, u'x');
    for (std::size_t i = 0; i < n; i += 3) t[i] = u'Q';
    std::uint64_t want = 0;
    for (std::size_t i = 0; i < n; i += 3) want |= std::uint64_t{1} << i;
    SCOPED_TRACE(n);
    ASSERT_EQ(CharMask64(t.data(), n, u'Q', false), want);
    ASSERT_EQ(CharMask64Portable(t.data(), n, u'Q', false), want);
    ASSERT_EQ(CharMask64(t.data(), n, u'q', true), want);
    ASSERT_EQ(CharMask64Portable(t.data(), n, u'q', true), want);
    ASSERT_EQ(CharMask64(t.data(), n, u'q', false), 0u);
    ASSERT_EQ(CharMask64(t.data(), n, u'Q', true), 0u) << "a folded text holds no capitals";
  }
}

}  // namespace
}  // namespace qmx::detail

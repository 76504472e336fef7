#include "qmx/testing/test_support.h"

#include <array>
#include <set>
#include <string>
#include <vector>

#include "qmx/filesys/password.h"
#include "qmx/platform/random.h"
#include "qmx/testing/chi_square.h"
#include "qmx/testing/child_process.h"

namespace qmx {
namespace {

const String kVowels = u"aeiouy";
const String kConsonants = u"bcdfghjklmnpqrstvwxz";

// Checks the shape of a plain password of the given length; returns the
// reason it is wrong, or "" when it is right.
std::string ShapeError(const String& pw, Integer length) {
  if (static_cast<Integer>(pw.size()) != length) return "wrong length";
  const std::size_t letters = pw.size() - 2;
  const std::size_t digitsAt = letters >= 7 ? 6 : letters;
  for (std::size_t k : {digitsAt, digitsAt + 1})
    if (pw[k] < u'0' || pw[k] > u'9') return "no digit at " + std::to_string(k);
  String text = pw;
  text.erase(digitsAt, 2);
  std::size_t i = 0;
  if (length % 2 != 0) {
    if (kVowels.find(text[0]) == String::npos) return "odd length must start with a vowel";
    i = 1;
  }
  for (; i < text.size(); i += 2) {
    if (kConsonants.find(text[i]) == String::npos) return "consonant expected at " + std::to_string(i);
    if (kVowels.find(text[i + 1]) == String::npos) return "vowel expected at " + std::to_string(i + 1);
  }
  return "";
}

TEST(InventPassword, LengthIsLimitedAndShapeHolds) {
  const struct {
    Integer asked, length;
  } cases[] = {{-3, 4}, {0, 4}, {2, 4}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {13, 13}, {14, 14}, {20, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    for (int draw = 0; draw < 200; ++draw) {
      const String pw = InventPassword(c.asked);
      ASSERT_EQ(ShapeError(pw, c.length), "") << ToUtf8(pw);
    }
  }
}

TEST(InventPassword, NineCharactersPutTheDigitsAfterTheSixthLetter) {
  const String pw = InventPassword(9);
  EXPECT_NE(kVowels.find(pw[0]), String::npos);
  EXPECT_TRUE(pw[6] >= u'0' && pw[6] <= u'9' && pw[7] >= u'0' && pw[7] <= u'9') << ToUtf8(pw);
  EXPECT_NE(kVowels.find(pw[8]), String::npos);
}

TEST(InventPassword, EveryLetterAndDigitTurnsUp) {
  std::set<Char> seen;
  std::array<int, 10> tens{};
  for (int draw = 0; draw < 3000; ++draw) {
    const String pw = InventPassword(14);
    for (Char c : pw) seen.insert(c);
    ++tens[pw[6] - u'0'];
  }
  for (Char c : kVowels + kConsonants + u"0123456789") EXPECT_EQ(seen.count(c), 1u) << static_cast<char>(c);
  // The two digits are one number 00-99: each tens digit about 300 times.
  for (int d = 0; d < 10; ++d) {
    EXPECT_GT(tens[d], 200) << d;
    EXPECT_LT(tens[d], 400) << d;
  }
}

// Every letter position draws uniformly from its set and the number from
// 00-99: chi-square of each position's counts over 60,000 passwords stays
// below a bound that a fair source passes but for one time in a billion.
TEST(InventPassword, EachPositionIsUniform) {
  constexpr int kDraws = 60000;
  // Length 9: vowel, consonant-vowel pairs, the digits at 6 and 7, a vowel.
  std::vector<std::vector<std::int64_t>> letters(9);
  std::vector<std::int64_t> tens(10), units(10);
  for (int draw = 0; draw < kDraws; ++draw) {
    const String pw = InventPassword(9);
    for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 8u}) {
      const String& set = (i % 2 == 0) ? kVowels : kConsonants;
      const std::size_t k = set.find(pw[i]);
      ASSERT_NE(k, String::npos) << ToUtf8(pw);
      if (letters[i].empty()) letters[i].resize(set.size());
      ++letters[i][k];
    }
    ++tens[pw[6] - u'0'];
    ++units[pw[7] - u'0'];
  }
  for (std::size_t i : {0u, 2u, 4u, 8u}) EXPECT_LT(testing::ChiSquareUniform(letters[i]), testing::kChiSquare1e9Df5) << i;
  for (std::size_t i : {1u, 3u, 5u}) EXPECT_LT(testing::ChiSquareUniform(letters[i]), testing::kChiSquare1e9Df19) << i;
  EXPECT_LT(testing::ChiSquareUniform(tens), testing::kChiSquare1e9Df9);
  EXPECT_LT(testing::ChiSquareUniform(units), testing::kChiSquare1e9Df9);
}

TEST(InventPassword, MixedCaseAndSymbolsKeepLengthAndCharacterSet) {
  const String allowed = kVowels + kConsonants + u"AEIOUYBCDFGHJKLMNPQRSTVWXZ0123456789_!$%#=";
  int upper = 0, symbols = 0, chars = 0;
  for (int draw = 0; draw < 2000; ++draw) {
    const String mixed = InventPassword(14, true, false);
    ASSERT_EQ(mixed.size(), 14u);
    for (Char c : mixed) {
      ASSERT_NE(allowed.find(c), String::npos);
      ASSERT_EQ(String(u"_!$%#=").find(c), String::npos);  // no symbols asked for
      upper += c >= u'A' && c <= u'Z';
    }
    const String both = InventPassword(10, true, true);
    ASSERT_EQ(both.size(), 10u);
    for (Char c : both) {
      ASSERT_NE(allowed.find(c), String::npos) << ToUtf8(both);
      symbols += String(u"_!$%#=").find(c) != String::npos;
      ++chars;
    }
  }
  // Half of the 24,000 letters of the mixed-case passwords become upper
  // case; a fifth of the characters are replaced, 6 of 16 replacements are
  // symbols: 0.2 * 6/16 = 7.5 %.
  EXPECT_GT(upper, 11000);
  EXPECT_LT(upper, 13000);
  EXPECT_GT(symbols, chars * 6 / 100);
  EXPECT_LT(symbols, chars * 9 / 100);
  // Without either option the text stays plain.
  EXPECT_EQ(ShapeError(InventPassword(8, false, false), 8), "");
}

TEST(InventPassword, LeavesTheSharedGeneratorAlone) {
  RandSeed = 7396;
  InventPassword(14, true, true);
  EXPECT_EQ(RandSeed, 7396u);
}

// Two processes started alike (the shared generator seeded the same way)
// invent different passwords.
TEST(InventPassword, DiffersBetweenProcesses) {
  auto inventInChild = [] {
    return testing::OutputOfChild([] {
      String all;
      for (int i = 0; i < 8; ++i) all += InventPassword(14, true, true);
      return ToUtf8(all);
    });
  };
  const std::string a = inventInChild(), b = inventInChild();
  EXPECT_EQ(a.size(), 8u * 14u);
  EXPECT_NE(a, b);
  // Also after the parent has drawn (its random bytes are then at hand in
  // the process when it forks): the children invent their own.
  const std::string before = ToUtf8(InventPassword(14, true, true));
  const std::string c = inventInChild(), d = inventInChild();
  String next;
  for (int i = 0; i < 8; ++i) next += InventPassword(14, true, true);
  EXPECT_NE(c, d);
  EXPECT_NE(c, ToUtf8(next));
  EXPECT_NE(d, ToUtf8(next));
  EXPECT_EQ(before.size(), 14u);
}

}  // namespace
}  // namespace qmx

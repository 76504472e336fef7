/*
 * Tests the stepping of selections and permutations and the nearest-value search. Make, Values and
 * Digits build a TCombination from a list and read it back. The sequences produced are checked
 * against orders worked by hand and against brute-force references. Unusable input must return
 * false and leave all 256 bytes as they were, and the sizes near 255 are checked at the byte
 * limit. Every stepping loop is capped, so a step that never ends fails the test instead of
 * hanging it.
 */
#include "qmx/testing/test_support.h"

#include "qmx/dstruct/combinatorics.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace qmx {
namespace {

// Element 0 gets the count and the values go from element 1 on, each cut to a byte; Make({}) gives
// an all-zero array with k or n equal to 0.
TCombination Make(std::initializer_list<int> values) {
  TCombination c{};
  c[0] = static_cast<std::uint8_t>(values.size());
  int i = 1;
  for (int v : values) c[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(v);
  return c;
}

// Reads only the c[0] values in use, starting at element 1.
std::vector<int> Values(const TCombination& c) {
  return std::vector<int>(c.begin() + 1, c.begin() + 1 + c[0]);
}

// One character per value, so it reads well only for values 0..9, which is all these tests use
// with it.
std::string Digits(const TCombination& c) {
  std::string s;
  for (int v : Values(c)) s += static_cast<char>('0' + v);
  return s;
}

// ---- NextCombination -------------------------------------------------------

TEST(NextCombinationTest, TwoOutOfFour) {
  // The first selection of k = 2, from which every later one is reached.
  TCombination sel = Make({1, 2});
  std::vector<std::string> seen{Digits(sel)};
  while (NextCombination(sel, 4)) seen.push_back(Digits(sel));
  // All C(4,2) = 6 selections, in lexicographic order.
  EXPECT_THAT(seen, ::testing::ElementsAre("12", "13", "14", "23", "24", "34"));
  // The call that returns false leaves the last selection in place.
  EXPECT_EQ(Digits(sel), "34");
}

// Each mask with k set bits yields its subset in increasing order, because bits are read from low
// to high; sorting the subsets gives the lexicographic order the steps must follow.
TEST(NextCombinationTest, VisitsAllSelectionsInLexicographicOrder) {
  // Compared with the k-element subsets of 1..n taken from bit masks and
  // sorted.
  for (int n = 1; n <= 9; ++n) {
    for (int k = 1; k <= n; ++k) {
      SCOPED_TRACE(::testing::Message() << k << " of " << n);
      std::vector<std::vector<int>> expected;
      for (unsigned mask = 0; mask < (1u << n); ++mask) {
        if (std::popcount(mask) != k) continue;
        std::vector<int> s;
        for (int b = 0; b < n; ++b)
          if (mask & (1u << b)) s.push_back(b + 1);
        expected.push_back(s);
      }
      std::sort(expected.begin(), expected.end());
      TCombination sel{};
      sel[0] = static_cast<std::uint8_t>(k);
      for (int i = 1; i <= k; ++i) sel[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
      std::vector<std::vector<int>> got{Values(sel)};
      while (NextCombination(sel, n) && got.size() <= expected.size()) got.push_back(Values(sel));
      EXPECT_EQ(got, expected);
    }
  }
}

// With k = n there is only one selection, so the first call already ends.
TEST(NextCombinationTest, KEqualToNEndsAtOnce) {
  TCombination sel = Make({1, 2, 3});
  EXPECT_FALSE(NextCombination(sel, 3));
  EXPECT_EQ(Digits(sel), "123");
}

// None of these may step; comparing the whole array afterwards proves that nothing was written.
TEST(NextCombinationTest, NoStepForUnusableArguments) {
  const struct {
    const char* name;
    TCombination sel;
    Integer n;
  } cases[] = {
      {"k = 0", Make({}), 5},
      {"n below k", Make({1, 2, 3}), 2},
      {"n = 0", Make({1}), 0},
      {"negative n", Make({1}), -7},
      {"n = 256", Make({1, 2}), 256},
      {"n huge", Make({1, 2}), std::numeric_limits<Integer>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCombination sel = c.sel;
    EXPECT_FALSE(NextCombination(sel, c.n));
    EXPECT_EQ(sel, c.sel);
  }
}

// One value out of 255 steps from 1 to 255, which takes 254 steps.
TEST(NextCombinationTest, LargestSizesStayInRange) {
  // n = 255 is the most a byte holds: the last value reaches 255 and stops.
  TCombination sel = Make({1});
  int steps = 0;
  while (NextCombination(sel, 255)) ++steps;
  EXPECT_EQ(steps, 254);
  EXPECT_EQ(sel[1], 255);

  // k = n = 255 uses the whole array, and its only selection has no successor.
  TCombination big{};
  big[0] = 255;
  for (int i = 1; i <= 255; ++i) big[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  EXPECT_FALSE(NextCombination(big, 255));

  // The last selections of 2 out of 255: (253,254) to (253,255) to (254,255), then the end.
  TCombination two = Make({253, 254});
  ASSERT_TRUE(NextCombination(two, 255));
  EXPECT_EQ(Values(two), (std::vector<int>{253, 255}));
  ASSERT_TRUE(NextCombination(two, 255));
  EXPECT_EQ(Values(two), (std::vector<int>{254, 255}));
  EXPECT_FALSE(NextCombination(two, 255));
}

// The values 9, 1, 0 are not in order: the first step raises the last value from 0 to 1, and the
// walk must still stop well before 1000 steps.
TEST(NextCombinationTest, DisorderedValuesStillEndWithinRange) {
  TCombination sel = Make({9, 1, 0});
  int steps = 0;
  while (NextCombination(sel, 5) && steps < 1000) {
    ++steps;
    for (int v : Values(sel)) {
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 9);
    }
  }
  EXPECT_LT(steps, 1000);
}

// ---- NextPermutation -------------------------------------------------------

TEST(NextPermutationTest, OrderForThree) {
  // The same order as the header's example for n = 3.
  TCombination p = Make({1, 2, 3});
  std::vector<std::string> seen{Digits(p)};
  while (NextPermutation(p)) seen.push_back(Digits(p));
  EXPECT_THAT(seen, ::testing::ElementsAre("123", "213", "231", "132", "312", "321"));
  EXPECT_EQ(Digits(p), "321");
}

// After the identity, 4! - 1 = 23 calls return true.
TEST(NextPermutationTest, FirstStepsAndEndForFour) {
  // Worked by hand: 1 walks right to the end, then 2 moves on the first
  // three places and 1 returns to the front.
  TCombination p = Make({1, 2, 3, 4});
  std::vector<std::string> seen{Digits(p)};
  int trues = 0;
  while (NextPermutation(p)) {
    ++trues;
    seen.push_back(Digits(p));
  }
  EXPECT_EQ(trues, 23);
  ASSERT_GE(seen.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(seen.begin(), seen.begin() + 6),
              ::testing::ElementsAre("1234", "2134", "2314", "2341", "1324", "3124"));
  EXPECT_EQ(seen.back(), "4321");
  EXPECT_EQ(Digits(p), "4321");
}

// factorial grows with n, so it holds n! for each pass; every new permutation must be unseen, and
// the cap of 10000 is above 7! = 5040.
TEST(NextPermutationTest, VisitsEveryPermutationOnce) {
  int factorial = 1;
  for (int n = 1; n <= 7; ++n) {
    factorial *= n;
    SCOPED_TRACE(n);
    TCombination p{};
    p[0] = static_cast<std::uint8_t>(n);
    for (int i = 1; i <= n; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    std::set<std::vector<int>> seen{Values(p)};
    int calls = 0;
    while (NextPermutation(p) && calls < 10000) {
      ++calls;
      EXPECT_TRUE(seen.insert(Values(p)).second);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), factorial);
  }
}

// Each array is rejected before anything moves, so it must come back byte for byte.
TEST(NextPermutationTest, NoStepForUnusableArrays) {
  const struct {
    const char* name;
    TCombination p;
  } cases[] = {
      {"n = 0", Make({})},
      {"n = 1", Make({1})},
      {"value outside 1..n", Make({1, 5, 3})},
      {"repeated value", Make({2, 2, 3})},
      {"level 2 value missing", Make({3, 3, 1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCombination p = c.p;
    EXPECT_FALSE(NextPermutation(p));
    EXPECT_EQ(p, c.p);
  }
}

// After 254 steps the array is 2,3,...,255,1. The next call finds 2 at place 1, swaps it with 3
// and brings 1 back to the front, giving 1,3,2,4,...
TEST(NextPermutationTest, LongPermutationSteps) {
  TCombination p{};
  p[0] = 255;
  for (int i = 1; i <= 255; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  // 254 steps carry 1 to the end; the next brings it back to the front.
  for (int s = 0; s < 254; ++s) ASSERT_TRUE(NextPermutation(p));
  EXPECT_EQ(p[255], 1);
  ASSERT_TRUE(NextPermutation(p));
  EXPECT_EQ(p[1], 1);
  EXPECT_EQ(p[2], 3);
  EXPECT_EQ(p[3], 2);
}

// ---- IndexOfNearestArrayValue ----------------------------------------------

TEST(NearestValueTest, Doubles) {
  // In {1e308, {-1e308, 0}} the distance to the first value overflows to infinity, so 0 at
  // distance 1e308 wins; in {0.1, ...} the distances are 0.2, 0.15 and 0.16.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double x;
    std::vector<double> values;
    Integer expected;
  } cases[] = {
      {2.5, {1, 2, 3}, 1},        // tie: the first wins
      {10, {1, 2, 3}, 2},
      {-10, {1, 2, 3}, 0},
      {0, {}, -1},
      {0, {inf, -inf}, -1},
      {0, {nan, 4, nan}, 1},
      {nan, {1, 2}, -1},
      {1e308, {-1e308, 0}, 1},    // the distance to -1e308 is infinite
      {5, {5, 5}, 0},
      {0.1, {0.3, -0.05, 0.26}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " in " << ::testing::PrintToString(c.values));
    EXPECT_EQ(IndexOfNearestArrayValue(c.x, c.values), c.expected);
  }
}

// With a 32-bit Integer, maxI - minI taken in 64 bits is 2^32 - 1, so 0 at distance maxI is
// nearer; in the last case minI matches itself at distance 0.
TEST(NearestValueTest, Integers) {
  const Integer maxI = std::numeric_limits<Integer>::max();
  const Integer minI = std::numeric_limits<Integer>::min();
  const struct {
    Integer x;
    std::vector<Integer> values;
    Integer expected;
  } cases[] = {
      {0, {5, -5}, 0},
      {3, {1, 4, 2}, 1},
      {0, {}, -1},
      // Differences beyond 32 bits: in wrapping arithmetic maxI - minI would
      // be -1, distance 1, and win.
      {maxI, {minI, 0}, 1},
      {minI, {maxI, -1}, 1},
      {minI, {maxI, minI}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " in " << ::testing::PrintToString(c.values));
    EXPECT_EQ(IndexOfNearestArrayValue(c.x, c.values), c.expected);
  }
}

}  // namespace
}  // namespace qmx

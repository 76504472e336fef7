#include "qmx/testing/test_support.h"

#include <cstdint>
#include <string>
#include <vector>

#include "qmx/platform/internal/uniform_draw.h"
#include "qmx/platform/secure_random.h"
#include "qmx/testing/chi_square.h"
#include "qmx/testing/child_process.h"

namespace qmx {
namespace {

// ---- Uniform integers from words --------------------------------------------

// Every 8-bit word fed once, in order: the accepted ones give each result
// exactly equally often, for every range, and the rejected ones are the top
// 256 mod range words.
TEST(UniformBelow, EveryWordOnceGivesEveryResultEquallyOften) {
  for (unsigned range = 1; range <= 255; ++range) {
    SCOPED_TRACE(range);
    const std::uint64_t accepted = detail::AcceptedWords<std::uint8_t>(static_cast<std::uint8_t>(range));
    ASSERT_EQ(accepted, 256u - 256u % range);
    std::vector<std::int64_t> counts(range);
    unsigned next = 0;
    auto draw = [&next] { return static_cast<std::uint8_t>(next++); };
    while (next < accepted) ++counts[detail::UniformBelow<std::uint8_t>(static_cast<std::uint8_t>(range), draw)];
    for (unsigned r = 0; r < range; ++r) ASSERT_EQ(counts[r], static_cast<std::int64_t>(accepted / range)) << r;
  }
}

// Words in the incomplete last block are thrown away and the next word is
// drawn; modulo alone would return them.
TEST(UniformBelow, RejectsTheWordsOfTheIncompleteLastBlock) {
  const struct {
    std::uint32_t range;
    std::vector<std::uint32_t> words;
    std::uint32_t result;
  } cases[] = {
      {3, {0xFFFFFFFFu, 7}, 1},                             // 2^32 mod 3 = 1: only the top word goes
      {3, {0xFFFFFFFEu}, 0xFFFFFFFEu % 3},                  // the word below it stays
      {100, {0xFFFFFFFFu, 0xFFFFFFA0u, 0xFFFFFF9Fu}, 99},   // 2^32 mod 100 = 96 words go
      {0x80000001u, {0x80000001u, 0xFFFFFFFFu, 0x80000000u}, 0x80000000u},  // half of all words go
      {0x80000000u, {0xFFFFFFFFu}, 0x7FFFFFFFu},            // a power of two rejects nothing
      {0xFFFFFFFFu, {0xFFFFFFFFu, 0xFFFFFFFEu}, 0xFFFFFFFEu},
      {1, {12345}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    std::size_t used = 0;
    auto draw = [&] { return c.words.at(used++); };
    EXPECT_EQ(detail::UniformBelow<std::uint32_t>(c.range, draw), c.result);
    EXPECT_EQ(used, c.words.size());
  }
  auto never = []() -> std::uint32_t { throw std::logic_error("range 0 draws nothing"); };
  EXPECT_EQ(detail::UniformBelow<std::uint32_t>(0, never), 0u);
}

// ---- The buffered system source ---------------------------------------------

TEST(SecureRandom, StaysInRangeAndIsUniform) {
  EXPECT_EQ(SecureRandomBelow(0), 0u);
  EXPECT_EQ(SecureRandomBelow(1), 0u);
  for (std::uint32_t range : {2u, 7u, 0x80000001u, 0xFFFFFFFFu}) {
    for (int i = 0; i < 1000; ++i) ASSERT_LT(SecureRandomBelow(range), range);
  }
  // Enough draws to refill the pool many times over.
  std::vector<std::int64_t> counts(20);
  for (int i = 0; i < 400000; ++i) ++counts[SecureRandomBelow(20)];
  EXPECT_LT(testing::ChiSquareUniform(counts), testing::kChiSquare1e9Df19);

  std::vector<std::int64_t> tenths(10);
  double sum = 0;
  for (int i = 0; i < 100000; ++i) {
    const double f = SecureRandomFloat();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
    ++tenths[static_cast<std::size_t>(f * 10)];
    sum += f;
  }
  EXPECT_LT(testing::ChiSquareUniform(tenths), testing::kChiSquare1e9Df9);
  EXPECT_NEAR(sum / 100000, 0.5, 0.01);
}

// Consecutive draws are independent: pairs of dice throws fill the 36
// cells evenly. A pool that handed out a word twice, or bytes of a word
// again in the next one, fails this.
TEST(SecureRandom, ConsecutiveDrawsAreIndependent) {
  std::vector<std::int64_t> pairs(36);
  for (int i = 0; i < 360000; ++i) {
    const std::uint32_t a = SecureRandomBelow(6);
    const std::uint32_t b = SecureRandomBelow(6);
    ++pairs[a * 6 + b];
  }
  EXPECT_LT(testing::ChiSquareUniform(pairs), testing::kChiSquare1e9Df35);
}

// `count` 32-bit values drawn in a child process, as text.
std::string DrawInChild(int count) {
  return testing::OutputOfChild([count] {
    std::string out;
    for (int i = 0; i < count; ++i) out += std::to_string(SecureRandomBelow(0xFFFFFFFFu)) + " ";
    return out;
  });
}

// The parent's pool is full when it forks: the children must not draw the
// bytes the parent will draw next, nor the same as each other.
TEST(SecureRandom, ForkedChildrenDoNotRepeatTheParentsBytes) {
  SecureRandomBelow(10);  // fills this thread's pool
  const std::string first = DrawInChild(16);
  const std::string second = DrawInChild(16);
  std::string parent;
  for (int i = 0; i < 16; ++i) parent += std::to_string(SecureRandomBelow(0xFFFFFFFFu)) + " ";
  ASSERT_NE(first, "child failed");
  ASSERT_NE(second, "child failed");
  EXPECT_NE(first, second);
  EXPECT_NE(first, parent);
  EXPECT_NE(second, parent);
}

}  // namespace
}  // namespace qmx

// Turning random words into uniform integers below a bound.
//
// A word of W bits taken modulo `range` favours the small results whenever
// `range` does not divide 2^W. `UniformBelow` throws such words away: it
// accepts only words below the largest multiple of `range` that fits, so
// each result stands for the same number of words. Fed with every W-bit
// word once, the accepted words give each result equally often.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace qmx::detail {

// The number of W-bit words that UniformBelow accepts for `range` (> 0):
// the largest multiple of `range` that is at most 2^W, written so that
// 2^W itself never has to be held. Words at or above it are rejected.
template <class Word>
constexpr std::uint64_t AcceptedWords(Word range) {
  static_assert(std::is_unsigned_v<Word> && sizeof(Word) <= 4, "words of up to 32 bits");
  constexpr std::uint64_t kWords = std::uint64_t{std::numeric_limits<Word>::max()} + 1;
  return kWords - kWords % range;
}

// A uniform integer in [0, range) from the words `draw()` gives; 0 when
// range is 0. Words at or above AcceptedWords(range) are discarded and the
// next one is drawn; the chance of a rejection is below one half, so the
// expected number of words is under two.
template <class Word, class Draw>
Word UniformBelow(Word range, Draw&& draw) {
  if (range == 0) return 0;
  const std::uint64_t accepted = AcceptedWords(range);
  while (true) {
    const Word w = draw();
    if (w < accepted) return static_cast<Word>(w % range);
  }
}

}  // namespace qmx::detail

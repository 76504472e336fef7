// Pearson's chi-square statistic for tests of uniform random draws.
//
// With k equally likely outcomes and n draws, the statistic follows the
// chi-square distribution with k - 1 degrees of freedom. Tests compare it
// with a fixed bound that a fair source exceeds with a chance of about one
// in a billion (a few critical values below), so they do not fail by
// chance, while a source that favours some outcomes by a few per cent over
// a large sample lands far above the bound.
#pragma once

#include <cstdint>
#include <numeric>
#include <vector>

namespace qmx::testing {

// Critical values of chi-square at an upper tail of 1e-9, by degrees of
// freedom.
inline constexpr double kChiSquare1e9Df5 = 51;
inline constexpr double kChiSquare1e9Df9 = 61;
inline constexpr double kChiSquare1e9Df19 = 82;
inline constexpr double kChiSquare1e9Df35 = 111;

// The statistic of `counts` against equal expected counts.
inline double ChiSquareUniform(const std::vector<std::int64_t>& counts) {
  const double total = static_cast<double>(std::accumulate(counts.begin(), counts.end(), std::int64_t{0}));
  const double expected = total / static_cast<double>(counts.size());
  double sum = 0;
  for (const std::int64_t c : counts) {
    const double d = static_cast<double>(c) - expected;
    sum += d * d / expected;
  }
  return sum;
}

}  // namespace qmx::testing

#include "qmx/dstruct/combinatorics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace qmx {

namespace {
// Distances at or beyond this count as no match.
constexpr double kNoDistance = 1.7E308;
}  // namespace

bool NextCombination(TCombination& selection, Integer n) {
  const Integer k = selection[0];
  // Above 255 the values no longer fit a byte; a byte-sized loop bound would
  // never be reached.
  if (k < 1 || n < k || n > 255) return false;
  Integer j = k;
  while (j >= 1 && selection[static_cast<std::size_t>(j)] >= n - k + j) --j;
  if (j < 1) return false;
  // selection[j] < n - k + j, so every value written stays within 1..n.
  selection[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(selection[static_cast<std::size_t>(j)] + 1);
  for (Integer i = j + 1; i <= k; ++i) {
    selection[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(selection[static_cast<std::size_t>(i - 1)] + 1);
  }
  return true;
}

bool NextPermutation(TCombination& permutation) {
  const Integer n = permutation[0];
  if (n <= 1) return false;
  // Each of 1..n exactly once; anything else is no permutation to advance.
  std::array<bool, 256> present{};
  for (Integer i = 1; i <= n; ++i) {
    const std::uint8_t value = permutation[static_cast<std::size_t>(i)];
    if (value < 1 || value > n || present[value]) return false;
    present[value] = true;
  }
  // Find the level v whose value can still move right: on each level below
  // it, the value sits at the last place of that level's positions. All is
  // checked before anything moves, so a failing call changes nothing.
  Integer v = 1;
  Integer a = n;
  Integer q = 0;
  for (;;) {
    if (a <= 1) return false;
    const auto first = permutation.begin() + 1;
    const auto found = std::find(first, first + a, static_cast<std::uint8_t>(v));
    if (found == first + a) return false;
    q = static_cast<Integer>(found - first) + 1;
    if (q < a) break;
    ++v;
    --a;
  }
  std::swap(permutation[static_cast<std::size_t>(q)], permutation[static_cast<std::size_t>(q + 1)]);
  // Back down the levels: each value w moves from the last of its places to
  // the front, the others shifting one place right.
  for (Integer w = v - 1; w >= 1; --w) {
    const Integer last = n + 1 - w;
    std::rotate(permutation.begin() + 1, permutation.begin() + last, permutation.begin() + last + 1);
  }
  return true;
}

Integer IndexOfNearestArrayValue(Double x, std::span<const Double> values) {
  double best = kNoDistance;
  Integer result = -1;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double d = std::fabs(values[i] - x);
    if (d < best) {  // false for NaN
      best = d;
      result = static_cast<Integer>(i);
    }
  }
  return result;
}

Integer IndexOfNearestArrayValue(Integer x, std::span<const Integer> values) {
  double best = kNoDistance;
  Integer result = -1;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // In 64 bits the difference of two 32-bit values is exact.
    const double d = static_cast<double>(std::llabs(static_cast<long long>(values[i]) - x));
    if (d < best) {
      best = d;
      result = static_cast<Integer>(i);
    }
  }
  return result;
}

}  // namespace qmx

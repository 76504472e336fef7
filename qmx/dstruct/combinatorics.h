// Stepping through selections and permutations, and finding the nearest
// value in an array.
//
// A `TCombination` is a fixed array of 256 bytes: element 0 holds the number
// of values in use (k for a selection, n for a permutation), elements 1..that
// number hold the values. `NextCombination` and `NextPermutation` advance it
// in place, so a caller enumerates without allocating:
//   TCombination sel{};  sel[0] = k;  for i in 1..k: sel[i] = i;
//   do { use(sel) } while (NextCombination(sel, n));
// `IndexOfNearestArrayValue` is a linear search for the element closest to a
// value.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "qmx/foundation/types.h"

namespace qmx {

using TCombination = std::array<std::uint8_t, 256>;

// Advances a selection of k = selection[0] values out of 1..n, held in
// increasing order in selection[1..k], to the next one in lexicographic
// order, and returns True. Returns False and leaves the array unchanged
// after the last selection (n-k+1, ..., n), and for k = 0, n < k, n < 1 and
// n > 255 (values that do not fit the array). Values that break the order
// are not checked; the step still ends and writes only elements 1..k, with
// values in 1..n.
bool NextCombination(TCombination& selection, Integer n);

// Advances a permutation of 1..n (n = permutation[0]) to the next one and
// returns True. The order moves value 1 one place to the right at a time;
// when it reaches the end, the rest is advanced the same way on the first
// n - 1 places and 1 goes back to the front. From the identity, all n!
// permutations come once (for n = 3: 123, 213, 231, 132, 312, 321). Returns
// False and leaves the array unchanged after the last one, for n <= 1, and
// when the array does not hold a permutation of 1..n.
bool NextPermutation(TCombination& permutation);

// The 0-based index of the element nearest to x (the first one on ties), or
// -1 for an empty array and when every distance is at least 1.7E308 or not
// a number (infinite or NaN values).
Integer IndexOfNearestArrayValue(Double x, std::span<const Double> values);

// The same for integers. Distances are taken exactly: differences beyond 32
// bits do not wrap around.
Integer IndexOfNearestArrayValue(Integer x, std::span<const Integer> values);

}  // namespace qmx

// A constant table indexed by an integer range Lo..Hi.
//
// `TRangeArray<T, Lo, Hi>` holds one T per index Lo..Hi (an enumeration's
// values, months 1..12, numbers 0..12) and reads out-of-range indices as a
// default-constructed T instead of reading past the table: the library's
// tables answer a bad index with a neutral value (empty text, 0). Tables of
// tables nest, so `MonthShort[lgGerman][1]` reads row lgGerman, then month 1,
// and a bad index at either level gives the empty entry. The type is an
// aggregate, so tables are constexpr data with no start-up work:
//
//   inline constexpr TRangeArray<int, 1, 3> kTable{{10, 20, 30}};
//   kTable[2] == 20, kTable[0] == 0, kTable[4] == 0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qmx {

template <class T, int Lo, int Hi>
struct TRangeArray {
  static_assert(Lo <= Hi, "a range array needs at least one entry");

  static constexpr int kLow = Lo;
  static constexpr int kHigh = Hi;
  static constexpr std::size_t kCount = static_cast<std::size_t>(Hi - Lo + 1);

  // The entries, entry Lo first. Public so the table can be brace-initialised.
  std::array<T, kCount> items;

  // The entry at index i; an index outside Lo..Hi gives the neutral entry
  // (a default-constructed T), never a read outside the table.
  constexpr const T& operator[](std::int64_t i) const {
    if (i < Lo || i > Hi) return kNeutral;
    return items[static_cast<std::size_t>(i - Lo)];
  }

  // True if i is one of the table's indices.
  static constexpr bool Contains(std::int64_t i) { return i >= Lo && i <= Hi; }

  static constexpr int Low() { return Lo; }
  static constexpr int High() { return Hi; }
  static constexpr std::size_t size() { return kCount; }

  // Iteration over the entries in index order (entry Lo first).
  constexpr const T* begin() const { return items.data(); }
  constexpr const T* end() const { return items.data() + kCount; }

  // The entry that out-of-range reads return.
  static constexpr T kNeutral{};
};

}  // namespace qmx

// Ordering of Windows-1252 texts as their UTF-16 forms, without converting.
//
// Every Windows-1252 byte stands for exactly one UTF-16 code unit, but not in
// the same order (0x80 is U+20AC, above 0xA0..0xFF). The tables here give
// each byte the code unit it stands for, plain or with A-Z folded to a-z, and
// a one-byte rank that orders the folded code units, so that code-page
// records can be compared, searched and packed into integer keys exactly as
// their converted texts would compare.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qmx/platform/string.h"

namespace qmx::detail {

struct TCp1252Order {
  // The UTF-16 code unit of each byte.
  std::array<Char, 256> plain;
  // The same with A-Z folded to a-z.
  std::array<Char, 256> folded;
  // 1..230: the position of `folded[b]` among the distinct folded code
  // units; 0 is left free to pad short texts in packed keys.
  std::array<std::uint8_t, 256> foldedRank;
};

// The tables, built once.
const TCp1252Order& Cp1252Order();

// Compares two code-page texts by the code units `units` gives their bytes:
// negative, 0 or positive; a prefix sorts first.
inline int CompareCp1252(std::string_view a, std::string_view b, const Char* units) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  const auto* pa = reinterpret_cast<const std::uint8_t*>(a.data());
  const auto* pb = reinterpret_cast<const std::uint8_t*>(b.data());
  for (std::size_t i = 0; i < n; ++i) {
    if (pa[i] != pb[i]) {
      const Char ua = units[pa[i]];
      const Char ub = units[pb[i]];
      if (ua != ub) return ua < ub ? -1 : 1;
    }
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Compares the UTF-16 text `text` (already folded when `units` folds) with a
// code-page text read through `units`: negative, 0 or positive.
inline int CompareTextWithCp1252(StringView text, std::string_view bytes, const Char* units) {
  const std::size_t n = text.size() < bytes.size() ? text.size() : bytes.size();
  const auto* pb = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t i = 0; i < n; ++i) {
    const Char ub = units[pb[i]];
    if (text[i] != ub) return text[i] < ub ? -1 : 1;
  }
  if (text.size() == bytes.size()) return 0;
  return text.size() < bytes.size() ? -1 : 1;
}

// The first 8 folded ranks of a code-page text packed big-endian, padded
// with 0: two keys order as the folded texts do, except that equal keys with
// a non-zero last byte leave the ninth character on to decide.
inline std::uint64_t PackedFoldedPrefix(std::string_view bytes, const std::uint8_t* rank) {
  std::uint64_t key = 0;
  const std::size_t n = bytes.size() < 8 ? bytes.size() : 8;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t i = 0; i < n; ++i) key |= static_cast<std::uint64_t>(rank[p[i]]) << (56 - 8 * i);
  return key;
}

}  // namespace qmx::detail

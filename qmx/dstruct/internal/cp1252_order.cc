/*
 * Builds the Windows-1252 ordering tables once: each byte's UTF-16 code unit, its folded unit, and
 * the rank of that folded unit among all distinct folded units. Cp1252Order holds them in a
 * function-local static, which is built on the first call.
 */
#include "qmx/dstruct/internal/cp1252_order.h"

#include <algorithm>
#include <vector>

namespace qmx::detail {

namespace {

TCp1252Order BuildOrder() {
  TCp1252Order order{};
  std::vector<Char> distinct;
  for (int b = 0; b < 256; ++b) {
    const Char unit = Cp1252ToChar(static_cast<std::uint8_t>(b));
    order.plain[static_cast<std::size_t>(b)] = unit;
    order.folded[static_cast<std::size_t>(b)] = AsciiLower(unit);
    distinct.push_back(AsciiLower(unit));
  }
  std::sort(distinct.begin(), distinct.end());
  // Duplicates are dropped so that bytes whose folded units are equal share one rank.
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  for (int b = 0; b < 256; ++b) {
    const Char unit = order.folded[static_cast<std::size_t>(b)];
    const auto at = std::lower_bound(distinct.begin(), distinct.end(), unit) - distinct.begin();
    // Ranks start at 1, with the smallest folded unit getting 1, so 0 stays free for padding.
    order.foldedRank[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(at + 1);
  }
  return order;
}

}  // namespace

const TCp1252Order& Cp1252Order() {
  static const TCp1252Order order = BuildOrder();
  return order;
}

}  // namespace qmx::detail

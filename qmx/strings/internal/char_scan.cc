/*
 * Plain-loop scans that the vector versions in the header must agree with: each gives the first
 * matching index or n, or a bit mask of matches, and folding lower-cases only the text unit.
 */
#include "qmx/strings/internal/char_scan.h"

namespace qmx::detail {

std::size_t FindChar16Portable(const Char* p, std::size_t n, Char c) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == c) return i;
  }
  return n;
}

std::size_t FindChar16FoldedPortable(const Char* p, std::size_t n, Char c) {
  for (std::size_t i = 0; i < n; ++i) {
    if (AsciiLower(p[i]) == c) return i;
  }
  return n;
}

std::uint64_t CharMask64Portable(const Char* p, std::size_t n, Char c, bool folded) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if ((folded ? AsciiLower(p[i]) : p[i]) == c) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

}  // namespace qmx::detail

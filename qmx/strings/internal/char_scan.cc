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

}  // namespace qmx::detail

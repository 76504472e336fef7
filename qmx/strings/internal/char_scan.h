// Finding one UTF-16 code unit in a stretch of text, the inner loop of the
// regular-expression search's start scan and required-literal check.
//
// FindChar16 compares eight code units at a time where the processor has
// 128-bit integer vectors (every x86-64 one); FindChar16Portable is the
// plain loop it must agree with, and the one used elsewhere. The folded
// variants find a unit that equals `c` after ASCII lower-casing of the
// text, for searches that ignore case (c is then a pattern character,
// already lower-cased where it is a letter).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qmx/platform/string.h"

namespace qmx::detail {

// The index of the first p[i] == c with i < n, or n when there is none.
std::size_t FindChar16Portable(const Char* p, std::size_t n, Char c);

// The index of the first i < n with AsciiLower(p[i]) == c, or n.
std::size_t FindChar16FoldedPortable(const Char* p, std::size_t n, Char c);

// Bit i set where p[i] == c (with `folded`, where AsciiLower(p[i]) == c),
// for i < n <= 64.
std::uint64_t CharMask64Portable(const Char* p, std::size_t n, Char c, bool folded);

#if defined(__SSE2__)

// Eight units at a time against one or two needles (a lower-case letter
// and its capital). A tail shorter than eight is covered by one more load
// that ends at the end of the stretch (its lanes already looked at are
// dropped); only stretches of fewer than eight units go through the plain
// loop. Inline: the search calls it for every start position it looks for.
inline std::size_t FindEitherChar16(const Char* p, std::size_t n, Char a, Char b) {
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] == a || p[i] == b) return i;
    }
    return n;
  }
  const __m128i na = _mm_set1_epi16(static_cast<short>(a));
  const __m128i nb = _mm_set1_epi16(static_cast<short>(b));
  const auto hits = [&](std::size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, na), _mm_cmpeq_epi16(v, nb))));
  };
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const unsigned mask = hits(i);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
  }
  if (i < n) {
    // Lanes n - 8 .. i - 1 were looked at already.
    const unsigned mask = hits(n - 8) >> (2 * (i - (n - 8)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
  }
  return n;
}

inline std::size_t FindChar16(const Char* p, std::size_t n, Char c) { return FindEitherChar16(p, n, c, c); }

inline std::size_t FindChar16Folded(const Char* p, std::size_t n, Char c) {
  // No text unit lower-cases to a capital letter.
  if (c >= u'A' && c <= u'Z') return n;
  if (c >= u'a' && c <= u'z') return FindEitherChar16(p, n, c, static_cast<Char>(c - 32));
  return FindEitherChar16(p, n, c, c);
}

// Sixteen units per step (two compares packed to bytes); the rest of
// fewer than sixteen through the plain loop.
inline std::uint64_t CharMask64(const Char* p, std::size_t n, Char c, bool folded) {
  if (folded && c >= u'A' && c <= u'Z') return 0;
  const Char other = (folded && c >= u'a' && c <= u'z') ? static_cast<Char>(c - 32) : c;
  const __m128i na = _mm_set1_epi16(static_cast<short>(c));
  const __m128i nb = _mm_set1_epi16(static_cast<short>(other));
  std::uint64_t mask = 0;
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
    const __m128i eqLo = _mm_or_si128(_mm_cmpeq_epi16(lo, na), _mm_cmpeq_epi16(lo, nb));
    const __m128i eqHi = _mm_or_si128(_mm_cmpeq_epi16(hi, na), _mm_cmpeq_epi16(hi, nb));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(eqLo, eqHi)));
    mask |= static_cast<std::uint64_t>(bits & 0xFFFFu) << i;
  }
  for (; i < n; ++i) {
    if (p[i] == c || p[i] == other) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

#else

inline std::uint64_t CharMask64(const Char* p, std::size_t n, Char c, bool folded) {
  return CharMask64Portable(p, n, c, folded);
}
inline std::size_t FindChar16(const Char* p, std::size_t n, Char c) { return FindChar16Portable(p, n, c); }
inline std::size_t FindChar16Folded(const Char* p, std::size_t n, Char c) { return FindChar16FoldedPortable(p, n, c); }

#endif

}  // namespace qmx::detail

// The SHA-1 compression function with the x86 SHA extensions.
//
// One register holds A, B, C, D (A in the top 32 bits); E travels in the top
// 32 bits of a second register, whose lower lanes stay zero, alternating
// between two registers as each group of four rounds derives the next E.
// Message words are loaded byte-swapped with word 0 in the top lane, and the
// schedule W[i] = rol1(W[i-3] ^ W[i-8] ^ W[i-14] ^ W[i-16]) is built four
// words at a time: SHA1MSG1 gives W[i-16] ^ W[i-14], a plain XOR adds
// W[i-8], and SHA1MSG2 adds W[i-3] and rotates. Group g of four rounds uses
// the words of m[g % 4] and round function g / 5; while it runs, the group
// prepares m for g + 1 (MSG2), g + 2 (XOR) and g + 3 (MSG1).
#include "qmx/dstruct/internal/checksum_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace qmx::detail {
namespace {

#define QMX_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// The four rounds of group G. E_IN carries the group's E (A of four rounds
// before, not yet rotated, except in group 0); E_OUT keeps A as it stands
// before these rounds, from which the next group's E comes.
#define QMX_SHA1_GROUP(G, E_IN, E_OUT)                                           \
  do {                                                                           \
    if constexpr ((G) == 0) {                                                    \
      E_IN = _mm_add_epi32(E_IN, m[0]);                                          \
    } else {                                                                     \
      E_IN = _mm_sha1nexte_epu32(E_IN, m[(G) % 4]);                              \
    }                                                                            \
    E_OUT = abcd;                                                                \
    if constexpr ((G) >= 3 && (G) <= 18) {                                       \
      m[((G) + 1) % 4] = _mm_sha1msg2_epu32(m[((G) + 1) % 4], m[(G) % 4]);      \
    }                                                                            \
    abcd = _mm_sha1rnds4_epu32(abcd, E_IN, (G) / 5);                             \
    if constexpr ((G) >= 1 && (G) <= 16) {                                       \
      m[((G) + 3) % 4] = _mm_sha1msg1_epu32(m[((G) + 3) % 4], m[(G) % 4]);       \
    }                                                                            \
    if constexpr ((G) >= 2 && (G) <= 17) {                                       \
      m[((G) + 2) % 4] = _mm_xor_si128(m[((G) + 2) % 4], m[(G) % 4]);           \
    }                                                                            \
  } while (false)

}  // namespace

QMX_SHA_TARGET void Sha1BlocksShaNi(std::uint32_t state[5], const std::uint8_t* data, std::size_t blocks) {
  // Reverses all 16 bytes: each word becomes big-endian and word 0 moves to
  // the top lane.
  const __m128i swap = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  __m128i e1 = _mm_setzero_si128();

  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abcdSaved = abcd;
    const __m128i eSaved = e0;
    __m128i m[4];
    for (int i = 0; i < 4; ++i) {
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), swap);
    }
    QMX_SHA1_GROUP(0, e0, e1);
    QMX_SHA1_GROUP(1, e1, e0);
    QMX_SHA1_GROUP(2, e0, e1);
    QMX_SHA1_GROUP(3, e1, e0);
    QMX_SHA1_GROUP(4, e0, e1);
    QMX_SHA1_GROUP(5, e1, e0);
    QMX_SHA1_GROUP(6, e0, e1);
    QMX_SHA1_GROUP(7, e1, e0);
    QMX_SHA1_GROUP(8, e0, e1);
    QMX_SHA1_GROUP(9, e1, e0);
    QMX_SHA1_GROUP(10, e0, e1);
    QMX_SHA1_GROUP(11, e1, e0);
    QMX_SHA1_GROUP(12, e0, e1);
    QMX_SHA1_GROUP(13, e1, e0);
    QMX_SHA1_GROUP(14, e0, e1);
    QMX_SHA1_GROUP(15, e1, e0);
    QMX_SHA1_GROUP(16, e0, e1);
    QMX_SHA1_GROUP(17, e1, e0);
    QMX_SHA1_GROUP(18, e0, e1);
    QMX_SHA1_GROUP(19, e1, e0);
    // e0 holds A from four rounds before the end; E after the last round is
    // that A rotated, which SHA1NEXTE forms while adding the saved E.
    e0 = _mm_sha1nexte_epu32(e0, eSaved);
    abcd = _mm_add_epi32(abcd, abcdSaved);
  }

  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

#undef QMX_SHA1_GROUP

}  // namespace qmx::detail

#else  // no x86: the accelerated name leads to the portable kernel

namespace qmx::detail {
void Sha1BlocksShaNi(std::uint32_t state[5], const std::uint8_t* data, std::size_t blocks) {
  Sha1BlocksPortable(state, data, blocks);
}
}  // namespace qmx::detail

#endif

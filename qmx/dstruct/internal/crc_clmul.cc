// CRC-16 and CRC-32 by folding with carry-less multiplication.
//
// A message is a polynomial over GF(2); its CRC (from a zero register) is
// that polynomial times x^w modulo the generator P, so any block may be
// replaced by a shorter polynomial of the same residue. Four 128-bit
// accumulators walk over the data 64 bytes at a time: an accumulator A that
// lies D bits before the next block of its lane is split into halves,
// A = Ah x^64 + Al, and A x^D is congruent to Ah (x^(D+64) mod P) +
// Al (x^D mod P), two 64 x w-bit products that fit in 128 bits and are added
// to that block. At the end the four lanes fold into one 128-bit block R,
// and the register over (R, remaining bytes) is the register over the whole
// message; the portable kernel finishes those last 16 + fewer than 16 bytes.
//
// The CRC-16 is processed most significant bit first, so its blocks are
// byte-reversed into integers whose bit i is the coefficient of x^i and the
// products come out right as they are. The CRC-32 is reflected: bit i of a
// block loaded as it stands is the coefficient of x^(127-i), a 64-bit half
// holds its coefficients in reverse, and the product of two reversed
// operands comes out shifted down by one place, which the constants absorb
// (x^(D+63) and x^(D-1) in place of x^(D+64) and x^D).
//
// The start value of the register enters by adding it to the first bytes:
// that is exactly what the byte-at-a-time step does with it.
#include "qmx/dstruct/internal/checksum_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace qmx::detail {
namespace {

// x^n mod P for a generator of degree `width` whose lower terms are `poly`,
// as an integer with bit j the coefficient of x^j.
constexpr std::uint64_t XPowMod(unsigned n, std::uint64_t poly, unsigned width) {
  const std::uint64_t top = std::uint64_t{1} << (width - 1);
  const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
  std::uint64_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    const bool carry = (r & top) != 0;
    r = (r << 1) & mask;
    if (carry) r ^= poly;
  }
  return r;
}

constexpr std::uint32_t ReverseBits32(std::uint32_t v) {
  std::uint32_t r = 0;
  for (int i = 0; i < 32; ++i) r |= ((v >> i) & 1u) << (31 - i);
  return r;
}

// A residue of the CRC-32 generator as a reflected 64-bit operand: the
// coefficient of x^j in bit 63 - j.
constexpr std::uint64_t Reflected32(std::uint64_t residue) {
  return static_cast<std::uint64_t>(ReverseBits32(static_cast<std::uint32_t>(residue))) << 32;
}

constexpr std::uint64_t kPoly16 = 0x1021;
constexpr std::uint64_t kPoly32 = 0x04C11DB7;

// Fold constants {for the low half, for the high half} for a distance of D
// bits between an accumulator and the block it is added to.
struct FoldConstants {
  std::uint64_t lo;
  std::uint64_t hi;
};

constexpr FoldConstants Crc16Fold(unsigned d) { return {XPowMod(d, kPoly16, 16), XPowMod(d + 64, kPoly16, 16)}; }
// In a reflected block the low half holds the high-order coefficients.
constexpr FoldConstants Crc32Fold(unsigned d) {
  return {Reflected32(XPowMod(d + 63, kPoly32, 32)), Reflected32(XPowMod(d - 1, kPoly32, 32))};
}

constexpr FoldConstants kCrc16By512 = Crc16Fold(512);
constexpr FoldConstants kCrc16By128 = Crc16Fold(128);
constexpr FoldConstants kCrc32By512 = Crc32Fold(512);
constexpr FoldConstants kCrc32By128 = Crc32Fold(128);

// Below this many bytes the setup does not pay.
constexpr std::size_t kMinFoldBytes = 128;

#define QMX_CLMUL_TARGET __attribute__((target("pclmul,ssse3,sse4.1")))

QMX_CLMUL_TARGET inline __m128i Constants(FoldConstants k) {
  return _mm_set_epi64x(static_cast<long long>(k.hi), static_cast<long long>(k.lo));
}

// A x^D reduced to at most 96 bits, added to `next`.
QMX_CLMUL_TARGET inline __m128i Fold(__m128i a, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(a, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(a, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// The four lanes folded together, then every remaining whole block.
// `load` gives a block in the kernel's integer form.
template <typename Load>
QMX_CLMUL_TARGET inline __m128i FoldAll(__m128i first, const std::uint8_t*& data, std::size_t& count,
                                        __m128i k512, __m128i k128, Load load) {
  __m128i x0 = first;
  __m128i x1 = load(data + 16);
  __m128i x2 = load(data + 32);
  __m128i x3 = load(data + 48);
  data += 64;
  count -= 64;
  while (count >= 64) {
    x0 = Fold(x0, k512, load(data));
    x1 = Fold(x1, k512, load(data + 16));
    x2 = Fold(x2, k512, load(data + 32));
    x3 = Fold(x3, k512, load(data + 48));
    data += 64;
    count -= 64;
  }
  __m128i x = Fold(x0, k128, x1);
  x = Fold(x, k128, x2);
  x = Fold(x, k128, x3);
  while (count >= 16) {
    x = Fold(x, k128, load(data));
    data += 16;
    count -= 16;
  }
  return x;
}

QMX_CLMUL_TARGET inline __m128i ByteReverse() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

}  // namespace

QMX_CLMUL_TARGET std::uint16_t Crc16UpdateClmul(std::uint16_t crc, const std::uint8_t* data, std::size_t count) {
  if (count < kMinFoldBytes) return Crc16UpdatePortable(crc, data, count);
  const __m128i reverse = ByteReverse();
  const auto load = [reverse](const std::uint8_t* p) QMX_CLMUL_TARGET {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
  };
  // The register adds to the first two bytes, the top 16 bits of the block.
  const __m128i first = _mm_xor_si128(load(data), _mm_set_epi64x(static_cast<long long>(std::uint64_t{crc} << 48), 0));
  const __m128i x = FoldAll(first, data, count, Constants(kCrc16By512), Constants(kCrc16By128), load);
  alignas(16) std::uint8_t block[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(block), _mm_shuffle_epi8(x, reverse));
  return Crc16UpdatePortable(Crc16UpdatePortable(0, block, 16), data, count);
}

QMX_CLMUL_TARGET std::uint32_t Crc32UpdateClmul(std::uint32_t crc, const std::uint8_t* data, std::size_t count) {
  if (count < kMinFoldBytes) return Crc32UpdatePortable(crc, data, count);
  const auto load = [](const std::uint8_t* p) QMX_CLMUL_TARGET {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  // The reflected register adds to the first four bytes, the low 32 bits.
  const __m128i first = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
  const __m128i x = FoldAll(first, data, count, Constants(kCrc32By512), Constants(kCrc32By128), load);
  alignas(16) std::uint8_t block[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(block), x);
  return Crc32UpdatePortable(Crc32UpdatePortable(0, block, 16), data, count);
}

}  // namespace qmx::detail

#else  // no x86: the accelerated names lead to the portable kernels

namespace qmx::detail {
std::uint16_t Crc16UpdateClmul(std::uint16_t crc, const std::uint8_t* data, std::size_t count) {
  return Crc16UpdatePortable(crc, data, count);
}
std::uint32_t Crc32UpdateClmul(std::uint32_t crc, const std::uint8_t* data, std::size_t count) {
  return Crc32UpdatePortable(crc, data, count);
}
}  // namespace qmx::detail

#endif

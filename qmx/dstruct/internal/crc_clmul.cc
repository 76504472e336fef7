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
//
// The wide kernels do the same with 512-bit registers (VPCLMULQDQ under
// AVX-512): four of them walk over the data 256 bytes at a time, each a row
// of four 128-bit accumulators folded by the same constants, so the data
// streams at memory speed. They then fold into one 512-bit register, its
// four 128-bit lanes into one, and finish as the 128-bit kernels do.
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

constexpr FoldConstants kCrc16By2048 = Crc16Fold(2048);
constexpr FoldConstants kCrc32By2048 = Crc32Fold(2048);
constexpr FoldConstants kCrc16By512 = Crc16Fold(512);
constexpr FoldConstants kCrc16By128 = Crc16Fold(128);
constexpr FoldConstants kCrc32By512 = Crc32Fold(512);
constexpr FoldConstants kCrc32By128 = Crc32Fold(128);

// Below this many bytes the setup does not pay.
constexpr std::size_t kMinFoldBytes = 128;
// Below this many bytes the wide kernels leave the work to the 128-bit ones.
constexpr std::size_t kMinWideBytes = 512;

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

// floor(x^80 / P) for the CRC-16 generator P = x^16 + kPoly16: a
// polynomial of degree 64, of which the low 64 coefficients are returned
// (the x^64 term is implied).
constexpr std::uint64_t Crc16BarrettMu80() {
  // Long division of x^80 by P, one quotient bit per step from the top.
  // The remainder's window holds x^(i) .. x^(i-16); x^80 starts it.
  std::uint64_t quotient = 0;
  std::uint32_t rest = 1u << 16;  // the coefficients of x^i .. x^(i-16), with i = 80
  for (int i = 80; i >= 16; --i) {
    if ((rest & (1u << 16)) != 0) {
      if (i - 16 < 64) quotient |= std::uint64_t{1} << (i - 16);
      rest ^= (1u << 16) | static_cast<std::uint32_t>(kPoly16);
    }
    rest <<= 1;  // bring down the next (zero) coefficient
  }
  return quotient;
}

constexpr std::uint64_t kCrc16X80 = XPowMod(80, kPoly16, 16);
constexpr std::uint64_t kCrc16Mu80 = Crc16BarrettMu80();

// The CRC-16 register after the 16 bytes at `data`, from register `crc`,
// without a table: three carry-less products. The block B, with the
// register added to its top 16 bits, gives B x^16 mod P. With
// B = H x^64 + L, B x^16 is congruent to V = H (x^80 mod P) + L x^16, of
// degree below 80. Barrett reduction then gives V mod P exactly: with
// V = Vh x^16 + Vl, the quotient is q = (Vh floor(x^80 / P)) div x^64
// = Vh + ((Vh mu) div x^64), mu being the low 64 coefficients, and the
// remainder is Vl + (q P mod x^16) = Vl + (q kPoly16 mod x^16).
QMX_CLMUL_TARGET inline std::uint16_t Crc16Block(std::uint16_t crc, const std::uint8_t* data) {
  // The register's high byte goes with the first byte, its low byte with the
  // second; the block is then byte-reversed into an integer.
  const auto swapped = static_cast<int>(static_cast<std::uint16_t>((crc >> 8) | (crc << 8)));
  const __m128i raw = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), _mm_cvtsi32_si128(swapped));
  const __m128i b = _mm_shuffle_epi8(raw, ByteReverse());
  const __m128i k = _mm_set_epi64x(static_cast<long long>(kCrc16Mu80), static_cast<long long>(kCrc16X80));
  const __m128i v = _mm_xor_si128(_mm_clmulepi64_si128(b, k, 0x01), _mm_slli_si128(_mm_move_epi64(b), 2));  // H k80 + L x^16
  const __m128i vh = _mm_srli_si128(v, 2);                                                                   // V div x^16
  const __m128i q = _mm_xor_si128(_mm_srli_si128(_mm_clmulepi64_si128(vh, k, 0x10), 8), vh);
  const __m128i r = _mm_xor_si128(_mm_clmulepi64_si128(q, _mm_cvtsi32_si128(static_cast<int>(kPoly16)), 0x00), v);
  return static_cast<std::uint16_t>(_mm_cvtsi128_si32(r));
}

}  // namespace

QMX_CLMUL_TARGET std::uint16_t Crc16UpdateClmul(std::uint16_t crc, const std::uint8_t* data, std::size_t count) {
  if (count < kMinFoldBytes) {
    for (; count >= 16; data += 16, count -= 16) crc = Crc16Block(crc, data);
    return count == 0 ? crc : Crc16UpdatePortable(crc, data, count);
  }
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

QMX_CLMUL_TARGET std::uint16_t Crc16ShortClmul(std::uint16_t crc, const std::uint8_t* data, std::size_t count) {
  if (count == 16) return Crc16Block(crc, data);
  return Crc16UpdateClmul(crc, data, count);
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


#define QMX_VPCLMUL_TARGET __attribute__((target("avx512f,avx512bw,vpclmulqdq,pclmul,ssse3,sse4.1")))

namespace {

// The same fold constants in each 128-bit lane.
QMX_VPCLMUL_TARGET inline __m512i Constants512(FoldConstants k) {
  const auto lo = static_cast<long long>(k.lo);
  const auto hi = static_cast<long long>(k.hi);
  return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

// 64 bytes as they stand (the reflected CRC-32).
struct LoadWidePlain {
  QMX_VPCLMUL_TARGET __m512i operator()(const std::uint8_t* p) const { return _mm512_loadu_si512(p); }
};
struct LoadPlain {
  QMX_VPCLMUL_TARGET __m128i operator()(const std::uint8_t* p) const {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
};
// 64 bytes with each 16-byte block byte-reversed (the CRC-16).
struct LoadWideReversed {
  QMX_VPCLMUL_TARGET __m512i operator()(const std::uint8_t* p) const {
    const __m512i reverse = _mm512_set_epi64(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL, 0x0001020304050607LL,
                                             0x08090A0B0C0D0E0FLL, 0x0001020304050607LL, 0x08090A0B0C0D0E0FLL,
                                             0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    return _mm512_shuffle_epi8(_mm512_loadu_si512(p), reverse);
  }
};
struct LoadReversed {
  QMX_VPCLMUL_TARGET __m128i operator()(const std::uint8_t* p) const {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), ByteReverse());
  }
};

QMX_VPCLMUL_TARGET inline __m512i Fold512(__m512i a, __m512i k, __m512i next) {
  const __m512i lo = _mm512_clmulepi64_epi128(a, k, 0x00);
  const __m512i hi = _mm512_clmulepi64_epi128(a, k, 0x11);
  return _mm512_ternarylogic_epi64(lo, hi, next, 0x96);  // lo ^ hi ^ next
}

// As FoldAll, four 512-bit rows at a time down to one 128-bit block and
// every remaining whole 16-byte block. `load` gives 64 bytes, `load128` 16,
// both in the kernel's integer form; `count` >= 256.
template <typename Load, typename Load128>
QMX_VPCLMUL_TARGET inline __m128i FoldAllWide(__m512i first, const std::uint8_t*& data, std::size_t& count,
                                              FoldConstants by2048, FoldConstants by512, FoldConstants by128,
                                              Load load, Load128 load128) {
  __m512i x0 = first;
  __m512i x1 = load(data + 64);
  __m512i x2 = load(data + 128);
  __m512i x3 = load(data + 192);
  data += 256;
  count -= 256;
  const __m512i k2048 = Constants512(by2048);
  while (count >= 256) {
    x0 = Fold512(x0, k2048, load(data));
    x1 = Fold512(x1, k2048, load(data + 64));
    x2 = Fold512(x2, k2048, load(data + 128));
    x3 = Fold512(x3, k2048, load(data + 192));
    data += 256;
    count -= 256;
  }
  const __m512i k512 = Constants512(by512);
  __m512i x = Fold512(x0, k512, x1);
  x = Fold512(x, k512, x2);
  x = Fold512(x, k512, x3);
  while (count >= 64) {
    x = Fold512(x, k512, load(data));
    data += 64;
    count -= 64;
  }
  const __m128i k128 = Constants(by128);
  alignas(64) __m128i lanes[4];
  _mm512_store_si512(lanes, x);
  __m128i y = Fold(lanes[0], k128, lanes[1]);
  y = Fold(y, k128, lanes[2]);
  y = Fold(y, k128, lanes[3]);
  while (count >= 16) {
    y = Fold(y, k128, load128(data));
    data += 16;
    count -= 16;
  }
  return y;
}

}  // namespace

QMX_VPCLMUL_TARGET std::uint16_t Crc16UpdateVpclmul(std::uint16_t crc, const std::uint8_t* data, std::size_t count) {
  if (count < kMinFoldBytes) {
    for (; count >= 16; data += 16, count -= 16) crc = Crc16Block(crc, data);
    return count == 0 ? crc : Crc16UpdatePortable(crc, data, count);
  }
  if (count < kMinWideBytes) return Crc16UpdateClmul(crc, data, count);
  const __m128i reverse = ByteReverse();
  const LoadWideReversed load;
  const LoadReversed load128;
  // The register adds to the first two bytes, the top 16 bits of lane 0.
  const __m128i start = _mm_set_epi64x(static_cast<long long>(std::uint64_t{crc} << 48), 0);
  const __m512i first = _mm512_xor_si512(load(data), _mm512_zextsi128_si512(start));
  const __m128i x = FoldAllWide(first, data, count, kCrc16By2048, kCrc16By512, kCrc16By128, load, load128);
  alignas(16) std::uint8_t block[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(block), _mm_shuffle_epi8(x, reverse));
  return Crc16UpdatePortable(Crc16UpdatePortable(0, block, 16), data, count);
}

QMX_VPCLMUL_TARGET std::uint32_t Crc32UpdateVpclmul(std::uint32_t crc, const std::uint8_t* data, std::size_t count) {
  if (count < kMinWideBytes) return Crc32UpdateClmul(crc, data, count);
  const LoadWidePlain load;
  const LoadPlain load128;
  // The reflected register adds to the first four bytes, the low 32 bits.
  const __m512i first =
      _mm512_xor_si512(load(data), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
  const __m128i x = FoldAllWide(first, data, count, kCrc32By2048, kCrc32By512, kCrc32By128, load, load128);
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
std::uint16_t Crc16ShortClmul(std::uint16_t crc, const std::uint8_t* data, std::size_t count) {
  return Crc16UpdatePortable(crc, data, count);
}
std::uint32_t Crc32UpdateClmul(std::uint32_t crc, const std::uint8_t* data, std::size_t count) {
  return Crc32UpdatePortable(crc, data, count);
}
std::uint16_t Crc16UpdateVpclmul(std::uint16_t crc, const std::uint8_t* data, std::size_t count) {
  return Crc16UpdatePortable(crc, data, count);
}
std::uint32_t Crc32UpdateVpclmul(std::uint32_t crc, const std::uint8_t* data, std::size_t count) {
  return Crc32UpdatePortable(crc, data, count);
}
}  // namespace qmx::detail

#endif

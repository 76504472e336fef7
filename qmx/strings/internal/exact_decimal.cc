/*
 * Splits an x87 extended value into an odd mantissa m and an exponent e2, then holds |x| either as
 * a 128-bit fixed-point number or as base-10^9 limbs made by multiplying m by 2^e2 or 5^-e2. Only
 * the constructor sets state; every later call is const and reads whichever form it chose. The
 * digit writers give at least the digits asked for, plus a sticky flag for anything non-zero after
 * them. The rounding methods use those digits and that flag to round half to even.
 */
#include "qmx/strings/internal/exact_decimal.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstring>

namespace qmx::detail {
namespace {

// Any other long double layout stops the build, since the constructor reads bytes 0..7 as the
// mantissa and bytes 8..9 as sign and exponent.
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && sizeof(long double) >= 10,
              "the decomposition below reads the x87 80-bit extended layout");

constexpr std::uint64_t kBase = 1000000000u;

constexpr std::uint32_t kPow10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// 5^13 = 1220703125 is the largest power of five below 2^32, the bound MultiplySmall needs on its
// factor.
constexpr std::uint32_t kPow5[14] = {1,     5,      25,      125,     625,      3125,      15625,
                                     78125, 390625, 1953125, 9765625, 48828125, 244140625, 1220703125};

constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The fixed-point form needs fraction * 10 < 2^128; up to 60 fraction bits
// fraction * 10 even fits 64 bits, and up to 98 fraction * 10^9 fits 128.
constexpr int kMaxFixedPointFractionBits = 124;
constexpr int kMaxNarrowFractionBits = 60;
constexpr int kMaxChunkFractionBits = 98;

#ifdef __SIZEOF_INT128__
__extension__ using Wide = unsigned __int128;

// 10^n for n <= 38.
Wide Pow10Wide(int n) {
  Wide p = 1;
  // 10^19 still fits 64 bits, so whole steps of it come first; n = 25 is one step of 10^19 and six
  // steps of 10.
  for (; n >= 19; n -= 19) p *= 10000000000000000000u;
  for (; n > 0; --n) p *= 10;
  return p;
}
#endif

int DigitsOf(std::uint32_t v) {
  int n = 1;
  while (n < 9 && v >= kPow10[n]) ++n;
  return n;
}

// Writes the `n` low decimal digits of v (zero-padded) at p.
template <typename Unsigned>
void WriteDigits(Char* p, Unsigned v, int n) {
  while (n >= 2) {
    const unsigned pair = static_cast<unsigned>(v % 100) * 2;
    v /= 100;
    p[n - 1] = static_cast<Char>(kDigitPairs[pair + 1]);
    p[n - 2] = static_cast<Char>(kDigitPairs[pair]);
    n -= 2;
  }
  if (n == 1) p[0] = static_cast<Char>(u'0' + v % 10);
}

int DigitsOf64(std::uint64_t v) {
  int n = 1;
  while (n < 20 && v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

}  // namespace

ExactDecimal::ExactDecimal(long double x) {
  // x87 layout: a 64-bit mantissa with an explicit integer bit, then 15 bits
  // of biased exponent and the sign bit.
  std::uint64_t m = 0;
  std::uint16_t signExp = 0;
  std::memcpy(&m, &x, sizeof m);
  std::memcpy(&signExp, reinterpret_cast<const unsigned char*>(&x) + 8, sizeof signExp);
  const int biased = signExp & 0x7FFF;
  // Zero of either sign leaves zero_ true and allocates nothing; the rounding methods test zero_
  // before touching any digit storage.
  if (m == 0) return;  // zero
  zero_ = false;
  // Denormals (biased exponent 0) use the exponent of the smallest normal.
  int e2 = (biased == 0 ? 1 : biased) - 16383 - 63;

  // An odd mantissa: the expansion then has exactly -e2 fraction digits.
  const int tz = std::countr_zero(m);
  // Example 0.125 = 2^-3: the mantissa 2^63 has biased exponent 16380, so e2 = -66; shifting out
  // 63 zero bits leaves m = 1, e2 = -3 and fractionBits_ = 3.
  m >>= tz;
  e2 += tz;
  fractionBits_ = e2 < 0 ? -e2 : 0;

  if (gExactDecimalFixedPointEnabled && SetFixedPoint(m, e2)) return;

  // Room for m * 2^e2 or m * 5^-e2: every limb holds more than 29 bits and
  // 5 < 2^3.
  const int bits = 64 + (e2 >= 0 ? e2 : 3 * -e2);
  // Each limb carries more than 29 bits, hence bits / 29 plus two spare; the smallest denormal (m
  // = 1, e2 = -16445) gets 49399 bits and 1705 limbs.
  limbs_ = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(bits / 29 + 2));
  SetFromU64(m);
  if (e2 >= 0) {
    MultiplyPow2(e2);
  } else {
    MultiplyPow5(-e2);
  }
  // Total digits minus fraction digits: 0.125 becomes the integer 125 in one limb of 3 digits, so
  // the point sits at 3 - 3 = 0.
  pointPosition_ = topDigits_ + 9 * (limbCount_ - 1) - fractionBits_;
}

bool ExactDecimal::SetFixedPoint([[maybe_unused]] std::uint64_t m, [[maybe_unused]] int e2) {
#ifdef __SIZEOF_INT128__
  if (e2 >= 0) {
    if (std::bit_width(m) + e2 > 64) return false;
    intPart_ = m << e2;
    fraction_ = 0;
  } else {
    const int s = -e2;
    if (s > kMaxFixedPointFractionBits) return false;
    intPart_ = s < 64 ? m >> s : 0;
    fraction_ = s < 64 ? (m & ((std::uint64_t{1} << s) - 1)) : m;
  }
  fixedPoint_ = true;
  if (intPart_ != 0) {
    pointPosition_ = DigitsOf64(intPart_);
    return true;
  }
  // Below 1: consume the leading zeros of the fraction. F / 2^s has at
  // least floor((s - bitwidth(F)) * log10 2) of them (1233 / 4096 is just
  // below log10 2); one multiplication skips those, the loop the rest.
  pointPosition_ = 0;
  const int width = fraction_ >> 64 != 0 ? 64 + std::bit_width(static_cast<std::uint64_t>(fraction_ >> 64))
                                         : std::bit_width(static_cast<std::uint64_t>(fraction_));
  // Since 10^skip <= 2^(s - width), the product stays below 2^s, so the value stays below 1 and
  // fits. Example 2^-10: width 1, skip = (9 * 1233) >> 12 = 2, fraction 100 and point -2.
  const int skip = ((fractionBits_ - width) * 1233) >> 12;
  if (skip > 0) {
    fraction_ *= Pow10Wide(skip);
    pointPosition_ = -skip;
  }
  if (fractionBits_ <= kMaxNarrowFractionBits) {
    std::uint64_t f = static_cast<std::uint64_t>(fraction_);
    const std::uint64_t mask = (std::uint64_t{1} << fractionBits_) - 1;
    // m is odd, so the fraction is non-zero and a non-zero digit does come. For 2^-10: 1000 >> 10
    // = 0, so the point moves to -3; then 10000 >> 10 = 9, leaving 784.
    for (;;) {
      f *= 10;
      firstDigit_ = static_cast<int>(f >> fractionBits_);
      f &= mask;
      if (firstDigit_ != 0) break;
      --pointPosition_;
    }
    fraction_ = f;
    return true;
  }
  const Fraction mask = (Fraction{1} << fractionBits_) - 1;
  for (;;) {
    fraction_ *= 10;
    firstDigit_ = static_cast<int>(fraction_ >> fractionBits_);
    fraction_ &= mask;
    if (firstDigit_ != 0) break;
    --pointPosition_;
  }
  return true;
#else
  return false;
#endif
}

void ExactDecimal::SetFromU64(std::uint64_t v) {
  limbCount_ = 0;
  do {
    limbs_[limbCount_++] = static_cast<std::uint32_t>(v % kBase);
    v /= kBase;
  } while (v != 0);
  topDigits_ = DigitsOf(limbs_[limbCount_ - 1]);
}

void ExactDecimal::MultiplySmall(std::uint64_t factor) {
  // limb < 10^9 and factor <= 2^32, so limb * factor + carry < 2^63.
  std::uint32_t* const limbs = limbs_.get();
  std::uint64_t carry = 0;
  for (int i = 0; i < limbCount_; ++i) {
    const std::uint64_t p = limbs[i] * factor + carry;
    limbs[i] = static_cast<std::uint32_t>(p % kBase);
    carry = p / kBase;
  }
  while (carry != 0) {
    limbs[limbCount_++] = static_cast<std::uint32_t>(carry % kBase);
    carry /= kBase;
  }
  topDigits_ = DigitsOf(limbs[limbCount_ - 1]);
}

void ExactDecimal::MultiplyPow2(int e) {
  // Steps of 2^32, the largest factor MultiplySmall takes; e = 70 is two such steps and one of
  // 2^6.
  for (; e >= 32; e -= 32) MultiplySmall(std::uint64_t{1} << 32);
  if (e > 0) MultiplySmall(std::uint64_t{1} << e);
}

void ExactDecimal::MultiplyPow5(int e) {
  for (; e >= 13; e -= 13) MultiplySmall(kPow5[13]);
  if (e > 0) MultiplySmall(kPow5[e]);
}

bool ExactDecimal::LimbsBelowAreNonZero(int index) const {
  const std::uint32_t* const limbs = limbs_.get();
  for (int i = index - 1; i >= 0; --i) {
    if (limbs[i] != 0) return true;
  }
  return false;
}

int ExactDecimal::WriteDigitsFixedPoint([[maybe_unused]] Char* dst, [[maybe_unused]] int need,
                                        [[maybe_unused]] bool& sticky) const {
#ifdef __SIZEOF_INT128__
  int n = 0;
  if (intPart_ != 0) {
    n = pointPosition_;
    WriteDigits(dst, intPart_, n);
  } else {
    dst[n++] = static_cast<Char>(u'0' + firstDigit_);
  }
  if (fractionBits_ <= kMaxNarrowFractionBits) {
    // One digit per step in 64 bits (F * 10 < 2^64).
    std::uint64_t f = static_cast<std::uint64_t>(fraction_);
    const std::uint64_t mask = (std::uint64_t{1} << fractionBits_) - 1;
    while (n < need && f != 0) {
      f *= 10;
      dst[n++] = static_cast<Char>(u'0' + static_cast<int>(f >> fractionBits_));
      f &= mask;
    }
    sticky = f != 0;
    return n;
  }
  Fraction f = fraction_;
  const Fraction mask = (Fraction{1} << fractionBits_) - 1;
  if (fractionBits_ <= kMaxChunkFractionBits) {
    // Nine digits per step: F * 10^9 < 2^128.
    while (n < need && f != 0) {
      f *= kBase;
      // Each chunk is the integer f >> s, below 10^9, written zero-padded to nine digits, so up to
      // eight digits past need can appear.
      WriteDigits(dst + n, static_cast<std::uint32_t>(f >> fractionBits_), 9);
      n += 9;
      f &= mask;
    }
    sticky = f != 0;
    return n;
  }
  while (n < need && f != 0) {
    f *= 10;
    dst[n++] = static_cast<Char>(u'0' + static_cast<int>(f >> fractionBits_));
    f &= mask;
  }
  sticky = f != 0;
  return n;
#else
  return 0;
#endif
}

int ExactDecimal::WriteDigitsLimbs(Char* dst, int need, bool& sticky) const {
  int limb = limbCount_ - 1;
  WriteDigits(dst, limbs_[limb], topDigits_);
  int n = topDigits_;
  --limb;
  while (n < need && limb >= 0) {
    WriteDigits(dst + n, limbs_[limb], 9);
    n += 9;
    --limb;
  }
  // After the loop, limb indexes the highest unwritten limb, so limbs [0, limb + 1) are exactly
  // those not written.
  sticky = LimbsBelowAreNonZero(limb + 1);
  return n;
}

bool ExactDecimal::RoundDigits(Char* dst, int keep) const {
  // Zero has no digit storage at all: its digits are all zeros.
  if (zero_) {
    std::fill(dst, dst + keep, u'0');
    return false;
  }
  // Produce the kept digits and the rounding digit d_(keep+1).
  bool sticky = false;
  const int n = fixedPoint_ ? WriteDigitsFixedPoint(dst, keep + 1, sticky) : WriteDigitsLimbs(dst, keep + 1, sticky);
  int roundDigit = 0;
  if (n > keep) {
    roundDigit = dst[keep] - u'0';
    // The writers can overshoot need (a whole integer part or a nine-digit chunk), so written
    // digits after the rounding digit also feed sticky.
    for (int i = keep + 1; i < n && !sticky; ++i) sticky = dst[i] != u'0';
  } else {
    std::fill(dst + n, dst + keep, u'0');
  }
  const bool lastOdd = ((dst[keep - 1] - u'0') & 1) != 0;
  // Ties go to even: 0.375 kept to 2 reads 37 with round digit 5 and nothing after; 7 is odd, so
  // it rounds to 38, while 0.125 stays 12.
  const bool up = roundDigit > 5 || (roundDigit == 5 && (sticky || lastOdd));
  if (!up) return false;
  for (int i = keep - 1; i >= 0; --i) {
    if (dst[i] != u'9') {
      ++dst[i];
      return false;
    }
    dst[i] = u'0';
  }
  // All nines: 999.5 kept to 3 turns 999 into 000 and then 100, and the carry is reported so the
  // caller moves the point up one.
  dst[0] = u'1';
  return true;
}

bool ExactDecimal::AppendRounded(String& out, int keep) const {
  const std::size_t at = out.size();
  // The kDigitSlack characters past the kept digits are the writers' scratch room; the second
  // resize trims them off.
  out.resize(at + static_cast<std::size_t>(keep) + kDigitSlack);
  const bool carry = RoundDigits(out.data() + at, keep);
  out.resize(at + static_cast<std::size_t>(keep));
  return carry;
}

bool ExactDecimal::RoundsUpBeforeFirstDigit() const {
  if (zero_) return false;
  Char digits[2 + kDigitSlack];
  bool sticky = false;
  // Two digits suffice: d1 decides, and at 5 anything non-zero after it is more than half; 500.0
  // gives false, 500.5 true through its fraction.
  const int n = fixedPoint_ ? WriteDigitsFixedPoint(digits, 2, sticky) : WriteDigitsLimbs(digits, 2, sticky);
  const int first = digits[0] - u'0';
  if (first != 5) return first > 5;
  for (int i = 1; i < n && !sticky; ++i) sticky = digits[i] != u'0';
  return sticky;
}

}  // namespace qmx::detail

// Exact decimal expansion of binary floating-point values, and rounding of
// that expansion at any digit.
//
// Every finite Extended is m * 2^e with an integer m below 2^64, so its
// decimal expansion terminates: it is the integer m * 2^e when e >= 0, and
// the integer m * 5^-e shifted by -e decimal places when e < 0. ExactDecimal
// holds that integer in base 10^9 together with the position of the decimal
// point, so the formatters round the value of their argument exactly once,
// from its binary value, to whatever digit they keep. Double arguments are
// converted to Extended first, which is exact.
//
// Two representations hold the same exact value. Magnitudes that fit a
// 128-bit fixed-point number (an integer part below 2^64 and at most 124
// fraction bits: about 4e-19 to 1.8e19, where nearly all data lives) are
// kept as integer part I and fraction F / 2^s, and their digits come from
// repeated F * 10 -- cheap and still exact. Everything else is held as a
// multi-limb integer in base 10^9: at most 11,515 decimal digits (the
// smallest denormals), in a heap block sized for the value. Only that rare
// form allocates.
#pragma once

#include <cstdint>
#include <memory>

#include "qmx/platform/string.h"

namespace qmx::detail {

class ExactDecimal {
 public:
  // The expansion of |x|. `x` must be finite; the sign is ignored.
  explicit ExactDecimal(long double x);

  ExactDecimal(const ExactDecimal&) = delete;
  ExactDecimal& operator=(const ExactDecimal&) = delete;

  bool IsZero() const { return zero_; }

  // Digits before the decimal point: |x| = 0.d1 d2 d3 ... * 10^PointPosition()
  // with d1 != 0. Zero or negative for |x| < 1. Meaningless for zero.
  int PointPosition() const { return pointPosition_; }

  // Number of digits d1 d2 ... of the expansion up to its last non-zero
  // one, or to the decimal point for integers (whose trailing zeros count).
  int DigitCount() const { return zero_ ? 0 : pointPosition_ + fractionBits_; }

  // Writes the first `keep` digits d1 .. d_keep (keep >= 1) at `dst`,
  // rounded to nearest on the digits beyond them; an exact half goes to the
  // even neighbour. Digits past the end of the expansion are zeros. `dst`
  // must have room for keep + kDigitSlack characters (the space past the
  // kept digits is scratch). Returns true when the rounding carried out of
  // d1 (all kept digits were 9): the digits then read "1" followed by
  // keep - 1 zeros and stand for 10^keep units of the last kept digit, one
  // digit more than was kept. Zero gives keep zeros and false.
  static constexpr int kDigitSlack = 32;
  bool RoundDigits(Char* dst, int keep) const;

  // As RoundDigits, appending the keep digits to `out`.
  bool AppendRounded(String& out, int keep) const;

  // Rounding at the position just before d1 (keep = 0): true when the value
  // is more than half a unit of that position (d1 > 5, or d1 = 5 with
  // something non-zero after it). An exact half rounds to the even
  // neighbour, which is 0, so it gives false.
  bool RoundsUpBeforeFirstDigit() const;

  // True when the value took the fixed-point representation.
  bool UsesFixedPoint() const { return fixedPoint_; }

 private:
  void SetFromU64(std::uint64_t v);
  void MultiplySmall(std::uint64_t factor);  // factor <= 2^32
  void MultiplyPow2(int e);
  void MultiplyPow5(int e);
  bool LimbsBelowAreNonZero(int index) const;  // limbs [0, index) non-zero?
  bool SetFixedPoint(std::uint64_t m, int e2);
  // Write at least `need` digits d1 d2 ... (or all there are, when fewer;
  // never more than need + 20) at dst, return how many, and set `sticky`
  // when anything non-zero follows the written ones.
  int WriteDigitsFixedPoint(Char* dst, int need, bool& sticky) const;
  int WriteDigitsLimbs(Char* dst, int need, bool& sticky) const;

  // |x| = m * 2^-fractionBits_ with m odd, so the expansion has exactly
  // fractionBits_ digits after the point.
  bool zero_ = true;
  int fractionBits_ = 0;
  // Fixed-point form: |x| = intPart_ + fraction_ / 2^fractionBits_. When
  // intPart_ is 0, the leading zero digits of the fraction are already
  // consumed: firstDigit_ is d1 and fraction_ what follows it.
  bool fixedPoint_ = false;
#ifdef __SIZEOF_INT128__
  __extension__ using Fraction = unsigned __int128;
#else
  using Fraction = std::uint64_t;  // unused: the limbs take every value
#endif
  std::uint64_t intPart_ = 0;
  Fraction fraction_ = 0;
  int firstDigit_ = 0;

  // Multi-limb form: the integer |x| * 10^fractionBits_.
  std::unique_ptr<std::uint32_t[]> limbs_;  // little-endian; [0, limbCount_) is set
  int limbCount_ = 0;
  int topDigits_ = 0;  // digits of the most significant limb, 1..9
  int pointPosition_ = 0;
};

// Off only in tests, to run the multi-limb path on values that would take
// the fixed-point one. Not synchronised.
inline bool gExactDecimalFixedPointEnabled = true;

}  // namespace qmx::detail

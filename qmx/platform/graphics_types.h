// Drawing types of the platform that appear in the library's interface.
//
// `TColor` is 32 bits: for an RGB colour the low byte is red, then green,
// then blue, and the high byte 0 ($000000FF is pure red). System colours are
// $FF0000nn (nn the system colour index); `clNone` and `clDefault` are the
// special values for no colour and the default colour. `TAlignment`,
// `TFontStyle` and `TPenStyle` keep the platform's names and order, which
// files and XML elements rely on.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace qmx {

using TColor = std::uint32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clSystemColorBase = 0xFF000000;

// The platform's integer point.
struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };

enum TPenStyle : std::uint8_t {
  psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame
};

// A set over an enumeration of at most 32 values: value k is bit k.
template <class E>
class TSet {
  static_assert(std::is_enum_v<E>);

 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> values) {
    for (E v : values) Include(v);
  }
  static constexpr TSet FromBits(std::uint32_t bits) {
    TSet s;
    s.bits_ = bits;
    return s;
  }

  constexpr bool Contains(E v) const { return (bits_ >> Bit(v)) & 1u; }
  constexpr void Include(E v) { bits_ |= 1u << Bit(v); }
  constexpr void Exclude(E v) { bits_ &= ~(1u << Bit(v)); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint32_t Bits() const { return bits_; }

  constexpr TSet operator+(TSet o) const { return FromBits(bits_ | o.bits_); }
  constexpr TSet operator-(TSet o) const { return FromBits(bits_ & ~o.bits_); }
  constexpr TSet operator*(TSet o) const { return FromBits(bits_ & o.bits_); }
  friend constexpr bool operator==(TSet, TSet) = default;

 private:
  static constexpr unsigned Bit(E v) { return static_cast<unsigned>(v) & 31u; }
  std::uint32_t bits_ = 0;
};

// Font styles: bit 0 bold, 1 italic, 2 underline, 3 strike-out.
using TFontStyles = TSet<TFontStyle>;

}  // namespace qmx

// The variant value: a tagged value that holds nothing (Empty), Null, an
// integer of 8 to 64 bits (signed or unsigned), a Single, a Double, a
// Currency (a 64-bit count of 1/10000), a Boolean, a date (days since
// 1899-12-30, the fraction the time of day) or a String.
//
// Conversions follow the usual rules of such values: Empty reads as 0, "" and
// false; Null cannot be converted and raises EVariantTypeCastError; strings
// are parsed with the general conversions (conversions.h) and raise
// EVariantTypeCastError when they do not hold a number; a value that does
// not fit the requested type raises EVariantOverflowError. Booleans read as
// 1 and 0 and as the texts "True" and "False".
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "qmx/platform/string.h"

namespace qmx {

enum TVarType : std::uint8_t {
  varEmpty, varNull, varShortInt, varSmallint, varInteger, varInt64, varByte, varWord,
  varLongWord, varUInt64, varSingle, varDouble, varCurrency, varBoolean, varDate, varString
};

// A fixed-point amount with four decimals, held as value * 10000.
struct Currency {
  std::int64_t Scaled = 0;
  static constexpr Currency FromScaled(std::int64_t scaled) { return Currency{scaled}; }
  constexpr double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }
  friend constexpr bool operator==(Currency, Currency) = default;
};

// A point in time: days since 1899-12-30; the fraction is the time of day.
struct TDateTime {
  double Value = 0;
  friend constexpr bool operator==(TDateTime, TDateTime) = default;
};

class Variant {
 public:
  struct EmptyTag {
    friend constexpr bool operator==(EmptyTag, EmptyTag) { return true; }
  };
  struct NullTag {
    friend constexpr bool operator==(NullTag, NullTag) { return true; }
  };

  Variant() = default;  // Empty
  Variant(std::int8_t v) : value_(v) {}         // NOLINT
  Variant(std::int16_t v) : value_(v) {}        // NOLINT
  Variant(std::int32_t v) : value_(v) {}        // NOLINT
  Variant(std::int64_t v) : value_(v) {}        // NOLINT
  Variant(long long v) : value_(static_cast<std::int64_t>(v)) {}  // NOLINT
  Variant(std::uint8_t v) : value_(v) {}        // NOLINT
  Variant(std::uint16_t v) : value_(v) {}       // NOLINT
  Variant(std::uint32_t v) : value_(v) {}       // NOLINT
  Variant(std::uint64_t v) : value_(v) {}       // NOLINT
  Variant(unsigned long long v) : value_(static_cast<std::uint64_t>(v)) {}  // NOLINT
  Variant(float v) : value_(v) {}               // NOLINT
  Variant(double v) : value_(v) {}              // NOLINT
  Variant(Currency v) : value_(v) {}            // NOLINT
  Variant(bool v) : value_(v) {}                // NOLINT
  Variant(TDateTime v) : value_(v) {}           // NOLINT
  Variant(String v) : value_(std::move(v)) {}   // NOLINT
  Variant(StringView v) : value_(String(v)) {}  // NOLINT
  Variant(const Char* v) : value_(String(v)) {}  // NOLINT
  // A narrow literal would silently become a Boolean; write u"text".
  Variant(const char*) = delete;

  static Variant Null() {
    Variant v;
    v.value_ = NullTag{};
    return v;
  }

  TVarType VarType() const { return static_cast<TVarType>(value_.index()); }
  bool IsEmpty() const { return VarType() == varEmpty; }
  bool IsNull() const { return VarType() == varNull; }
  bool IsIntegerKind() const { return VarType() >= varShortInt && VarType() <= varUInt64; }
  bool IsFloatKind() const { return VarType() == varSingle || VarType() == varDouble || VarType() == varCurrency; }
  bool IsString() const { return VarType() == varString; }

  // The held value of type T (e.g. As<String>()), or nullptr for another type.
  template <class T>
  const T* As() const {
    return std::get_if<T>(&value_);
  }

  // Text of the value: integers in decimal, floating kinds in the general
  // format, Currency with up to four decimals, Booleans "True"/"False",
  // dates as "yyyy-mm-dd" plus " hh:nn:ss" when there is a time of day,
  // Empty as "". Null raises EVariantTypeCastError.
  String ToString() const;
  // The value as a double; strings are parsed. Null and unparsable strings
  // raise EVariantTypeCastError.
  double ToDouble() const;
  // The value as a 64-bit integer: floating kinds and strings holding
  // numbers are rounded half to even; raises EVariantOverflowError when it
  // does not fit, EVariantTypeCastError for Null and unparsable strings.
  std::int64_t ToInt64() const;
  // As ToInt64, and the value must fit 32 bits.
  std::int32_t ToInt() const;
  // Non-zero numbers and the texts "True"/"False" (any case); raises
  // EVariantTypeCastError otherwise.
  bool ToBool() const;

  // Same type and same value (Empty equals Empty, Null equals Null).
  friend bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

  // The name of a variant type as used in messages ("Integer", "String").
  static const char* TypeName(TVarType type);

 private:
  using Storage = std::variant<EmptyTag, NullTag, std::int8_t, std::int16_t, std::int32_t, std::int64_t,
                               std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t, float, double,
                               Currency, bool, TDateTime, String>;
  Storage value_;
};

using TVariantArray = std::vector<Variant>;

}  // namespace qmx

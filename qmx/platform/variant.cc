#include "qmx/platform/variant.h"

#include <cmath>
#include <limits>
#include <string>

#include "qmx/platform/conversions.h"
#include "qmx/platform/exceptions.h"

namespace qmx {

namespace {

// "<lead><from type>) into type (<to>)", built by appending (g++ 12 warns
// falsely about chained operator+ on string literals at -O3).
std::string ConversionMessage(const char* lead, TVarType from, const char* to) {
  // With lead "Could not convert variant of type (", from varNull and to "Double", the message is
  // "Could not convert variant of type (Null) into type (Double)".
  std::string m(lead);
  m.append(Variant::TypeName(from));
  m.append(") into type (");
  m.append(to);
  m.append(")");
  return m;
}

[[noreturn]] void CannotConvert(TVarType from, const char* to) {
  throw EVariantTypeCastError(ConversionMessage("Could not convert variant of type (", from, to));
}

[[noreturn]] void Overflow(TVarType from, const char* to) {
  throw EVariantOverflowError(ConversionMessage("Overflow while converting variant of type (", from, to));
}

String TwoDigits(int v) {
  // Gives the last two decimal digits with zero padding, so 7 becomes "07".
  return String{static_cast<Char>(u'0' + v / 10 % 10), static_cast<Char>(u'0' + v % 10)};
}

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  if (m <= 2) ++y;
}

String DateToText(double value) {
  // Values that are not finite, or more than 1e9 days away, are written as plain numbers.
  if (!std::isfinite(value) || std::fabs(value) > 1e9) return FloatToStr(value);
  // floor keeps the time of day positive for negative values. For example, -0.25 has day part -1
  // and a fraction of 0.75, which is 18:00:00.
  const double dayPart = std::floor(value);
  // Seconds of the day, rounded to the nearest second.
  long long seconds = std::llround((value - dayPart) * 86400.0);
  std::int64_t days = static_cast<std::int64_t>(dayPart);
  // Rounding can reach 86400 seconds. For example, a fraction just below 1 becomes midnight of the
  // next day.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++days;
  }
  std::int64_t y;
  int m, d;
  CivilFromDays(days - 25569, y, m, d);  // 25569 days from 1899-12-30 to 1970-01-01
  String out = IntToStr(y);
  out.append(u"-").append(TwoDigits(m)).append(u"-").append(TwoDigits(d));
  // The time is appended only when it is not exactly midnight. For example, 25569.5 gives
  // "1970-01-01 12:00:00".
  if (seconds != 0) {
    out.append(u" ").append(TwoDigits(static_cast<int>(seconds / 3600)));
    out.append(u":").append(TwoDigits(static_cast<int>(seconds / 60 % 60)));
    out.append(u":").append(TwoDigits(static_cast<int>(seconds % 60)));
  }
  return out;
}

String CurrencyToText(Currency c) {
  // For Scaled -12500: mag is 12500, the whole part is "-1", and frac 2500 gives digits "2500",
  // trimmed to "25". The result is "-1" followed by the decimal separator and "25".
  const bool negative = c.Scaled < 0;
  // Work in unsigned so the most negative amount has a magnitude.
  const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(c.Scaled) : static_cast<std::uint64_t>(c.Scaled);
  String out = negative ? u"-" : u"";
  out += String(IntToStr(static_cast<std::int64_t>(mag / 10000)));
  std::uint64_t frac = mag % 10000;
  if (frac != 0) {
    String digits;
    for (int i = 0; i < 4; ++i) {
      digits.insert(digits.begin(), static_cast<Char>(u'0' + frac % 10));
      frac /= 10;
    }
    while (!digits.empty() && digits.back() == u'0') digits.pop_back();
    out += FormatSettings.DecimalSeparator;
    out += digits;
  }
  return out;
}

// Round half to even into int64, or report that it does not fit.
bool RoundToInt64(double v, std::int64_t& out) {
  if (!std::isfinite(v)) return false;
  const double r = std::nearbyint(v);  // default rounding mode: half to even
  // -2^63 is exact as a double and fits in int64, but 2^63 does not fit, which is why the upper
  // test is >=.
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return false;
  out = static_cast<std::int64_t>(r);
  return true;
}

}  // namespace

const char* Variant::TypeName(TVarType type) {
  static const char* const kNames[] = {"Empty",    "Null",     "ShortInt", "SmallInt", "Integer", "Int64",
                                       "Byte",     "Word",     "LongWord", "UInt64",   "Single",  "Double",
                                       "Currency", "Boolean",  "Date",     "String"};
  // Any tag above varString gives "Unknown".
  return type <= varString ? kNames[type] : "Unknown";
}

String Variant::ToString() const {
  switch (VarType()) {
    case varEmpty: return String();
    // CannotConvert never returns, so this case cannot fall through into the next one.
    case varNull: CannotConvert(varNull, "String");
    case varShortInt: return IntToStr(*As<std::int8_t>());
    case varSmallint: return IntToStr(*As<std::int16_t>());
    case varInteger: return IntToStr(*As<std::int32_t>());
    case varInt64: return IntToStr(*As<std::int64_t>());
    case varByte: return IntToStr(*As<std::uint8_t>());
    case varWord: return IntToStr(*As<std::uint16_t>());
    case varLongWord: return IntToStr(*As<std::uint32_t>());
    case varUInt64: {
      const std::uint64_t v = *As<std::uint64_t>();
      // IntToStr takes int64, so values above its maximum are printed as v/10 followed by the last
      // digit. For example, 18446744073709551615 becomes "1844674407370955161" followed by '5'.
      return v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? IntToStr(static_cast<std::int64_t>(v))
                 : IntToStr(static_cast<std::int64_t>(v / 10)) + static_cast<Char>(u'0' + v % 10);
    }
    case varSingle: return SingleToStr(*As<float>());
    case varDouble: return FloatToStr(*As<double>());
    case varCurrency: return CurrencyToText(*As<Currency>());
    case varBoolean: return *As<bool>() ? u"True" : u"False";
    case varDate: return DateToText(As<TDateTime>()->Value);
    case varString: return *As<String>();
  }
  // Reached only for a tag that matches none of the cases.
  return String();
}

double Variant::ToDouble() const {
  switch (VarType()) {
    case varEmpty: return 0;
    case varNull: CannotConvert(varNull, "Double");
    case varShortInt: return *As<std::int8_t>();
    case varSmallint: return *As<std::int16_t>();
    case varInteger: return *As<std::int32_t>();
    case varInt64: return static_cast<double>(*As<std::int64_t>());
    case varByte: return *As<std::uint8_t>();
    case varWord: return *As<std::uint16_t>();
    case varLongWord: return *As<std::uint32_t>();
    case varUInt64: return static_cast<double>(*As<std::uint64_t>());
    case varSingle: return *As<float>();
    case varDouble: return *As<double>();
    case varCurrency: return As<Currency>()->ToDouble();
    case varBoolean: return *As<bool>() ? 1.0 : 0.0;
    case varDate: return As<TDateTime>()->Value;
    case varString: {
      double v = 0;
      if (!TryStrToFloat(*As<String>(), v)) CannotConvert(varString, "Double");
      return v;
    }
  }
  return 0;
}

std::int64_t Variant::ToInt64() const {
  switch (VarType()) {
    case varEmpty: return 0;
    case varNull: CannotConvert(varNull, "Int64");
    case varShortInt: return *As<std::int8_t>();
    case varSmallint: return *As<std::int16_t>();
    case varInteger: return *As<std::int32_t>();
    case varInt64: return *As<std::int64_t>();
    case varByte: return *As<std::uint8_t>();
    case varWord: return *As<std::uint16_t>();
    case varLongWord: return *As<std::uint32_t>();
    case varUInt64: {
      const std::uint64_t v = *As<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) Overflow(varUInt64, "Int64");
      return static_cast<std::int64_t>(v);
    }
    case varCurrency: {
      // Exact: divide the scaled count, then round half to even.
      const std::int64_t s = As<Currency>()->Scaled;
      // Integer division truncates toward zero, so r has the sign of s. 25000 gives q=2 and
      // r=5000, and since q is even it stays 2. 35000 gives q=3, which is odd, so it becomes 4.
      // -35000 gives q=-3, which becomes -4.
      std::int64_t q = s / 10000;
      const std::int64_t r = s % 10000;
      if (r > 5000 || (r == 5000 && (q & 1))) ++q;
      if (r < -5000 || (r == -5000 && (q & 1))) --q;
      return q;
    }
    case varBoolean: return *As<bool>() ? 1 : 0;
    case varString: {
      std::int64_t i = 0;
      // An exact integer parse is tried first, so large integer strings keep every digit. Other
      // numbers go through double and round half to even, so "2.5" gives 2.
      if (TryStrToInt64(*As<String>(), i)) return i;
      double d = 0;
      if (!TryStrToFloat(*As<String>(), d)) CannotConvert(varString, "Int64");
      if (!RoundToInt64(d, i)) Overflow(varString, "Int64");
      return i;
    }
    case varSingle:
    case varDouble:
    case varDate: {
      std::int64_t i = 0;
      if (!RoundToInt64(ToDouble(), i)) Overflow(VarType(), "Int64");
      return i;
    }
  }
  return 0;
}

std::int32_t Variant::ToInt() const {
  const std::int64_t v = ToInt64();
  // The range is checked after the int64 conversion, so every rule and error of ToInt64 applies
  // first.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    Overflow(VarType(), "Integer");
  }
  return static_cast<std::int32_t>(v);
}

bool Variant::ToBool() const {
  switch (VarType()) {
    case varEmpty: return false;
    case varNull: CannotConvert(varNull, "Boolean");
    case varBoolean: return *As<bool>();
    case varString: {
      // "true" and "false" are matched ignoring ASCII case. Any other text must parse as a number:
      // "0" gives false, "2.5" gives true, and text that is not a number raises.
      const String s = AsciiLowerCase(*As<String>());
      if (s == u"true") return true;
      if (s == u"false") return false;
      double d = 0;
      if (!TryStrToFloat(s, d)) CannotConvert(varString, "Boolean");
      return d != 0;
    }
    // Covers the integer, float, Currency and Date types: any value other than zero is true.
    default: return ToDouble() != 0;
  }
}

}  // namespace qmx

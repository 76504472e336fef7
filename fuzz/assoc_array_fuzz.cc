// The associative array driven by a sequence of operations, against a model.
//
// Input: a stream of operations read with FuzzedDataProvider. Each starts
// with an operation byte; keys are either new texts from the input (one-byte
// or UTF-16 characters) or earlier keys with the letter case of some
// characters flipped, so that equal and case-equal keys meet often. Values
// are Empty, Null, integers of every width, single, double (never NaN),
// currency, Boolean or strings from the input (often numeric-looking).
// Granularity is kept within -3..2000 so that growth stays small; at most
// 4000 operations run per input.
// The model is a vector of (key, value) pairs searched linearly, which is
// what the array is documented to be: with IgnoreCase the keys are compared
// with A-Z folded and new keys are stored folded; Remove moves the last entry
// into the removed one's place; Clear resets the capacity to Granularity
// (below 0 counts as 0) and growth makes it NumEntries + Granularity.
// Properties after every operation: NumEntries, Capacity and the result of
// the operation (Resolve and its typed forms, Remove's answer, Keys, Values
// in and outside the range) agree with the model, and every now and then all
// keys and values do; ResolveAsInt raises EVariantOverflowError exactly when
// an integer value does not fit 32 bits, and nothing else escapes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qmx/dstruct/assoc_array.h"
#include "qmx/dstruct/internal/numeric_text.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/variant.h"

namespace {

using qmx::Char;
using qmx::Integer;
using qmx::String;
using qmx::StringView;
using qmx::fuzz::AsciiFold;
using qmx::Variant;

struct Model {
  std::vector<std::pair<String, Variant>> entries;
  bool ignoreCase = true;
  Integer granularity = 1024;
  std::int64_t capacity = 1024;

  std::optional<std::size_t> Find(StringView key) const {
    const String folded = AsciiFold(key);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (ignoreCase ? AsciiFold(entries[i].first) == folded : entries[i].first == key) return i;
    }
    return std::nullopt;
  }
};

bool SameVariant(const Variant& a, const Variant& b) { return a == b; }

// The value as a number by the documented rules.
double ExpectedNumber(const Variant* v) {
  if (v == nullptr || v->IsNull()) return 0;
  if (const auto* x = v->As<std::int8_t>()) return *x;
  if (const auto* x = v->As<std::int16_t>()) return *x;
  if (const auto* x = v->As<std::int32_t>()) return *x;
  if (const auto* x = v->As<std::int64_t>()) return static_cast<double>(*x);
  if (const auto* x = v->As<std::uint8_t>()) return *x;
  if (const auto* x = v->As<std::uint16_t>()) return *x;
  if (const auto* x = v->As<std::uint32_t>()) return *x;
  if (const auto* x = v->As<std::uint64_t>()) return static_cast<double>(*x);
  if (const auto* x = v->As<float>()) return *x;
  if (const auto* x = v->As<double>()) return *x;
  if (const auto* x = v->As<qmx::Currency>()) return x->ToDouble();
  if (const auto* x = v->As<String>()) {
    Integer pos = 1;
    return qmx::detail::ScanNumText(*x, pos);
  }
  return 0;
}

// The value as an integer by the documented rules; nullopt when an integer
// does not fit 32 bits (the conversion raises then).
std::optional<Integer> ExpectedInt(const Variant* v) {
  if (v == nullptr || v->IsNull()) return 0;
  auto fit = [](long double x) -> std::optional<Integer> {
    if (x < std::numeric_limits<Integer>::min() || x > std::numeric_limits<Integer>::max()) return std::nullopt;
    return static_cast<Integer>(x);
  };
  if (const auto* x = v->As<std::int8_t>()) return *x;
  if (const auto* x = v->As<std::int16_t>()) return *x;
  if (const auto* x = v->As<std::int32_t>()) return *x;
  if (const auto* x = v->As<std::int64_t>()) return fit(static_cast<long double>(*x));
  if (const auto* x = v->As<std::uint8_t>()) return *x;
  if (const auto* x = v->As<std::uint16_t>()) return *x;
  if (const auto* x = v->As<std::uint32_t>()) return fit(static_cast<long double>(*x));
  if (const auto* x = v->As<std::uint64_t>()) return fit(static_cast<long double>(*x));
  if (const auto* x = v->As<String>()) {
    Integer pos = 1;
    return qmx::detail::ScanIntText(*x, pos);
  }
  return 0;  // floating kinds are not rounded, other kinds give 0
}

String NumericLookingText(FuzzedDataProvider& fdp) {
  static constexpr char16_t kAlphabet[] = u" +-.,0123456789eE xk";
  const std::size_t n = fdp.ConsumeIntegralInRange<std::size_t>(0, 12);
  String s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(kAlphabet[fdp.ConsumeIntegralInRange<std::size_t>(0, 19)]);
  return s;
}

Variant ConsumeValue(FuzzedDataProvider& fdp) {
  switch (fdp.ConsumeIntegralInRange<int>(0, 15)) {
    case 0: return Variant();
    case 1: return Variant::Null();
    case 2: return Variant(fdp.ConsumeIntegral<std::int8_t>());
    case 3: return Variant(fdp.ConsumeIntegral<std::int16_t>());
    case 4: return Variant(fdp.ConsumeIntegral<std::int32_t>());
    case 5: return Variant(fdp.ConsumeIntegral<std::int64_t>());
    case 6: return Variant(fdp.ConsumeIntegral<std::uint8_t>());
    case 7: return Variant(fdp.ConsumeIntegral<std::uint32_t>());
    case 8: return Variant(fdp.ConsumeIntegral<std::uint64_t>());
    case 9: {
      const float f = fdp.ConsumeFloatingPoint<float>();
      return Variant(std::isnan(f) ? 0.0f : f);
    }
    case 10: {
      const double d = fdp.ConsumeFloatingPoint<double>();
      return Variant(std::isnan(d) ? 0.0 : d);
    }
    case 11: return Variant(qmx::Currency::FromScaled(fdp.ConsumeIntegral<std::int32_t>()));
    case 12: return Variant(fdp.ConsumeBool());
    case 13: return Variant(NumericLookingText(fdp));
    default: return Variant(qmx::fuzz::ConsumeText(fdp, 12));
  }
}

String ConsumeKey(FuzzedDataProvider& fdp, std::vector<String>& used) {
  if (!used.empty() && fdp.ConsumeBool()) {
    String key = used[fdp.ConsumeIntegralInRange<std::size_t>(0, used.size() - 1)];
    // Flip the case of the letters a mask selects.
    const auto mask = fdp.ConsumeIntegral<std::uint8_t>();
    for (std::size_t i = 0; i < key.size() && i < 8; ++i) {
      if (((mask >> i) & 1) == 0) continue;
      Char& c = key[i];
      if (c >= u'a' && c <= u'z') {
        c = static_cast<Char>(c - 32);
      } else if (c >= u'A' && c <= u'Z') {
        c = static_cast<Char>(c + 32);
      }
    }
    return key;
  }
  String key = qmx::fuzz::ConsumeText(fdp, 6);
  if (used.size() < 64) used.push_back(key);
  return key;
}

void CheckAll(const qmx::TAssocArray& a, const Model& m) {
  QMX_FUZZ_CHECK(a.NumEntries() == static_cast<Integer>(m.entries.size()));
  QMX_FUZZ_CHECK(a.Capacity() == m.capacity);
  for (std::size_t i = 0; i < m.entries.size(); ++i) {
    const auto ix = static_cast<Integer>(i + 1);
    QMX_FUZZ_CHECK(a.Keys(ix) == m.entries[i].first);
    QMX_FUZZ_CHECK(SameVariant(a.Values(ix), m.entries[i].second));
  }
}

void CheckResolve(const qmx::TAssocArray& a, const Model& m, StringView key) {
  const auto found = m.Find(key);
  const Variant* v = found ? &m.entries[*found].second : nullptr;
  QMX_FUZZ_CHECK(SameVariant(a.Resolve(key), v != nullptr ? *v : Variant::Null()));
  const String text = a.ResolveAsString(key);
  QMX_FUZZ_CHECK(text == (v == nullptr || v->IsNull() ? String() : v->ToString()));
  const double number = a.ResolveAsNumber(key);
  const double expected = ExpectedNumber(v);
  QMX_FUZZ_CHECK(number == expected || (std::isnan(number) && std::isnan(expected)));
  const std::optional<Integer> expectedInt = ExpectedInt(v);
  try {
    const Integer got = a.ResolveAsInt(key);
    QMX_FUZZ_CHECK(expectedInt.has_value() && got == *expectedInt);
  } catch (const qmx::EVariantOverflowError&) {
    QMX_FUZZ_CHECK(!expectedInt.has_value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  qmx::TAssocArray a;
  Model m;
  std::vector<String> used;
  for (int step = 0; step < 4000 && fdp.remaining_bytes() > 0; ++step) {
    const auto op = fdp.ConsumeIntegralInRange<int>(0, 11);
    switch (op) {
      case 0:
      case 1:
      case 2: {  // Add, the most frequent operation
        const String key = ConsumeKey(fdp, used);
        const Variant value = ConsumeValue(fdp);
        a.Add(key, value);
        if (const auto found = m.Find(key)) {
          m.entries[*found].second = value;
        } else {
          m.entries.emplace_back(m.ignoreCase ? AsciiFold(key) : key, value);
          const auto n = static_cast<std::int64_t>(m.entries.size());
          if (m.capacity < n) m.capacity = n + std::max<Integer>(m.granularity, 0);
        }
        CheckResolve(a, m, key);
        break;
      }
      case 3: {  // Remove
        const String key = ConsumeKey(fdp, used);
        const auto found = m.Find(key);
        QMX_FUZZ_CHECK(a.Remove(key) == found.has_value());
        if (found) {
          if (*found + 1 != m.entries.size()) m.entries[*found] = m.entries.back();
          m.entries.pop_back();
        }
        CheckResolve(a, m, key);
        break;
      }
      case 4:
      case 5: {  // Resolve and its typed forms
        CheckResolve(a, m, ConsumeKey(fdp, used));
        break;
      }
      case 6: {  // Clear
        a.Clear();
        m.entries.clear();
        m.capacity = std::max<Integer>(m.granularity, 0);
        break;
      }
      case 7: {  // IgnoreCase
        const bool on = fdp.ConsumeBool();
        a.SetIgnoreCase(on);
        m.ignoreCase = on;
        QMX_FUZZ_CHECK(a.IgnoreCase() == on);
        break;
      }
      case 8: {  // Granularity, kept small (see above)
        const Integer g = fdp.ConsumeIntegralInRange<Integer>(-3, 2000);
        a.SetGranularity(g);
        m.granularity = g;
        QMX_FUZZ_CHECK(a.Granularity() == g);
        break;
      }
      case 9: {  // Keys[ix] := key, also outside the range
        const auto ix = fdp.ConsumeIntegralInRange<Integer>(-1, static_cast<Integer>(m.entries.size()) + 1);
        const String key = ConsumeKey(fdp, used);
        a.SetKeys(ix, key);
        if (ix >= 1 && ix <= static_cast<Integer>(m.entries.size())) m.entries[static_cast<std::size_t>(ix - 1)].first = key;
        CheckResolve(a, m, key);
        break;
      }
      case 10: {  // Values[ix] := value, also outside the range
        const auto ix = fdp.ConsumeIntegralInRange<Integer>(-1, static_cast<Integer>(m.entries.size()) + 1);
        const Variant value = ConsumeValue(fdp);
        a.SetValues(ix, value);
        if (ix >= 1 && ix <= static_cast<Integer>(m.entries.size())) m.entries[static_cast<std::size_t>(ix - 1)].second = value;
        break;
      }
      default: {  // Keys[ix] and Values[ix] read, also outside the range
        const auto ix = fdp.ConsumeIntegralInRange<Integer>(-2, static_cast<Integer>(m.entries.size()) + 2);
        if (ix >= 1 && ix <= static_cast<Integer>(m.entries.size())) {
          QMX_FUZZ_CHECK(a.Keys(ix) == m.entries[static_cast<std::size_t>(ix - 1)].first);
          QMX_FUZZ_CHECK(SameVariant(a.Values(ix), m.entries[static_cast<std::size_t>(ix - 1)].second));
        } else {
          QMX_FUZZ_CHECK(a.Keys(ix).empty());
          QMX_FUZZ_CHECK(SameVariant(a.Values(ix), Variant(String())));
        }
        break;
      }
    }
    QMX_FUZZ_CHECK(a.NumEntries() == static_cast<Integer>(m.entries.size()));
    QMX_FUZZ_CHECK(a.Capacity() == m.capacity);
    if (step % 16 == 0) CheckAll(a, m);
  }
  CheckAll(a, m);
  return 0;
}

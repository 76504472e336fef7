// Number formatting on the hot path of the file writers, against the
// standard library's conversion as the anchor. Every benchmark formats the
// same million doubles (magnitudes spread log-uniformly over 1e-8..1e8,
// both signs) per iteration:
//   AutoFormatData(x, 6)              vs  std::to_chars(general, precision 6)
//   strff(x, 12, -2)                  vs  std::to_chars(scientific, precision 5)
//   strff(x, 1, 6)                    vs  std::to_chars(fixed, precision 6)
// The library's results are full String objects; the anchor writes into a
// stack buffer, so the ratio includes building the returned text.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <random>
#include <vector>

#include "qmx/strings/format.h"

namespace {

// Each of the six benchmarks walks the same shared sample vector, which is built once on first
// use, and formats every element per iteration. The library benchmarks keep each returned String
// alive through DoNotOptimize. The anchors write into one reused stack buffer. All six report
// items processed so that their rates compare directly.
constexpr std::size_t kCount = 1000000;

const std::vector<double>& Samples() {
  // The static local is initialised once, on the first call, and the fixed seed 42 gives every run
  // and every benchmark identical inputs.
  static const std::vector<double> samples = [] {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> exponent(-8.0, 8.0);
    std::vector<double> v(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
      // The exponent is uniform in [-8, 8), so magnitudes are log-uniform: e = -3.5 gives x ≈
      // 3.16e-4.
      const double x = std::pow(10.0, exponent(rng));
      // The low bit of a second draw picks the sign, so each sample consumes two draws from the
      // generator.
      v[i] = (rng() & 1) != 0 ? -x : x;
    }
    return v;
  }();
  return samples;
}

void BM_AutoFormatData6(benchmark::State& state) {
  const std::vector<double>& xs = Samples();
  for (auto _ : state) {
    for (double x : xs) {
      qmx::String s = qmx::AutoFormatData(x, 6);
      // This stops the call from being optimised away; the String is also destroyed on each pass,
      // so its release is inside the timing.
      benchmark::DoNotOptimize(s);
    }
  }
  // Items are iterations × kCount: for example, 3 iterations report 3,000,000 items.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_AutoFormatData6)->Unit(benchmark::kMillisecond);

void BM_Anchor_ToCharsGeneral6(benchmark::State& state) {
  const std::vector<double>& xs = Samples();
  // 64 chars is enough, since fixed format of magnitudes below 1e8 needs at most 17 characters.
  char buf[64];
  for (auto _ : state) {
    for (double x : xs) {
      const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 6);
      benchmark::DoNotOptimize(r.ptr);
      // This marks the buffer contents as used, because to_chars only writes through the pointer.
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_Anchor_ToCharsGeneral6)->Unit(benchmark::kMillisecond);

void BM_StrffScientific12(benchmark::State& state) {
  const std::vector<double>& xs = Samples();
  for (auto _ : state) {
    for (double x : xs) {
      qmx::String s = qmx::strff(x, 12, -2);
      benchmark::DoNotOptimize(s);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_StrffScientific12)->Unit(benchmark::kMillisecond);

void BM_Anchor_ToCharsScientific5(benchmark::State& state) {
  const std::vector<double>& xs = Samples();
  char buf[64];
  for (auto _ : state) {
    for (double x : xs) {
      const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 5);
      benchmark::DoNotOptimize(r.ptr);
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_Anchor_ToCharsScientific5)->Unit(benchmark::kMillisecond);

void BM_StrffFixed6(benchmark::State& state) {
  const std::vector<double>& xs = Samples();
  for (auto _ : state) {
    for (double x : xs) {
      qmx::String s = qmx::strff(x, 1, 6);
      benchmark::DoNotOptimize(s);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_StrffFixed6)->Unit(benchmark::kMillisecond);

void BM_Anchor_ToCharsFixed6(benchmark::State& state) {
  const std::vector<double>& xs = Samples();
  char buf[64];
  for (auto _ : state) {
    for (double x : xs) {
      // With 6 digits after the point, magnitudes below 5e-7 print as zeros only.
      const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 6);
      benchmark::DoNotOptimize(r.ptr);
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_Anchor_ToCharsFixed6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

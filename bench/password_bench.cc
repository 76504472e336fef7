// Password invention against its anchor.
//
//   InventPassword(14) and InventPassword(14, mixed case, symbols)
//                          against the same draws written inline over a
//                          plain buffered secure source: 4 KiB from
//                          getrandom at a time, 32-bit words turned into
//                          unbiased integers by rejection, 53-bit floats
//
// The anchor makes the same random choices in the same order, so the two
// cost the same number of random bytes; what the ratio shows is the
// library's overhead around the source. Both outputs are checked for their
// shape before timing.
#include <benchmark/benchmark.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "qmx/filesys/password.h"
#include "qmx/platform/string.h"

namespace {

void Require(bool ok, const char* what) {
  if (!ok) {
    std::cerr << "password_bench: " << what << "\n";
    std::abort();
  }
}

// The anchor's source: one buffer, refilled from getrandom when it runs dry.
class BufferedSource {
 public:
  std::uint32_t Word32() { return Take<std::uint32_t>(); }
  std::uint64_t Word64() { return Take<std::uint64_t>(); }

  std::uint32_t Below(std::uint32_t range) {
    const std::uint64_t accepted = (std::uint64_t{1} << 32) - (std::uint64_t{1} << 32) % range;
    for (;;) {
      const std::uint32_t w = Word32();
      if (w < accepted) return w % range;
    }
  }
  double Float() { return static_cast<double>(Word64() >> 11) * 0x1.0p-53; }

 private:
  template <class T>
  T Take() {
    if (sizeof buffer_ - used_ < sizeof(T)) Refill();
    T v;
    std::memcpy(&v, buffer_ + used_, sizeof(T));
    used_ += sizeof(T);
    return v;
  }
  void Refill() {
    std::size_t got = 0;
    while (got < sizeof buffer_) {
      const ssize_t n = ::getrandom(buffer_ + got, sizeof buffer_ - got, 0);
      if (n < 0 && errno == EINTR) continue;
      Require(n > 0, "getrandom failed");
      got += static_cast<std::size_t>(n);
    }
    used_ = 0;
  }

  unsigned char buffer_[4096];
  std::size_t used_ = sizeof buffer_;
};

BufferedSource& Source() {
  static BufferedSource source;
  return source;
}

qmx::String AnchorPassword(int length, bool mixed, bool symbols) {
  static constexpr char16_t kVowels[] = u"aeiouy";
  static constexpr char16_t kConsonants[] = u"bcdfghjklmnpqrstvwxz";
  static constexpr char16_t kSymbols[] = u"_!$%#=";
  BufferedSource& s = Source();
  char16_t letters[14];
  int n = 0;
  if (length % 2 != 0) letters[n++] = kVowels[s.Below(6)];
  for (int i = 0; i < length / 2 - 1; ++i) {
    letters[n++] = kConsonants[s.Below(20)];
    letters[n++] = kVowels[s.Below(6)];
  }
  const std::uint32_t number = s.Below(100);
  char16_t text[14];
  const int at = n < 6 ? n : 6;
  std::memcpy(text, letters, sizeof(char16_t) * static_cast<std::size_t>(at));
  text[at] = static_cast<char16_t>(u'0' + number / 10);
  text[at + 1] = static_cast<char16_t>(u'0' + number % 10);
  std::memcpy(text + at + 2, letters + at, sizeof(char16_t) * static_cast<std::size_t>(n - at));
  n += 2;
  if (mixed) {
    for (int i = 0; i < n; ++i) {
      if (s.Float() > 0.5 && text[i] >= u'a' && text[i] <= u'z') text[i] = static_cast<char16_t>(text[i] - 32);
    }
  }
  if (symbols) {
    for (int i = 0; i < n; ++i) {
      if (s.Float() > 0.8) {
        const std::uint32_t k = 1 + s.Below(16);
        text[i] = k > 6 ? static_cast<char16_t>(u'0' + (k - 7)) : kSymbols[k - 1];
      }
    }
  }
  return qmx::String(text, static_cast<std::size_t>(n));
}

bool Plain14(const qmx::String& pw) {
  if (pw.size() != 14) return false;
  for (std::size_t i = 0; i < 14; ++i) {
    const bool digit = pw[i] >= u'0' && pw[i] <= u'9';
    if ((i == 6 || i == 7) != digit) return false;
  }
  return true;
}

void BM_InventPassword(benchmark::State& state) {
  const bool options = state.range(0) != 0;
  Require(!options ? Plain14(qmx::InventPassword(14)) : qmx::InventPassword(14, true, true).size() == 14,
          "InventPassword's shape");
  for (auto _ : state) {
    if (options) {
      benchmark::DoNotOptimize(qmx::InventPassword(14, true, true));
    } else {
      benchmark::DoNotOptimize(qmx::InventPassword(14));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_InventPassword)->ArgName("options")->Arg(0)->Arg(1);

void BM_Anchor_BufferedPassword(benchmark::State& state) {
  const bool options = state.range(0) != 0;
  Require(!options ? Plain14(AnchorPassword(14, false, false)) : AnchorPassword(14, true, true).size() == 14,
          "the anchor's shape");
  for (auto _ : state) benchmark::DoNotOptimize(AnchorPassword(14, options, options));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_Anchor_BufferedPassword)->ArgName("options")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();

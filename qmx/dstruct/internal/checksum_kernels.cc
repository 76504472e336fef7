// Portable checksum kernels and the run-time choice of kernel set.
#include "qmx/dstruct/internal/checksum_kernels.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace qmx::detail {
namespace {

// Slicing tables: entry [k][v] is the register after byte v followed by k
// zero bytes, starting from 0. Row 0 is the byte table itself. The CRC-16
// has sixteen rows, so that a 16-byte piece (a common record size) takes
// one round of independent look-ups.
using Crc16Slices = std::array<std::array<std::uint16_t, 256>, 16>;
using Crc32Slices = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Crc16Slices MakeCrc16Slices() {
  Crc16Slices t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i << 8;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x8000u) ? ((c << 1) ^ 0x1021u) : (c << 1);
    t[0][i] = static_cast<std::uint16_t>(c & 0xFFFFu);
  }
  for (std::size_t k = 1; k < 16; ++k) {
    for (unsigned i = 0; i < 256; ++i) {
      const unsigned prev = t[k - 1][i];
      t[k][i] = static_cast<std::uint16_t>(t[0][prev >> 8] ^ ((prev << 8) & 0xFFFFu));
    }
  }
  return t;
}

constexpr Crc32Slices MakeCrc32Slices() {
  Crc32Slices t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? ((c >> 1) ^ 0xEDB88320u) : (c >> 1);
    t[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      const std::uint32_t prev = t[k - 1][i];
      t[k][i] = (prev >> 8) ^ t[0][prev & 0xFFu];
    }
  }
  return t;
}

constexpr Crc16Slices kCrc16Slices = MakeCrc16Slices();
constexpr Crc32Slices kCrc32Slices = MakeCrc32Slices();

static_assert(kCrc16Slices[0][1] == 0x1021 && kCrc16Slices[0][255] == 0x1EF0);
static_assert(kCrc32Slices[0][1] == 0x77073096u && kCrc32Slices[0][255] == 0x2D02EF8Du);

inline std::uint32_t LoadLittle32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint32_t LoadBig32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

const std::array<std::uint16_t, 256> kCrc16Table = kCrc16Slices[0];
const std::array<std::uint32_t, 256> kCrc32Table = kCrc32Slices[0];

std::uint16_t Crc16UpdatePortable(std::uint16_t crc, const std::uint8_t* data, std::size_t count) {
  const auto& t = kCrc16Slices;
  unsigned c = crc;
  while (count >= 16) {
    const unsigned b0 = data[0] ^ (c >> 8);
    const unsigned b1 = data[1] ^ (c & 0xFFu);
    c = (t[15][b0] ^ t[14][b1] ^ t[13][data[2]] ^ t[12][data[3]]) ^
        (t[11][data[4]] ^ t[10][data[5]] ^ t[9][data[6]] ^ t[8][data[7]]) ^
        (t[7][data[8]] ^ t[6][data[9]] ^ t[5][data[10]] ^ t[4][data[11]]) ^
        (t[3][data[12]] ^ t[2][data[13]] ^ t[1][data[14]] ^ t[0][data[15]]);
    data += 16;
    count -= 16;
  }
  while (count >= 8) {
    // The register lines up with the first two bytes (most significant bit
    // first), so it is folded into them and the eight bytes are looked up
    // independently.
    const unsigned b0 = data[0] ^ (c >> 8);
    const unsigned b1 = data[1] ^ (c & 0xFFu);
    c = t[7][b0] ^ t[6][b1] ^ t[5][data[2]] ^ t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^
        t[1][data[6]] ^ t[0][data[7]];
    data += 8;
    count -= 8;
  }
  while (count-- > 0) c = t[0][((c >> 8) ^ *data++) & 0xFFu] ^ ((c << 8) & 0xFFFFu);
  return static_cast<std::uint16_t>(c);
}

std::uint32_t Crc32UpdatePortable(std::uint32_t crc, const std::uint8_t* data, std::size_t count) {
  const auto& t = kCrc32Slices;
  std::uint32_t c = crc;
  while (count >= 8) {
    const std::uint32_t lo = c ^ LoadLittle32(data);
    c = t[7][lo & 0xFFu] ^ t[6][(lo >> 8) & 0xFFu] ^ t[5][(lo >> 16) & 0xFFu] ^ t[4][lo >> 24] ^
        t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    data += 8;
    count -= 8;
  }
  while (count-- > 0) c = t[0][(c ^ *data++) & 0xFFu] ^ (c >> 8);
  return c;
}

namespace {

// The round functions of the four stages and their constants.
struct Choose {
  static constexpr std::uint32_t kK = 0x5A827999u;
  static std::uint32_t F(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return d ^ (b & (c ^ d)); }
};
struct Parity1 {
  static constexpr std::uint32_t kK = 0x6ED9EBA1u;
  static std::uint32_t F(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
};
struct Majority {
  static constexpr std::uint32_t kK = 0x8F1BBCDCu;
  static std::uint32_t F(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return (b & c) | (d & (b | c)); }
};
struct Parity2 {
  static constexpr std::uint32_t kK = 0xCA62C1D6u;
  static std::uint32_t F(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
};

// One round with the variables named in their current roles: instead of
// shifting five values along after each round, the next round is called
// with the names rotated, so five rounds bring them back in place.
template <typename Stage>
inline void Sha1Round(std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t d, std::uint32_t& e,
                      std::uint32_t w) {
  e += Rotl(a, 5) + Stage::F(b, c, d) + Stage::kK + w;
  b = Rotl(b, 30);
}

// Word i of the message schedule, kept in a ring of the last 16 words:
// W[i] = rol1(W[i-3] ^ W[i-8] ^ W[i-14] ^ W[i-16]) from i = 16 on. (A
// precomputed array of 80 words tempts the compiler into vectorising a
// recurrence of distance 3, which stalls on store forwarding.)
inline std::uint32_t ScheduleWord(std::uint32_t* w, int i) {
  if (i < 16) return w[i];
  const std::uint32_t next = Rotl(w[(i - 3) & 15] ^ w[(i - 8) & 15] ^ w[(i - 14) & 15] ^ w[i & 15], 1);
  w[i & 15] = next;
  return next;
}

template <typename Stage>
inline void Sha1Stage(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, std::uint32_t& e,
                      std::uint32_t* w, int first) {
  for (int i = first; i < first + 20; i += 5) {
    Sha1Round<Stage>(a, b, c, d, e, ScheduleWord(w, i));
    Sha1Round<Stage>(e, a, b, c, d, ScheduleWord(w, i + 1));
    Sha1Round<Stage>(d, e, a, b, c, ScheduleWord(w, i + 2));
    Sha1Round<Stage>(c, d, e, a, b, ScheduleWord(w, i + 3));
    Sha1Round<Stage>(b, c, d, e, a, ScheduleWord(w, i + 4));
  }
}

}  // namespace

void Sha1BlocksPortable(std::uint32_t state[5], const std::uint8_t* data, std::size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = LoadBig32(data + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    Sha1Stage<Choose>(a, b, c, d, e, w, 0);
    Sha1Stage<Parity1>(a, b, c, d, e, w, 20);
    Sha1Stage<Majority>(a, b, c, d, e, w, 40);
    Sha1Stage<Parity2>(a, b, c, d, e, w, 60);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
  }
}

bool ClmulAvailable() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
  }();
  return available;
#else
  return false;
#endif
}

bool ShaNiAvailable() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool available = [] {
    __builtin_cpu_init();
    // The SHA extensions are bit 29 of EBX in leaf 7 (asked directly: not
    // every compiler knows the "sha" feature name).
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool sha = __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & (1u << 29)) != 0;
    return sha && __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
  }();
  return available;
#else
  return false;
#endif
}

bool WideClmulAvailable() {
#if defined(__x86_64__)
  static const bool available = [] {
    __builtin_cpu_init();
    // The run-time library also checks that the operating system saves the
    // AVX-512 registers.
    return ClmulAvailable() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("vpclmulqdq");
  }();
  return available;
#else
  return false;
#endif
}

bool AcceleratedChecksumsAvailable() { return ClmulAvailable() || ShaNiAvailable(); }

namespace {

constexpr ChecksumKernels kPortableKernels{&Crc16UpdatePortable, &Crc16UpdatePortable, &Crc32UpdatePortable,
                                           &Sha1BlocksPortable};

// Each kernel is accelerated when the processor has its instructions.
const ChecksumKernels& AcceleratedKernels() {
  static const ChecksumKernels kernels{
      ClmulAvailable() ? &Crc16UpdateClmul : &Crc16UpdatePortable,
      ClmulAvailable() ? &Crc16ShortClmul : &Crc16UpdatePortable,
      ClmulAvailable() ? &Crc32UpdateClmul : &Crc32UpdatePortable,
      ShaNiAvailable() ? &Sha1BlocksShaNi : &Sha1BlocksPortable,
  };
  return kernels;
}

const ChecksumKernels& WideKernels() {
  static const ChecksumKernels kernels{
      &Crc16UpdateVpclmul,
      &Crc16ShortClmul,
      &Crc32UpdateVpclmul,
      ShaNiAvailable() ? &Sha1BlocksShaNi : &Sha1BlocksPortable,
  };
  return kernels;
}

// The best set at or below `path` that this processor can run.
const ChecksumKernels* KernelsFor(ChecksumPath path) {
  if (path == ChecksumPath::kWide && WideClmulAvailable()) return &WideKernels();
  if (path != ChecksumPath::kPortable && AcceleratedChecksumsAvailable()) return &AcceleratedKernels();
  return &kPortableKernels;
}

// The set in place before the first checksum: each kernel installs the
// best set for this processor (unless SetChecksumPath came first) and runs
// its kernel.
const ChecksumKernels& InstallBest();

std::uint16_t Crc16FirstUse(std::uint16_t crc, const std::uint8_t* data, std::size_t count) {
  return InstallBest().crc16(crc, data, count);
}
std::uint16_t Crc16ShortFirstUse(std::uint16_t crc, const std::uint8_t* data, std::size_t count) {
  return InstallBest().crc16Short(crc, data, count);
}
std::uint32_t Crc32FirstUse(std::uint32_t crc, const std::uint8_t* data, std::size_t count) {
  return InstallBest().crc32(crc, data, count);
}
void Sha1FirstUse(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks) {
  InstallBest().sha1Blocks(state, data, blocks);
}

constexpr ChecksumKernels kFirstUseKernels{&Crc16FirstUse, &Crc16ShortFirstUse, &Crc32FirstUse, &Sha1FirstUse};

}  // namespace

constinit std::atomic<const ChecksumKernels*> gActiveChecksumKernels{&kFirstUseKernels};

namespace {

const ChecksumKernels& InstallBest() {
  const ChecksumKernels* expected = &kFirstUseKernels;
  gActiveChecksumKernels.compare_exchange_strong(expected, KernelsFor(ChecksumPath::kWide), std::memory_order_relaxed);
  return ActiveChecksumKernels();
}

}  // namespace

ChecksumPath CurrentChecksumPath() {
  const ChecksumKernels* active = &InstallBest();
  if (active == &kPortableKernels) return ChecksumPath::kPortable;
  return active == &WideKernels() ? ChecksumPath::kWide : ChecksumPath::kAccelerated;
}

ChecksumPath SetChecksumPath(ChecksumPath path) {
  const ChecksumPath previous = CurrentChecksumPath();
  gActiveChecksumKernels.store(KernelsFor(path), std::memory_order_relaxed);
  return previous;
}

}  // namespace qmx::detail

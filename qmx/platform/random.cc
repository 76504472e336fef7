/*
 * Every draw first advances the shared RandSeed by one congruential step in unsigned 32-bit
 * arithmetic, which wraps mod 2^32, and then scales the new seed.
 */
#include "qmx/platform/random.h"

#include <chrono>

namespace qmx {

constinit std::uint32_t RandSeed = 0;

namespace {
std::uint32_t Step() {
  RandSeed = RandSeed * 134775813u + 1u;
  return RandSeed;
}
}  // namespace

void Randomize() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  RandSeed = static_cast<std::uint32_t>(now) ^ static_cast<std::uint32_t>(now >> 32);
}

std::int32_t Random(std::int32_t range) {
  const std::uint64_t s = Step();
  if (range <= 0) return 0;
  // Because s < 2^32, the product shifted right by 32 stays below range; for example s = 2^31 with
  // range 10 gives 5.
  return static_cast<std::int32_t>((s * static_cast<std::uint64_t>(range)) >> 32);
}

double RandomFloat() { return static_cast<double>(Step()) / 4294967296.0; }

}  // namespace qmx

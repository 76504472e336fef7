#include "qmx/strings/scramble.h"

#include <array>
#include <cstdint>

#include "qmx/foundation/startup.h"
#include "qmx/platform/random.h"

namespace qmx {

namespace {

// The forward table F and its inverse B. Entry 0 of both stays 0; filled by
// InitScramble, which the string module calls at start-up.
constinit std::array<std::uint8_t, 256> gForward{};
constinit std::array<std::uint8_t, 256> gBackward{};

String MapThrough(StringView s, const std::array<std::uint8_t, 256>& table) {
  String out(s);
  for (Char& c : out) {
    // The tables cover the 8-bit codes only; wider characters pass unchanged.
    if (c <= 255) c = table[c];
  }
  return out;
}

}  // namespace

String Scramble(StringView s) {
  EnsureLibraryStarted();
  return MapThrough(s, gForward);
}

String DeScramble(StringView s) {
  EnsureLibraryStarted();
  return MapThrough(s, gBackward);
}

void InitScramble(Integer seed) {
  RandSeed = static_cast<std::uint32_t>(seed);
  gForward.fill(0);
  gBackward.fill(0);
  for (int i = 1; i <= 255; ++i) {
    // Draw from 1..255 until a code not yet taken turns up. The generator has
    // full period, so every code is drawn eventually.
    int a = 0;
    do {
      a = Random(255) + 1;
    } while (gBackward[a] != 0);
    gForward[i] = static_cast<std::uint8_t>(a);
    gBackward[a] = static_cast<std::uint8_t>(i);
  }
}

}  // namespace qmx

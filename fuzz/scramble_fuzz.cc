// Fuzzes the character scrambler: table construction from any seed and the
// round trip of any text.
//
// Input: four bytes of seed (little-endian), one option byte (bit 0: the
// text is UTF-16, pairs of bytes low byte first; otherwise one byte per
// character), then the text.
//
// Properties:
//  - after InitScramble(seed) the forward table keeps 0 and permutes
//    1..255, and DeScramble undoes it character by character;
//  - the tables are the ones the documented construction gives with the
//    library's generator (reseeded with the seed, one draw of 1..255 until
//    a free code turns up), and the generator is left where that
//    construction stopped;
//  - DeScramble(Scramble(s)) == s for every text; the scrambled text has the
//    same length, keeps characters above 255 and code 0, and maps the others
//    into 1..255.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "qmx/platform/random.h"
#include "qmx/strings/scramble.h"

namespace {

using qmx::Char;
using qmx::String;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  std::uint32_t seedBits = 0;
  for (int i = 3; i >= 0; --i) seedBits = (seedBits << 8) | data[i];
  qmx::Integer seed = 0;
  std::memcpy(&seed, &seedBits, sizeof seed);
  const bool wide = (data[4] & 1) != 0;
  const String text = wide ? qmx::fuzz::BytesAsUtf16(data + 5, size - 5) : qmx::fuzz::BytesAsChars(data + 5, size - 5);

  // The documented construction, drawn from the library's generator.
  qmx::RandSeed = seedBits;
  std::array<int, 256> forward{};
  std::array<int, 256> backward{};
  for (int i = 1; i <= 255; ++i) {
    int a = 0;
    do {
      a = qmx::Random(255) + 1;
    } while (backward[static_cast<std::size_t>(a)] != 0);
    forward[static_cast<std::size_t>(i)] = a;
    backward[static_cast<std::size_t>(a)] = i;
  }
  const std::uint32_t generatorAfter = qmx::RandSeed;

  qmx::RandSeed = 12345;  // InitScramble must reseed, whatever came before
  qmx::InitScramble(seed);
  QMX_FUZZ_CHECK(qmx::RandSeed == generatorAfter);

  String all(256, u'\0');
  for (int c = 0; c < 256; ++c) all[static_cast<std::size_t>(c)] = static_cast<Char>(c);
  const String f = qmx::Scramble(all);
  const String b = qmx::DeScramble(all);
  QMX_FUZZ_CHECK(f.size() == 256 && b.size() == 256);
  QMX_FUZZ_CHECK(f[0] == 0 && b[0] == 0);
  std::array<bool, 256> seen{};
  for (int c = 1; c < 256; ++c) {
    const Char fc = f[static_cast<std::size_t>(c)];
    QMX_FUZZ_CHECK(fc >= 1 && fc <= 255);
    QMX_FUZZ_CHECK(!seen[fc]);
    seen[fc] = true;
    QMX_FUZZ_CHECK(b[fc] == c);
    QMX_FUZZ_CHECK(fc == forward[static_cast<std::size_t>(c)]);
  }

  const String scrambled = qmx::Scramble(text);
  QMX_FUZZ_CHECK(scrambled.size() == text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (c > 255) {
      QMX_FUZZ_CHECK(scrambled[i] == c);
    } else {
      QMX_FUZZ_CHECK(scrambled[i] == f[c]);
    }
  }
  QMX_FUZZ_CHECK(qmx::DeScramble(scrambled) == text);
  return 0;
}

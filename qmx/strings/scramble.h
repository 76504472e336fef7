// A reversible character scrambler.
//
// Scramble replaces every character by another through a substitution table
// F built from a seed; DeScramble applies the inverse table B. Code 0 is kept
// as 0, and F restricted to 1..255 is a permutation of 1..255, so for texts
// of characters 0..255 DeScramble(Scramble(s)) == s and the scrambled text
// again holds only characters 0..255. Characters above 255 are left
// unchanged by both functions, so the round trip holds for every text.
//
// The tables are module-wide. The string module builds them at start-up with
// InitScramble(7396); InitScramble rebuilds them from another seed. The
// scrambled form of a text is reproducible only with the same seed and the
// library's generator (qmx/platform/random.h). Nothing here is locked: do not
// call InitScramble while other threads scramble.
#pragma once

#include "qmx/foundation/types.h"
#include "qmx/platform/string.h"

namespace qmx {

// The seed the string module builds the tables from at start-up.
inline constexpr Integer kDefaultScrambleSeed = 7396;

// Every character c <= 255 replaced by the character with code F[c];
// characters above 255 are kept.
String Scramble(StringView s);

// Every character c <= 255 replaced by the character with code B[c], undoing
// Scramble; characters above 255 are kept.
String DeScramble(StringView s);

// Rebuilds the tables from seed. This reseeds the library's shared
// pseudo-random generator (RandSeed = seed) and leaves it where the table
// construction stopped, so the later draws of every other random function
// of the library are fixed as well.
void InitScramble(Integer seed);

}  // namespace qmx

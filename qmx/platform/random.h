// The library-wide pseudo-random generator.
//
// One process-wide, unsynchronised generator, shared by every part of the
// library that draws random numbers. It is a 32-bit linear congruential
// generator written out here so that a seed gives the same sequence on every
// build and standard library:
//   RandSeed = RandSeed * 134775813 + 1   (mod 2^32)
//   Random(n)    = (RandSeed * n) >> 32   after the step, for n > 0
//   RandomFloat() = RandSeed / 2^32       after the step
#pragma once

#include <cstdint>

namespace qmx {

// The generator's state; assign it to reseed. Starts at 0.
extern std::uint32_t RandSeed;

// Reseeds from the clock.
void Randomize();

// A value in 0..range-1; 0 when range <= 0 (the generator still steps).
std::int32_t Random(std::int32_t range);

// A value in [0, 1).
double RandomFloat();

}  // namespace qmx

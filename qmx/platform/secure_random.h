// Random numbers from the operating system's secure source, for secrets
// (passwords). Unlike the seeded generator of random.h, two processes never
// draw the same sequence, and every value is uniform (no modulo bias).
#pragma once

#include <cstdint>

namespace qmx {

// A uniform integer in [0, range); 0 when range is 0. Raises `EQMXError`
// ("Secure random source failed: <reason>") when the system gives no random
// bytes.
std::uint32_t SecureRandomBelow(std::uint32_t range);

// A uniform number in [0, 1) with 53 random bits.
double SecureRandomFloat();

}  // namespace qmx

// Random numbers from the operating system's secure source, for secrets
// (passwords). Unlike the seeded generator of random.h, two processes never
// draw the same sequence, and every value is uniform (no modulo bias).
//
// Each thread keeps a page of bytes from getrandom and refills it when it
// runs dry, so a draw costs no system call; a child process after fork
// starts with an empty page and never repeats its parent's bytes. Threads
// never share bytes.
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

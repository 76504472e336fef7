#include "qmx/platform/secure_random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/string.h"

namespace qmx {

namespace {

std::uint64_t SecureBits64() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t got = 0;
  while (got < sizeof value) {
    const ssize_t n = ::getrandom(bytes + got, sizeof value - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EQMXError(u"Secure random source failed: " + FromUtf8(std::strerror(errno)));
    }
    got += static_cast<std::size_t>(n);
  }
  return value;
}

}  // namespace

std::uint32_t SecureRandomBelow(std::uint32_t range) {
  if (range == 0) return 0;
  // Rejection sampling: draws that fall into the incomplete last block of
  // `range` values are thrown away, so every result is equally likely.
  const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range + 1) % range;
  while (true) {
    const std::uint64_t r = SecureBits64();
    if (r <= limit) return static_cast<std::uint32_t>(r % range);
  }
}

double SecureRandomFloat() { return static_cast<double>(SecureBits64() >> 11) * 0x1.0p-53; }

}  // namespace qmx

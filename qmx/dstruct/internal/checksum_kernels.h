// The block kernels behind the checksum functions, and the choice between
// them.
//
// Every checksum over more than a few bytes runs through one of two kernel
// sets: a portable one (slicing-by-8 tables for the two CRCs, plain C++ for
// the SHA-1 compression function) and an accelerated one for x86-64
// processors that have carry-less multiplication (CRCs folded 512 bits at a
// time) and the SHA extensions. The accelerated set is chosen at the first
// use: its CRC kernels when the processor offers PCLMULQDQ, SSSE3 and
// SSE4.1, its SHA-1 kernel when it offers SHA, SSSE3 and SSE4.1, and the
// portable kernel in place of any whose instructions are missing. A third,
// wide set folds the CRCs 2048 bits at a time with VPCLMULQDQ on AVX-512
// registers (SHA-1 as in the accelerated set); it is the one chosen when
// the processor and the operating system offer AVX-512F, AVX-512BW and
// VPCLMULQDQ besides the accelerated set's instructions. Each kernel gives
// exactly the result of the byte-at-a-time definition.
//
// The CRC kernels work on the bare register: no start value is applied and
// no final inversion is made; the caller does both.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qmx::detail {

// The CRC-16 table: polynomial 0x1021, most significant bit first, entry i
// being the CRC of byte i placed in the high byte.
extern const std::array<std::uint16_t, 256> kCrc16Table;
// The CRC-32 table of the reflected polynomial 0xEDB88320.
extern const std::array<std::uint32_t, 256> kCrc32Table;

// Portable kernels.
std::uint16_t Crc16UpdatePortable(std::uint16_t crc, const std::uint8_t* data, std::size_t count);
std::uint32_t Crc32UpdatePortable(std::uint32_t crc, const std::uint8_t* data, std::size_t count);
void Sha1BlocksPortable(std::uint32_t state[5], const std::uint8_t* data, std::size_t blocks);

// Accelerated kernels: the CRCs only when ClmulAvailable(), SHA-1 only when
// ShaNiAvailable().
std::uint16_t Crc16UpdateClmul(std::uint16_t crc, const std::uint8_t* data, std::size_t count);
// The same for the short buffers that CRC16ofBuffer is often handed: a
// single 16-byte block (a common record size) goes straight to one
// carry-less reduction, anything else to Crc16UpdateClmul.
std::uint16_t Crc16ShortClmul(std::uint16_t crc, const std::uint8_t* data, std::size_t count);
std::uint32_t Crc32UpdateClmul(std::uint32_t crc, const std::uint8_t* data, std::size_t count);
void Sha1BlocksShaNi(std::uint32_t state[5], const std::uint8_t* data, std::size_t blocks);
// Wide kernels: only when WideClmulAvailable().
std::uint16_t Crc16UpdateVpclmul(std::uint16_t crc, const std::uint8_t* data, std::size_t count);
std::uint32_t Crc32UpdateVpclmul(std::uint32_t crc, const std::uint8_t* data, std::size_t count);

bool ClmulAvailable();
bool ShaNiAvailable();
bool WideClmulAvailable();
// True when at least one accelerated kernel can run here.
bool AcceleratedChecksumsAvailable();

enum class ChecksumPath : std::uint8_t { kPortable, kAccelerated, kWide };

struct ChecksumKernels {
  std::uint16_t (*crc16)(std::uint16_t, const std::uint8_t*, std::size_t);
  // The CRC-16 of a whole buffer, which is often short: the same result as
  // crc16, with the least work ahead of a 16-byte block.
  std::uint16_t (*crc16Short)(std::uint16_t, const std::uint8_t*, std::size_t);
  std::uint32_t (*crc32)(std::uint32_t, const std::uint8_t*, std::size_t);
  void (*sha1Blocks)(std::uint32_t*, const std::uint8_t*, std::size_t);
};

// The kernel set in use: the wide one when the processor has its
// instructions, else the accelerated one when it has any of its
// instructions, unless SetChecksumPath chose otherwise. Until the first
// checksum it points to a set whose kernels make that choice and then run
// the chosen kernel, so that a checksum costs one indirect call and no
// check of its own.
extern std::atomic<const ChecksumKernels*> gActiveChecksumKernels;
inline const ChecksumKernels& ActiveChecksumKernels() {
  return *gActiveChecksumKernels.load(std::memory_order_relaxed);
}

// Makes every checksum function use `path` and returns the path used before.
// Asking for a path the processor cannot run takes the best one below it
// (wide, then accelerated, then portable) and still returns the previous
// path. Meant for tests and
// benchmarks that compare the two; not synchronised with running checksums.
ChecksumPath SetChecksumPath(ChecksumPath path);
ChecksumPath CurrentChecksumPath();

}  // namespace qmx::detail

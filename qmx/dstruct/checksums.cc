#include "qmx/dstruct/checksums.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <typeinfo>
#include <vector>

#include "qmx/dstruct/internal/checksum_kernels.h"

namespace qmx {
namespace {

// Streams and files are read in blocks of this size; larger blocks than the
// traditional 4 KiB cut the per-call cost and give the same checksums.
constexpr std::int64_t kStreamBlock = 256 * 1024;

// The bytes `buffer` offers for a requested count: none for count <= 0, at
// most the buffer's length.
std::span<const Byte> FirstBytes(const TBytes& buffer, Integer count) {
  if (count <= 0) return {};
  return std::span<const Byte>(buffer.data(), std::min(buffer.size(), static_cast<std::size_t>(count)));
}

// Calls `consume` with the rest of `stream` piece by piece, from its
// position until a read returns nothing; the stream ends at its end.
// Memory streams, whose reads only copy, are handed over in place.
template <typename Consume>
std::uint64_t ForEachBlock(TStream& stream, Consume consume) {
  const std::type_info& type = typeid(stream);
  if (type == typeid(TMemoryStream) || type == typeid(TStringStream)) {
    auto& memory = static_cast<TMemoryStream&>(stream);
    const std::int64_t size = memory.Size();
    const std::int64_t position = memory.Position();
    if (position >= size) return 0;
    const Byte* first = memory.Memory() + position;
    const auto length = static_cast<std::size_t>(size - position);
    consume(std::span<const Byte>(first, length));
    memory.Seek(0, soFromEnd);
    return length;
  }
  std::vector<Byte> block(static_cast<std::size_t>(kStreamBlock));
  std::uint64_t total = 0;
  for (;;) {
    const std::int64_t got = stream.Read(block.data(), kStreamBlock);
    if (got <= 0) break;
    consume(std::span<const Byte>(block.data(), static_cast<std::size_t>(got)));
    total += static_cast<std::uint64_t>(got);
  }
  return total;
}

std::uint32_t Crc32Register(std::uint32_t crc, std::span<const Byte> bytes) {
  if (bytes.empty()) return crc;
  return detail::ActiveChecksumKernels().crc32(crc, bytes.data(), bytes.size());
}

std::uint16_t Crc16Register(std::uint16_t crc, std::span<const Byte> bytes) {
  if (bytes.empty()) return crc;
  return detail::ActiveChecksumKernels().crc16(crc, bytes.data(), bytes.size());
}

Word Crc16Start(TCRC16Mode mode) { return mode == crcCCITT ? Word{0xFFFF} : Word{0}; }

}  // namespace

// ---- CRC-16 -----------------------------------------------------------------

Word CalcNextCRC16(Byte b, Word crc) {
  return static_cast<Word>(detail::kCrc16Table[((crc >> 8) ^ b) & 0xFFu] ^ ((crc << 8) & 0xFFFFu));
}

Word CRC16ofBuffer(const TBytes& buffer, Integer count, TCRC16Mode mode) {
  // Whole buffers are often short records: they go to the kernel set's
  // short-buffer entry, which reaches a 16-byte block with the least work.
  const Word start = Crc16Start(mode);
  if (count <= 0 || buffer.empty()) return start;
  const std::size_t n = std::min(buffer.size(), static_cast<std::size_t>(count));
  return detail::ActiveChecksumKernels().crc16Short(start, buffer.data(), n);
}

Word UpdateCRC16(Word crc, std::span<const Byte> bytes) { return Crc16Register(crc, bytes); }

Word CRC16ofStream(TStream& stream, TCRC16Mode mode) {
  std::uint16_t crc = Crc16Start(mode);
  ForEachBlock(stream, [&crc](std::span<const Byte> bytes) { crc = Crc16Register(crc, bytes); });
  return crc;
}

// ---- CRC-32 -----------------------------------------------------------------

Integer CalcNextCRC32(Byte b, Integer crc) {
  const auto c = static_cast<std::uint32_t>(crc);
  return static_cast<Integer>(detail::kCrc32Table[(b ^ c) & 0xFFu] ^ (c >> 8));
}

Integer CRC32ofBuffer(const TBytes& buffer, Integer count) {
  const std::span<const Byte> bytes = FirstBytes(buffer, count);
  if (bytes.empty()) return 0;
  return static_cast<Integer>(~Crc32Register(0xFFFFFFFFu, bytes));
}

Integer UpdateCRC32(Integer crc, std::span<const Byte> bytes) {
  return static_cast<Integer>(Crc32Register(static_cast<std::uint32_t>(crc), bytes));
}

Integer CRC32ofStream(TStream& stream) {
  std::uint32_t crc = 0xFFFFFFFFu;
  ForEachBlock(stream, [&crc](std::span<const Byte> bytes) { crc = Crc32Register(crc, bytes); });
  return static_cast<Integer>(~crc);
}

Integer CalcCRC32ofFile(const String& fileName) {
  // The file stream opens with its own mode (read only here), so there is no
  // process-wide open mode to set and restore around the call.
  try {
    TFileStream file(fileName, fmOpenRead);
    const std::int64_t size = file.Size();
    std::uint32_t crc = 0xFFFFFFFFu;
    const std::uint64_t read =
        ForEachBlock(file, [&crc](std::span<const Byte> bytes) { crc = Crc32Register(crc, bytes); });
    // A read that fails ends the stream early; such a file gives 0 like any
    // other failure rather than the CRC of a part of it.
    if (size > 0 && read < static_cast<std::uint64_t>(size)) return 0;
    return static_cast<Integer>(~crc);
  } catch (const std::exception&) {
    return 0;
  }
}

// ---- SHA-1 ------------------------------------------------------------------

namespace {
constexpr std::uint32_t kSha1Init[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
}  // namespace

TSHA1Context::TSHA1Context() { std::memcpy(state_, kSha1Init, sizeof state_); }

void TSHA1Context::Update(std::span<const Byte> bytes) {
  const Byte* data = bytes.data();
  std::size_t count = bytes.size();
  totalBytes_ += count;
  const auto& kernels = detail::ActiveChecksumKernels();
  if (blockFill_ > 0) {
    const std::size_t take = std::min(count, sizeof block_ - blockFill_);
    std::memcpy(block_ + blockFill_, data, take);
    blockFill_ += take;
    data += take;
    count -= take;
    if (blockFill_ < sizeof block_) return;
    kernels.sha1Blocks(state_, block_, 1);
    blockFill_ = 0;
  }
  const std::size_t whole = count / 64;
  if (whole > 0) {
    kernels.sha1Blocks(state_, data, whole);
    data += whole * 64;
    count -= whole * 64;
  }
  if (count > 0) {
    std::memcpy(block_, data, count);
    blockFill_ = count;
  }
}

TSHACode TSHA1Context::Final() {
  const std::uint64_t bits = totalBytes_ * 8;
  // 0x80, then zeros up to 56 bytes into a block, then the bit length.
  Byte tail[72] = {0x80};
  const std::size_t padding = (blockFill_ < 56 ? 56 : 120) - blockFill_;
  for (int i = 0; i < 8; ++i) tail[padding + static_cast<std::size_t>(i)] = static_cast<Byte>(bits >> (56 - 8 * i));
  Update(std::span<const Byte>(tail, padding + 8));
  TSHACode digest{};
  for (std::size_t i = 0; i < 5; ++i) {
    for (std::size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<Byte>(state_[i] >> (24 - 8 * j));
  }
  *this = TSHA1Context();
  return digest;
}

TSHACode SHA1FromString(StringView text) {
  TSHA1Context sha;
  if constexpr (std::endian::native == std::endian::little) {
    sha.Update(std::span<const Byte>(reinterpret_cast<const Byte*>(text.data()), text.size() * 2));
  } else {
    Byte chunk[2048];
    std::size_t fill = 0;
    for (Char c : text) {
      chunk[fill++] = static_cast<Byte>(c & 0xFF);
      chunk[fill++] = static_cast<Byte>(c >> 8);
      if (fill == sizeof chunk) {
        sha.Update(chunk);
        fill = 0;
      }
    }
    sha.Update(std::span<const Byte>(chunk, fill));
  }
  return sha.Final();
}

TSHACode SHA1FromStream(TStream& stream) {
  TSHA1Context sha;
  ForEachBlock(stream, [&sha](std::span<const Byte> bytes) { sha.Update(bytes); });
  return sha.Final();
}

TSHACode SHA1FromFile(const String& fileName) {
  TFileStream file(fileName, fmOpenRead);
  return SHA1FromStream(file);
}

String SHA1DigestToHex(const TSHACode& digest) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  String hex;
  hex.reserve(40);
  for (Byte b : digest) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

}  // namespace qmx

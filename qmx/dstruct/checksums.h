// Checksums: two 16-bit CRCs, the 32-bit CRC and SHA-1.
//
// The per-byte steps `CalcNextCRC16` and `CalcNextCRC32` define the CRCs;
// the buffer, stream and file functions give exactly what those steps give
// byte after byte, computed with table slicing or, on processors that have
// it, carry-less multiplication. SHA-1 hashes texts (as the UTF-16
// little-endian bytes of their code units), streams and files, using the
// processor's SHA instructions when present. The parameter sets, in the
// usual catalogue notation (init is the register before the first byte,
// xorout what the final register is XORed with):
//
//   CRC-16/XMODEM (`crcZModem`):
//     width=16 poly=0x1021 init=0x0000 refin=false refout=false
//     xorout=0x0000 check=0x31c3 residue=0x0000
//   CRC-16/IBM-3740, also known as CRC-16/CCITT-FALSE (`crcCCITT`):
//     width=16 poly=0x1021 init=0xffff refin=false refout=false
//     xorout=0x0000 check=0x29b1 residue=0x0000
//   CRC-32/ISO-HDLC (the CRC of zlib, PNG and Ethernet):
//     width=32 poly=0x04c11db7 init=0xffffffff refin=true refout=true
//     xorout=0xffffffff check=0xcbf43926 residue=0xdebb20e3
//   SHA-1 (FIPS 180-4, RFC 3174): 160-bit digest, 64-byte blocks;
//     SHA-1("abc") = a9993e364706816aba3e25717850c26c9cd0d89d
//
// "check" is the CRC of the nine ASCII bytes "123456789". The 32-bit CRCs
// come back as `Integer` values that carry the unsigned bit pattern.
//
// Counts larger than the buffer handed in are cut to its length: nothing is
// ever read past the end of a buffer.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "qmx/foundation/types.h"
#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"

namespace qmx {

// The two CRC-16 variants: the same polynomial, started from 0 or 0xFFFF.
enum TCRC16Mode : Byte { crcZModem, crcCCITT };

// A SHA-1 digest: 20 bytes in the order the standard writes them.
using TSHACode = std::array<Byte, 20>;

// ---- CRC-16 -----------------------------------------------------------------

// One CRC-16 step: the register `crc` after the byte `b`, most significant
// bit first, polynomial 0x1021, no reflection.
Word CalcNextCRC16(Byte b, Word crc);

// The CRC-16 of the first `count` bytes of `buffer`: the register starts at
// 0 (`crcZModem`) or 0xFFFF (`crcCCITT`) and is returned without final
// inversion. A count of 0 or less gives the start value; a count beyond the
// buffer's length is cut to the length. An unknown mode counts as crcZModem.
Word CRC16ofBuffer(const TBytes& buffer, Integer count, TCRC16Mode mode);

// The register `crc` advanced over `bytes` with CalcNextCRC16, without
// start value or final step: the block form of the step, for data that
// arrives in pieces.
Word UpdateCRC16(Word crc, std::span<const Byte> bytes);

// The CRC-16 (as CRC16ofBuffer) of the rest of `stream`, read from its
// position to its end; the stream is left at its end. Stream errors
// propagate.
Word CRC16ofStream(TStream& stream, TCRC16Mode mode);

// ---- CRC-32 -----------------------------------------------------------------

// One CRC-32 step of the reflected algorithm: table[(b xor crc) and 0xFF]
// xor (crc shr 8), the shift logical. The register is the running,
// not yet inverted, value.
Integer CalcNextCRC32(Byte b, Integer crc);

// The CRC-32 of the first `count` bytes of `buffer` (start 0xFFFFFFFF,
// final complement). A count of 0 or less gives 0; a count beyond the
// buffer's length is cut to the length.
Integer CRC32ofBuffer(const TBytes& buffer, Integer count);

// The register `crc` advanced over `bytes` with CalcNextCRC32, without
// start value or final complement: CRC32ofBuffer(b, n) equals
// not UpdateCRC32(0xFFFFFFFF, first n bytes of b).
Integer UpdateCRC32(Integer crc, std::span<const Byte> bytes);

// The CRC-32 of the rest of `stream`, read from its position to its end;
// the stream is left at its end. Gives 0 when nothing is left. Stream
// errors propagate.
Integer CRC32ofStream(TStream& stream);

// The CRC-32 of a file's contents, read in blocks with the file opened for
// reading only. Any failure gives 0 and raises nothing: a missing file, one
// that cannot be opened (a folder, say), or one whose reading stops before
// the size it had when it was opened. An empty file also gives 0.
Integer CalcCRC32ofFile(const String& fileName);

// ---- SHA-1 ------------------------------------------------------------------

// A SHA-1 computation over data that arrives in pieces.
class TSHA1Context {
 public:
  TSHA1Context();

  // Adds bytes to the message.
  void Update(std::span<const Byte> bytes);
  // The digest of everything added so far. The context then starts over
  // with an empty message.
  TSHACode Final();

 private:
  std::uint32_t state_[5];
  Byte block_[64];
  std::size_t blockFill_ = 0;
  std::uint64_t totalBytes_ = 0;
};

// The SHA-1 of a text: its UTF-16 code units as little-endian bytes, two per
// code unit. The empty text gives the SHA-1 of no bytes.
TSHACode SHA1FromString(StringView text);

// The SHA-1 of the rest of `stream`: every byte from its position until a
// read returns nothing. The stream is left at its end; stream errors
// propagate.
TSHACode SHA1FromStream(TStream& stream);

// The SHA-1 of a file's contents. A file that cannot be opened raises
// EFOpenError; read errors propagate as in SHA1FromStream.
TSHACode SHA1FromFile(const String& fileName);

// The digest as 40 hexadecimal digits (0-9, upper-case A-F), two per byte,
// high half first.
String SHA1DigestToHex(const TSHACode& digest);

}  // namespace qmx

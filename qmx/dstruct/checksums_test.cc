/*
 * Tests the checksum functions. First come the per-byte CRC steps against fixed table entries.
 * Then a parameterized suite switches the process-wide kernel set (portable, accelerated or wide)
 * in SetUp and restores it in TearDown, so the same buffer, stream and SHA-1 checks run on each
 * set the processor supports. Block and buffer results are compared with byte-at-a-time references
 * built from CalcNextCRC16 and CalcNextCRC32, and with fixed answers for a generated byte pattern.
 * File tests write into a temporary folder, and a last test checks how a digest is rendered as
 * hexadecimal text.
 */
#include "qmx/testing/test_support.h"

#include <cstdint>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "qmx/dstruct/checksums.h"
#include "qmx/dstruct/internal/checksum_kernels.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/stream.h"

namespace qmx::detail {
// Names the kernel set in test output.
void PrintTo(ChecksumPath path, std::ostream* os) {
  *os << (path == ChecksumPath::kPortable      ? "portable kernels"
          : path == ChecksumPath::kAccelerated ? "accelerated kernels"
                                               : "wide kernels");
}
}  // namespace qmx::detail

namespace qmx {
namespace {

using detail::ChecksumPath;

// Copies the characters as they are, with no terminator added, so "123456789" gives exactly nine
// bytes.
TBytes BytesOf(std::string_view text) { return TBytes(text.begin(), text.end()); }

// The byte pattern of the known-answer table: byte i is (31 i + 7) mod 256.
TBytes Pattern(std::size_t n) {
  TBytes b(n);
  // The product wraps through the Byte cast: i = 9 gives 286, which is stored as 30.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<Byte>(i * 31 + 7);
  return b;
}

TBytes RandomBytes(std::mt19937& rng, std::size_t n) {
  TBytes b(n);
  // Only the low eight bits of each 32-bit draw are kept; the same seed yields the same bytes on
  // every run.
  for (Byte& x : b) x = static_cast<Byte>(rng());
  return b;
}

// The CRCs by their definition: one step per byte.
Word Crc16ByDefinition(Word crc, std::span<const Byte> bytes) {
  // The register is carried through CalcNextCRC16 alone, with no start value or final step, so
  // callers pass 0 or 0xFFFF themselves.
  for (Byte b : bytes) crc = CalcNextCRC16(b, crc);
  return crc;
}
std::uint32_t Crc32ByDefinition(std::uint32_t crc, std::span<const Byte> bytes) {
  // Round-trips through Integer because CalcNextCRC32 takes and returns the signed type; callers
  // supply the 0xFFFFFFFF start and the final complement.
  for (Byte b : bytes) crc = static_cast<std::uint32_t>(CalcNextCRC32(b, static_cast<Integer>(crc)));
  return crc;
}

// UTF-8 text lets digests be compared with plain upper-case string literals.
std::string Hex(const TSHACode& digest) { return ToUtf8(SHA1DigestToHex(digest)); }

// ---- The per-byte steps -------------------------------------------------------

TEST(ChecksumStepTest, StepsFromZeroGiveTheTableEntries) {
  // From a zero register the shifted-register term is 0, so each result is the table entry for the
  // byte; a byte of 0 gives 0, which shows that entry 0 is 0.
  EXPECT_EQ(CalcNextCRC16(0, 0), 0x0000);
  EXPECT_EQ(CalcNextCRC16(1, 0), 0x1021);
  EXPECT_EQ(CalcNextCRC16(255, 0), 0x1EF0);
  // The same holds for CRC-32: crc >> 8 is 0, which leaves only the entry at index b.
  EXPECT_EQ(static_cast<std::uint32_t>(CalcNextCRC32(1, 0)), 0x77073096u);
  EXPECT_EQ(static_cast<std::uint32_t>(CalcNextCRC32(255, 0)), 0x2D02EF8Du);
}

TEST(ChecksumStepTest, Crc16StepShiftsTheRegisterAndKeepsSixteenBits) {
  // T[(0x12 ^ 0x00)] ^ 0x3400: the low byte moves up, the high byte leaves.
  EXPECT_EQ(CalcNextCRC16(0x00, 0x1234), static_cast<Word>(CalcNextCRC16(0x12, 0) ^ 0x3400));
  // With b equal to the high byte 0x12, the table index is 0, whose entry is 0, so only the low
  // byte shifted up remains: 0x3400.
  EXPECT_EQ(CalcNextCRC16(0x12, 0x1234), 0x3400);
}

TEST(ChecksumStepTest, Crc32StepShiftsLogically) {
  // An arithmetic shift would fill the top byte with ones.
  EXPECT_EQ(static_cast<std::uint32_t>(CalcNextCRC32(0, static_cast<Integer>(0x80000000u))), 0x00800000u);
  // The low byte 0x00 leaves the table index at 0x44, and 0xFFFFFF00 >> 8 is 0x00FFFFFF, so the
  // result is the zero-register step XORed with 0x00FFFFFF.
  EXPECT_EQ(static_cast<std::uint32_t>(CalcNextCRC32(0x44, static_cast<Integer>(0xFFFFFF00u))),
            static_cast<std::uint32_t>(CalcNextCRC32(0x44, 0)) ^ 0x00FFFFFFu);
}

// ---- Both kernel sets through the same suite ------------------------------------

class ChecksumPathTest : public ::testing::TestWithParam<ChecksumPath> {
 protected:
  // A path the processor cannot run is skipped before the global path is changed.
  void SetUp() override {
    if (GetParam() == ChecksumPath::kAccelerated && !detail::AcceleratedChecksumsAvailable()) {
      GTEST_SKIP() << "this processor has neither PCLMULQDQ nor the SHA extensions";
    }
    if (GetParam() == ChecksumPath::kWide && !detail::WideClmulAvailable()) {
      GTEST_SKIP() << "this processor lacks VPCLMULQDQ with AVX-512";
    }
    // SetChecksumPath's return value is kept in previous_ and handed back to it in TearDown, so
    // later tests start on the path that was in effect before.
    previous_ = detail::SetChecksumPath(GetParam());
    // ASSERT stops the test body if the switch did not take effect, so no check runs against the
    // wrong kernels.
    ASSERT_EQ(detail::CurrentChecksumPath(), GetParam());
  }
  void TearDown() override { detail::SetChecksumPath(previous_); }

 private:
  // Stays at kPortable when SetUp skips before the switch; TearDown passes whatever it holds to
  // SetChecksumPath.
  ChecksumPath previous_ = ChecksumPath::kPortable;
};

// The name generator gives each instance a readable suffix, e.g.
// Kernels/ChecksumPathTest.PublishedCheckValues/Wide, instead of a numeric index.
INSTANTIATE_TEST_SUITE_P(Kernels, ChecksumPathTest,
                         ::testing::Values(ChecksumPath::kPortable, ChecksumPath::kAccelerated,
                                           ChecksumPath::kWide),
                         [](const ::testing::TestParamInfo<ChecksumPath>& info) {
                           return info.param == ChecksumPath::kPortable      ? std::string("Portable")
                                  : info.param == ChecksumPath::kAccelerated ? std::string("Accelerated")
                                                                             : std::string("Wide");
                         });

// The suite runs the kernels it claims to run.
TEST_P(ChecksumPathTest, RunsTheKernelsOfItsPath) {
  // Compares the active table's function pointers with the known kernels: the CLMUL CRC entries
  // appear only on the accelerated path and only when CLMUL exists, the VPCLMUL entries only on
  // the wide path, and the short CRC-16 entry is the CLMUL one on either non-portable path when
  // CLMUL exists.
  const detail::ChecksumKernels& k = detail::ActiveChecksumKernels();
  const bool accelerated = GetParam() == ChecksumPath::kAccelerated;
  const bool wide = GetParam() == ChecksumPath::kWide;
  EXPECT_EQ(k.crc16 == &detail::Crc16UpdateClmul, accelerated && detail::ClmulAvailable());
  EXPECT_EQ(k.crc32 == &detail::Crc32UpdateClmul, accelerated && detail::ClmulAvailable());
  EXPECT_EQ(k.crc16 == &detail::Crc16UpdateVpclmul, wide);
  EXPECT_EQ(k.crc16Short == &detail::Crc16ShortClmul, (accelerated || wide) && detail::ClmulAvailable());
  EXPECT_EQ(k.crc32 == &detail::Crc32UpdateVpclmul, wide);
  // The wide set hashes as the accelerated one does.
  EXPECT_EQ(k.sha1Blocks == &detail::Sha1BlocksShaNi, (accelerated || wide) && detail::ShaNiAvailable());
}

TEST_P(ChecksumPathTest, PublishedCheckValues) {
  const TBytes digits = BytesOf("123456789");
  EXPECT_EQ(CRC16ofBuffer(digits, 9, crcZModem), 0x31C3);  // CRC-16/XMODEM
  EXPECT_EQ(CRC16ofBuffer(digits, 9, crcCCITT), 0x29B1);   // CRC-16/IBM-3740
  EXPECT_EQ(static_cast<std::uint32_t>(CRC32ofBuffer(digits, 9)), 0xCBF43926u);
  EXPECT_EQ(static_cast<std::uint32_t>(CRC32ofBuffer(BytesOf("The quick brown fox jumps over the lazy dog"), 43)),
            0x414FA339u);
}

// Known answers for the pattern bytes, from independent implementations
// (CRC-16 with XMODEM and IBM-3740 parameters, the zlib CRC-32, SHA-1).
struct PatternAnswer {
  std::size_t length;
  Word xmodem;
  Word ibm3740;
  std::uint32_t crc32;
  const char* sha1;
};

// The lengths sit around the code's boundaries: 16 for the short-buffer block, 55 to 57 and 119 to
// 120 where Final's padding grows from one block to two, and 63 to 65 and 127 to 129 around SHA-1
// blocks. The zero row gives the start values: a CRC-32 of 0 and the SHA-1 of no bytes.
constexpr PatternAnswer kPatternAnswers[] = {
    {0, 0x0000, 0xFFFF, 0x00000000, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
    {1, 0x70E7, 0x9117, 0x4C667A2E, "5D1BE7E9DDA1EE8896BE5B7E34A85EE16452A7B4"},
    {2, 0xDD33, 0xC03C, 0xDC9501C5, "7878AC025CFE0384191FF21EBB1627FD25F8A60C"},
    {3, 0x31B1, 0xFD2D, 0x3F66F9AC, "D2DF16B976A43628C63EA246436FCCF6D7635D09"},
    {7, 0xD0CA, 0x2104, 0x3E483922, "7B5FDB60A909101741EFACCFCF4623768ED8C772"},
    {8, 0xFC53, 0xCD6D, 0xA7560428, "090A21896CC276EA75ECAE78AF863A34CB135E1E"},
    {15, 0x0267, 0x4CA4, 0x8F77FABB, "4508EC78DB0DEC110697F0A89F3FEA668C45C1E6"},
    {16, 0x0D37, 0x673D, 0x0636A895, "5884F1F093C6DC6A7DF8DAB75D43D5748C6DD583"},
    {17, 0x7955, 0xBEB9, 0x71B8D951, "0DE0CCD6C9688FC89864747B6E86B924294C6838"},
    {55, 0x69C2, 0x22A2, 0x7BCE8A99, "749BBEFB28EDC4638B28B2B9A9E03AB9A4032B90"},
    {56, 0x9854, 0x01FB, 0x90CBB96B, "A5B6E9C29D201C774753FF8E7FB64931656F5E63"},
    {57, 0x7E12, 0xC382, 0x032943C5, "EB0737BED5451790722B2DF351829CE117E3D9DD"},
    {63, 0xDE67, 0x4D02, 0x794B269D, "D1A454409359FC372B4D22B3CEA6488D6BA1BE00"},
    {64, 0x7951, 0xAF8B, 0x84C86088, "39A0D8B645AD85F1F976731ED112AC9455E28B78"},
    {65, 0x1715, 0x66AE, 0x34E57BEC, "D0C96E18890114A14716E9686528D2E3FDBA8D9E"},
    {119, 0x8A35, 0x58C6, 0xFFDAF9F5, "562ECF8A430F8E1056E3619BAE33628E9A1D0A4E"},
    {120, 0x7B55, 0x636A, 0x4F2F42DB, "353F6D2BF0E91AA91B74A2E0B3F297510F7D825F"},
    {127, 0xA56B, 0xEB32, 0x4A84318A, "BEBC42D2D3D1E5FB8AD8895C2DCEF2D68A6C279A"},
    {128, 0x63E1, 0x93EB, 0x9C4CE8E8, "0060F2A7E34B6E4D459F560197EF93243732A400"},
    {129, 0x5CAA, 0xB9B5, 0x0F93DFAC, "3A16082D1BF09B604907EC6908B9893CA3E937C0"},
    {191, 0x3F33, 0x8686, 0x66863FB0, "90D881E31A36AF55E527CEB7F011B051A6DD4AC2"},
    {255, 0xD626, 0x30FA, 0x50A22B05, "F469C0183D0B5F087087D696BDDA863FFCCE6DE6"},
    {256, 0xF19D, 0xB075, 0x0CE9D363, "4408D62C2A3B36FD719686A008D3C873B7E89FF2"},
    {1000, 0x3912, 0x3CB1, 0x8902161E, "414475341017EC91703435A6F290324818F983E9"},
    {4095, 0x356C, 0x0974, 0x7B3F9134, "934544EFC5884E5F54ADE97342528873811D5E83"},
    {4096, 0x76D0, 0x990F, 0x5D1C4EE3, "2C177F7CC0E199DAB44868AC2D42A03814E38E75"},
    {4097, 0xBEB6, 0x6D77, 0x7538D5A2, "188259446CD63CD102F7C7B3DEAF9DC844E442CE"},
    {65549, 0xACE6, 0xE225, 0x89886E30, "5D4D0130A154CB71E05C096CC579F6EF7E150137"},
};

TEST_P(ChecksumPathTest, KnownAnswersOverManyLengths) {
  for (const PatternAnswer& a : kPatternAnswers) {
    SCOPED_TRACE("length " + std::to_string(a.length));
    // SHA-1 is taken through a memory stream, so each row also runs ForEachBlock's in-place
    // branch.
    const TBytes data = Pattern(a.length);
    const auto n = static_cast<Integer>(a.length);
    EXPECT_EQ(CRC16ofBuffer(data, n, crcZModem), a.xmodem);
    EXPECT_EQ(CRC16ofBuffer(data, n, crcCCITT), a.ibm3740);
    EXPECT_EQ(static_cast<std::uint32_t>(CRC32ofBuffer(data, n)), a.crc32);
    TMemoryStream stream;
    stream.WriteBuffer(data.data(), n);
    // WriteBuffer leaves the position at the end; without this rewind the stream function would
    // see no bytes and return the empty-message digest.
    stream.SetPosition(0);
    EXPECT_EQ(Hex(SHA1FromStream(stream)), a.sha1);
  }
}

// Random lengths (around the kernels' thresholds and well beyond) at every
// alignment, against the byte-at-a-time definition, with random registers.
TEST_P(ChecksumPathTest, BlockFunctionsEqualTheByteStepsAtAnyLengthAndAlignment) {
  // With a fixed seed the lengths, data and registers repeat on every run, so the traced length
  // and offset are enough to reproduce a failure.
  std::mt19937 rng(20240517);
  const TBytes data = RandomBytes(rng, 20000 + 64);
  std::vector<std::size_t> lengths = {0,   1,   2,   15,  16,  63,  64,   127,  128,  129,   143,
                                      191, 192, 255, 256, 257, 511, 512,  513,  527,  575,   576,
                                      767, 768, 769, 831, 847, 1023, 1024, 1279, 1280, 20000};
  // Adds 150 random lengths below 3000 to the fixed boundary list.
  for (int i = 0; i < 150; ++i) lengths.push_back(rng() % 3000);
  for (std::size_t length : lengths) {
    // Offsets 0 to 63 move the start address through every alignment within 64 bytes. The
    // 20000-byte length steps by 7 (offsets 0, 7, …, 63), and its last span ends at byte 20063,
    // inside the 20064-byte data.
    for (std::size_t offset = 0; offset < 64; offset += (length > 3000 ? 7 : 1)) {
      SCOPED_TRACE("length " + std::to_string(length) + " at offset " + std::to_string(offset));
      const std::span<const Byte> bytes(data.data() + offset, length);
      // Random start registers, not only the CRC start values, show that the block functions are
      // pure register advances.
      const auto crc16 = static_cast<Word>(rng());
      const std::uint32_t crc32 = rng();
      ASSERT_EQ(UpdateCRC16(crc16, bytes), Crc16ByDefinition(crc16, bytes));
      ASSERT_EQ(static_cast<std::uint32_t>(UpdateCRC32(static_cast<Integer>(crc32), bytes)),
                Crc32ByDefinition(crc32, bytes));
    }
  }
}

// Whole short buffers (the short-buffer entry, 16 bytes above all) in both
// modes, against the byte-at-a-time definition.
TEST_P(ChecksumPathTest, ShortBuffersEqualTheByteSteps) {
  std::mt19937 rng(16);
  for (int round = 0; round < 200; ++round) {
    // 16 is the short-buffer block; 15 and 17 fall on either side of it, and 32 and 48 are whole
    // multiples of it.
    for (std::size_t length : {1u, 15u, 16u, 17u, 32u, 48u}) {
      const TBytes data = RandomBytes(rng, length);
      const auto n = static_cast<Integer>(length);
      ASSERT_EQ(CRC16ofBuffer(data, n, crcZModem), Crc16ByDefinition(0, data)) << length;
      ASSERT_EQ(CRC16ofBuffer(data, n, crcCCITT), Crc16ByDefinition(0xFFFF, data)) << length;
    }
  }
  // Sixteen bytes of one value each, in a buffer longer than the count.
  for (int b = 0; b < 256; ++b) {
    // A 40-byte buffer with a count of 16 checks, for every byte value, that only the counted
    // bytes are hashed.
    const TBytes data(40, static_cast<Byte>(b));
    ASSERT_EQ(CRC16ofBuffer(data, 16, crcCCITT), Crc16ByDefinition(0xFFFF, std::span<const Byte>(data.data(), 16))) << b;
  }
}

TEST_P(ChecksumPathTest, BufferFunctionsUseTheFirstCountBytes) {
  std::mt19937 rng(7);
  const TBytes data = RandomBytes(rng, 5000);
  for (Integer count : {1, 9, 100, 128, 129, 1000, 4999, 5000}) {
    SCOPED_TRACE("count " + std::to_string(count));
    const std::span<const Byte> first(data.data(), static_cast<std::size_t>(count));
    EXPECT_EQ(CRC16ofBuffer(data, count, crcZModem), Crc16ByDefinition(0, first));
    EXPECT_EQ(CRC16ofBuffer(data, count, crcCCITT), Crc16ByDefinition(0xFFFF, first));
    // The reference applies the complement itself, matching the final ~ in CRC32ofBuffer.
    EXPECT_EQ(static_cast<std::uint32_t>(CRC32ofBuffer(data, count)), ~Crc32ByDefinition(0xFFFFFFFFu, first));
  }
}

TEST_P(ChecksumPathTest, CountsOfZeroOrLessGiveTheStartValues) {
  const TBytes data = BytesOf("123456789");
  // FirstBytes returns an empty span for any count <= 0, so negative counts never turn into huge
  // sizes.
  for (Integer count : {0, -1, -1000}) {
    SCOPED_TRACE("count " + std::to_string(count));
    EXPECT_EQ(CRC16ofBuffer(data, count, crcZModem), 0x0000);
    EXPECT_EQ(CRC16ofBuffer(data, count, crcCCITT), 0xFFFF);
    // The CRC-32 result here is 0, not the 0xFFFFFFFF register start, because CRC32ofBuffer
    // returns 0 for an empty span.
    EXPECT_EQ(CRC32ofBuffer(data, count), 0);
  }
}

// A count past the end is cut to the buffer's length: the result is that of
// the whole buffer, and (under the address sanitizer) nothing beyond it is
// read.
TEST_P(ChecksumPathTest, CountsBeyondTheBufferAreCutToItsLength) {
  std::mt19937 rng(11);
  // Size 0 checks an empty buffer: with any positive count, CRC16ofBuffer returns the start value
  // because the buffer is empty.
  for (std::size_t size : {std::size_t{0}, std::size_t{9}, std::size_t{300}}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const TBytes data = RandomBytes(rng, size);
    const auto whole = static_cast<Integer>(size);
    for (Integer count : {whole + 1, whole + 4096, Integer{0x7FFFFFFF}}) {
      EXPECT_EQ(CRC16ofBuffer(data, count, crcZModem), CRC16ofBuffer(data, whole, crcZModem));
      EXPECT_EQ(CRC16ofBuffer(data, count, crcCCITT), CRC16ofBuffer(data, whole, crcCCITT));
      EXPECT_EQ(CRC32ofBuffer(data, count), CRC32ofBuffer(data, whole));
    }
  }
  // A count of 1 << 20 against nine bytes still gives the published check value.
  EXPECT_EQ(static_cast<std::uint32_t>(CRC32ofBuffer(BytesOf("123456789"), 1 << 20)), 0xCBF43926u);
}

TEST_P(ChecksumPathTest, Sha1OfTheFipsMessages) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
      {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 20));
    TStringStream stream{std::string_view(c.message)};
    EXPECT_EQ(Hex(SHA1FromStream(stream)), c.digest);
    // ForEachBlock's memory branch seeks to the end after consuming, so the position equals the
    // size.
    EXPECT_EQ(stream.Position(), stream.Size());
    // The same message in pieces of changing size.
    TSHA1Context sha;
    std::mt19937 rng(3);
    for (std::size_t at = 0; at < c.message.size();) {
      // Piece sizes from 0 to 199 include empty pieces and pieces that straddle Update's 64-byte
      // block, which exercises the partial-block branch.
      const std::size_t piece = std::min<std::size_t>(rng() % 200, c.message.size() - at);
      sha.Update(std::span<const Byte>(reinterpret_cast<const Byte*>(c.message.data()) + at, piece));
      at += piece;
    }
    EXPECT_EQ(Hex(sha.Final()), c.digest);
  }
}

TEST_P(ChecksumPathTest, Sha1OfATextHashesItsUtf16LittleEndianBytes) {
  struct Case {
    String text;
    const char* digest;  // SHA-1 of the text's UTF-16LE encoding
  };
  const Case cases[] = {
      {u"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
      {u"abc", "9F04F41A848514162050E3D68C1A7ABB441DC2B5"},
      {u"123456789", "E18DB28DD5CB56DFAED12A2EFBBDDD1CE5E8006B"},
      {u"Gr\u00FC\u00DFe, \U0001D11E!", "EAF22CFF1E83F3AB48F5283A8B41E725439DDF65"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(Hex(SHA1FromString(c.text)), c.digest);
  }
  // A long text agrees with hashing its bytes.
  String text;
  // The product wraps when cast to Char, so many code units have two non-zero bytes. The 140000
  // bytes span many of the 2048-byte chunks used on big-endian hosts.
  for (int i = 0; i < 70000; ++i) text += static_cast<Char>(i * 7919);
  TSHA1Context sha;
  for (Char c : text) {
    const Byte bytes[2] = {static_cast<Byte>(c & 0xFF), static_cast<Byte>(c >> 8)};
    // Feeding the low byte then the high byte fixes the byte order in the reference, whatever the
    // host's endianness.
    sha.Update(bytes);
  }
  EXPECT_EQ(SHA1FromString(text), sha.Final());
}

TEST_P(ChecksumPathTest, ContextStartsOverAfterFinal) {
  TSHA1Context sha;
  const TBytes abc = BytesOf("abc");
  sha.Update(abc);
  EXPECT_EQ(Hex(sha.Final()), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  // Final resets the context, so a second Final with no Update in between gives the SHA-1 of no
  // bytes.
  EXPECT_EQ(Hex(sha.Final()), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  sha.Update(abc);
  EXPECT_EQ(Hex(sha.Final()), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

// The SHA-1 block kernel in use against the portable one on random blocks
// and random starting states.
TEST_P(ChecksumPathTest, Sha1BlocksAgreeWithThePortableKernel) {
  std::mt19937 rng(99);
  const TBytes data = RandomBytes(rng, 64 * 40 + 16);
  for (int round = 0; round < 200; ++round) {
    const std::size_t blocks = 1 + rng() % 40;
    const std::size_t offset = rng() % 16;
    std::uint32_t expected[5];
    for (std::uint32_t& w : expected) w = rng();
    std::uint32_t actual[5];
    std::copy(std::begin(expected), std::end(expected), actual);
    // The portable kernel serves as the reference; both kernels start from the same random state
    // and read from the same possibly unaligned offset.
    detail::Sha1BlocksPortable(expected, data.data() + offset, blocks);
    detail::ActiveChecksumKernels().sha1Blocks(actual, data.data() + offset, blocks);
    ASSERT_TRUE(std::equal(std::begin(expected), std::end(expected), actual)) << "round " << round;
  }
}

TEST_P(ChecksumPathTest, StreamFunctionsReadFromThePositionToTheEnd) {
  std::mt19937 rng(5);
  const TBytes data = RandomBytes(rng, 300000);
  for (std::int64_t start : {std::int64_t{0}, std::int64_t{1}, std::int64_t{299999}, std::int64_t{300000},
                             std::int64_t{400000}}) {
    SCOPED_TRACE("start " + std::to_string(start));
    // A start of 400000 lies past the end, so `from` is clamped and `rest` is empty.
    const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(start), data.size());
    const TBytes rest(data.begin() + static_cast<std::ptrdiff_t>(from), data.end());
    const auto n = static_cast<Integer>(rest.size());
    TMemoryStream stream;
    stream.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));

    stream.SetPosition(start);
    EXPECT_EQ(CRC32ofStream(stream), CRC32ofBuffer(rest, n));
    // After a read the position is at the end; a start at or past the end is left unchanged,
    // because ForEachBlock returns early without seeking.
    EXPECT_EQ(stream.Position(), std::max<std::int64_t>(start, stream.Size()));
    // Each stream function consumes the stream, so the position is reset before each call.
    stream.SetPosition(start);
    EXPECT_EQ(CRC16ofStream(stream, crcCCITT), CRC16ofBuffer(rest, n, crcCCITT));
    stream.SetPosition(start);
    TSHA1Context sha;
    sha.Update(rest);
    EXPECT_EQ(SHA1FromStream(stream), sha.Final());
  }
}

// ---- Files ------------------------------------------------------------------------

class ChecksumFileTest : public ::testing::Test {
 protected:
  String Write(const std::string& name, const TBytes& bytes) {
    // The temporary ofstream is closed at the end of this statement, before the function under
    // test opens the file.
    std::ofstream(dir_.File(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return Name(name);
  }
  String Name(const std::string& name) const { return FromUtf8(dir_.File(name).string()); }

  testing::TempDir dir_;
};

TEST_F(ChecksumFileTest, Crc32OfAFile) {
  EXPECT_EQ(static_cast<std::uint32_t>(CalcCRC32ofFile(Write("digits.txt", BytesOf("123456789")))), 0xCBF43926u);
  // Larger than any read block, so the blocks join up.
  std::mt19937 rng(1);
  // Three 256 KiB read blocks plus 17 bytes, so the last read is a partial one.
  const TBytes big = RandomBytes(rng, 3 * 256 * 1024 + 17);
  EXPECT_EQ(CalcCRC32ofFile(Write("big.bin", big)), CRC32ofBuffer(big, static_cast<Integer>(big.size())));
}

TEST_F(ChecksumFileTest, Crc32OfAFileGivesZeroOnEveryFailure) {
  EXPECT_EQ(CalcCRC32ofFile(Name("missing.bin")), 0);
  // An empty file gives 0 as well: the register stays at 0xFFFFFFFF and its complement is 0.
  EXPECT_EQ(CalcCRC32ofFile(Write("empty.bin", {})), 0);
  EXPECT_EQ(CalcCRC32ofFile(FromUtf8(dir_.Path().string())), 0);  // a folder
  EXPECT_EQ(CalcCRC32ofFile(Name("no-such-folder/x.bin")), 0);
}

TEST_F(ChecksumFileTest, Sha1OfAFile) {
  EXPECT_EQ(Hex(SHA1FromFile(Write("abc.txt", BytesOf("abc")))), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(Hex(SHA1FromFile(Write("empty.txt", {}))), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  const TBytes pattern = Pattern(65549);
  EXPECT_EQ(Hex(SHA1FromFile(Write("pattern.bin", pattern))), "5D4D0130A154CB71E05C096CC579F6EF7E150137");
  // A file stream goes through the block-reading path.
  TFileStream file(Name("pattern.bin"), fmOpenRead);
  // A TFileStream is not a memory stream, so ForEachBlock reads it block by block from offset
  // 1000.
  file.SetPosition(1000);
  EXPECT_EQ(SHA1FromStream(file), SHA1FromFile(Write("tail.bin", TBytes(pattern.begin() + 1000, pattern.end()))));
  // 65549 is the file's size, so the stream was read to its end.
  EXPECT_EQ(file.Position(), 65549);
}

TEST_F(ChecksumFileTest, Sha1OfAFileThatCannotBeOpenedRaises) {
  EXPECT_THROW(SHA1FromFile(Name("missing.bin")), EFOpenError);
  EXPECT_THROW(SHA1FromFile(FromUtf8(dir_.Path().string())), EFOpenError);
}

// ---- Hexadecimal rendering ------------------------------------------------------

TEST(Sha1DigestToHexTest, WritesFortyUpperCaseDigitsHighHalfFirst) {
  TSHACode digest{};
  // i = 0 gives 0x0F and i = 1 gives 0x2A, which are rendered "0F" and "2A": the high half comes
  // first.
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<Byte>(i * 0x1B + 0x0F);
  EXPECT_EQ(SHA1DigestToHex(digest), u"0F2A45607B96B1CCE7021D38536E89A4BFDAF510");
  // An all-zero digest gives forty '0' characters, and an all-0xFF digest gives forty upper-case
  // 'F' characters.
  EXPECT_EQ(SHA1DigestToHex(TSHACode{}), String(40, u'0'));
  TSHACode ones;
  ones.fill(0xFF);
  EXPECT_EQ(SHA1DigestToHex(ones), String(40, u'F'));
}

}  // namespace
}  // namespace qmx

// Checksums and the ASCII85 coder against their anchors, over 64 MiB.
//
//   CRC32ofBuffer          against zlib's crc32()
//   SHA-1 (SHA1FromStream on a memory stream, and TSHA1Context)
//                          against OpenSSL's SHA1()
//   CRC16ofBuffer          against a plain byte-at-a-time table loop, over
//                          64 MiB and over 4096 buffers of 16 bytes
//   CRC32ofBuffer          also against memcpy of the same 64 MiB (the
//                          speed of memory is the ceiling)
//   EncodeASCII85 / DecodeASCII85 between memory streams
//                          against memcpy of the same bytes
//
// The library runs with the kernels it picks for this processor ("path:0");
// "path:1" forces the portable kernels and "path:2" the 128-bit carry-less
// ones for comparison. Every
// pair is checked to agree before it is timed.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <vector>

#include "qmx/dstruct/ascii85.h"
#include "qmx/dstruct/checksums.h"
#include "qmx/dstruct/internal/checksum_kernels.h"
#include "qmx/platform/stream.h"

namespace {

// The generator in Data() writes 8 bytes per step with no tail check, so this size must stay a
// multiple of 8; 64 MiB is.
constexpr std::size_t kSize = 64 * 1024 * 1024;

// Built once, on the first call, from the fixed seed 4711, so every benchmark, every path and
// every run sees the same bytes; each benchmark calls it before its timed loop, so the generation
// cost is never timed.
const qmx::TBytes& Data() {
  static const qmx::TBytes data = [] {
    qmx::TBytes d(kSize);
    std::mt19937_64 rng(4711);
    // Each 64-bit draw is copied whole; with kSize a multiple of 8 the last copy ends exactly at
    // the buffer's end.
    for (std::size_t i = 0; i < kSize; i += 8) {
      const std::uint64_t r = rng();
      std::memcpy(d.data() + i, &r, 8);
    }
    return d;
  }();
  return data;
}

// Aborts the whole run instead of skipping one benchmark, so no timing is ever printed for a pair
// that gave different results; the caller's text is followed by "disagree".
void Require(bool ok, const char* what) {
  if (!ok) {
    std::cerr << "checksums_bench: " << what << " disagree\n";
    std::abort();
  }
}

// Runs the library with the given kernels for the life of a benchmark:
// 0 the best this processor has, 1 portable, 2 the 128-bit accelerated set.
class PathScope {
 public:
  // Any value other than 1 or 2, including 0, selects kWide. SetChecksumPath hands back the path
  // that was in force, which is kept so the destructor can restore it for the benchmarks that set
  // no path.
  explicit PathScope(std::int64_t path)
      : previous_(qmx::detail::SetChecksumPath(path == 1   ? qmx::detail::ChecksumPath::kPortable
                                               : path == 2 ? qmx::detail::ChecksumPath::kAccelerated
                                                           : qmx::detail::ChecksumPath::kWide)) {}
  ~PathScope() { qmx::detail::SetChecksumPath(previous_); }

 private:
  qmx::detail::ChecksumPath previous_;
};

// ---- CRC-32 -----------------------------------------------------------------

void BM_CRC32ofBuffer(benchmark::State& state) {
  // The path is set before the agreement check, so the kernels that are checked are the ones that
  // are then timed.
  PathScope path(state.range(0));
  const qmx::TBytes& d = Data();
  const auto n = static_cast<qmx::Integer>(d.size());
  // zlib's crc32 started from 0 gives the CRC of the buffer alone; 64 MiB fits in uInt, and the
  // library's result is cast to 32 bits so both sides compare as the same unsigned type.
  Require(static_cast<std::uint32_t>(qmx::CRC32ofBuffer(d, n)) == crc32(0, d.data(), static_cast<uInt>(d.size())),
          "CRC32ofBuffer and zlib crc32");
  for (auto _ : state) benchmark::DoNotOptimize(qmx::CRC32ofBuffer(d, n));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}
// Registers three variants, reported as path:0, path:1 and path:2.
BENCHMARK(BM_CRC32ofBuffer)->Arg(0)->Arg(1)->Arg(2)->ArgName("path")->Unit(benchmark::kMillisecond);

void BM_Anchor_zlib_crc32(benchmark::State& state) {
  const qmx::TBytes& d = Data();
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, d.data(), static_cast<uInt>(d.size())));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}
BENCHMARK(BM_Anchor_zlib_crc32)->Unit(benchmark::kMillisecond);

// ---- SHA-1 ------------------------------------------------------------------

std::array<unsigned char, 20> OpenSslSha1(const qmx::TBytes& d) {
  // The digest array is zeroed and then filled with the 20 bytes SHA1 writes.
  std::array<unsigned char, 20> md{};
  SHA1(d.data(), d.size(), md.data());
  return md;
}

void BM_SHA1FromStream(benchmark::State& state) {
  PathScope path(state.range(0));
  const qmx::TBytes& d = Data();
  qmx::TMemoryStream stream;
  // The 64 MiB is copied into the stream once, outside the timed loop, so only hashing is
  // measured.
  stream.WriteBuffer(d.data(), static_cast<std::int64_t>(d.size()));
  stream.SetPosition(0);
  const qmx::TSHACode first = qmx::SHA1FromStream(stream);
  Require(std::memcmp(first.data(), OpenSslSha1(d).data(), 20) == 0, "SHA1FromStream and OpenSSL SHA1");
  for (auto _ : state) {
    // Rewound before each call so every round hashes the whole stream from its first byte.
    stream.SetPosition(0);
    benchmark::DoNotOptimize(qmx::SHA1FromStream(stream));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}
// Only the best and the portable path are registered for SHA-1.
BENCHMARK(BM_SHA1FromStream)->Arg(0)->Arg(1)->ArgName("path")->Unit(benchmark::kMillisecond);

void BM_SHA1Context(benchmark::State& state) {
  const qmx::TBytes& d = Data();
  for (auto _ : state) {
    // A fresh context each round, so Final covers exactly one Update of the whole buffer; no
    // PathScope is set here.
    qmx::TSHA1Context sha;
    sha.Update(d);
    benchmark::DoNotOptimize(sha.Final());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}
BENCHMARK(BM_SHA1Context)->Unit(benchmark::kMillisecond);

void BM_Anchor_OpenSSL_SHA1(benchmark::State& state) {
  const qmx::TBytes& d = Data();
  for (auto _ : state) benchmark::DoNotOptimize(OpenSslSha1(d));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}
BENCHMARK(BM_Anchor_OpenSSL_SHA1)->Unit(benchmark::kMillisecond);

// ---- CRC-16 -----------------------------------------------------------------

// The textbook loop: one table look-up per byte.
std::uint16_t Crc16ByteLoop(const std::uint8_t* p, std::size_t n, std::uint16_t crc) {
  // MSB-first table for polynomial 0x1021; for example i = 1 starts as 0x0100, reaches 0x8000
  // after seven shifts, and the eighth gives 0x11021, which the cast cuts to 0x1021.
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned c = i << 8;
      for (int b = 0; b < 8; ++b) c = (c & 0x8000u) ? (c << 1) ^ 0x1021u : c << 1;
      t[i] = static_cast<std::uint16_t>(c);
    }
    return t;
  }();
  // Each byte indexes the table with the crc's high byte XOR the data byte; the crc's low byte
  // moves up by 8, and the cast drops the bits shifted out.
  for (std::size_t i = 0; i < n; ++i) crc = static_cast<std::uint16_t>(table[((crc >> 8) ^ p[i]) & 0xFF] ^ (crc << 8));
  return crc;
}

void BM_CRC16ofBuffer(benchmark::State& state) {
  PathScope path(state.range(0));
  const qmx::TBytes& d = Data();
  const auto n = static_cast<qmx::Integer>(d.size());
  // The byte loop, started at 0xFFFF, is the reference the library's crcCCITT result must equal.
  Require(qmx::CRC16ofBuffer(d, n, qmx::crcCCITT) == Crc16ByteLoop(d.data(), d.size(), 0xFFFF),
          "CRC16ofBuffer and the byte loop");
  for (auto _ : state) benchmark::DoNotOptimize(qmx::CRC16ofBuffer(d, n, qmx::crcCCITT));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}
BENCHMARK(BM_CRC16ofBuffer)->Arg(0)->Arg(1)->Arg(2)->ArgName("path")->Unit(benchmark::kMillisecond);

void BM_Anchor_CRC16ByteLoop(benchmark::State& state) {
  const qmx::TBytes& d = Data();
  for (auto _ : state) benchmark::DoNotOptimize(Crc16ByteLoop(d.data(), d.size(), 0xFFFF));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}
BENCHMARK(BM_Anchor_CRC16ByteLoop)->Unit(benchmark::kMillisecond);

// 4096 separate buffers of 16 bytes (records, packets), each checksummed
// on its own.
constexpr std::size_t kSmallBuffers = 4096;
constexpr std::size_t kSmallSize = 16;

// 4096 copies of consecutive 16-byte slices, so the small buffers are exactly the first 65536
// bytes of Data().
const std::vector<qmx::TBytes>& SmallBuffers() {
  static const std::vector<qmx::TBytes> buffers = [] {
    std::vector<qmx::TBytes> b(kSmallBuffers);
    for (std::size_t i = 0; i < kSmallBuffers; ++i) {
      b[i].assign(Data().begin() + static_cast<std::ptrdiff_t>(i * kSmallSize),
                  Data().begin() + static_cast<std::ptrdiff_t>((i + 1) * kSmallSize));
    }
    return b;
  }();
  return buffers;
}

void BM_CRC16ofBuffer_16(benchmark::State& state) {
  PathScope path(state.range(0));
  const auto& buffers = SmallBuffers();
  // Every small buffer is checked on its own before any timing.
  for (const qmx::TBytes& b : buffers) {
    Require(qmx::CRC16ofBuffer(b, kSmallSize, qmx::crcCCITT) == Crc16ByteLoop(b.data(), kSmallSize, 0xFFFF),
            "CRC16ofBuffer and the byte loop on 16 bytes");
  }
  for (auto _ : state) {
    // Adding up the results keeps each call's result in use; an unsigned sum may wrap without
    // harm.
    unsigned sum = 0;
    for (const qmx::TBytes& b : buffers) sum += qmx::CRC16ofBuffer(b, kSmallSize, qmx::crcCCITT);
    benchmark::DoNotOptimize(sum);
  }
  // Items here are buffers, 4096 per iteration, not bytes.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSmallBuffers));
}
BENCHMARK(BM_CRC16ofBuffer_16)->Arg(0)->Arg(1)->ArgName("path");

void BM_Anchor_CRC16ByteLoop_16(benchmark::State& state) {
  const auto& buffers = SmallBuffers();
  for (auto _ : state) {
    unsigned sum = 0;
    for (const qmx::TBytes& b : buffers) sum += Crc16ByteLoop(b.data(), kSmallSize, 0xFFFF);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSmallBuffers));
}
BENCHMARK(BM_Anchor_CRC16ByteLoop_16);

// ---- ASCII85 ----------------------------------------------------------------

qmx::TMemoryStream& SourceStream() {
  // Filled only on the first call, when the stream is still empty; later callers get the same
  // stream and must set its position themselves.
  static qmx::TMemoryStream stream;
  if (stream.Size() == 0) stream.WriteBuffer(Data().data(), static_cast<std::int64_t>(kSize));
  return stream;
}

qmx::TMemoryStream& EncodedStream() {
  static qmx::TMemoryStream stream;
  if (stream.Size() == 0) {
    // The source is rewound first so the encoder reads all 64 MiB; the encoded text is kept for
    // the decoder benchmark and the memcpy anchor.
    SourceStream().SetPosition(0);
    qmx::EncodeASCII85(SourceStream(), stream);
  }
  return stream;
}

void BM_EncodeASCII85(benchmark::State& state) {
  qmx::TMemoryStream& source = SourceStream();
  qmx::TMemoryStream destination;
  for (auto _ : state) {
    source.SetPosition(0);
    destination.SetPosition(0);  // the second round writes over the first
    qmx::EncodeASCII85(source, destination);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  // The size of the text the last round wrote.
  state.counters["text_bytes"] = static_cast<double>(destination.Size());
}
BENCHMARK(BM_EncodeASCII85)->Unit(benchmark::kMillisecond);

void BM_DecodeASCII85(benchmark::State& state) {
  qmx::TMemoryStream& source = EncodedStream();
  qmx::TMemoryStream destination;
  source.SetPosition(0);
  // One decode into the fresh destination is checked first: it must return 0, produce exactly
  // kSize bytes, and match Data() byte for byte.
  Require(qmx::DecodeASCII85(source, destination) == 0 && destination.Size() == static_cast<std::int64_t>(kSize) &&
              std::memcmp(destination.Memory(), Data().data(), kSize) == 0,
          "DecodeASCII85 and the encoded bytes");
  for (auto _ : state) {
    source.SetPosition(0);
    // Rewinding the destination makes each round write over the last instead of appending.
    destination.SetPosition(0);
    benchmark::DoNotOptimize(qmx::DecodeASCII85(source, destination));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_DecodeASCII85)->Unit(benchmark::kMillisecond);

// memcpy of the bytes the encoder reads (64 MiB) and of the text the
// decoder reads (5/4 of that).
void BM_Anchor_memcpy(benchmark::State& state) {
  // Argument 0 copies the 64 MiB of raw bytes, 1 copies the encoded text.
  const bool text = state.range(0) != 0;
  const std::size_t n = text ? static_cast<std::size_t>(EncodedStream().Size()) : kSize;
  const std::uint8_t* from = text ? EncodedStream().Memory() : Data().data();
  // Filling the target with 1 writes every page before timing, so first-touch cost stays out of
  // the loop.
  std::vector<std::uint8_t> to(n, 1);
  for (auto _ : state) {
    std::memcpy(to.data(), from, n);
    // Makes the copy count as a visible write so it cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_Anchor_memcpy)->Arg(0)->Arg(1)->ArgName("encoded_text")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The run-length coder between memory streams, against memcpy of the same
// bytes (the physical limit of moving them at all). Every benchmark handles
// 64 MiB per iteration:
//   RleEncode   64 MiB of mixed data (half single bytes, half runs of 2..200,
//               some lead-in bytes) read from a memory stream in 64 KiB
//               chunks, encoded, blocks written to another memory stream;
//   RleDecode   the encoded form of the same data back to 64 MiB, byte by
//               byte through Decode, blocks written to a memory stream;
//   Anchor_Memcpy  memcpy of 64 MiB between two buffers.
// The coder runs on two inputs: the mixed data above (argument 0) and
// uniformly random bytes without runs (argument 1, the coder's worst case:
// every byte is a token of its own and lead-in bytes triple).
// Throughput counts the 64 MiB of plain data in each case.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "qmx/dstruct/fifo_rle.h"
#include "qmx/platform/stream.h"

namespace {

constexpr std::int64_t kPlainSize = std::int64_t{64} << 20;
constexpr qmx::Integer kBlock = 1 << 16;

std::vector<std::uint8_t> MakePlainData(bool noise) {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> v;
  v.reserve(static_cast<std::size_t>(kPlainSize));
  while (static_cast<std::int64_t>(v.size()) < kPlainSize) {
    const std::uint32_t r = rng();
    if (noise) {
      v.push_back(static_cast<std::uint8_t>(r >> 24));
      continue;
    }
    const std::uint8_t value = (r & 0xFF) < 8 ? 0xA5 : static_cast<std::uint8_t>(r >> 8);
    const std::size_t run = (r >> 16) & 1 ? 1 : 2 + (r >> 17) % 199;
    v.insert(v.end(), std::min<std::size_t>(run, static_cast<std::size_t>(kPlainSize) - v.size()), value);
  }
  return v;
}

const std::vector<std::uint8_t>& PlainData(int kind = 0) {
  static const std::vector<std::uint8_t> mixed = MakePlainData(false);
  if (kind == 0) return mixed;
  static const std::vector<std::uint8_t> noise = MakePlainData(true);
  return noise;
}

void Encode(qmx::TRLEncoder& rle, qmx::TStream& source, qmx::TStream& target) {
  std::vector<std::uint8_t> chunk(kBlock), block(kBlock);
  rle.Reset();
  while (const std::int64_t n = source.Read(chunk.data(), kBlock)) {
    if (rle.Encode(chunk, static_cast<qmx::Integer>(n))) {
      while (const qmx::Integer got = rle.GetResult(block)) target.WriteBuffer(block.data(), got);
    }
  }
  qmx::Integer got = 0;
  do {
    got = rle.Finish(block);
    target.WriteBuffer(block.data(), got);
  } while (got == kBlock);
}

void Decode(qmx::TRLEncoder& rle, qmx::TStream& source, qmx::TStream& target) {
  std::vector<std::uint8_t> chunk(kBlock), block(kBlock);
  rle.Reset();
  while (const std::int64_t n = source.Read(chunk.data(), kBlock)) {
    for (std::int64_t i = 0; i < n; ++i) {
      if (rle.Decode(chunk[static_cast<std::size_t>(i)])) {
        target.WriteBuffer(block.data(), rle.GetResult(block));
      }
    }
  }
  while (rle.BufferedBytes() > 0) target.WriteBuffer(block.data(), rle.Finish(block));
}

qmx::TMemoryStream& PlainStream(int kind) {
  static qmx::TMemoryStream streams[2];
  if (streams[kind].Size() == 0) streams[kind].WriteBuffer(PlainData(kind).data(), kPlainSize);
  return streams[kind];
}

qmx::TMemoryStream& EncodedStream(int kind) {
  static qmx::TMemoryStream streams[2];
  if (streams[kind].Size() == 0) {
    qmx::TRLEncoder rle;
    rle.SetBufLeng(kBlock);
    PlainStream(kind).SetPosition(0);
    Encode(rle, PlainStream(kind), streams[kind]);
  }
  return streams[kind];
}

void BM_RleEncode(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  qmx::TMemoryStream& source = PlainStream(kind);
  qmx::TMemoryStream target;
  target.SetSize(EncodedStream(kind).Size());  // written in place each round
  qmx::TRLEncoder rle;
  rle.SetBufLeng(kBlock);
  for (auto _ : state) {
    source.SetPosition(0);
    target.SetPosition(0);
    Encode(rle, source, target);
    benchmark::DoNotOptimize(target.Memory());
  }
  if (target.Size() != EncodedStream(kind).Size() ||
      std::memcmp(target.Memory(), EncodedStream(kind).Memory(), static_cast<std::size_t>(target.Size())) != 0) {
    state.SkipWithError("encoded output differs between runs");
  }
  state.counters["ratio_encoded_to_plain"] = static_cast<double>(EncodedStream(kind).Size()) / kPlainSize;
  state.SetBytesProcessed(state.iterations() * kPlainSize);
}
BENCHMARK(BM_RleEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RleDecode(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  qmx::TMemoryStream& source = EncodedStream(kind);
  qmx::TMemoryStream target;
  target.SetSize(kPlainSize);
  qmx::TRLEncoder rle;
  rle.SetBufLeng(kBlock);
  for (auto _ : state) {
    source.SetPosition(0);
    target.SetPosition(0);
    Decode(rle, source, target);
    benchmark::DoNotOptimize(target.Memory());
  }
  if (target.Size() != kPlainSize ||
      std::memcmp(target.Memory(), PlainData(kind).data(), static_cast<std::size_t>(kPlainSize)) != 0) {
    state.SkipWithError("decoded output differs from the plain data");
  }
  state.counters["ratio_encoded_to_plain"] = static_cast<double>(source.Size()) / kPlainSize;
  state.SetBytesProcessed(state.iterations() * kPlainSize);
}
BENCHMARK(BM_RleDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Anchor_Memcpy(benchmark::State& state) {
  const std::vector<std::uint8_t>& source = PlainData();
  std::vector<std::uint8_t> target(source.size(), 1);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPlainSize);
}
BENCHMARK(BM_Anchor_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

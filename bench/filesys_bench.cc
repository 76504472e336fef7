// Tree copies against `cp -r` in the same run.
//
//   CopyFileTree of 10,000 files of 100 to 4,000 bytes in 100 folders
//                          against `cp -r` of the same tree
//   CopyFileTree of one file of 1 GiB (QMX_BENCH_BIG_MIB sets the size in
//     MiB; 0 skips it)     against `cp -r` of the same folder
//
// Each iteration copies into a fresh destination, which is removed (not
// timed) afterwards; the copies are compared with the source once before
// timing. The trees live below $TMPDIR (or /tmp) and are removed at exit.
// The ratio to read is CopyFileTree time / cp time for each pair.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "qmx/filesys/file_operations.h"
#include "qmx/platform/string.h"

namespace {

namespace fs = std::filesystem;

void Require(bool ok, const char* what) {
  if (!ok) {
    std::cerr << "filesys_bench: " << what << "\n";
    std::abort();
  }
}

struct Trees {
  fs::path root;
  fs::path small;
  fs::path big;
  Trees() {
    root = fs::temp_directory_path() / ("qmx-filesys-bench-" + std::to_string(::getpid()));
    small = root / "small";
    big = root / "big";
    fs::create_directories(small);
    std::string bytes(4000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    for (int d = 0; d < 100; ++d) {
      const fs::path dir = small / ("dir" + std::to_string(d));
      fs::create_directories(dir);
      for (int f = 0; f < 100; ++f) {
        std::ofstream(dir / ("file" + std::to_string(f) + ".dat"), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(100 + (d * 100 + f) * 37 % 3900));
      }
    }
    const char* mib = std::getenv("QMX_BENCH_BIG_MIB");
    const long bigMib = mib == nullptr ? 1024 : std::strtol(mib, nullptr, 10);
    if (bigMib > 0) {
      fs::create_directories(big);
      std::ofstream out(big / "one.bin", std::ios::binary);
      std::string block(1 << 20, '\0');
      for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
      for (long i = 0; i < bigMib; ++i) {
        block[0] = static_cast<char>(i);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
      }
      Require(static_cast<bool>(out), "cannot write the big file");
    }
  }
  ~Trees() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Trees& Data() {
  static Trees trees;
  return trees;
}

bool SameTree(const fs::path& a, const fs::path& b) {
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(a)) {
    if (!e.is_regular_file()) continue;
    const fs::path other = b / fs::relative(e.path(), a);
    if (!fs::exists(other) || fs::file_size(other) != e.file_size()) return false;
    ++files;
  }
  return files > 0;
}

void CopyWithLibrary(const fs::path& from, const fs::path& to) {
  qmx::CopyFileTree(qmx::FromUtf8(from.string()), qmx::FromUtf8(to.string()), true, nullptr);
}

void CopyWithCp(const fs::path& from, const fs::path& to) {
  const std::string command = "cp -r '" + from.string() + "' '" + to.string() + "'";
  Require(std::system(command.c_str()) == 0, "cp -r failed");
}

template <void (*Copy)(const fs::path&, const fs::path&)>
void RunCopies(benchmark::State& state, const fs::path& source) {
  if (!fs::exists(source)) {
    state.SkipWithError("tree not generated (QMX_BENCH_BIG_MIB=0)");
    return;
  }
  const fs::path dest = Data().root / "dest";
  fs::remove_all(dest);
  Copy(source, dest);
  Require(SameTree(source, dest), "the copy differs from the source");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dest);
    ::sync();
    state.ResumeTiming();
    Copy(source, dest);
  }
  fs::remove_all(dest);
}

void BM_SmallFiles_CpR(benchmark::State& state) { RunCopies<&CopyWithCp>(state, Data().small); }
void BM_SmallFiles_CopyFileTree(benchmark::State& state) { RunCopies<&CopyWithLibrary>(state, Data().small); }
void BM_BigFile_CpR(benchmark::State& state) { RunCopies<&CopyWithCp>(state, Data().big); }
void BM_BigFile_CopyFileTree(benchmark::State& state) { RunCopies<&CopyWithLibrary>(state, Data().big); }

BENCHMARK(BM_SmallFiles_CpR)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SmallFiles_CopyFileTree)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BigFile_CpR)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BigFile_CopyFileTree)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

// Text-file inspection over a 200 MB file of CR LF lines, against `wc -l`.
//
//   CountLinesInTextFile (file name)        against `wc -l FILE`, run as a
//                                           process on the same file
//   ReadLastNLinesOfTextFile, N = 10        against the same `wc -l` (it
//                                           reads from the start, as the
//                                           counter does; `tail` would seek
//                                           to the end)
//   a plain read(2) loop that counts LF bytes with memchr, for scale
//
// The counts are checked to agree with wc's before anything is timed. Both
// sides read the file from the page cache: it is written just before and
// read once untimed. The file lives in the temporary folder and is removed
// at exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "qmx/filesys/text_inspection.h"
#include "qmx/platform/string.h"

namespace {

constexpr std::size_t kFileSize = 200u << 20;

void Require(bool ok, const std::string& what) {
  if (!ok) {
    std::cerr << "text_inspection_bench: " << what << "\n";
    std::abort();
  }
}

class BenchFile {
 public:
  BenchFile() {
    dir_ = std::filesystem::temp_directory_path() / ("qmx_text_inspection_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = dir_ / "lines.txt";
    // Lines of 0 to 120 printable characters, as in a data or log file.
    std::mt19937 random(42);
    std::ofstream out(path_, std::ios::binary);
    std::string block;
    std::size_t written = 0;
    while (written < kFileSize) {
      block.clear();
      while (block.size() < (1u << 20)) {
        const std::size_t length = random() % 121;
        for (std::size_t i = 0; i < length; ++i) block += static_cast<char>(' ' + random() % 95);
        block += "\r\n";
        ++lines_;
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      written += block.size();
    }
    Require(static_cast<bool>(out.flush()), "cannot write the test file");
    name_ = qmx::FromUtf8(path_.string());
  }
  ~BenchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const std::filesystem::path& Path() const { return path_; }
  const qmx::String& Name() const { return name_; }
  std::int64_t Lines() const { return lines_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
  qmx::String name_;
  std::int64_t lines_ = 0;
};

const BenchFile& File() {
  static const BenchFile file;
  return file;
}

// Runs `wc -l` on the file and returns the count it prints.
std::int64_t WcLines(const std::filesystem::path& path) {
  const std::string command = "wc -l < '" + path.string() + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  Require(pipe != nullptr, "cannot run wc");
  long long count = -1;
  const int got = std::fscanf(pipe, "%lld", &count);
  Require(::pclose(pipe) == 0 && got == 1, "wc failed");
  return count;
}

std::int64_t MemchrLines(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  Require(fd >= 0, "cannot open the test file");
  std::vector<char> buffer(1u << 20);
  std::int64_t count = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
    const char* p = buffer.data();
    const char* end = p + n;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
      ++count;
      ++p;
    }
  }
  ::close(fd);
  return count;
}

void CheckAgreement() {
  static const bool checked = [] {
    const BenchFile& f = File();
    const std::int64_t wc = WcLines(f.Path());
    Require(wc == f.Lines(), "wc counts " + std::to_string(wc) + " lines, the file has " + std::to_string(f.Lines()));
    Require(qmx::CountLinesInTextFile(f.Name()) == f.Lines(), "CountLinesInTextFile disagrees with wc");
    Require(MemchrLines(f.Path()) == f.Lines(), "the memchr loop disagrees with wc");
    qmx::Integer lines = 0;
    const qmx::TStrArray last = qmx::ReadLastNLinesOfTextFile(f.Name(), 10, lines);
    Require(lines == f.Lines() && last.size() == 10, "ReadLastNLinesOfTextFile disagrees with wc");
    return true;
  }();
  (void)checked;
}

void BM_WcL(benchmark::State& state) {
  CheckAgreement();
  for (auto _ : state) benchmark::DoNotOptimize(WcLines(File().Path()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
}

void BM_CountLinesInTextFile(benchmark::State& state) {
  CheckAgreement();
  for (auto _ : state) benchmark::DoNotOptimize(qmx::CountLinesInTextFile(File().Name()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
}

void BM_ReadLastNLinesOfTextFile_N10(benchmark::State& state) {
  CheckAgreement();
  qmx::Integer lines = 0;
  for (auto _ : state) benchmark::DoNotOptimize(qmx::ReadLastNLinesOfTextFile(File().Name(), 10, lines));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
}

void BM_MemchrLoop(benchmark::State& state) {
  CheckAgreement();
  for (auto _ : state) benchmark::DoNotOptimize(MemchrLines(File().Path()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
}

BENCHMARK(BM_WcL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CountLinesInTextFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLastNLinesOfTextFile_N10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemchrLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

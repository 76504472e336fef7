// Text-file inspection over a 200 MB file of CR LF lines (and a 2 MB one),
// against the tools a user would pick instead.
//
//   CountLinesInTextFile (file name)        against `wc -l FILE`, run as a
//                                           process on the same file
//   ReadLastNLinesOfTextFile, N = 10        against the same `wc -l` (it
//                                           counts every line, as the
//                                           counter does)
//   ReadLastLinesOfTextFile, N = 10         against a plain backwards read
//                                           of the last blocks (what tail
//                                           does), on 200 MB and on 2 MB
//   FindFirstMatchInTextFile, case matters  against memmem over read(2)
//                                           blocks (what grep -F -m1 does);
//                                           the text is on the last line
//   qmx textfile tail -n 10 / find          against tail -n 10 / grep -F
//                                           -m1, each run as a child
//                                           process; the children's CPU
//                                           time is the counter
//                                           "fresh_cpu_ns" (the goal table
//                                           reads it)
//   a plain read(2) loop that counts LF bytes with memchr, for scale
//
// The counts are checked to agree with wc's, and the last lines and the
// match with the anchors', before anything is timed. Both sides read the
// files from the page cache: they are written just before and read once
// untimed. The files live in the temporary folder and are removed at exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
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
constexpr std::size_t kSmallFileSize = 2u << 20;
// On the last line of each file only.
constexpr const char* kNeedle = "qmx-needle";

void Require(bool ok, const std::string& what) {
  if (!ok) {
    std::cerr << "text_inspection_bench: " << what << "\n";
    std::abort();
  }
}

class BenchFile {
 public:
  explicit BenchFile(std::size_t size) {
    dir_ = std::filesystem::temp_directory_path() /
           ("qmx_text_inspection_bench_" + std::to_string(::getpid()) + "_" + std::to_string(size));
    std::filesystem::create_directories(dir_);
    path_ = dir_ / "lines.txt";
    // Lines of 0 to 120 printable characters, as in a data or log file.
    std::mt19937 random(42);
    std::ofstream out(path_, std::ios::binary);
    std::string block;
    std::size_t written = 0;
    while (written < size) {
      block.clear();
      while (block.size() < std::min<std::size_t>(1u << 20, size)) {
        const std::size_t length = random() % 121;
        for (std::size_t i = 0; i < length; ++i) block += static_cast<char>(' ' + random() % 95);
        block += "\r\n";
        ++lines_;
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      written += block.size();
    }
    out << "the last line holds " << kNeedle << "\r\n";
    ++lines_;
    Require(static_cast<bool>(out.flush()), "cannot write the test file");
    name_ = qmx::FromUtf8(path_.string());
  }
  ~BenchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const std::filesystem::path& Path() const { return path_; }
  const qmx::String& Name() const { return name_; }
  std::size_t Size() const { return static_cast<std::size_t>(std::filesystem::file_size(path_)); }
  std::int64_t Lines() const { return lines_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
  qmx::String name_;
  std::int64_t lines_ = 0;
};

const BenchFile& File() {
  static const BenchFile file(kFileSize);
  return file;
}

const BenchFile& SmallFile() {
  static const BenchFile file(kSmallFileSize);
  return file;
}

const BenchFile& FileOfSize(std::int64_t megabytes) { return megabytes <= 2 ? SmallFile() : File(); }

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

// The last `n` lines the way tail finds them: blocks read backwards from
// the end until n + 1 LF bytes are seen (the last one ends the file), then
// the bytes after the (n+1)-th LF from the end are the last n lines.
std::string TailAnchor(const std::filesystem::path& path, int n) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  Require(fd >= 0, "cannot open the test file");
  const off_t size = ::lseek(fd, 0, SEEK_END);
  std::string tail;
  char buffer[8192];
  int seen = 0;
  off_t at = size;
  off_t start = 0;
  bool found = false;
  while (at > 0 && !found) {
    const off_t from = at > static_cast<off_t>(sizeof buffer) ? at - static_cast<off_t>(sizeof buffer) : 0;
    const auto want = static_cast<std::size_t>(at - from);
    Require(::pread(fd, buffer, want, from) == static_cast<ssize_t>(want), "cannot read the test file");
    for (std::size_t i = want; i-- > 0;) {
      if (buffer[i] == '\n' && ++seen == n + 1) {
        start = from + static_cast<off_t>(i) + 1;
        found = true;
        break;
      }
    }
    at = from;
  }
  tail.resize(static_cast<std::size_t>(size - start));
  Require(::pread(fd, tail.data(), tail.size(), start) == static_cast<ssize_t>(tail.size()), "cannot read the test file");
  ::close(fd);
  return tail;
}

// The first line holding `needle` the way grep -F -m1 finds it: memmem
// over blocks read with read(2), the bytes kept from one block to the next
// as long as the needle, and the line cut out around the match.
std::string GrepAnchor(const std::filesystem::path& path, const std::string& needle) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  Require(fd >= 0, "cannot open the test file");
  std::vector<char> buffer(96u << 10);
  std::size_t kept = 0;
  std::string line;
  for (ssize_t n; (n = ::read(fd, buffer.data() + kept, buffer.size() - kept)) > 0;) {
    const std::size_t have = kept + static_cast<std::size_t>(n);
    const char* hit = static_cast<const char*>(::memmem(buffer.data(), have, needle.data(), needle.size()));
    if (hit != nullptr) {
      const char* begin = hit;
      while (begin > buffer.data() && begin[-1] != '\n') --begin;
      const char* end = static_cast<const char*>(std::memchr(hit, '\n', static_cast<std::size_t>(buffer.data() + have - hit)));
      line.assign(begin, end == nullptr ? buffer.data() + have : end);
      break;
    }
    // Keep the last line's start so that the line around a later match is whole (lines are short here).
    const char* lastLf = static_cast<const char*>(::memrchr(buffer.data(), '\n', have));
    kept = lastLf == nullptr ? 0 : static_cast<std::size_t>(buffer.data() + have - (lastLf + 1));
    if (kept > 0) std::memmove(buffer.data(), lastLf + 1, kept);
  }
  ::close(fd);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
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
    for (const BenchFile* b : {&File(), &SmallFile()}) {
      std::string fromLibrary;
      for (const qmx::String& l : qmx::ReadLastLinesOfTextFile(b->Name(), 10)) fromLibrary += qmx::ToUtf8(l) + "\r\n";
      Require(fromLibrary == TailAnchor(b->Path(), 10), "ReadLastLinesOfTextFile disagrees with the tail anchor");
      qmx::String line;
      const qmx::Integer at = qmx::FindFirstMatchInTextFile(b->Name(), qmx::FromUtf8(kNeedle), false, line);
      Require(at > 0 && qmx::ToUtf8(line) == GrepAnchor(b->Path(), kNeedle),
              "FindFirstMatchInTextFile disagrees with the grep anchor");
    }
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

void BM_ReadLastLinesOfTextFile_N10(benchmark::State& state) {
  CheckAgreement();
  const BenchFile& f = FileOfSize(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(qmx::ReadLastLinesOfTextFile(f.Name(), 10));
}

void BM_TailAnchor_N10(benchmark::State& state) {
  CheckAgreement();
  const BenchFile& f = FileOfSize(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(TailAnchor(f.Path(), 10));
}

void BM_FindFirstMatchInTextFile(benchmark::State& state) {
  CheckAgreement();
  const BenchFile& f = FileOfSize(state.range(0));
  const qmx::String needle = qmx::FromUtf8(kNeedle);
  qmx::String line;
  for (auto _ : state) benchmark::DoNotOptimize(qmx::FindFirstMatchInTextFile(f.Name(), needle, false, line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.Size()));
}

void BM_DetectStringInFile(benchmark::State& state) {
  CheckAgreement();
  const BenchFile& f = FileOfSize(state.range(0));
  const qmx::String needle = qmx::FromUtf8(kNeedle);
  for (auto _ : state) benchmark::DoNotOptimize(qmx::DetectStringInFile(f.Name(), needle, false, 0x7FFFFFFF));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.Size()));
}

void BM_GrepAnchor(benchmark::State& state) {
  CheckAgreement();
  const BenchFile& f = FileOfSize(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(GrepAnchor(f.Path(), kNeedle));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.Size()));
}

// ---- Commands, each in a child process ------------------------------------------

// Runs `argv` with its output to /dev/null and returns the CPU time (user
// and system) the child used, in nanoseconds; -1 when it fails.
double ChildCpuNs(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  auto ns = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_usec) * 1e3; };
  return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// Times a command per iteration in a child; the counter "fresh_cpu_ns"
// holds the children's CPU time per run.
void CommandBenchmark(benchmark::State& state, const std::vector<std::string>& argv) {
  CheckAgreement();
  if (argv.empty()) {
    state.SkipWithError("the qmx program was not built with the benchmarks");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const double ns = ChildCpuNs(argv);
    if (ns < 0) {
      state.SkipWithError("the command failed");
      return;
    }
    total += ns;
  }
  state.counters["fresh_cpu_ns"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

std::vector<std::string> Qmx(std::vector<std::string> args) {
#ifdef QMX_TOOL_PATH
  args.insert(args.begin(), QMX_TOOL_PATH);
  return args;
#else
  (void)args;
  return {};
#endif
}

void BM_Command_QmxTail(benchmark::State& state) {
  CommandBenchmark(state, Qmx({"textfile", "tail", "-n", "10", FileOfSize(state.range(0)).Path().string()}));
}
void BM_Command_Tail(benchmark::State& state) {
  CommandBenchmark(state, {"tail", "-n", "10", FileOfSize(state.range(0)).Path().string()});
}
void BM_Command_QmxFind(benchmark::State& state) {
  CommandBenchmark(state, Qmx({"textfile", "find", kNeedle, FileOfSize(state.range(0)).Path().string()}));
}
void BM_Command_GrepF(benchmark::State& state) {
  CommandBenchmark(state, {"grep", "-F", "-m1", kNeedle, FileOfSize(state.range(0)).Path().string()});
}

BENCHMARK(BM_ReadLastLinesOfTextFile_N10)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TailAnchor_N10)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindFirstMatchInTextFile)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectStringInFile)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepAnchor)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Command_QmxTail)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Command_Tail)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Command_QmxFind)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Command_GrepF)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WcL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CountLinesInTextFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLastNLinesOfTextFile_N10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemchrLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The feature matrix's file and the associative array against plain
// standard-library anchors, in the same run.
//
// Matrix: 100,000 objects x 20 features (5 integer, 5 double, 5 string,
// 5 tri-state; seeded values, about 8% left empty).
//   Save:           TFeatureMatrix::Save (new file beside the target, flushed
//                   to disk, renamed over it)
//   SaveToOpenFile: the same text into a TextFile, without the replacement
//   Load:           TFeatureMatrix::Load (all values back into the matrix)
//   anchor Write:   the same values as CSV through std::ofstream
//   anchor Read:    the CSV read whole and parsed into typed columns, the
//                   numbers through std::from_chars (int, double), the texts
//                   copied into std::string, the tri-states to bytes
// Times are per matrix (one iteration writes or reads the whole matrix);
// items per second count objects.
//
// Associative array: n Add of distinct mixed-case keys, then Resolve of every
// key, n = 10^4, 10^5, 10^6
//   anchor:         std::unordered_map<std::u16string, Variant> with the
//                   keys folded to lower case (the array ignores A-Z case),
//                   insert_or_assign and find
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "qmx/dstruct/assoc_array.h"
#include "qmx/dstruct/feature_matrix.h"
#include "qmx/platform/conversions.h"
#include "qmx/platform/text_file.h"

namespace {

constexpr int kObjects = 100000;
constexpr int kFeatures = 20;
constexpr int kMaxKeys = 1000000;

using qmx::Integer;
using qmx::String;

// values[(f - 1) * kObjects + (o - 1)]: the text of feature f, object o (ASCII).
const std::vector<std::string>& Values() {
  static const std::vector<std::string> values = [] {
    std::mt19937_64 rng(20240611);
    std::vector<std::string> v(static_cast<std::size_t>(kObjects) * kFeatures);
    for (int f = 1; f <= kFeatures; ++f) {
      for (int o = 1; o <= kObjects; ++o) {
        std::string& s = v[static_cast<std::size_t>(f - 1) * kObjects + (o - 1)];
        if (rng() % 100 < 8) continue;  // empty
        switch ((f - 1) / 5) {
          case 0: s = std::to_string(static_cast<long long>(rng() % 2000000001) - 1000000000); break;
          case 1: {
            const double d = static_cast<double>(rng() >> 11) * 0x1.0p-53 * 1e4 - 5e3;
            s = qmx::ToUtf8(qmx::FloatToStr(d));
            break;
          }
          case 2:
            s.resize(5 + rng() % 16);
            for (char& c : s) c = static_cast<char>('a' + rng() % 26);
            break;
          default: s = rng() % 2 ? "true" : "false"; break;
        }
      }
    }
    return v;
  }();
  return values;
}

std::unique_ptr<qmx::TFeatureMatrix> BuildMatrix() {
  auto fm = std::make_unique<qmx::TFeatureMatrix>();
  fm->Resize(kFeatures, kObjects);
  const qmx::TFeatKind kinds[] = {qmx::fkInteger, qmx::fkDouble, qmx::fkString, qmx::fkTriState};
  for (int f = 1; f <= kFeatures; ++f) {
    qmx::TFeatProps p;
    p.FeatNum = f;
    p.FeatName = qmx::ShortString<20>(("feature" + std::to_string(f)).c_str());
    p.FeatKind = kinds[(f - 1) / 5];
    fm->SetFeatProps(f, p);
  }
  const auto& values = Values();
  for (int f = 1; f <= kFeatures; ++f) {
    for (int o = 1; o <= kObjects; ++o) {
      const std::string& s = values[static_cast<std::size_t>(f - 1) * kObjects + (o - 1)];
      if (!s.empty()) fm->SetFeatValStr(f, o, qmx::FromUtf8(s));
    }
  }
  return fm;
}

const qmx::TFeatureMatrix& Matrix() {
  static const std::unique_ptr<qmx::TFeatureMatrix> fm = BuildMatrix();
  return *fm;
}

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path p = std::filesystem::temp_directory_path() / ("qmx-featmat-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

String MatrixFile() { return qmx::FromUtf8((Folder() / "matrix.fmx").string()); }
std::string CsvFile() { return (Folder() / "matrix.csv").string(); }

void SetCounters(benchmark::State& state, const std::string& file) {
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(file));
  state.SetItemsProcessed(state.iterations() * kObjects);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

// ---- Matrix: writing ------------------------------------------------------

void BM_FeatureMatrix_Save(benchmark::State& state) {
  const qmx::TFeatureMatrix& fm = Matrix();
  for (auto _ : state) fm.Save(MatrixFile());
  SetCounters(state, qmx::ToUtf8(MatrixFile()));
}
BENCHMARK(BM_FeatureMatrix_Save)->Unit(benchmark::kMillisecond);

void BM_FeatureMatrix_SaveToOpenFile(benchmark::State& state) {
  const qmx::TFeatureMatrix& fm = Matrix();
  for (auto _ : state) {
    qmx::TextFile f(MatrixFile());
    f.Rewrite();
    fm.SaveToOpenFile(f);
    f.Close();
  }
  SetCounters(state, qmx::ToUtf8(MatrixFile()));
}
BENCHMARK(BM_FeatureMatrix_SaveToOpenFile)->Unit(benchmark::kMillisecond);

void BM_Anchor_CsvWrite_ofstream(benchmark::State& state) {
  const auto& values = Values();
  for (auto _ : state) {
    std::ofstream out(CsvFile(), std::ios::binary);
    for (int o = 1; o <= kObjects; ++o) {
      for (int f = 1; f <= kFeatures; ++f) {
        if (f > 1) out << ',';
        out << values[static_cast<std::size_t>(f - 1) * kObjects + (o - 1)];
      }
      out << "\r\n";
    }
  }
  SetCounters(state, CsvFile());
}
BENCHMARK(BM_Anchor_CsvWrite_ofstream)->Unit(benchmark::kMillisecond);

// ---- Matrix: reading ------------------------------------------------------

void BM_FeatureMatrix_Load(benchmark::State& state) {
  Matrix().Save(MatrixFile());
  qmx::TFeatureMatrix fm;
  for (auto _ : state) {
    if (fm.Load(MatrixFile()) != 0) state.SkipWithError("Load failed");
  }
  if (fm.NObjects() != kObjects || fm.GetFeatValStr(11, 7) != Matrix().GetFeatValStr(11, 7)) {
    state.SkipWithError("loaded matrix differs");
  }
  SetCounters(state, qmx::ToUtf8(MatrixFile()));
}
BENCHMARK(BM_FeatureMatrix_Load)->Unit(benchmark::kMillisecond);

// The matrix's values in typed columns, as the anchor reads them.
struct TypedColumns {
  std::vector<std::vector<std::int32_t>> ints;
  std::vector<std::vector<double>> doubles;
  std::vector<std::vector<std::string>> texts;
  std::vector<std::vector<std::int8_t>> triStates;  // 0 false, 1 true, 2 empty
  std::vector<std::vector<bool>> present;           // number cells that hold a value
};

void BM_Anchor_CsvRead_from_chars(benchmark::State& state) {
  {
    std::ofstream out(CsvFile(), std::ios::binary);
    const auto& values = Values();
    for (int o = 1; o <= kObjects; ++o) {
      for (int f = 1; f <= kFeatures; ++f) out << (f > 1 ? "," : "") << values[static_cast<std::size_t>(f - 1) * kObjects + (o - 1)];
      out << "\r\n";
    }
  }
  TypedColumns cols;
  for (auto _ : state) {
    cols = TypedColumns();
    cols.ints.assign(5, std::vector<std::int32_t>(kObjects));
    cols.doubles.assign(5, std::vector<double>(kObjects));
    cols.texts.assign(5, std::vector<std::string>(kObjects));
    cols.triStates.assign(5, std::vector<std::int8_t>(kObjects, 2));
    cols.present.assign(10, std::vector<bool>(kObjects));
    std::ifstream in(CsvFile(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char* p = text.data();
    const char* const end = p + text.size();
    int o = 0;
    bool ok = true;
    while (p < end && o < kObjects) {
      for (int f = 0; f < kFeatures; ++f) {
        const char* q = p;
        while (q < end && *q != ',' && *q != '\r' && *q != '\n') ++q;
        const auto fi = static_cast<std::size_t>(f % 5);
        const auto oi = static_cast<std::size_t>(o);
        if (q != p) {
          switch (f / 5) {
            case 0: ok &= std::from_chars(p, q, cols.ints[fi][oi]).ptr == q; cols.present[fi][oi] = true; break;
            case 1: ok &= std::from_chars(p, q, cols.doubles[fi][oi]).ptr == q; cols.present[5 + fi][oi] = true; break;
            case 2: cols.texts[fi][oi].assign(p, q); break;
            default: cols.triStates[fi][oi] = static_cast<std::int8_t>(*p == 't'); break;
          }
        }
        p = q + 1;  // past the comma, or the CR of the line end
      }
      if (p < end && *p == '\n') ++p;
      ++o;
    }
    benchmark::DoNotOptimize(cols.ints.data());
    if (o != kObjects || !ok) state.SkipWithError("CSV read failed");
  }
  // What was read is what was written.
  const auto& values = Values();
  const std::string& someInt = values[static_cast<std::size_t>(2) * kObjects + 6];  // feature 3, object 7
  if (!someInt.empty() && std::to_string(cols.ints[2][6]) != someInt) state.SkipWithError("CSV values differ");
  if (cols.texts[0][6] != values[static_cast<std::size_t>(10) * kObjects + 6]) state.SkipWithError("CSV texts differ");
  SetCounters(state, CsvFile());
}
BENCHMARK(BM_Anchor_CsvRead_from_chars)->Unit(benchmark::kMillisecond);

// ---- Associative array ----------------------------------------------------

const std::vector<String>& Keys() {
  static const std::vector<String> keys = [] {
    std::mt19937 rng(7);
    std::vector<String> k;
    k.reserve(kMaxKeys);
    for (int i = 0; i < kMaxKeys; ++i) {
      // Mixed-case keys of 8 to 16 characters, distinct by their number.
      std::string s = "Key" + std::to_string(i) + "_";
      while (s.size() < 8 + rng() % 9) s += static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % 26);
      k.push_back(qmx::FromUtf8(s));
    }
    return k;
  }();
  return keys;
}

// The whole Add + Resolve of n keys, as done in each benchmark below.
std::int64_t AssocArrayAddResolve(std::size_t n) {
  const auto& keys = Keys();
  qmx::TAssocArray aa;
  for (std::size_t i = 0; i < n; ++i) aa.Add(keys[i], qmx::Variant(static_cast<Integer>(i)));
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += aa.ResolveAsInt(keys[i]);
  return static_cast<std::size_t>(aa.NumEntries()) == n ? sum : -1;
}

std::int64_t UnorderedMapAddResolve(std::size_t n) {
  const auto& keys = Keys();
  std::unordered_map<std::u16string, qmx::Variant> map;
  for (std::size_t i = 0; i < n; ++i) map.insert_or_assign(qmx::AsciiLowerCase(keys[i]), qmx::Variant(static_cast<Integer>(i)));
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto it = map.find(qmx::AsciiLowerCase(keys[i]));
    sum += it == map.end() ? 0 : it->second.ToInt();
  }
  return sum;
}

void AddResolveInProcess(benchmark::State& state, std::int64_t (*work)(std::size_t)) {
  Keys();
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    const std::int64_t sum = work(n);
    benchmark::DoNotOptimize(sum);
    if (sum != static_cast<std::int64_t>(n) * static_cast<std::int64_t>(n - 1) / 2) state.SkipWithError("wrong values");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each iteration runs the work in a child process of its own, as a program
// that builds one table would: the memory it touches is fresh, and memory a
// previous iteration handed back to the system is not there to reuse. The
// child's own CPU time is reported as the counter "fresh_cpu_ns", which the
// goal table reads instead of the parent's (which only waits).
void AddResolveInFreshProcess(benchmark::State& state, std::int64_t (*work)(std::size_t)) {
  Keys();  // built before the fork: the children share it
  const auto n = static_cast<std::size_t>(state.range(0));
  double childNs = 0;
  for (auto _ : state) {
    int fds[2];
    if (::pipe(fds) != 0) {
      state.SkipWithError("pipe failed");
      break;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      timespec t0{}, t1{};
      ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
      const std::int64_t sum = work(n);
      ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
      const double ns = (t1.tv_sec - t0.tv_sec) * 1e9 + (t1.tv_nsec - t0.tv_nsec);
      const bool ok = sum == static_cast<std::int64_t>(n) * static_cast<std::int64_t>(n - 1) / 2;
      const double report = ok ? ns : -1;
      const ssize_t written = ::write(fds[1], &report, sizeof report);
      ::_exit(written == sizeof report ? 0 : 1);
    }
    ::close(fds[1]);
    double ns = -1;
    const ssize_t got = pid > 0 ? ::read(fds[0], &ns, sizeof ns) : -1;
    ::close(fds[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    if (got != sizeof ns || ns < 0) {
      state.SkipWithError("the child failed or computed wrong values");
      break;
    }
    childNs += ns;
  }
  state.counters["fresh_cpu_ns"] = benchmark::Counter(childNs, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AssocArray_AddResolve(benchmark::State& state) { AddResolveInProcess(state, &AssocArrayAddResolve); }
BENCHMARK(BM_AssocArray_AddResolve)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Anchor_unordered_map(benchmark::State& state) { AddResolveInProcess(state, &UnorderedMapAddResolve); }
BENCHMARK(BM_Anchor_unordered_map)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_AssocArray_AddResolveFresh(benchmark::State& state) {
  AddResolveInFreshProcess(state, &AssocArrayAddResolve);
}
BENCHMARK(BM_AssocArray_AddResolveFresh)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Anchor_unordered_mapFresh(benchmark::State& state) {
  AddResolveInFreshProcess(state, &UnorderedMapAddResolve);
}
BENCHMARK(BM_Anchor_unordered_mapFresh)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  return 0;
}

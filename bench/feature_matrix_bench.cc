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
//   anchor Read:    std::getline loop splitting the CSV into a
//                   std::vector<std::string> per feature
// Associative array: 100,000 Add of distinct keys, then Resolve of every key
//   anchor:         std::unordered_map<std::u16string, Variant>,
//                   insert_or_assign and find
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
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
constexpr int kKeys = 100000;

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
  state.SetBytesProcessed(state.iterations() * bytes);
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

void BM_Anchor_CsvRead_getline(benchmark::State& state) {
  {
    std::ofstream out(CsvFile(), std::ios::binary);
    const auto& values = Values();
    for (int o = 1; o <= kObjects; ++o) {
      for (int f = 1; f <= kFeatures; ++f) out << (f > 1 ? "," : "") << values[static_cast<std::size_t>(f - 1) * kObjects + (o - 1)];
      out << "\r\n";
    }
  }
  for (auto _ : state) {
    std::vector<std::vector<std::string>> columns(kFeatures, std::vector<std::string>(kObjects));
    std::ifstream in(CsvFile(), std::ios::binary);
    std::string line;
    int o = 0;
    while (std::getline(in, line) && o < kObjects) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t start = 0;
      for (int f = 0; f < kFeatures; ++f) {
        std::size_t end = line.find(',', start);
        if (end == std::string::npos) end = line.size();
        columns[static_cast<std::size_t>(f)][static_cast<std::size_t>(o)].assign(line, start, end - start);
        start = end + 1;
      }
      ++o;
    }
    benchmark::DoNotOptimize(columns.data());
    if (o != kObjects) state.SkipWithError("short read");
  }
  SetCounters(state, CsvFile());
}
BENCHMARK(BM_Anchor_CsvRead_getline)->Unit(benchmark::kMillisecond);

// ---- Associative array ----------------------------------------------------

const std::vector<String>& Keys() {
  static const std::vector<String> keys = [] {
    std::mt19937 rng(7);
    std::vector<String> k;
    k.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) {
      // Mixed-case keys of 8 to 16 characters, distinct by their number.
      std::string s = "Key" + std::to_string(i) + "_";
      while (s.size() < 8 + rng() % 9) s += static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % 26);
      k.push_back(qmx::FromUtf8(s));
    }
    return k;
  }();
  return keys;
}

void BM_AssocArray_AddResolve(benchmark::State& state) {
  const auto& keys = Keys();
  for (auto _ : state) {
    qmx::TAssocArray aa;
    for (int i = 0; i < kKeys; ++i) aa.Add(keys[static_cast<std::size_t>(i)], qmx::Variant(i));
    std::int64_t sum = 0;
    for (const String& k : keys) sum += aa.ResolveAsInt(k);
    benchmark::DoNotOptimize(sum);
    if (aa.NumEntries() != kKeys) state.SkipWithError("keys collided");
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_AssocArray_AddResolve)->Unit(benchmark::kMillisecond);

void BM_Anchor_unordered_map(benchmark::State& state) {
  const auto& keys = Keys();
  for (auto _ : state) {
    std::unordered_map<std::u16string, qmx::Variant> map;
    for (int i = 0; i < kKeys; ++i) map.insert_or_assign(keys[static_cast<std::size_t>(i)], qmx::Variant(i));
    std::int64_t sum = 0;
    for (const String& k : keys) {
      const auto it = map.find(k);
      sum += it == map.end() ? 0 : it->second.ToInt();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_Anchor_unordered_map)->Unit(benchmark::kMillisecond);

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

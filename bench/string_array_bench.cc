// The pooled string array against a std::vector<std::string> as the anchor.
// Every benchmark works on the same seeded texts: 1,000,000 rows x 3 columns
// of random printable ASCII, 5 to 20 characters each.
//   Fill: Resize + SetStringBytes of all 3,000,000 cells  vs  reserve + push_back
//         (counter bytes_per_cell: heap bytes held per cell, from mallinfo2)
//   Sort: Sort(1, 0, ascending) without a key hook   vs  std::sort of column 1
//         (both compare case-folded, A-Z only, without allocating)
//   SortPrefix/n: the same sort of n texts that share a 10-character prefix
//         ("Record-00-" and six mixed-case letters), n = 10^4, 10^5, 10^6,
//         vs std::sort of the same texts
//   Find: FindCellInSortedColumn, case-folded        vs  std::lower_bound
//         (100,000 probes drawn from column 1; once on the sorted array,
//         once after CommitSorting)
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qmx/dstruct/string_array.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kColumns = 3;
constexpr int kProbes = 100000;

// texts[(c - 1) * kRows + (r - 1)] is the text of cell (c, r).
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = [] {
    std::mt19937_64 rng(20240517);
    std::vector<std::string> v(static_cast<std::size_t>(kRows) * kColumns);
    for (std::string& s : v) {
      s.resize(5 + rng() % 16);
      for (char& ch : s) ch = static_cast<char>(' ' + rng() % 95);
    }
    return v;
  }();
  return texts;
}

std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A - Z folded to a - z, everything else unchanged.
const std::array<unsigned char, 256>& FoldTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    return t;
  }();
  return table;
}

bool FoldedLess(const std::string& a, const std::string& b) {
  const auto& fold = FoldTable();
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char ca = fold[static_cast<unsigned char>(a[i])];
    const unsigned char cb = fold[static_cast<unsigned char>(b[i])];
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

std::unique_ptr<qmx::TStringArray> FilledArray() {
  auto sa = std::make_unique<qmx::TStringArray>();
  sa->Resize(kColumns, kRows);
  const std::vector<std::string>& texts = Texts();
  for (int c = 1; c <= kColumns; ++c) {
    for (int r = 1; r <= kRows; ++r) {
      sa->SetStringBytes(c, r, texts[static_cast<std::size_t>(c - 1) * kRows + (r - 1)]);
    }
  }
  return sa;
}

std::vector<std::string> ColumnOne() {
  const std::vector<std::string>& texts = Texts();
  return std::vector<std::string>(texts.begin(), texts.begin() + kRows);
}

void BM_StringArray_Fill(benchmark::State& state) {
  const std::vector<std::string>& texts = Texts();
  double bytesPerCell = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    auto sa = std::make_unique<qmx::TStringArray>();
    sa->Resize(kColumns, kRows);
    for (int c = 1; c <= kColumns; ++c) {
      for (int r = 1; r <= kRows; ++r) {
        sa->SetStringBytes(c, r, texts[static_cast<std::size_t>(c - 1) * kRows + (r - 1)]);
      }
    }
    benchmark::DoNotOptimize(sa->NumBuffers());
    state.PauseTiming();
    bytesPerCell = static_cast<double>(HeapInUse() - before) / (static_cast<double>(kRows) * kColumns);
    sa.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_per_cell"] = bytesPerCell;
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_StringArray_Fill)->Unit(benchmark::kMillisecond);

void BM_Anchor_VectorFill(benchmark::State& state) {
  const std::vector<std::string>& texts = Texts();
  double bytesPerCell = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    auto v = std::make_unique<std::vector<std::string>>();
    v->reserve(texts.size());
    for (const std::string& t : texts) v->push_back(t);
    benchmark::DoNotOptimize(v->data());
    state.PauseTiming();
    bytesPerCell = static_cast<double>(HeapInUse() - before) / (static_cast<double>(kRows) * kColumns);
    v.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_per_cell"] = bytesPerCell;
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_Anchor_VectorFill)->Unit(benchmark::kMillisecond);

void BM_StringArray_Sort(benchmark::State& state) {
  static const std::unique_ptr<qmx::TStringArray> sa = FilledArray();
  for (auto _ : state) {
    state.PauseTiming();
    sa->UnSort();  // back to the random fill order
    state.ResumeTiming();
    sa->Sort(1, 0, true);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_StringArray_Sort)->Unit(benchmark::kMillisecond);

void BM_Anchor_StdSort(benchmark::State& state) {
  const std::vector<std::string> column = ColumnOne();
  std::vector<std::string> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = column;
    state.ResumeTiming();
    std::sort(work.begin(), work.end(), FoldedLess);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Anchor_StdSort)->Unit(benchmark::kMillisecond);

// n texts "Record-00-" + six letters of mixed case (few repeats).
std::vector<std::string> PrefixTexts(std::size_t n) {
  std::mt19937_64 rng(20261213);
  std::vector<std::string> v(n);
  for (std::string& t : v) {
    t = "Record-00-";
    for (int i = 0; i < 6; ++i) t += static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % 26);
  }
  return v;
}

bool FoldedEqual(const std::string& a, const std::string& b) { return !FoldedLess(a, b) && !FoldedLess(b, a); }

void BM_StringArray_SortPrefix(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<std::string> texts = PrefixTexts(n);
  qmx::TStringArray sa;
  sa.Resize(1, static_cast<qmx::Integer>(n));
  for (std::size_t r = 0; r < n; ++r) sa.SetStringBytes(1, static_cast<qmx::Integer>(r + 1), texts[r]);
  // The sorted column must read as std::sort orders it (equal up to case).
  sa.Sort(1, 0, true);
  std::vector<std::string> expected = texts;
  std::sort(expected.begin(), expected.end(), FoldedLess);
  for (std::size_t r = 0; r < n; ++r) {
    if (!FoldedEqual(std::string(sa.GetString(1, static_cast<qmx::Integer>(r + 1)).Bytes()), expected[r])) {
      std::cerr << "string_array_bench: Sort and std::sort disagree at row " << r + 1 << "\n";
      std::abort();
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    sa.UnSort();
    state.ResumeTiming();
    sa.Sort(1, 0, true);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_StringArray_SortPrefix)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Anchor_StdSortPrefix(benchmark::State& state) {
  const std::vector<std::string> texts = PrefixTexts(static_cast<std::size_t>(state.range(0)));
  std::vector<std::string> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = texts;
    state.ResumeTiming();
    std::sort(work.begin(), work.end(), FoldedLess);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Anchor_StdSortPrefix)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

std::vector<std::size_t> ProbeRows() {
  std::mt19937_64 rng(7);
  std::vector<std::size_t> rows(kProbes);
  for (std::size_t& r : rows) r = rng() % kRows;
  return rows;
}

// Probes every text of ProbeRows() in column 1 of `sa`.
void FindAll(benchmark::State& state, const qmx::TStringArray& sa) {
  const std::vector<std::string>& texts = Texts();
  std::vector<qmx::String> probes;
  for (std::size_t r : ProbeRows()) probes.push_back(qmx::FromCp1252(texts[r]));
  std::int64_t found = 0;
  for (auto _ : state) {
    for (const qmx::String& p : probes) {
      qmx::Integer row = 0;
      found += sa.FindCellInSortedColumn(p, false, 1, -1, -1, true, row) ? 1 : 0;
      benchmark::DoNotOptimize(row);
    }
  }
  if (found != static_cast<std::int64_t>(state.iterations()) * kProbes) state.SkipWithError("a probe was not found");
  state.SetItemsProcessed(state.iterations() * kProbes);
}

// Sorted, the order held in the row-order index.
void BM_StringArray_FindInSortedColumn(benchmark::State& state) {
  static const std::unique_ptr<qmx::TStringArray> sa = [] {
    auto a = FilledArray();
    a->Sort(1, 0, true);
    return a;
  }();
  FindAll(state, *sa);
}
BENCHMARK(BM_StringArray_FindInSortedColumn)->Unit(benchmark::kMillisecond);

// Sorted and committed: rows in physical order, one indirection less.
void BM_StringArray_FindInCommittedColumn(benchmark::State& state) {
  static const std::unique_ptr<qmx::TStringArray> sa = [] {
    auto a = FilledArray();
    a->Sort(1, 0, true);
    a->CommitSorting();
    return a;
  }();
  FindAll(state, *sa);
}
BENCHMARK(BM_StringArray_FindInCommittedColumn)->Unit(benchmark::kMillisecond);

void BM_Anchor_LowerBound(benchmark::State& state) {
  std::vector<std::string> column = ColumnOne();
  std::sort(column.begin(), column.end(), FoldedLess);
  const std::vector<std::string>& texts = Texts();
  std::vector<std::string> probes;
  for (std::size_t r : ProbeRows()) probes.push_back(texts[r]);
  std::int64_t found = 0;
  for (auto _ : state) {
    for (const std::string& p : probes) {
      const auto it = std::lower_bound(column.begin(), column.end(), p, FoldedLess);
      found += (it != column.end() && !FoldedLess(p, *it)) ? 1 : 0;
      benchmark::DoNotOptimize(it);
    }
  }
  if (found != static_cast<std::int64_t>(state.iterations()) * kProbes) state.SkipWithError("a probe was not found");
  state.SetItemsProcessed(state.iterations() * kProbes);
}
BENCHMARK(BM_Anchor_LowerBound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

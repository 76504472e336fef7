// The text label's XML element against the text file it travels through.
//
//   ReadLabels   ReadFromOpenXMLFile over a file of 1000 elements, read one
//                after another
//     anchor     ReadLn over every line of the same file (the text file's own
//                cost of going through the bytes)
//   WriteLabels  WriteToOpenXMLFile of 1000 labels
//     anchor     WriteLn of the same 1000 x 15 lines, made beforehand
//
// Both pairs are checked before they are timed: the reader finds all 1000
// elements, and the anchor writes the writer's exact bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "qmx/decorations/text_label.h"
#include "qmx/platform/text_file.h"

namespace {

constexpr int kLabels = 1000;

std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    const auto f = std::filesystem::temp_directory_path() / ("qmx-decorations-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

qmx::String NameOf(const std::filesystem::path& p) { return qmx::FromUtf8(p.string()); }

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Require(bool ok, const char* what) {
  if (!ok) {
    std::cerr << "decorations_bench: " << what << "\n";
    std::abort();
  }
}

void WriteLabels(const std::filesystem::path& p) {
  qmx::TCustomTextLabel label;
  qmx::TextFile f(NameOf(p));
  f.Rewrite();
  for (int i = 0; i < kLabels; ++i) {
    label.SetTxtLblPosX(i * 1.25);
    label.SetTxtLblPosY(-i / 3.0);
    label.SetTxtLblCaption(u"label number " + qmx::FromUtf8(std::to_string(i)));
    label.WriteToOpenXMLFile(f, i % 2 == 0, qmx::FromUtf8("id" + std::to_string(i)), 2);
  }
  f.Close();
}

const std::filesystem::path& LabelFile() {
  static const std::filesystem::path p = [] {
    const auto file = Folder() / "labels.xml";
    WriteLabels(file);
    return file;
  }();
  return p;
}

int ReadAllLabels() {
  qmx::TextFile f(NameOf(LabelFile()));
  f.Reset();
  qmx::TCustomTextLabel label;
  int n = 0;
  while (label.ReadFromOpenXMLFile(f, u"")) ++n;
  return n;
}

void BM_ReadLabels(benchmark::State& state) {
  Require(ReadAllLabels() == kLabels, "the reader does not find every element");
  for (auto _ : state) benchmark::DoNotOptimize(ReadAllLabels());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(LabelFile())));
}
BENCHMARK(BM_ReadLabels)->Unit(benchmark::kMillisecond);

void BM_ReadLinesAnchor(benchmark::State& state) {
  for (auto _ : state) {
    qmx::TextFile f(NameOf(LabelFile()));
    f.Reset();
    qmx::String line;
    std::size_t total = 0;
    while (!f.Eof()) {
      f.ReadLn(line);
      total += line.size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(LabelFile())));
}
BENCHMARK(BM_ReadLinesAnchor)->Unit(benchmark::kMillisecond);

void BM_WriteLabels(benchmark::State& state) {
  const auto p = Folder() / "written.xml";
  for (auto _ : state) WriteLabels(p);
}
BENCHMARK(BM_WriteLabels)->Unit(benchmark::kMillisecond);

void BM_WriteLinesAnchor(benchmark::State& state) {
  // The writer's lines, split beforehand.
  std::vector<qmx::String> lines;
  const std::string bytes = ReadAll(LabelFile());
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", from);
    lines.push_back(qmx::FromUtf8(bytes.substr(from, end - from)));
    from = end + 2;
  }
  const auto p = Folder() / "anchor.xml";
  auto writeLines = [&] {
    qmx::TextFile f(NameOf(p));
    f.Rewrite();
    for (const qmx::String& l : lines) f.WriteLn(l);
    f.Close();
  };
  writeLines();
  Require(ReadAll(p) == bytes, "the anchor does not write the writer's bytes");
  for (auto _ : state) writeLines();
}
BENCHMARK(BM_WriteLinesAnchor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  return 0;
}

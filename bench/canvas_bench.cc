// The raster canvas and the plot marks against plain pixel writes.
//
//   Marks/all52            DrawMarkOnCanvas for marks 0-51 on a bitmap
//   Anchor/SetPixel2548    SetPixel of 52 x 49 pixels (a 7 x 7 square per mark)
//   FillRect/1000          the brush filling 1000 x 1000 pixels
//   Anchor/Fill/1000       std::fill over the same pixels
//   Ellipse/1000           a filled and outlined 1000 x 1000 ellipse
//   Line/diagonal          LineTo across a 1000 x 1000 bitmap at 45 degrees,
//                          then a long shallow line
//   TextOut/40chars        a 40-character line of 12 pt text
//
// Ratios against the anchors are what to compare between runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "qmx/decorations/plot_marks.h"
#include "qmx/platform/bitmap.h"

namespace {

void BM_Marks(benchmark::State& state) {
  qmx::TBitmap bmp;
  bmp.SetSize(64, 64);
  for (auto _ : state) {
    for (int m = 0; m <= 51; ++m) qmx::DrawMarkOnCanvas(bmp.Canvas(), static_cast<qmx::Byte>(m), 32, 32);
    benchmark::DoNotOptimize(bmp.Pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * 52);
}
BENCHMARK(BM_Marks)->Name("Marks/all52");

void BM_AnchorSetPixel(benchmark::State& state) {
  qmx::TBitmap bmp;
  bmp.SetSize(64, 64);
  for (auto _ : state) {
    for (int m = 0; m <= 51; ++m) {
      for (int y = -3; y <= 3; ++y) {
        for (int x = -3; x <= 3; ++x) bmp.Canvas().SetPixel(32 + x, 32 + y, 0x000000FF);
      }
    }
    benchmark::DoNotOptimize(bmp.Pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * 52);
}
BENCHMARK(BM_AnchorSetPixel)->Name("Anchor/SetPixel2548");

void BM_FillRect(benchmark::State& state) {
  qmx::TBitmap bmp;
  bmp.SetSize(1000, 1000);
  bmp.Canvas().Brush().SetColor(0x00336699);
  for (auto _ : state) {
    bmp.Canvas().FillRect({0, 0, 1000, 1000});
    benchmark::DoNotOptimize(bmp.Pixels().data());
  }
  state.SetBytesProcessed(state.iterations() * 1000 * 1000 * 4);
}
BENCHMARK(BM_FillRect)->Name("FillRect/1000");

void BM_AnchorFill(benchmark::State& state) {
  std::vector<std::uint32_t> pixels(1000 * 1000);
  for (auto _ : state) {
    std::fill(pixels.begin(), pixels.end(), 0x00336699u);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * 1000 * 1000 * 4);
}
BENCHMARK(BM_AnchorFill)->Name("Anchor/Fill/1000");

void BM_Ellipse(benchmark::State& state) {
  qmx::TBitmap bmp;
  bmp.SetSize(1000, 1000);
  bmp.Canvas().Brush().SetColor(0x00336699);
  for (auto _ : state) {
    bmp.Canvas().Ellipse(0, 0, 1000, 1000);
    benchmark::DoNotOptimize(bmp.Pixels().data());
  }
}
BENCHMARK(BM_Ellipse)->Name("Ellipse/1000");

void BM_Lines(benchmark::State& state) {
  qmx::TBitmap bmp;
  bmp.SetSize(1000, 1000);
  for (auto _ : state) {
    bmp.Canvas().MoveTo(0, 0);
    bmp.Canvas().LineTo(1000, 1000);
    bmp.Canvas().MoveTo(0, 100);
    bmp.Canvas().LineTo(1000, 433);
    benchmark::DoNotOptimize(bmp.Pixels().data());
  }
}
BENCHMARK(BM_Lines)->Name("Line/diagonal");

void BM_TextOut(benchmark::State& state) {
  qmx::TBitmap bmp;
  bmp.SetSize(600, 40);
  bmp.Canvas().Font().SetSize(12);
  bmp.Canvas().Brush().SetStyle(qmx::bsClear);
  for (auto _ : state) {
    bmp.Canvas().TextOut(2, 2, u"The quick brown fox jumps over the lazy");
    benchmark::DoNotOptimize(bmp.Pixels().data());
  }
}
BENCHMARK(BM_TextOut)->Name("TextOut/40chars");

}  // namespace

BENCHMARK_MAIN();

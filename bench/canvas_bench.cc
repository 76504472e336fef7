// The raster canvas and the plot marks against plain pixel writes and, when
// the benchmark is built with cairo, against cairo doing the same drawing.
//
//   Marks/all52             DrawMarkOnCanvas for marks 0-51 on a bitmap
//   Anchor/SetPixel2548     SetPixel of 52 x 49 pixels: a pre-rendered 7 x 7
//                           square stamped per mark, the floor for marks
//   FillRect/1000           the brush filling a whole 1000 x 1000 surface
//   FillRect/256            the same on 256 x 256 (fits in the caches)
//   FillRect/rects100x60    200 rectangles of 100 x 60 on 1000 x 1000
//   Anchor/Fill/1000        std::fill over 1000 x 1000 pixels
//   Ellipse/1000            a filled and outlined 1000 x 1000 ellipse
//   Line/diagonal           LineTo across a 1000 x 1000 bitmap at 45 degrees,
//                           then a long shallow line
//   TextOut/40chars         a 40-character line of 12 pt DejaVu Sans (16 px)
//   TextExtent/40chars      its extent; TextWidth/40chars its width
//   CharMark/A              DrawMarkOnCanvas of mark 65 (the letter A)
// With cairo (an image surface of the same size, the same font file through
// FreeType at the same pixel size, no antialiasing as on the canvas):
//   Anchor/Cairo/ShowText/40chars, Anchor/Cairo/TextExtents/40chars,
//   Anchor/Cairo/ShowText/A, Anchor/Cairo/Paint/1000, Anchor/Cairo/Paint/256,
//   Anchor/Cairo/FillRects100x60
//
// Ratios against the anchors are what to compare between runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "qmx/decorations/plot_marks.h"
#include "qmx/platform/bitmap.h"
#include "qmx/platform/screen.h"

#ifdef QMX_BENCH_WITH_CAIRO
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace {

constexpr char16_t kText40[] = u"The quick brown fox jumps over the lazy.";
constexpr char kText40Utf8[] = "The quick brown fox jumps over the lazy.";
static_assert(sizeof kText40 / sizeof kText40[0] == 41 && sizeof kText40Utf8 == 41);
constexpr int kTextPoints = 12;  // 16 pixels at the screen's 96 per inch
constexpr qmx::TColor kFill = 0x00336699;

struct Rect {
  int x, y;
};

// 200 places for 100 x 60 rectangles on 1000 x 1000, some across the edges.
const std::vector<Rect>& RectPlaces() {
  static const std::vector<Rect> places = [] {
    std::vector<Rect> v;
    unsigned seed = 12345;
    for (int i = 0; i < 200; ++i) {
      seed = seed * 1103515245u + 12345u;
      const int x = static_cast<int>((seed >> 8) % 1040) - 20;
      seed = seed * 1103515245u + 12345u;
      const int y = static_cast<int>((seed >> 8) % 1040) - 20;
      v.push_back({x, y});
    }
    return v;
  }();
  return places;
}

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
  const int side = static_cast<int>(state.range(0));
  qmx::TBitmap bmp;
  bmp.SetSize(side, side);
  bmp.Canvas().Brush().SetColor(kFill);
  for (auto _ : state) {
    bmp.Canvas().FillRect({0, 0, side, side});
    benchmark::DoNotOptimize(bmp.Pixels().data());
  }
  state.SetBytesProcessed(state.iterations() * side * side * 4);
}
BENCHMARK(BM_FillRect)->Name("FillRect")->Arg(1000)->Arg(256);

void BM_FillRects(benchmark::State& state) {
  qmx::TBitmap bmp;
  bmp.SetSize(1000, 1000);
  bmp.Canvas().Brush().SetColor(kFill);
  for (auto _ : state) {
    for (const Rect& r : RectPlaces()) bmp.Canvas().FillRect({r.x, r.y, r.x + 100, r.y + 60});
    benchmark::DoNotOptimize(bmp.Pixels().data());
  }
}
BENCHMARK(BM_FillRects)->Name("FillRect/rects100x60");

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
  bmp.Canvas().Brush().SetColor(kFill);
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

void TextCanvas(qmx::TBitmap& bmp) {
  bmp.SetSize(600, 40);
  bmp.Canvas().Font().SetName(u"DejaVu Sans");
  bmp.Canvas().Font().SetSize(kTextPoints);
  bmp.Canvas().Brush().SetStyle(qmx::bsClear);
}

void BM_TextOut(benchmark::State& state) {
  qmx::TBitmap bmp;
  TextCanvas(bmp);
  for (auto _ : state) {
    bmp.Canvas().TextOut(2, 2, kText40);
    benchmark::DoNotOptimize(bmp.Pixels().data());
  }
}
BENCHMARK(BM_TextOut)->Name("TextOut/40chars");

void BM_TextExtent(benchmark::State& state) {
  qmx::TBitmap bmp;
  TextCanvas(bmp);
  for (auto _ : state) benchmark::DoNotOptimize(bmp.Canvas().TextExtent(kText40));
}
BENCHMARK(BM_TextExtent)->Name("TextExtent/40chars");

void BM_TextWidth(benchmark::State& state) {
  qmx::TBitmap bmp;
  TextCanvas(bmp);
  for (auto _ : state) benchmark::DoNotOptimize(bmp.Canvas().TextWidth(kText40));
}
BENCHMARK(BM_TextWidth)->Name("TextWidth/40chars");

void BM_CharMark(benchmark::State& state) {
  qmx::TBitmap bmp;
  TextCanvas(bmp);
  bmp.SetSize(64, 64);
  for (auto _ : state) {
    qmx::DrawMarkOnCanvas(bmp.Canvas(), 65, 32, 32);
    benchmark::DoNotOptimize(bmp.Pixels().data());
  }
}
BENCHMARK(BM_CharMark)->Name("CharMark/A");

#ifdef QMX_BENCH_WITH_CAIRO

void Require(bool ok, const char* what) {
  if (!ok) {
    std::cerr << "canvas_bench: " << what << "\n";
    std::abort();
  }
}

// A cairo context on a width x height image surface, drawing with the face
// the canvas draws DejaVu Sans with, at 16 pixels, without antialiasing.
class CairoText {
 public:
  CairoText(int width, int height) {
    std::string path;
    int index = 0;
    Require(qmx::Screen().FontCatalog().Locate(u"DejaVu Sans", false, false, path, index), "no DejaVu Sans");
    Require(FT_Init_FreeType(&lib_) == 0 && FT_New_Face(lib_, path.c_str(), index, &face_) == 0,
            "FreeType cannot open the font");
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cr_ = cairo_create(surface_);
    fontFace_ = cairo_ft_font_face_create_for_ft_face(face_, 0);
    cairo_set_font_face(cr_, fontFace_);
    cairo_set_font_size(cr_, 16.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    Require(cairo_status(cr_) == CAIRO_STATUS_SUCCESS, "cairo cannot set up the text");
  }
  ~CairoText() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    cairo_font_face_destroy(fontFace_);
    FT_Done_Face(face_);
    FT_Done_FreeType(lib_);
  }
  cairo_t* Context() { return cr_; }
  cairo_surface_t* Surface() { return surface_; }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  cairo_font_face_t* fontFace_ = nullptr;
};

void BM_CairoShowText(benchmark::State& state) {
  CairoText c(600, 40);
  for (auto _ : state) {
    cairo_move_to(c.Context(), 2, 17);
    cairo_show_text(c.Context(), kText40Utf8);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(c.Surface()));
  }
}
BENCHMARK(BM_CairoShowText)->Name("Anchor/Cairo/ShowText/40chars");

void BM_CairoTextExtents(benchmark::State& state) {
  CairoText c(600, 40);
  cairo_text_extents_t extents;
  for (auto _ : state) {
    cairo_text_extents(c.Context(), kText40Utf8, &extents);
    benchmark::DoNotOptimize(extents);
  }
}
BENCHMARK(BM_CairoTextExtents)->Name("Anchor/Cairo/TextExtents/40chars");

void BM_CairoShowChar(benchmark::State& state) {
  CairoText c(64, 64);
  for (auto _ : state) {
    cairo_move_to(c.Context(), 27, 40);
    cairo_show_text(c.Context(), "A");
    benchmark::DoNotOptimize(cairo_image_surface_get_data(c.Surface()));
  }
}
BENCHMARK(BM_CairoShowChar)->Name("Anchor/Cairo/ShowText/A");

void CairoFillColour(cairo_t* cr) { cairo_set_source_rgb(cr, 0x99 / 255.0, 0x66 / 255.0, 0x33 / 255.0); }

void BM_CairoPaint(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
  cairo_t* cr = cairo_create(surface);
  CairoFillColour(cr);
  for (auto _ : state) {
    cairo_paint(cr);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.SetBytesProcessed(state.iterations() * side * side * 4);
}
BENCHMARK(BM_CairoPaint)->Name("Anchor/Cairo/Paint")->Arg(1000)->Arg(256);

void BM_CairoFillRects(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1000, 1000);
  cairo_t* cr = cairo_create(surface);
  CairoFillColour(cr);
  for (auto _ : state) {
    for (const Rect& r : RectPlaces()) {
      cairo_rectangle(cr, r.x, r.y, 100, 60);
      cairo_fill(cr);
    }
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFillRects)->Name("Anchor/Cairo/FillRects100x60");

#endif  // QMX_BENCH_WITH_CAIRO

}  // namespace

BENCHMARK_MAIN();

// The glyph-cached text path against rendering every glyph afresh: the same
// pixels, extents, metrics and pen positions for many fonts, sizes, styles,
// resolutions, colours, strings and places on (and off) the surface; the
// cache stays within its memory budget and serves two threads at once.
#include "qmx/testing/test_support.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "qmx/platform/bitmap.h"
#include "qmx/platform/canvas.h"
#include "qmx/platform/internal/text_engine.h"

namespace qmx {
namespace {

constexpr Integer kW = 120;
constexpr Integer kH = 48;

// A background that is not one colour, so that a pixel written where it
// should not be (or not written) shows.
void Paper(TPixelSurface& s) {
  s.Width = kW;
  s.Height = kH;
  s.Pixels.resize(static_cast<std::size_t>(kW) * kH);
  for (std::size_t i = 0; i < s.Pixels.size(); ++i) s.Pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
}

struct Look {
  const char16_t* name;
  TFontStyles style;
  int size;    // points; 0: use height
  int height;  // pixels fixed by SetHeight
  int ppi;
};

void Dress(TFont& font, const Look& look, TColor color) {
  font.SetName(look.name);
  font.SetStyle(look.style);
  font.SetPixelsPerInch(look.ppi);
  if (look.height > 0) {
    font.SetHeight(look.height);
  } else {
    font.SetSize(look.size);
  }
  font.SetColor(color);
}

Integer Clamped(std::int64_t v) { return static_cast<Integer>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// What TextOut drew before text went through the glyph cache: the box
// filled with a solid brush, then every glyph rendered by FreeType.
void ReferenceTextOut(TPixelSurface& s, TCanvas& c, Integer x, Integer y, StringView text) {
  std::uint32_t rgb;
  if (c.Brush().Style() == bsSolid && ResolveColor(c.Brush().Color(), rgb)) {
    const TSize size = detail::MeasureTextDirect(c.Font(), text);
    c.FillRect({x, y, Clamped(std::int64_t{x} + size.cx), Clamped(std::int64_t{y} + size.cy)});
  }
  if (ResolveColor(c.Font().Color(), rgb)) detail::DrawTextDirect(s, c.Font(), x, y, text, rgb);
}

// Draws with the cache and with the reference, twice each (the second
// cached call finds every glyph in the cache), and compares.
void ExpectSameAsReference(const Look& look, TColor ink, TBrushStyle brush, Integer x, Integer y,
                           StringView text) {
  TPixelSurface cached, reference;
  Paper(cached);
  Paper(reference);
  TCanvas a(&cached), b(&reference);
  for (TCanvas* c : {&a, &b}) {
    Dress(c->Font(), look, ink);
    c->Brush().SetStyle(brush);
    c->Brush().SetColor(0x0000C000);
  }
  // The cached path goes first: the direct one sets the shared face's size,
  // which must not be what makes the cached glyphs come out right.
  const TSize extent = a.TextExtent(text);
  const TSize direct = detail::MeasureTextDirect(b.Font(), text);
  ASSERT_EQ(extent, direct);
  for (int round = 0; round < 2; ++round) {
    a.TextOut(x, y, text);
    ReferenceTextOut(reference, b, x, y, text);
    ASSERT_EQ(cached.Pixels, reference.Pixels) << "round " << round;
  }
  TPoint pen = a.PenPos();
  if (ink != clNone) {
    EXPECT_EQ(pen, (TPoint{Clamped(std::int64_t{x} + direct.cx), y}));
  } else {
    EXPECT_EQ(pen, (TPoint{0, 0}));
  }
  const TTextMetric m1 = a.TextMetrics(), m2 = detail::FontMetricsDirect(b.Font());
  EXPECT_EQ(m1.Height, m2.Height);
  EXPECT_EQ(m1.Ascent, m2.Ascent);
  EXPECT_EQ(m1.Descent, m2.Descent);
  EXPECT_EQ(m1.AveCharWidth, m2.AveCharWidth);
  EXPECT_EQ(m1.MaxCharWidth, m2.MaxCharWidth);
  EXPECT_EQ(m1.PitchAndFamily, m2.PitchAndFamily);
}

const std::vector<Look>& Looks() {
  static const std::vector<Look> looks = {
      {u"DejaVu Sans", {}, 12, 0, 96},
      {u"DejaVu Sans", {fsBold}, 12, 0, 96},
      {u"DejaVu Sans", {fsItalic}, 9, 0, 96},
      {u"DejaVu Sans", {fsBold, fsItalic, fsUnderline}, 10, 0, 96},
      {u"dejavu sans", {fsStrikeOut}, 12, 0, 96},
      {u"DejaVu Sans Mono", {}, 12, 0, 96},
      {u"DejaVu Sans Mono", {fsUnderline, fsStrikeOut}, 7, 0, 120},
      {u"DejaVu Serif", {}, 14, 0, 96},
      {u"DejaVu Serif", {fsBold}, 6, 0, 300},
      {u"DejaVu Serif", {}, 0, 16, 300},
      {u"DejaVu Sans", {}, 1, 0, 96},
      {u"DejaVu Sans", {}, -5, 0, 96},
      {u"DejaVu Sans", {}, 0, 3, 96},
      {u"DejaVu Sans", {}, 36, 0, 96},
      {u"DejaVu Sans", {fsItalic}, 0, 40, 96},
      {u"No Such Family 4f2e", {}, 12, 0, 96},  // the catalog substitutes a face
  };
  return looks;
}

const std::vector<String>& Texts() {
  static const std::vector<String> texts = {
      u"The quick brown fox jumps over the lazy",
      u"Ag",
      u"",
      u" ",
      u"iiiWWW|_,;",
      u"\u00C5ngstr\u00F6m \u00E9t\u00E9 \u00DF \u00BD\u00B0",
      u"\u03A9\u03B1\u03B2 \u0416\u0436 \u20AC\u2122",
      u"\U0001F600x\U0001D11E",                                           // pairs, maybe without glyphs
      String{u'a', static_cast<char16_t>(0xD800), u'b', static_cast<char16_t>(0xDC01)},  // lone halves
      u"\u4E2D\u6587 e\u0301",                                            // no glyph; combining accent
      u"\t\r\n\u0001",
  };
  return texts;
}

struct Place {
  Integer x, y;
};

// Inside, across every edge, wholly outside, and far away.
constexpr Place kPlaces[] = {{4, 6},     {-9, 10},   {90, 20},       {30, -8},          {40, 40},
                             {-300, 5},  {5, -90},   {kW + 1, 3},    {kW, 0},           {-2000000000, -2000000000},
                             {2147483000, 10}};

constexpr TColor kInks[] = {0x00203040, 0x000000FF, clNone, static_cast<TColor>(0xFF000008) /* window text */};

TEST(GlyphCache, CachedTextIsPixelForPixelTheDirectRendering) {
  std::size_t n = 0;
  for (const Look& look : Looks()) {
    for (const String& text : Texts()) {
      // Every place with the first text; a few places with the others.
      for (std::size_t p = 0; p < std::size(kPlaces); ++p) {
        if (&text != &Texts()[0] && p % 4 != n % 4) continue;
        const TColor ink = kInks[n % std::size(kInks)];
        const TBrushStyle brush = n % 3 == 0 ? bsSolid : bsClear;
        SCOPED_TRACE(ToUtf8(String(look.name)) + " style " + std::to_string(look.style.Bits()) + " size " +
                     std::to_string(look.size) + " height " + std::to_string(look.height) + " ppi " +
                     std::to_string(look.ppi) + " text \"" + ToUtf8(text) + "\" at " + std::to_string(kPlaces[p].x) +
                     "," + std::to_string(kPlaces[p].y) + " ink " + std::to_string(ink) + " brush " +
                     std::to_string(brush));
        ExpectSameAsReference(look, ink, brush, kPlaces[p].x, kPlaces[p].y, text);
        ++n;
      }
    }
  }
}

TEST(GlyphCache, GlyphsAddedWhileTheFaceIsAtAnotherSizeKeepTheirSize) {
  // The direct path leaves the shared face at another size; glyphs the
  // cache meets for the first time afterwards must still be rendered at
  // the cached set's size.
  const Look small{u"DejaVu Sans", {}, 12, 0, 96};
  const Look large{u"DejaVu Sans", {}, 30, 0, 96};
  ExpectSameAsReference(small, 0, bsClear, 2, 2, u"abc");
  ExpectSameAsReference(large, 0, bsClear, 2, 2, u"def");
  ExpectSameAsReference(small, 0, bsClear, 2, 2, u"xyz");
  ExpectSameAsReference(large, 0, bsClear, 2, 2, u"klm");
}

TEST(GlyphCache, StaysWithinItsBudgetAndStillDrawsRightBeyondIt) {
  // Large glyphs at many sizes: far more than the budget holds.
  String latin;
  for (char16_t c = 0x21; c < 0x7F; ++c) latin += c;
  for (char16_t c = 0xC0; c < 0x100; ++c) latin += c;
  for (int px : {300, 420, 2048, 360, 500}) {
    SCOPED_TRACE(px);
    TPixelSurface surface;
    Paper(surface);
    TCanvas canvas(&surface);
    canvas.Font().SetHeight(px);
    canvas.Brush().SetStyle(bsClear);
    for (std::size_t i = 0; i < latin.size(); i += 8) {
      canvas.TextOut(-static_cast<Integer>(px / 3), -static_cast<Integer>(px / 2), StringView(latin).substr(i, 8));
      ASSERT_LE(detail::GlyphCacheBytes(), detail::GlyphCacheBudget());
    }
  }
  EXPECT_GT(detail::GlyphCacheBytes(), 0u);
  // With the cache full of other sets (and glyphs too big to keep), text
  // still comes out as rendered directly.
  ExpectSameAsReference({u"DejaVu Sans", {}, 0, 2048, 96}, 0, bsSolid, -700, -1500, u"W\u00C6g");
  ExpectSameAsReference({u"DejaVu Sans", {}, 0, 500, 96}, 0, bsClear, -150, -200, u"Mo");
  ExpectSameAsReference({u"DejaVu Serif", {}, 12, 0, 96}, 0, bsClear, 1, 1, Texts()[0]);
  EXPECT_LE(detail::GlyphCacheBytes(), detail::GlyphCacheBudget());
}

TEST(GlyphCache, TwoCanvasesOnTwoThreadsDrawWhatOneThreadDraws) {
  struct Job {
    Look look;
    String text;
    std::vector<std::uint32_t> expected;
  };
  std::vector<Job> jobs = {{{u"DejaVu Sans", {}, 11, 0, 96}, u"Thread one \u00E9crit", {}},
                           {{u"DejaVu Serif", {fsBold}, 13, 0, 96}, u"thread two writes", {}},
                           {{u"DejaVu Sans Mono", {}, 0, 15, 96}, u"0123456789 mono", {}}};
  auto draw = [](const Job& job, std::size_t variant) {
    TPixelSurface s;
    Paper(s);
    TCanvas c(&s);
    Dress(c.Font(), job.look, 0x00102030);
    c.Brush().SetStyle(bsClear);
    // Sizes that come and go force glyph sets to be made (and dropped).
    if (variant % 5 == 4) c.Font().SetHeight(200 + static_cast<int>(variant % 7) * 40);
    c.TextOut(2, 3, job.text);
    return s.Pixels;
  };
  for (Job& job : jobs) job.expected = draw(job, 0);
  std::vector<int> mismatches(jobs.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < jobs.size(); ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < 150; ++i) {
        const std::vector<std::uint32_t> got = draw(jobs[t], i);
        if (i % 5 != 4 && got != jobs[t].expected) ++mismatches[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (std::size_t t = 0; t < jobs.size(); ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

}  // namespace
}  // namespace qmx

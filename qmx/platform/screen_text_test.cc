/*
 * Tests the screen's resolution and its family list against the installed DejaVu fonts and against
 * a fake catalog. It then draws text on a 200 by 60 bitmap to check extents, metrics, scaling with
 * resolution, ink kept inside the text box, brush filling, styles, odd input, and how the catalog
 * decides faces and the TrueType flag. TextTest sets a 12-point monospaced face in ink with a
 * clear brush, so pixels left unpainted stay at the bitmap's initial white.
 */
#include "qmx/testing/test_support.h"

#include <set>
#include <string>

#include "qmx/platform/bitmap.h"
#include "qmx/platform/canvas.h"
#include "qmx/platform/locale_case.h"
#include "qmx/platform/screen.h"
#include "qmx/testing/fake_font_catalog.h"

namespace qmx {
namespace {

using testing::FakeFontCatalog;

constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kInk = 0x00203040;
constexpr TColor kBrush = 0x0000E000;

TEST(Screen, ResolutionIs96UnlessSet) {
  EXPECT_EQ(Screen().PixelsPerInch(), 96);
  Screen().SetPixelsPerInch(0);
  EXPECT_EQ(Screen().PixelsPerInch(), 96);
  Screen().SetPixelsPerInch(120);
  EXPECT_EQ(Screen().PixelsPerInch(), 120);
  // The screen is process-wide, so the test restores 96 for the tests that follow.
  Screen().SetPixelsPerInch(96);
}

TEST(Screen, FontsAreTheInstalledFamiliesSortedOnce) {
  const TStringList& fonts = Screen().Fonts();
  EXPECT_GE(fonts.IndexOf(u"DejaVu Sans"), 0);
  EXPECT_GE(fonts.IndexOf(u"DejaVu Sans Mono"), 0);
  // The list compares names ignoring case, so a name in different case finds the same entry.
  EXPECT_EQ(fonts.IndexOf(u"dejavu SANS"), fonts.IndexOf(u"DejaVu Sans"));
  EXPECT_LT(fonts.IndexOf(u"No Such Family 7f3a"), 0);
  // A strictly increasing order also proves that each family appears only once.
  for (int i = 1; i < fonts.Count(); ++i) EXPECT_LT(LocaleCompareText(fonts[i - 1], fonts[i]), 0) << i;
}

TEST(Screen, AFontCatalogCanBePutInPlaceForAWhile) {
  {
    // Four entries, two of them alpha and ALPHA, give three names: alpha is the spelling that
    // comes first in catalog order, and Beta sorts before Zeta regardless of case.
    ScopedFontCatalog scoped(std::make_unique<FakeFontCatalog>(std::vector<FakeFontCatalog::Entry>{
        {u"Zeta", u"TrueType", ""}, {u"alpha", u"PCF", ""}, {u"Beta", u"CFF", ""}, {u"ALPHA", u"PCF", ""}}));
    const TStringList& fonts = Screen().Fonts();
    ASSERT_EQ(fonts.Count(), 3);
    EXPECT_EQ(fonts[0], u"alpha");
    EXPECT_EQ(fonts[1], u"Beta");
    EXPECT_EQ(fonts[2], u"Zeta");
  }
  // Leaving the scope restored the system catalog, and the cached list was rebuilt from it.
  EXPECT_GE(Screen().Fonts().IndexOf(u"DejaVu Sans"), 0);
}

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bmp.SetSize(200, 60);
    Canvas().Font().SetName(u"DejaVu Sans Mono");
    Canvas().Font().SetSize(12);
    Canvas().Font().SetColor(kInk);
    Canvas().Brush().SetStyle(bsClear);
  }
  TCanvas& Canvas() { return bmp.Canvas(); }
  TBitmap bmp;
};

TEST_F(TextTest, ExtentIsTheSumOfAdvancesAndTheFontsHeight) {
  const TSize one = Canvas().TextExtent(u"i");
  ASSERT_GT(one.cx, 0);
  // A monospaced face gives every glyph the same advance, so four i's and four W's are both four
  // times one width.
  EXPECT_EQ(Canvas().TextExtent(u"iiii").cx, 4 * one.cx);
  EXPECT_EQ(Canvas().TextExtent(u"WWWW").cx, 4 * one.cx);  // a monospaced face
  EXPECT_EQ(Canvas().TextExtent(u"").cx, 0);
  const TTextMetric tm = Canvas().TextMetrics();
  EXPECT_EQ(one.cy, tm.Ascent + tm.Descent);
  EXPECT_EQ(tm.Height, one.cy);
  // 12 points at 96 pixels per inch is 12 * 96 / 72 = 16 pixels.
  const int em = Canvas().Font().PixelHeight();  // 16 px
  EXPECT_EQ(em, 16);
  EXPECT_GE(one.cy, em);
  EXPECT_LE(one.cy, 2 * em);
  EXPECT_EQ(Canvas().TextHeight(u"x"), one.cy);
  EXPECT_EQ(Canvas().TextWidth(u"ab"), 2 * one.cx);
}

TEST_F(TextTest, TheResolutionAndAFixedHeightScaleTheText) {
  const TSize at96 = Canvas().TextExtent(u"Hello");
  Canvas().Font().SetPixelsPerInch(300);
  const TSize at300 = Canvas().TextExtent(u"Hello");
  // Advances are whole pixels: each of the five glyphs may be half a pixel
  // off at either resolution.
  EXPECT_NEAR(at300.cx, at96.cx * 300.0 / 96.0, 5 * (0.5 * 300.0 / 96.0 + 0.5));
  EXPECT_NEAR(at300.cy, at96.cy * 300.0 / 96.0, 3.0);
  // A height fixed in pixels no longer follows the resolution.
  Canvas().Font().SetHeight(16);
  EXPECT_EQ(Canvas().TextExtent(u"Hello"), at96);
  Canvas().Font().SetSize(12);
  // Setting the size in points makes the text follow the resolution again, which is still 300.
  EXPECT_EQ(Canvas().TextExtent(u"Hello"), at300);
}

TEST_F(TextTest, TextIsMonochromeInsideItsBoxAndTheSameEveryTime) {
  const TSize size = Canvas().TextExtent(u"Ag");
  Canvas().TextOut(10, 5, u"Ag");
  int ink = 0;
  for (Integer y = 0; y < bmp.Height(); ++y) {
    for (Integer x = 0; x < bmp.Width(); ++x) {
      const TColor c = bmp.Pixel(x, y);
      // Text is drawn without blending: every pixel is either the background or the ink.
      ASSERT_TRUE(c == kWhite || c == kInk) << x << "," << y;
      if (c == kInk) {
        ++ink;
        EXPECT_TRUE(x >= 10 && x < 10 + size.cx && y >= 5 && y < 5 + size.cy) << x << "," << y;
      }
    }
  }
  EXPECT_GT(ink, 20);
  // The descender of "g" reaches below the baseline, the "A" above the middle.
  const TTextMetric tm = Canvas().TextMetrics();
  bool below = false;
  // Row 5 + Ascent + 1 lies one pixel below the baseline, where only the descender of g can have
  // ink.
  for (Integer x = 10; x < 10 + size.cx; ++x) below |= bmp.Pixel(x, 5 + tm.Ascent + 1) == kInk;
  EXPECT_TRUE(below);
  // A second bitmap with the same font must give identical pixels, so the rendering depends only
  // on its inputs.
  const std::vector<std::uint32_t> first = bmp.Pixels();
  TBitmap again;
  again.SetSize(200, 60);
  again.Canvas().Font().Assign(Canvas().Font());
  again.Canvas().Brush().SetStyle(bsClear);
  again.Canvas().TextOut(10, 5, u"Ag");
  EXPECT_EQ(again.Pixels(), first);
  // TextOut leaves the pen at the end of the text, on the row it started from.
  EXPECT_EQ(Canvas().PenPos(), (TPoint{10 + size.cx, 5}));
}

TEST_F(TextTest, ASolidBrushFillsTheTextBoxFirst) {
  Canvas().Brush().SetStyle(bsSolid);
  Canvas().Brush().SetColor(kBrush);
  const TSize size = Canvas().TextExtent(u"Hi");
  Canvas().TextOut(3, 4, u"Hi");
  int brush = 0, ink = 0;
  for (Integer y = 0; y < bmp.Height(); ++y) {
    for (Integer x = 0; x < bmp.Width(); ++x) {
      const bool inBox = x >= 3 && x < 3 + size.cx && y >= 4 && y < 4 + size.cy;
      const TColor c = bmp.Pixel(x, y);
      if (!inBox) {
        EXPECT_EQ(c, kWhite);
      } else {
        brush += c == kBrush;
        ink += c == kInk;
        EXPECT_NE(c, kWhite);
      }
    }
  }
  // Every pixel of the box is either brush or ink; none is left white.
  EXPECT_EQ(brush + ink, size.cx * size.cy);
  EXPECT_GT(ink, 0);
}

TEST_F(TextTest, StylesChangeThePixels) {
  Canvas().Font().SetName(u"DejaVu Sans");
  const TSize plain = Canvas().TextExtent(u"MMMM");
  Canvas().Font().SetStyle({fsBold});
  EXPECT_GT(Canvas().TextExtent(u"MMMM").cx, plain.cx);
  Canvas().Font().SetStyle({fsUnderline});
  Canvas().TextOut(0, 0, u"ooo");
  const TTextMetric tm = Canvas().TextMetrics();
  // An underline runs under the whole text, below the baseline.
  int row = -1;
  // Searches the rows from the baseline down for one inked across the whole text width; the o
  // glyphs leave gaps, so only an underline fills such a row.
  for (Integer y = tm.Ascent; y < tm.Height && row < 0; ++y) {
    bool full = true;
    for (Integer x = 0; x < Canvas().TextWidth(u"ooo"); ++x) full &= bmp.Pixel(x, y) == kInk;
    if (full) row = y;
  }
  EXPECT_GE(row, tm.Ascent);
}

TEST_F(TextTest, OddTextAndPlacesAreSafe) {
  // Contains a lone high surrogate followed by a valid surrogate pair.
  const String odd = {u'a', static_cast<char16_t>(0xD800), u'b', 0xD83D, 0xDE00};
  EXPECT_GT(Canvas().TextExtent(odd).cx, 0);
  Canvas().TextOut(-1000, -1000, odd);
  // Positions far outside the bitmap, and text crossing its edge, must draw without failing.
  Canvas().TextOut(INT32_MAX - 5, INT32_MAX - 5, u"far away");
  Canvas().TextOut(190, 50, u"clipped at the edge");
  // A negative size still gives a positive height, and a huge size a very large one.
  Canvas().Font().SetSize(-4);
  EXPECT_GT(Canvas().TextExtent(u"x").cy, 0);
  Canvas().Font().SetSize(100000);
  EXPECT_GT(Canvas().TextExtent(u"x").cy, 1000);
}

TEST_F(TextTest, CatalogDecidesFacesAndTheTrueTypeFlag) {
  ScopedFontCatalog scoped(std::make_unique<FakeFontCatalog>(std::vector<FakeFontCatalog::Entry>{
      {u"Fixed Bitmap", u"PCF", ""},
      {u"Mono Alias", u"TrueType", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"}}));
  Canvas().Font().SetName(u"Fixed Bitmap");
  // The PCF family yields no face to draw with: the extent is zero, no ink appears and the
  // TrueType flag is clear.
  EXPECT_EQ(Canvas().TextExtent(u"abc"), (TSize{0, 0}));
  Canvas().TextOut(0, 0, u"abc");
  for (std::uint32_t p : bmp.Pixels()) ASSERT_EQ(p, kWhite);
  EXPECT_EQ(Canvas().TextMetrics().PitchAndFamily & TMPF_TRUETYPE, 0);
  // The lower-case name still finds Mono Alias, whose TrueType format sets the flag.
  Canvas().Font().SetName(u"mono alias");
  EXPECT_GT(Canvas().TextExtent(u"abc").cx, 0);
  EXPECT_EQ(Canvas().TextMetrics().PitchAndFamily & TMPF_TRUETYPE, TMPF_TRUETYPE);
}

TEST(SystemFontCatalog, ReportsTheFormatFreeTypeReads) {
  auto catalog = CreateSystemFontCatalog();
  EXPECT_EQ(catalog->FontFormat(u"DejaVu Sans"), u"TrueType");
  std::string path;
  int index = -1;
  ASSERT_TRUE(catalog->Locate(u"DejaVu Sans", true, false, path, index));
  // Judged by its path, fontconfig picked the bold file for the bold request.
  EXPECT_NE(path.find("Bold"), std::string::npos) << path;
  EXPECT_EQ(index, 0);
}

}  // namespace
}  // namespace qmx

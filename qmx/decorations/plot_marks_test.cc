/*
 * Tests for the plot marks and canvas helpers, done by drawing on a white 21 x 21 bitmap or a 21 x
 * 21 printer page and reading the pixels back as text art, with each colour turned into one
 * character by a legend. Results are checked as exact pictures, ink counts, ink bounding boxes,
 * mirror symmetry and single probe pixels. The MarkTest fixture switches between the two canvases:
 * UseBitmap and UsePrinter first end any running print job, then Prepare sets the pen and brush,
 * so each case starts from the same state. Separate tests cover the bitmap factory, the frames,
 * font scaling, the TrueType check against the real and a fake font catalogue, and PrintBitmap
 * through a memory page sink and a count of live DIB buffers.
 */
#include "qmx/testing/test_support.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "qmx/decorations/plot_marks.h"
#include "qmx/platform/bitmap.h"
#include "qmx/platform/printer.h"
#include "qmx/platform/screen.h"
#include "qmx/testing/ascii_art.h"
#include "qmx/testing/fake_font_catalog.h"

namespace qmx {
namespace {

using testing::Art;
using testing::ArtAround;
using testing::ArtLegend;
using testing::CanvasArt;
using testing::CountInArt;
using testing::FakeFontCatalog;
using testing::MirrorArtHorizontally;
using testing::MirrorArtVertically;

// The brush colour differs from the ink, so any brush fill that shows appears as 'b' in the art.
// Colours missing from the legend, such as kRed, never count as '.'.
constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kInk = 0x00402010;
constexpr TColor kBrush = 0x0000C0C0;
constexpr TColor kRed = 0x000000FF;
const ArtLegend kLegend = {{kWhite, '.'}, {kInk, '#'}, {kBrush, 'b'}};
// 21 = 2 * 10 + 1, so every offset from -10 to 10 around the centre lies on the surface.
constexpr Integer kC = 10;  // the mark's centre on a 21 x 21 surface

// Bounds of the ink, relative to the centre.
struct Box {
  // Inclusive pixel offsets from kC on both axes.
  Integer left, top, right, bottom;
  friend bool operator==(const Box&, const Box&) = default;
};

// Lets gtest print a Box when an EXPECT_EQ on boxes fails.
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.left << ", " << b.top << ") .. (" << b.right << ", " << b.bottom << ")";
}

// A white 21 x 21 bitmap or printer page with the pen in kInk and a solid
// brush in kBrush.
class MarkTest : public ::testing::Test {
 protected:
  void SetUp() override { UseBitmap(); }

  // A new bitmap per case throws away earlier ink; the tests count on a fresh bitmap being all
  // kWhite.
  void UseBitmap() {
    EndJob();
    bmp = std::make_unique<TBitmap>();
    bmp->SetSize(21, 21);
    canvas = &bmp->Canvas();
    Prepare();
  }

  // The page has the bitmap's size, so Whole() strings from both canvases compare directly. The
  // sink pointer is taken before ownership moves into the printer, and the canvas is only fetched
  // after BeginDoc.
  void UsePrinter() {
    EndJob();
    auto p = std::make_unique<TPrinter>();
    p->SetPageSize(21, 21);
    auto s = std::make_unique<TMemoryPageSink>();
    sink = s.get();
    p->SetPageSink(std::move(s));
    printer = std::make_unique<ScopedPrinter>(std::move(p));
    Printer().BeginDoc();
    canvas = &Printer().Canvas();
    Prepare();
  }

  // Aborts a running job before the printer is released, so no job outlives its case.
  void EndJob() {
    if (printer && Printer().Printing()) Printer().Abort();
    printer.reset();
  }
  void TearDown() override { EndJob(); }

  // A solid kBrush brush makes any fill that a mark should not leave visible as 'b'.
  void Prepare() {
    canvas->Pen().SetColor(kInk);
    canvas->Brush().SetColor(kBrush);
    canvas->Brush().SetStyle(bsSolid);
  }

  // The (2r + 1)-pixel square centred on kC.
  std::string Around(Integer r) { return ArtAround(*canvas, kC, kC, r, kLegend); }
  std::string Whole() { return CanvasArt(*canvas, canvas->ClipRect(), kLegend); }

  // Starts with left above right, so a canvas with no ink leaves the box inverted and it matches
  // no real box.
  Box InkBox() {
    Box b{100, 100, -100, -100};
    for (Integer y = 0; y < 21; ++y) {
      for (Integer x = 0; x < 21; ++x) {
        if (canvas->Pixel(x, y) == kInk) {
          b.left = std::min(b.left, x - kC);
          b.right = std::max(b.right, x - kC);
          b.top = std::min(b.top, y - kC);
          b.bottom = std::max(b.bottom, y - kC);
        }
      }
    }
    return b;
  }
  // The rectangle's right and bottom are exclusive, hence the + 1 to include the box's last column
  // and row.
  std::string BoxArt(const Box& b) {
    return CanvasArt(*canvas, {kC + b.left, kC + b.top, kC + b.right + 1, kC + b.bottom + 1}, kLegend);
  }

  std::unique_ptr<TBitmap> bmp;
  std::unique_ptr<ScopedPrinter> printer;
  TMemoryPageSink* sink = nullptr;
  TCanvas* canvas = nullptr;
};

// Each pattern must appear cell for cell, and the whole-canvas count shows nothing is drawn
// outside the 7 x 7 block.
TEST_F(MarkTest, PatternMarksOnOrdinaryCanvasesAreTheFixedSevenBySevenPictures) {
  struct Case {
    Byte mark;
    std::string art;
  };
  const std::vector<Case> cases = {
      {1, Art({".......", ".......", "...#...", "..###..", "...#...", ".......", "......."})},
      {2, Art({".......", "...#...", "...#...", ".#####.", "...#...", "...#...", "......."})},
      {3, Art({"...#...", "...#...", "...#...", "#######", "...#...", "...#...", "...#..."})},
      {4, Art({".......", ".......", "..#.#..", "...#...", "..#.#..", ".......", "......."})},
      {5, Art({".......", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "......."})},
      {6, Art({"#.....#", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "#.....#"})},
      {18, Art({"#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mark));
    UseBitmap();
    // Cells not set are left alone: a pre-coloured background survives.
    canvas->SetPixel(kC - 3, kC + 2, kBrush);
    DrawMarkOnCanvas(*canvas, c.mark, kC, kC);
    std::string expected = c.art;
    // Each Art row takes 8 characters, the 7 cells and a separator, so index 40 is row 5, column
    // 0: offset (-3, +2), the pixel pre-set above. Where the pattern leaves it unset, it must
    // still show the brush colour.
    if (expected[5 * 8 + 0] == '.') expected[5 * 8 + 0] = 'b';
    EXPECT_EQ(Around(3), expected);
    EXPECT_EQ(CountInArt(Whole(), '#'), CountInArt(c.art, '#'));
  }
}

// Lines leave out their end point. For mark 1, a = 2, so the horizontal line covers -2 to +1, and
// the vertical one -2 to +1.
TEST_F(MarkTest, OnThePrintersCanvasThePatternMarksAreLines) {
  struct Case {
    Byte mark;
    std::string art;  // 9 x 9 around the centre
  };
  const std::vector<Case> cases = {
      {1, Art({".........", ".........", "....#....", "....#....", "..####...", "....#....", ".........", ".........",
               "........."})},
      {2, Art({".........", "....#....", "....#....", "....#....", ".######..", "....#....", "....#....",
               ".........", "........."})},
      {3, Art({"....#....", "....#....", "....#....", "....#....", "########.", "....#....", "....#....",
               "....#....", "........."})},
      {4, Art({".........", ".........", "..#......", "...#.#...", "....#....", "...#.#...", "..#......",
               ".........", "........."})},
      {5, Art({".........", ".#.......", "..#...#..", "...#.#...", "....#....", "...#.#...", "..#...#..",
               ".#.......", "........."})},
      {6, Art({"#........", ".#.....#.", "..#...#..", "...#.#...", "....#....", "...#.#...", "..#...#..",
               ".#.....#.", "#........"})},
      // Zero-length lines: nothing with a width-1 pen.
      {18, Art({".........", ".........", ".........", ".........", ".........", ".........", ".........",
                ".........", "........."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mark));
    UsePrinter();
    ASSERT_TRUE(canvas->IsPrinterCanvas());
    DrawMarkOnCanvas(*canvas, c.mark, kC, kC);
    EXPECT_EQ(Around(4), c.art);
  }
  // A wider printer pen turns the checkerboard's zero-length lines into dots.
  UsePrinter();
  canvas->Pen().SetWidth(2);
  DrawMarkOnCanvas(*canvas, 18, kC, kC);
  // The 2 x 2 square at offsets (-3, -3) to (-2, -2), the dot of the checkerboard's corner cell.
  const std::string dots = CanvasArt(*canvas, {kC - 3, kC - 3, kC - 1, kC - 1}, kLegend);
  EXPECT_EQ(dots, Art({"##", "##"}));
  EXPECT_EQ(canvas->Pixel(kC - 2, kC - 3), kInk);  // (-3, -3) and (-2, -3) both start squares
  EXPECT_EQ(CountInArt(Whole(), '#'), 64);          // 25 cells of 2 x 2, overlapping into an 8 x 8 block
}

// Mark 11 (a = 2) is a closed path around -2..2, 16 pixels. Mark 25's bitmap lines run to +4 but
// stop at +3 because their end points are left out.
TEST_F(MarkTest, LineMarksHaveExactlyTheirPixels) {
  struct Case {
    Byte mark;
    Integer radius;
    std::string art;
  };
  const std::vector<Case> cases = {
      {0, 1, Art({"...", ".#.", "..."})},
      {10, 2, Art({".....", ".###.", ".#.#.", ".###.", "....."})},
      {11, 2, Art({"#####", "#...#", "#...#", "#...#", "#####"})},
      {12, 3, Art({"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"})},
      {13, 3, Art({"...#...", "..#.#..", ".#...#.", "#..#..#", ".#...#.", "..#.#..", "...#..."})},
      {19, 3, Art({"...#...", "..#.#..", ".#...#.", "#.....#", ".#...#.", "..#.#..", "...#..."})},
      {20, 3, Art({".......", ".......", ".......", "...#...", "..#.#..", ".#...#.", "......."})},
      {21, 4, Art({".........", ".........", ".........", ".........", "....#....", "...#.#...", "..#...#..",
                   ".#.....#.", "........."})},
      {22, 3, Art({".......", ".#...#.", "..#.#..", "...#...", ".......", ".......", "......."})},
      {23, 4, Art({".........", ".#.....#.", "..#...#..", "...#.#...", "....#....", ".........", ".........",
                   ".........", "........."})},
      {25, 3, Art({"##...##", "###.###", ".#####.", "..###..", ".#####.", "###.###", "##...##"})},
      {38, 3, Art({".......", "#######", "...#...", "...#...", "...#...", "#######", "......."})},
      {50, 4, Art({"....#....", ".#..#..#.", "..#.#.#..", "...###...", "#########", "...###...", "..#.#.#..",
                   ".#..#..#.", "....#...."})},
      {51, 4, Art({"....#....", "...###...", "....#....", ".#..#..#.", "#########", ".#..#..#.", "....#....",
                   "...###...", "....#...."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mark));
    UseBitmap();
    DrawMarkOnCanvas(*canvas, c.mark, kC, kC);
    // Around(radius) is just wide enough for the mark, and the whole-canvas count below rules out
    // stray ink beyond it.
    EXPECT_EQ(Around(c.radius), c.art);
    EXPECT_EQ(CountInArt(Whole(), '#'), CountInArt(c.art, '#'));
  }
  // Mark 37 reaches eight pixels up.
  UseBitmap();
  DrawMarkOnCanvas(*canvas, 37, kC, kC);
  EXPECT_EQ(CanvasArt(*canvas, {kC - 4, kC - 9, kC + 5, kC + 2}, kLegend),
            Art({".........", ".........", "....#....", "....#....", "....#....", "....#....", "....#....",
                 "....#....", "....#....", ".#######.", "........."}));
}

// Rectangle(-a, -a, a + 1, a + 1) has exclusive right and bottom edges, giving (2a + 1)^2 pixels;
// mark 9 (a = 3) fills 49.
TEST_F(MarkTest, FilledSquaresFollowTheBrushStyle) {
  for (Byte mark : {7, 8, 9}) {
    SCOPED_TRACE(static_cast<int>(mark));
    const Integer a = mark - 6;
    UseBitmap();
    DrawMarkOnCanvas(*canvas, mark, kC, kC);
    const std::string art = Around(a);
    EXPECT_EQ(CountInArt(art, '#'), (2 * a + 1) * (2 * a + 1));
    EXPECT_EQ(CountInArt(Whole(), '#'), (2 * a + 1) * (2 * a + 1));
  }
  // With a clear brush mark 9 is the outline that mark 12 draws.
  UseBitmap();
  canvas->Brush().SetStyle(bsClear);
  DrawMarkOnCanvas(*canvas, 9, kC, kC);
  const std::string outlined = Whole();
  UseBitmap();
  DrawMarkOnCanvas(*canvas, 12, kC, kC);
  EXPECT_EQ(Whole(), outlined);
}

// Ellipse and polygon pixels are not pinned: the ink must fill the shape's
// box exactly, be symmetric where the shape is, and open shapes must be
// hollow where filled ones are not.
TEST_F(MarkTest, RoundAndPolygonMarksCoverTheirBoxes) {
  enum Sym { kBoth, kVertical, kHorizontal };
  struct Case {
    Byte mark;
    Box box;
    Sym sym;
    int insideX, insideY;  // a point inside the shape, off its outline
    bool open;
  };
  const std::vector<Case> cases = {
      {14, {-2, -2, 2, 2}, kBoth, 0, 0, false},   {15, {-3, -3, 3, 3}, kBoth, 1, 0, false},
      {16, {-2, -2, 2, 2}, kBoth, 0, 0, true},    {17, {-3, -3, 3, 3}, kBoth, 0, 0, true},
      {24, {-3, -3, 3, 3}, kBoth, 0, 0, false},   {26, {-2, -2, 2, 2}, kBoth, 0, 0, false},
      {27, {-2, -2, 1, 1}, kBoth, -1, -1, true},  {28, {-2, -2, 1, 1}, kBoth, -1, -1, false},
      {29, {-2, 0, 2, 2}, kVertical, 0, 1, false}, {30, {-3, 0, 3, 3}, kVertical, 0, 1, false},
      {31, {-2, 0, 2, 2}, kVertical, 0, 1, true},  {32, {-3, 0, 3, 3}, kVertical, 0, 1, true},
      {33, {-4, -3, 4, 4}, kVertical, 0, 0, true}, {34, {-4, -3, 4, 4}, kVertical, 0, 0, false},
      {35, {-4, -4, 4, 3}, kVertical, 0, 0, true}, {36, {-4, -4, 4, 3}, kVertical, 0, 0, false},
      {40, {-2, -2, 3, 2}, kHorizontal, 1, 0, true}, {41, {-2, -2, 3, 2}, kHorizontal, 1, 0, false},
      {42, {-3, -3, 4, 3}, kHorizontal, 1, 0, true}, {43, {-3, -3, 4, 3}, kHorizontal, 1, 0, false},
      {44, {-3, -2, 2, 2}, kHorizontal, -1, 0, true}, {45, {-3, -2, 2, 2}, kHorizontal, -1, 0, false},
      {46, {-4, -3, 3, 3}, kHorizontal, -1, 0, true}, {47, {-4, -3, 3, 3}, kHorizontal, -1, 0, false},
      {39, {-3, -3, 3, 3}, kBoth, 1, 1, true},
      {48, {-3, -3, 3, 3}, kBoth, 1, 1, true},
      {49, {-4, -4, 4, 4}, kBoth, 1, 1, true},
  };
  // The ellipse's exclusive far edge explains the lopsided boxes: mark 27's Ellipse(-2, -2, 2, 2)
  // inks -2 to 1. Polygons include their vertices, as mark 40's box reaching x = 3 shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mark));
    UseBitmap();
    DrawMarkOnCanvas(*canvas, c.mark, kC, kC);
    EXPECT_EQ(InkBox(), c.box);
    const std::string art = BoxArt(c.box);
    if (c.sym != kHorizontal) {
      EXPECT_EQ(MirrorArtHorizontally(art), art) << art;
    }
    if (c.sym != kVertical) {
      EXPECT_EQ(MirrorArtVertically(art), art) << art;
    }
    // Open shapes leave the probe point white; filled ones ink it in the pen colour, since Fill
    // gives the brush the pen colour.
    EXPECT_EQ(canvas->Pixel(kC + c.insideX, kC + c.insideY), c.open ? kWhite : kInk) << art;
    EXPECT_EQ(CountInArt(Whole(), 'b'), 0);  // the brush colour never shows
  }
}

// Runs every shape mark on both canvas kinds with both starting brush styles. A mark that clears
// the brush and sets it solid again must end solid even when the style was clear before.
TEST_F(MarkTest, MarksKeepTheBrushColourAndLeaveTheStyleAsTabled) {
  // The header's open shapes plus marks 50 and 51, which call BrushSolid directly.
  const std::set<int> setsSolid = {16, 17, 27, 31, 32, 33, 35, 39, 40, 42, 44, 46, 48, 49, 50, 51};
  for (bool onPrinter : {false, true}) {
    for (TBrushStyle before : {bsClear, bsSolid}) {
      for (int mark = 0; mark <= 51; ++mark) {
        SCOPED_TRACE(std::to_string(mark) + (onPrinter ? " printer" : " bitmap") +
                     (before == bsClear ? " clear" : " solid"));
        if (onPrinter) UsePrinter(); else UseBitmap();
        canvas->Brush().SetStyle(before);
        DrawMarkOnCanvas(*canvas, static_cast<Byte>(mark), kC, kC);
        // Fill changes the brush colour during drawing, so this shows that the colour is restored
        // afterwards.
        EXPECT_EQ(canvas->Brush().Color(), kBrush);
        EXPECT_EQ(canvas->Brush().Style(), setsSolid.count(mark) ? bsSolid : before);
        EXPECT_EQ(canvas->Pen().Color(), kInk);
      }
    }
  }
}

// Marks 1 to 6 and 18 switch between pattern and lines, and mark 25 has its own line set per
// canvas kind. Every other mark must give the same picture on both canvases.
TEST_F(MarkTest, PrinterAndBitmapDifferOnlyForThePatternMarksAndTheThickCross) {
  for (int mark = 0; mark <= 51; ++mark) {
    SCOPED_TRACE(mark);
    UseBitmap();
    DrawMarkOnCanvas(*canvas, static_cast<Byte>(mark), kC, kC);
    const std::string onBitmap = Whole();
    UsePrinter();
    DrawMarkOnCanvas(*canvas, static_cast<Byte>(mark), kC, kC);
    const bool differs = (mark >= 1 && mark <= 6) || mark == 18 || mark == 25;
    EXPECT_EQ(Whole() != onBitmap, differs);
  }
}

TEST_F(MarkTest, CharacterMarksWriteTheirCharacterCentred) {
  canvas->Font().SetName(u"DejaVu Sans");
  canvas->Font().SetColor(kRed);
  // A canvas per mark, so pictures can be compared.
  auto draw = [&](Byte mark) {
    UseBitmap();
    canvas->Font().SetName(u"DejaVu Sans");
    DrawMarkOnCanvas(*canvas, mark, kC, kC);
    return Whole();
  };
  // Codes 48 to 51 are drawn marks, so the digits come from 200 to 209.
  auto write = [&](StringView text) {
    UseBitmap();
    canvas->Font().SetName(u"DejaVu Sans");
    const TSize size = canvas->TextExtent(text);
    canvas->Font().SetColor(kInk);
    canvas->Brush().SetStyle(bsClear);
    canvas->TextOut(kC - size.cx / 2, kC - size.cy / 2, text);
    return Whole();
  };
  // Code 200 maps to 200 - 152 = 48, the character "0".
  EXPECT_EQ(draw(200), write(u"0"));
  EXPECT_EQ(draw(203), write(u"3"));
  EXPECT_EQ(draw(65), write(u"A"));
  EXPECT_EQ(draw(255), write(u"\u00FF"));
  EXPECT_EQ(draw(209), draw('9'));
  EXPECT_EQ(draw(204), draw(52));  // 52 itself is the character "4"
  EXPECT_NE(draw(200), draw(201));
  EXPECT_NE(draw(65), draw(66));
  EXPECT_NE(draw(128), draw('?'));  // the euro sign of the code page
  EXPECT_GT(CountInArt(draw(65), '#'), 5);

  // Checks the state a character mark leaves: the font colour is replaced by the pen colour, the
  // brush becomes clear and the brush colour stays.
  UseBitmap();
  canvas->Font().SetName(u"DejaVu Sans");
  canvas->Font().SetColor(kRed);
  const TSize size = canvas->TextExtent(u"A");
  DrawMarkOnCanvas(*canvas, 65, kC, kC);
  EXPECT_EQ(canvas->Font().Color(), kInk);
  EXPECT_EQ(canvas->Brush().Style(), bsClear);
  EXPECT_EQ(canvas->Brush().Color(), kBrush);
  const Box ink = InkBox();
  // The ink must lie inside the text cell placed by the centring; for a 9-pixel-wide extent that
  // is from -4 up to but not including 5.
  EXPECT_GE(ink.left, -(size.cx / 2));
  EXPECT_LT(ink.right, size.cx - size.cx / 2);
  EXPECT_GE(ink.top, -(size.cy / 2));
  EXPECT_LT(ink.bottom, size.cy - size.cy / 2);
  EXPECT_EQ(CountInArt(Whole(), 'b'), 0);  // no text background with the clear brush
}

TEST_F(MarkTest, MarksAndFramesAtTheEndsOfTheCoordinateRangeDrawNothingVisible) {
  canvas->Font().SetName(u"DejaVu Sans");
  // Covers every mark below 60, then one code in 17 from 60 to 247, at three corners of the
  // coordinate range. Shift clamps the offsets, so none wraps back onto the canvas.
  for (int mark = 0; mark <= 255; mark += (mark < 60 ? 1 : 17)) {
    for (TPoint at : {TPoint{INT32_MAX, INT32_MAX}, TPoint{INT32_MIN, INT32_MIN}, TPoint{INT32_MIN, INT32_MAX}}) {
      DrawMarkOnCanvas(*canvas, static_cast<Byte>(mark), at.X, at.Y);
    }
  }
  // Frames spanning the whole range, with corners in both orders. Every side, including the inner
  // ones one pixel in, lies far off the canvas.
  DrawFrame(*canvas, fsRaised, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, kRed, kRed, kRed, kRed, kRed);
  DrawFrame(*canvas, fsLowered, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, kRed, kRed, kRed, kRed, kRed);
  // Every pixel still white: no red, pen ink or brush colour reached the canvas.
  EXPECT_EQ(CountInArt(Whole(), '.'), 21 * 21);
  // A mark cut by the edge of the canvas keeps its visible part.
  UseBitmap();
  // Mark 12's square runs -3..3 around (0, 0), so only its right and bottom sides, at 3, fall on
  // the canvas.
  DrawMarkOnCanvas(*canvas, 12, 0, 0);
  EXPECT_EQ(CanvasArt(*canvas, {0, 0, 5, 5}, kLegend), Art({"...#.", "...#.", "...#.", "####.", "....."}));
}

TEST(CreateMarkAsBitmap, SizeMarginAndColours) {
  // With margin 0, the 7-pixel filled square of mark 9 covers the whole 7 x 7 bitmap.
  auto full = CreateMarkAsBitmap(9, kRed, kWhite, 0);
  ASSERT_EQ(full->Width(), 7);
  ASSERT_EQ(full->Height(), 7);
  for (std::uint32_t p : full->Pixels()) EXPECT_EQ(p, kRed);

  struct Case {
    Integer margin, side;
  };
  // A margin of 300 is clamped to 255, giving 2 * 255 + 7 = 517. A margin of -4 is clamped to 0,
  // giving 7, and a margin of 1 gives 9. Mark 0's single pixel lands at side / 2, which is margin
  // + 3.
  for (const Case& c : std::vector<Case>{{300, 517}, {255, 517}, {-4, 7}, {1, 9}}) {
    SCOPED_TRACE(c.margin);
    auto b = CreateMarkAsBitmap(0, kRed, kWhite, c.margin);
    EXPECT_EQ(b->Width(), c.side);
    EXPECT_EQ(b->Height(), c.side);
    const std::vector<std::uint32_t>& px = b->Pixels();
    EXPECT_EQ(std::count(px.begin(), px.end(), kRed), 1);
    EXPECT_EQ(b->Pixel(c.side / 2, c.side / 2), kRed);
  }

  // Margin 2 gives side 11 and centre 5, so mark 12's square spans 2 to 8.
  auto open = CreateMarkAsBitmap(12, kRed, 0x00ABCDEF, 2);
  const ArtLegend legend = {{0x00ABCDEF, '.'}, {kRed, '#'}};
  EXPECT_EQ(CanvasArt(open->Canvas(), open->Canvas().ClipRect(), legend),
            Art({"...........", "...........", "..#######..", "..#.....#..", "..#.....#..", "..#.....#..",
                 "..#.....#..", "..#.....#..", "..#######..", "...........", "..........."}));
}

TEST_F(MarkTest, DrawRectangleClosesFourLines) {
  // Moves the pen away first, so the check below shows the path ends back at the first corner.
  canvas->MoveTo(0, 0);
  DrawRectangle(*canvas, 2, 3, 6, 5);
  EXPECT_EQ(CanvasArt(*canvas, {0, 2, 8, 7}, kLegend),
            Art({"........", "..#####.", "..#...#.", "..#####.", "........"}));
  EXPECT_EQ(canvas->PenPos(), (TPoint{2, 3}));
  UseBitmap();
  // Each side is drawn whichever corner comes first, and each line's left-out end point is covered
  // by the next line, so the pixels match.
  DrawRectangle(*canvas, 6, 5, 2, 3);  // reversed corners: the same four lines
  EXPECT_EQ(CanvasArt(*canvas, {0, 2, 8, 7}, kLegend),
            Art({"........", "..#####.", "..#...#.", "..#####.", "........"}));
}

TEST_F(MarkTest, DrawFrameDrawsItsLineSequenceInEveryStyle) {
  constexpr TColor kH = 0x00000011, kL = 0x00000022, kS = 0x00000033, kD = 0x00000044, kSimple = 0x00000055;
  const ArtLegend legend = {{kWhite, '.'}, {kH, 'H'}, {kL, 'L'}, {kS, 'S'}, {kD, 'D'}, {kSimple, 'x'}};
  // Frame (1, 1, 6, 5): outer top-left A, outer bottom-right B, inner
  // top-left C, inner bottom-right D, each line leaving out its end point.
  const std::string shape = Art({"........",
                                 ".AAAAAA.",
                                 ".ACCCCB.",
                                 ".AC..DB.",
                                 ".ADDDDB.",
                                 ".BBBBBB.",
                                 "........"});
  struct Case {
    TFrameStyle style;
    std::string colours;  // A, B, C, D
    TColor lastPen;
  };
  // The last pen colour is the inner bottom-right colour, the final one DrawFrame sets.
  const std::vector<Case> cases = {
      {fsLowered, "SHDL", kL},
      {fsRaised, "HDLS", kS},
      {fsEmbossed, "HSSH", kH},
      {fsEngraved, "SHHS", kS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    UseBitmap();
    DrawFrame(*canvas, c.style, 1, 1, 6, 5, kH, kL, kS, kD, kSimple);
    std::string expected = shape;
    for (char& ch : expected) {
      if (ch >= 'A' && ch <= 'D') ch = c.colours[ch - 'A'];
    }
    EXPECT_EQ(CanvasArt(*canvas, {0, 0, 8, 7}, legend), expected);
    EXPECT_EQ(canvas->Pen().Color(), c.lastPen);
  }
  UseBitmap();
  DrawFrame(*canvas, fsSimple, 1, 1, 6, 5, kH, kL, kS, kD, kSimple);
  EXPECT_EQ(CanvasArt(*canvas, {0, 0, 8, 7}, legend),
            Art({"........", ".xxxxxx.", ".x....x.", ".x....x.", ".x....x.", ".xxxxxx.", "........"}));
  EXPECT_EQ(canvas->Pen().Color(), kSimple);
  // Style 6 lies outside the enumeration. Like fsNone, it must leave the pen colour and position
  // untouched.
  for (TFrameStyle none : {fsNone, static_cast<TFrameStyle>(6)}) {
    UseBitmap();
    canvas->MoveTo(3, 3);
    DrawFrame(*canvas, none, 1, 1, 6, 5, kH, kL, kS, kD, kSimple);
    EXPECT_EQ(CountInArt(Whole(), '.'), 21 * 21);
    EXPECT_EQ(canvas->Pen().Color(), kInk);
    EXPECT_EQ(canvas->PenPos(), (TPoint{3, 3}));
  }
}

TEST_F(MarkTest, FontSizeScaledGivesScreenSizedTextOnThePrinter) {
  // At the screen's resolution the size is set as it is.
  SetCanvasFontSizeScaled(*canvas, 12);
  // The bitmap font's resolution equals the screen's, so the plain branch runs: size 12, height 0,
  // 12 * 96 / 72 = 16 pixels.
  EXPECT_EQ(canvas->Font().Size(), 12);
  EXPECT_EQ(canvas->Font().Height(), 0);
  EXPECT_EQ(canvas->Font().PixelHeight(), 16);
  const TSize onScreen = canvas->TextExtent(u"Label");

  UsePrinter();
  SetCanvasFontSizeScaled(*canvas, 12);
  // The printer font keeps its 300 ppi but holds the 16-pixel height, while a plain size 12 would
  // give 12 * 300 / 72 = 50.
  EXPECT_EQ(canvas->Font().PixelsPerInch(), 300);
  EXPECT_EQ(canvas->Font().PixelHeight(), 16);
  EXPECT_EQ(canvas->TextExtent(u"Label"), onScreen);
  // A plain size on the printer gives printer-sized text.
  canvas->Font().SetSize(12);
  EXPECT_EQ(canvas->Font().PixelHeight(), 50);

  // Another screen resolution.
  UseBitmap();
  // The screen is at 120 ppi only during the call: 12 * 120 / 72 = 20 pixels, kept after the font
  // returns to 96 ppi.
  Screen().SetPixelsPerInch(120);
  SetCanvasFontSizeScaled(*canvas, 12);
  Screen().SetPixelsPerInch(96);
  EXPECT_EQ(canvas->Font().PixelsPerInch(), 96);
  EXPECT_EQ(canvas->Font().PixelHeight(), 20);
}

TEST(FontIsTrueType, AsksTheInstalledFontsFormat) {
  EXPECT_TRUE(FontIsTrueType(u"DejaVu Sans"));
  // Names match regardless of case.
  EXPECT_TRUE(FontIsTrueType(u"dejavu sans mono"));
  EXPECT_THROW(FontIsTrueType(u"No Such Font 4711"), EQMXError);
  EXPECT_THROW(FontIsTrueType(u""), EQMXError);
  // With the catalogue replaced, only the entry whose format is TrueType counts as true. Fonts of
  // the real catalogue are no longer installed.
  ScopedFontCatalog fake(std::make_unique<FakeFontCatalog>(std::vector<FakeFontCatalog::Entry>{
      {u"Fixed Bitmap", u"PCF", ""}, {u"Outline", u"TrueType", ""}, {u"Postscript", u"CFF", ""}}));
  EXPECT_FALSE(FontIsTrueType(u"Fixed Bitmap"));
  EXPECT_FALSE(FontIsTrueType(u"postscript"));
  EXPECT_TRUE(FontIsTrueType(u"Outline"));
  EXPECT_THROW(FontIsTrueType(u"DejaVu Sans"), EQMXError);  // not in this catalog
}

class PrintBitmapTest : public ::testing::Test {
 protected:
  // Six distinct colours in the 3 x 2 picture, so a shifted or flipped placement shows in the page
  // comparison.
  void SetUp() override {
    auto p = std::make_unique<TPrinter>();
    p->SetPageSize(30, 20);
    auto s = std::make_unique<TMemoryPageSink>();
    sink = s.get();
    p->SetPageSink(std::move(s));
    guard = std::make_unique<ScopedPrinter>(std::move(p));
    picture.SetSize(3, 2);
    const TColor colors[2][3] = {{0x0000FF, 0x00FF00, 0xFF0000}, {0x123456, 0x000000, 0x808080}};
    for (Integer y = 0; y < 2; ++y) {
      for (Integer x = 0; x < 3; ++x) picture.Canvas().SetPixel(x, y, colors[y][x]);
    }
  }
  void TearDown() override {
    // Aborts a job a failed case left running, so the next case can start its own.
    if (Printer().Printing()) Printer().Abort();
  }
  TMemoryPageSink* sink = nullptr;
  std::unique_ptr<ScopedPrinter> guard;
  TBitmap picture;
};

TEST_F(PrintBitmapTest, PlacesThePixelsOneToOne) {
  // The live DIB buffer count must return to this value, showing that both buffers were released.
  const std::int64_t buffers = TDIBBuffer::LiveCount();
  Printer().BeginDoc();
  PrintBitmap(picture, 5, 7);
  // At (28, 19) only columns 28 and 29 of row 19 fall on the 30 x 20 page.
  PrintBitmap(picture, 28, 19);  // mostly off the page
  EXPECT_EQ(TDIBBuffer::LiveCount(), buffers);
  Printer().EndDoc();
  ASSERT_EQ(sink->Pages().size(), 1u);
  const TBitmap& page = *sink->Pages()[0];
  int placed = 0;
  for (Integer y = 0; y < 20; ++y) {
    for (Integer x = 0; x < 30; ++x) {
      const bool first = x >= 5 && x < 8 && y >= 7 && y < 9;
      const bool second = x >= 28 && y >= 19;
      if (first) {
        EXPECT_EQ(page.Pixel(x, y), picture.Pixel(x - 5, y - 7));
        ++placed;
      } else if (second) {
        EXPECT_EQ(page.Pixel(x, y), picture.Pixel(x - 28, y - 19));
      } else {
        EXPECT_EQ(page.Pixel(x, y), 0x00FFFFFFu) << x << "," << y;
      }
    }
  }
  // Only the first placement is counted: 3 x 2 = 6 pixels.
  EXPECT_EQ(placed, 6);
}

TEST_F(PrintBitmapTest, ReleasesItsBuffersWhenThePrinterRaises) {
  const std::int64_t buffers = TDIBBuffer::LiveCount();
  // Without BeginDoc the printer raises EPrinter from inside PrintBitmap, after both buffers were
  // allocated.
  EXPECT_THROW(PrintBitmap(picture, 0, 0), EPrinter);  // no job running
  EXPECT_EQ(TDIBBuffer::LiveCount(), buffers);
  TBitmap empty;
  Printer().BeginDoc();
  // An empty bitmap prints nothing and must leave the page white.
  PrintBitmap(empty, 0, 0);
  EXPECT_EQ(TDIBBuffer::LiveCount(), buffers);
  Printer().EndDoc();
  for (std::uint32_t p : sink->Pages()[0]->Pixels()) EXPECT_EQ(p, 0x00FFFFFFu);
}

}  // namespace
}  // namespace qmx

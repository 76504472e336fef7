/*
 * Tests the drawing rules of TCanvas on a TBitmap by rendering the bitmap, or part of it, to ASCII
 * art through a colour legend and comparing it with expected pictures. The fixture gives each test
 * a fresh white surface with an ink pen and a clear brush, and tests call Reset again whenever
 * they need another size or a clean slate. The cases cover line end points and pen position, dash
 * patterns, wide pens, rectangle and fill edges, masks, ellipse and polygon shape rules, clipping
 * at extreme coordinates, colour resolution and pen width limits.
 */
#include "qmx/testing/test_support.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qmx/platform/bitmap.h"
#include "qmx/platform/canvas.h"
#include "qmx/testing/ascii_art.h"

namespace qmx {
namespace {

using testing::Art;
using testing::ArtLegend;
using testing::CanvasArt;
using testing::CountInArt;
using testing::MirrorArtHorizontally;
using testing::MirrorArtVertically;

constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kInk = 0x00102030;
constexpr TColor kFill = 0x0000C000;
// Maps each of the three colours to one character, so pictures are strings of '.', '#' and 'o'.
const ArtLegend kLegend = {{kWhite, '.'}, {kInk, '#'}, {kFill, 'o'}};

// A white bitmap whose canvas draws in kInk with a clear brush.
class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(12, 10); }
  // Replaces the whole bitmap, so pixels and pen and brush settings from earlier drawing are gone;
  // loops call it to give each case its own surface.
  void Reset(Integer w, Integer h) {
    bmp = std::make_unique<TBitmap>();
    bmp->SetSize(w, h);
    Canvas().Pen().SetColor(kInk);
    Canvas().Brush().SetStyle(bsClear);
  }
  TCanvas& Canvas() { return bmp->Canvas(); }
  // Each row of the picture ends in '\n', as the one-row comparisons below show.
  std::string Picture() { return CanvasArt(Canvas(), Canvas().ClipRect(), kLegend); }
  // The rectangle is half-open: {0, y, 24, y + 1} renders exactly row y.
  std::string Picture(TRect r) { return CanvasArt(Canvas(), r, kLegend); }

  std::unique_ptr<TBitmap> bmp;
};

// A one-pixel line covers every pixel from its start up to, but not including, its end, and leaves
// PenPos at the end. A zero-length line therefore draws nothing.
TEST_F(CanvasTest, LinesLeaveOutTheEndPointWhichBecomesThePenPosition) {
  struct Case {
    const char* name;
    TPoint from, to;
    std::string art;  // 5 x 5 around (2, 2)
  };
  const std::vector<Case> cases = {
      {"right", {0, 2}, {4, 2}, Art({".....", ".....", "####.", ".....", "....."})},
      {"left", {4, 2}, {0, 2}, Art({".....", ".....", ".####", ".....", "....."})},
      {"down", {2, 0}, {2, 4}, Art({"..#..", "..#..", "..#..", "..#..", "....."})},
      {"up", {2, 4}, {2, 0}, Art({".....", "..#..", "..#..", "..#..", "..#.."})},
      {"down-right", {0, 0}, {4, 4}, Art({"#....", ".#...", "..#..", "...#.", "....."})},
      {"up-left", {4, 4}, {0, 0}, Art({".....", ".#...", "..#..", "...#.", "....#"})},
      {"up-right", {0, 4}, {4, 0}, Art({".....", "...#.", "..#..", ".#...", "#...."})},
      {"down-left", {4, 0}, {0, 4}, Art({"....#", "...#.", "..#..", ".#...", "....."})},
      {"zero length", {2, 2}, {2, 2}, Art({".....", ".....", ".....", ".....", "....."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset(5, 5);
    Canvas().MoveTo(c.from.X, c.from.Y);
    Canvas().LineTo(c.to.X, c.to.Y);
    EXPECT_EQ(Picture(), c.art);
    EXPECT_EQ(Canvas().PenPos(), c.to);
  }
}

// Because each LineTo leaves out its end pixel and the next segment starts on it, every corner is
// drawn exactly once. The last LineTo leaves out (1, 1), but the first segment already drew it.
TEST_F(CanvasTest, SuccessiveLinesCloseAPathWithoutGapsOrDoublePixels) {
  Reset(6, 5);
  Canvas().MoveTo(1, 1);
  Canvas().LineTo(4, 1);
  Canvas().LineTo(4, 3);
  Canvas().LineTo(1, 3);
  Canvas().LineTo(1, 1);
  EXPECT_EQ(Picture(), Art({"......", ".####.", ".#..#.", ".####.", "......"}));
}

TEST_F(CanvasTest, ALineCoversTheSamePixelsWhicheverWayItIsDrawn) {
  // Slopes with exact halves (4 steps across 2, 6 across 3) included.
  const std::vector<std::pair<TPoint, TPoint>> segments = {
      {{1, 1}, {5, 3}}, {{1, 1}, {7, 4}}, {{2, 1}, {4, 9}}, {{1, 8}, {9, 1}}, {{0, 0}, {9, 9}}};
  for (const auto& [a, b] : segments) {
    SCOPED_TRACE(std::to_string(b.X) + "," + std::to_string(b.Y));
    Reset(10, 10);
    Canvas().MoveTo(a.X, a.Y);
    Canvas().LineTo(b.X, b.Y);
    // Adds the end pixel that LineTo left out, so both directions are compared as the full closed
    // segment.
    Canvas().SetPixel(b.X, b.Y, kInk);
    const std::string forward = Picture();
    Reset(10, 10);
    Canvas().MoveTo(b.X, b.Y);
    Canvas().LineTo(a.X, a.Y);
    Canvas().SetPixel(a.X, a.Y, kInk);
    EXPECT_EQ(Picture(), forward);
  }
}

// From (1, 0) to (4, 9) the line is steep: it covers rows 0 to 8 with one pixel each, 9 in all,
// and row 9 holds only the left-out end.
TEST_F(CanvasTest, SteepLinesHaveOnePixelPerRowAndStayBetweenTheirEnds) {
  Reset(12, 12);
  Canvas().MoveTo(1, 0);
  Canvas().LineTo(4, 9);  // 9 steps
  const std::string art = Picture();
  EXPECT_EQ(CountInArt(art, '#'), 9);
  for (Integer y = 0; y < 9; ++y) {
    int inRow = 0;
    for (Integer x = 0; x < 12; ++x) inRow += Canvas().Pixel(x, y) == kInk;
    EXPECT_EQ(inRow, 1) << "row " << y;
  }
  EXPECT_EQ(Canvas().Pixel(1, 0), kInk);
  // No pixel may lie past x = 4 on the end row, so the line never overshoots its end.
  for (Integer x = 5; x < 12; ++x) EXPECT_EQ(Canvas().Pixel(x, 9), kWhite);
}

// A pen of width w stamps a square on each pixel of the one-pixel line, reaching (w - 1) / 2 up
// and left and w / 2 down and right. Width 3 along x = 1..4 on y = 1 gives x 0..5 and rows 0..2,
// and the dot at (5, 5) covers 4..6 in both directions.
TEST_F(CanvasTest, WidePensStampSquaresAndDrawZeroLengthLinesAsDots) {
  Reset(8, 7);
  Canvas().Pen().SetWidth(3);
  Canvas().MoveTo(1, 1);
  Canvas().LineTo(5, 1);
  Canvas().MoveTo(5, 5);
  Canvas().LineTo(5, 5);
  EXPECT_EQ(Picture(), Art({"######..",
                            "######..",
                            "######..",
                            "........",
                            "....###.",
                            "....###.",
                            "....###."}));
  // An even width reaches one pixel further right and down than left and up.
  Reset(6, 6);
  Canvas().Pen().SetWidth(2);
  Canvas().MoveTo(2, 2);
  Canvas().LineTo(2, 2);
  EXPECT_EQ(Picture(), Art({"......", "......", "..##..", "..##..", "......", "......"}));
}

// The centres run from (1, 1) to (4, 4), and each width-2 square covers its centre and one pixel
// right and down. The union is two pixels wide at the ends and three wide in between.
TEST_F(CanvasTest, WideDiagonalLineIsTheUnionOfItsSquares) {
  Reset(8, 8);
  Canvas().Pen().SetWidth(2);
  Canvas().MoveTo(1, 1);
  Canvas().LineTo(5, 5);
  EXPECT_EQ(Picture(), Art({"........",
                            ".##.....",
                            ".###....",
                            "..###...",
                            "...###..",
                            "....##..",
                            "........",
                            "........"}));
}

// The rows show the width-1 patterns. psDot is 3 on and 3 off; psDash is 18 on and 6 off;
// psDashDot is 9 on, 6 off, 3 on and 6 off; psDashDotDot is 9 on then two 3-on runs, each gap 3.
// psInsideFrame draws lines solid, and any width above one ignores the style.
TEST_F(CanvasTest, PenStylesDashWidthOnePensAndWiderPensDrawSolid) {
  struct Case {
    TPenStyle style;
    Integer width;
    std::string row;  // pixels 0..23 of the line from (0, 0) to (24, 0)
  };
  const std::vector<Case> cases = {
      {psSolid, 1, "########################"},
      {psDot, 1, "###...###...###...###..."},
      {psDash, 1, "##################......"},
      {psDashDot, 1, "#########......###......"},
      {psDashDotDot, 1, "#########...###...###..."},
      {psClear, 1, "........................"},
      {psInsideFrame, 1, "########################"},
      {psDot, 3, "########################"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    Reset(26, 3);
    Canvas().Pen().SetStyle(c.style);
    Canvas().Pen().SetWidth(c.width);
    // A width-3 pen is drawn on row 1 so that its square spans rows 0..2 and the compared row is
    // its middle.
    const Integer y = c.width > 1 ? 1 : 0;
    Canvas().MoveTo(0, y);
    Canvas().LineTo(24, y);
    EXPECT_EQ(Picture({0, y, 24, y + 1}), c.row + "\n");
  }
}

// The first LineTo covers pattern positions 0..3 and the second carries on from 4, so x 6..8 are
// on. The MoveTo restarts the pattern at x = 4 on row 2, putting runs at 4..6 and 10..11.
TEST_F(CanvasTest, DashPatternRunsOnAcrossLineToAndRestartsAtMoveTo) {
  Reset(14, 3);
  Canvas().Pen().SetStyle(psDot);
  Canvas().MoveTo(0, 0);
  Canvas().LineTo(4, 0);
  Canvas().LineTo(12, 0);
  Canvas().MoveTo(4, 2);
  Canvas().LineTo(12, 2);
  EXPECT_EQ(Picture(), Art({"###...###.....", "..............", "....###...##.."}));
}

// The outline lies on x = 1..5 and y = 1..4, that is on Right - 1 and Bottom - 1, and the brush
// fills only the pixels inside it.
TEST_F(CanvasTest, RectangleHasItsRightAndBottomEdgesAtX2MinusOne) {
  Reset(7, 6);
  Canvas().Brush().SetStyle(bsSolid);
  Canvas().Brush().SetColor(kFill);
  Canvas().Rectangle(1, 1, 6, 5);
  EXPECT_EQ(Picture(), Art({".......", ".#####.", ".#ooo#.", ".#ooo#.", ".#####.", "......."}));
  // Reversed corners give the same box; PenPos is not moved.
  Reset(7, 6);
  Canvas().Brush().SetStyle(bsSolid);
  Canvas().Brush().SetColor(kFill);
  Canvas().MoveTo(3, 3);
  Canvas().Rectangle(6, 5, 1, 1);
  EXPECT_EQ(Picture(), Art({".......", ".#####.", ".#ooo#.", ".#ooo#.", ".#####.", "......."}));
  EXPECT_EQ(Canvas().PenPos(), (TPoint{3, 3}));
}

// The one-pixel edges would lie on x = 2 and x = 8 and on y = 2 and y = 7. Width 3 widens each by
// one pixel on both sides, giving columns 1..3 and 7..9 and rows 1..3 and 5..7, which leaves the
// fill at x 4..6 and y 4..5.
TEST_F(CanvasTest, WideRectangleOutlineIsCentredOnTheEdges) {
  Reset(11, 10);
  Canvas().Brush().SetStyle(bsSolid);
  Canvas().Brush().SetColor(kFill);
  Canvas().Pen().SetWidth(3);
  Canvas().Rectangle(2, 2, 9, 8);
  EXPECT_EQ(Picture(), Art({"...........",
                            ".#########.",
                            ".#########.",
                            ".#########.",
                            ".###ooo###.",
                            ".###ooo###.",
                            ".#########.",
                            ".#########.",
                            ".#########.",
                            "..........."}));
}

TEST_F(CanvasTest, RectangleBrushAndPenCases) {
  struct Case {
    const char* name;
    TBrushStyle brush;
    TPenStyle pen;
    Integer width;
    TRect box;
    std::string art;  // 8 x 7
  };
  const std::vector<Case> cases = {
      {"clear brush leaves the inside", bsClear, psSolid, 1, {1, 1, 6, 5},
       Art({"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........", "........"})},
      {"clear pen fills the whole box", bsSolid, psClear, 1, {1, 1, 6, 5},
       Art({"........", ".ooooo..", ".ooooo..", ".ooooo..", ".ooooo..", "........", "........"})},
      {"one pixel wide box", bsSolid, psSolid, 1, {2, 1, 3, 5},
       Art({"........", "..#.....", "..#.....", "..#.....", "..#.....", "........", "........"})},
      {"empty box draws nothing", bsSolid, psSolid, 1, {2, 1, 2, 5},
       Art({"........", "........", "........", "........", "........", "........", "........"})},
      {"inside frame keeps the outline in the box", bsSolid, psInsideFrame, 2, {1, 1, 7, 6},
       Art({"........", ".######.", ".######.", ".##oo##.", ".######.", ".######.", "........"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset(8, 7);
    Canvas().Brush().SetStyle(c.brush);
    Canvas().Brush().SetColor(kFill);
    Canvas().Pen().SetStyle(c.pen);
    Canvas().Pen().SetWidth(c.width);
    Canvas().Rectangle(c.box.Left, c.box.Top, c.box.Right, c.box.Bottom);
    EXPECT_EQ(Picture(), c.art);
  }
}

// Fills run with wide stores in steps of 16 and 4 pixels and end pixel by
// pixel, and whole rows as one stretch: every width, offset and clipping
// must set exactly the pixels of the box.
TEST_F(CanvasTest, FillRectSetsExactlyItsBoxAtEveryWidthAndOffset) {
  // A width of 45 and box widths up to 49 make the spans run through several 16- and 4-pixel steps
  // with every remainder.
  constexpr Integer kW = 45, kH = 6;
  Reset(kW, kH);
  Canvas().Brush().SetStyle(bsSolid);
  Canvas().Brush().SetColor(kFill);
  std::vector<TRect> boxes;
  // Left edges from -2 test clipping on the left, and width 0 tests an empty box.
  for (Integer left = -2; left < 5; ++left) {
    for (Integer width = 0; width <= kW + 4; ++width) boxes.push_back({left, 1, left + width, 4});
  }
  boxes.push_back({0, 0, kW, kH});           // the whole surface
  boxes.push_back({-9, -9, kW + 9, kH + 9});  // more than the whole surface
  boxes.push_back({0, 2, kW, 3});            // one whole row
  boxes.push_back({kW - 3, 5, 1, 2});        // reversed corners
  for (const TRect& box : boxes) {
    SCOPED_TRACE(std::to_string(box.Left) + "," + std::to_string(box.Top) + "," + std::to_string(box.Right) + "," +
                 std::to_string(box.Bottom));
    // Repaints the surface white on each pass instead of calling Reset, so every box starts from
    // the same surface.
    Canvas().Brush().SetColor(kWhite);
    Canvas().FillRect({0, 0, kW, kH});
    Canvas().Brush().SetColor(kFill);
    Canvas().FillRect(box);
    // Normalises the corners the same way FillRect must, for the reversed box.
    const Integer l = std::min(box.Left, box.Right), r = std::max(box.Left, box.Right);
    const Integer t = std::min(box.Top, box.Bottom), b = std::max(box.Top, box.Bottom);
    for (Integer y = 0; y < kH; ++y) {
      for (Integer x = 0; x < kW; ++x) {
        const bool inside = x >= l && x < r && y >= t && y < b;
        // ASSERT stops the test at the first wrong pixel rather than reporting every pixel of a
        // bad box.
        ASSERT_EQ(Canvas().Pixel(x, y), inside ? kFill : kWhite) << x << "," << y;
      }
    }
  }
}

TEST_F(CanvasTest, MasksAreStampedRelativeToTheirPointAndClipped) {
  Reset(8, 5);
  // As the expected art shows, each run reads as row offset, column offset and length of a
  // horizontal run. Stamped at (2, 2) the runs cover (2, 1), (1..3, 2) and (2, 3).
  const std::vector<TMaskRun> mask = {{-1, 0, 1}, {0, -1, 3}, {1, 0, 1}};  // a small plus
  Canvas().MoveTo(1, 1);
  Canvas().DrawMask(2, 2, mask, kInk);
  // At (7, 4) only (7, 3) and (6..7, 4) fall on the surface.
  Canvas().DrawMask(7, 4, mask, kFill);      // across the right and bottom edges
  Canvas().DrawMask(-5, 2, mask, kInk);      // wholly outside
  Canvas().DrawMask(5, 1, mask, clNone);     // nothing
  Canvas().DrawMask(5, 1, {}, kInk);         // no runs, nothing
  EXPECT_EQ(Picture(), Art({"........", "..#.....", ".###....", "..#....o", "......oo"}));
  // Stamping masks does not move the pen.
  EXPECT_EQ(Canvas().PenPos(), (TPoint{1, 1}));
}

// Ellipse pixels are this library's own choice: they must stay in the box,
// reach all four sides, be symmetric about both axes of the box, have the
// outline around the fill, and keep the outline closed.
TEST_F(CanvasTest, EllipsesStayInTheirBoxAndAreSymmetric) {
  const std::vector<TRect> boxes = {{0, 0, 7, 7}, {0, 0, 4, 4}, {0, 0, 5, 5}, {0, 0, 2, 2}, {0, 0, 1, 1},
                                    {0, 0, 9, 4}, {0, 0, 4, 9}, {0, 0, 16, 11}, {0, 0, 3, 12}, {0, 0, 30, 30}};
  for (const TRect& b : boxes) {
    SCOPED_TRACE(std::to_string(b.Right) + " x " + std::to_string(b.Bottom));
    for (TBrushStyle brush : {bsClear, bsSolid}) {
      // A two-pixel margin on every side lets any pixel drawn outside the box show in the whole
      // picture.
      Reset(b.Right + 4, b.Bottom + 4);
      Canvas().Brush().SetStyle(brush);
      Canvas().Brush().SetColor(kFill);
      Canvas().Ellipse(2, 2, b.Right + 2, b.Bottom + 2);
      const std::string whole = Picture();
      const std::string inBox = Picture({2, 2, b.Right + 2, b.Bottom + 2});
      // Nothing outside the box.
      EXPECT_EQ(CountInArt(whole, '#') + CountInArt(whole, 'o'), CountInArt(inBox, '#') + CountInArt(inBox, 'o'));
      EXPECT_EQ(CountInArt(whole, '?'), 0);
      // Each side of the box is touched.
      const std::vector<std::string> rows = [&] {
        std::vector<std::string> r;
        std::string line;
        for (char ch : inBox) {
          if (ch == '\n') {
            r.push_back(line);
            line.clear();
          } else {
            line += ch;
          }
        }
        return r;
      }();
      // The first and the last row must each hold outline.
      EXPECT_NE(rows.front().find('#'), std::string::npos);
      EXPECT_NE(rows.back().find('#'), std::string::npos);
      bool left = false, right = false;
      for (const std::string& r : rows) {
        left |= r.front() == '#';
        right |= r.back() == '#';
      }
      EXPECT_TRUE(left && right) << inBox;
      EXPECT_EQ(MirrorArtHorizontally(inBox), inBox);
      EXPECT_EQ(MirrorArtVertically(inBox), inBox);
      // Every pixel inside touches the outline or another inside pixel on all
      // four sides: the outline is closed.
      for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
          if (rows[y][x] == '.') continue;
          if (rows[y][x] == 'o') {
            EXPECT_TRUE(y > 0 && y + 1 < rows.size() && x > 0 && x + 1 < rows[y].size());
            EXPECT_NE(rows[y - 1][x], '.');
            EXPECT_NE(rows[y + 1][x], '.');
            EXPECT_NE(rows[y][x - 1], '.');
            EXPECT_NE(rows[y][x + 1], '.');
          }
        }
      }
    }
  }
}

TEST_F(CanvasTest, SmallCirclesAreRound) {
  // The 7 x 7 circle of the plot marks: corners cut, full middle rows.
  Reset(7, 7);
  Canvas().Brush().SetStyle(bsSolid);
  Canvas().Brush().SetColor(kInk);
  Canvas().Ellipse(0, 0, 7, 7);
  const std::string art = Picture();
  // Each row is 7 pixels plus '\n', so row r starts at offset 8 * r, and substr(24, 8) is row 3.
  EXPECT_EQ(art.substr(0, 8), "..###..\n");
  EXPECT_EQ(art.substr(3 * 8, 8), "#######\n");
  // The top row has 4 white pixels, which means three pixels are cut at each corner: two on the
  // edge row and one on the next, 12 in all.
  EXPECT_EQ(CountInArt(art, '.'), 12);
}

TEST_F(CanvasTest, WideEllipseOutlineIsARingAroundTheFill) {
  Reset(20, 20);
  Canvas().Pen().SetWidth(3);
  Canvas().Brush().SetStyle(bsSolid);
  Canvas().Brush().SetColor(kFill);
  Canvas().Ellipse(4, 4, 16, 16);
  // Centred on the box: one pixel beyond it on every side, and inside it the
  // ring is still three pixels thick on the axes.
  const std::string row10 = Picture({0, 10, 20, 11});
  // The one-pixel outline would be on x = 4 and x = 15, and width 3 widens it to 3..5 and 14..16.
  EXPECT_EQ(row10, "...###oooooooo###...\n");
  EXPECT_EQ(CountInArt(Picture({0, 0, 20, 3}), '#'), 0);
  EXPECT_GT(CountInArt(Picture({0, 3, 20, 4}), '#'), 0);
  // Inside-frame keeps it within the box.
  Reset(20, 20);
  Canvas().Pen().SetWidth(3);
  Canvas().Pen().SetStyle(psInsideFrame);
  Canvas().Ellipse(4, 4, 16, 16);
  EXPECT_EQ(CountInArt(Picture({0, 0, 20, 4}), '#'), 0);
  // With psInsideFrame the ring moves in to 4..6 and 13..15. The brush is clear after Reset, so
  // the inside stays white.
  EXPECT_EQ(Picture({0, 10, 20, 11}), "....###......###....\n");
}

TEST_F(CanvasTest, PolygonsFillByTheEvenOddRuleAndOutlineTheirEdges) {
  Reset(7, 5);
  Canvas().Brush().SetStyle(bsSolid);
  Canvas().Brush().SetColor(kFill);
  const std::array<TPoint, 3> triangle = {{{1, 1}, {3, 3}, {5, 1}}};
  Canvas().Polygon(triangle);
  // The outline covers every edge pixel, and the fill adds only (3, 2) inside it.
  EXPECT_EQ(Picture(), Art({".......", ".#####.", "..#o#..", "...#...", "......."}));

  // A five-pointed star drawn in one path: its centre is crossed twice and
  // stays empty, its points are filled. The fill alone leaves out edges
  // crossing a row exactly at a pixel on the right (half-open spans); with
  // the outline the shape is symmetric.
  Reset(41, 41);
  Canvas().Brush().SetStyle(bsSolid);
  Canvas().Brush().SetColor(kFill);
  // Drawing the pen in the fill colour makes the outline and the fill one character, so the mirror
  // check covers both together.
  Canvas().Pen().SetColor(kFill);
  const std::array<TPoint, 5> star = {{{20, 2}, {31, 36}, {2, 15}, {38, 15}, {9, 36}}};
  Canvas().Polygon(star);
  EXPECT_EQ(Canvas().Pixel(20, 22), kWhite);   // the pentagon inside
  EXPECT_EQ(Canvas().Pixel(20, 8), kFill);     // the top point
  EXPECT_EQ(Canvas().Pixel(8, 16), kFill);     // the left point
  EXPECT_EQ(Canvas().Pixel(20, 1), kWhite);    // above the top vertex
  const std::string art = Picture();
  EXPECT_EQ(MirrorArtHorizontally(art), art);
}

TEST_F(CanvasTest, PolygonsOfFewPointsAndDegenerateOnes) {
  Reset(6, 3);
  // An empty span and a single point both draw nothing.
  Canvas().Polygon(std::span<const TPoint>());
  const std::array<TPoint, 1> one = {{{2, 1}}};
  Canvas().Polygon(one);
  EXPECT_EQ(CountInArt(Picture(), '#'), 0);
  const std::array<TPoint, 2> two = {{{1, 1}, {4, 1}}};
  // The closing edge runs back to the start and covers what the first edge left out, so x 1..4 are
  // all drawn.
  Canvas().Polygon(two);  // there and back: the whole segment
  EXPECT_EQ(Picture(), Art({"......", ".####.", "......"}));
}

TEST_F(CanvasTest, DrawingIsClippedWhateverTheCoordinates) {
  Reset(10, 6);
  Canvas().Brush().SetStyle(bsSolid);
  Canvas().Brush().SetColor(kFill);
  // Endpoints two billion pixels away must still clip to the exact pixels on the surface.
  Canvas().MoveTo(-2000000000, 2);
  Canvas().LineTo(2000000000, 2);
  EXPECT_EQ(Picture({0, 2, 10, 3}), "##########\n");
  Canvas().MoveTo(-2000000000, -2000000000);
  Canvas().LineTo(2000000000, 2000000000);  // through (0, 0) .. (5, 5)
  EXPECT_EQ(Canvas().Pixel(4, 4), kInk);
  // A 100000-wide pen on a line at INT32_MIN stays far above the surface.
  Canvas().Pen().SetWidth(100000);
  Canvas().MoveTo(INT32_MIN, INT32_MIN);
  Canvas().LineTo(INT32_MAX, INT32_MIN);
  Canvas().Pen().SetWidth(1);
  Canvas().Rectangle(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  // All 60 pixels are fill: the outline of a box spanning the whole Integer range lies off the
  // surface.
  EXPECT_EQ(CountInArt(Picture(), 'o'), 60);
  Canvas().Brush().SetColor(kInk);
  Canvas().Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_EQ(CountInArt(Picture(), '#'), 60);
  Reset(10, 6);
  Canvas().Brush().SetStyle(bsSolid);
  Canvas().Brush().SetColor(kFill);
  const std::array<TPoint, 3> huge = {{{INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {INT32_MIN, INT32_MAX}}};
  Canvas().Polygon(huge);
  // The huge triangle encloses the whole surface, so no white pixel remains.
  EXPECT_EQ(CountInArt(Picture(), '.'), 0);
  Canvas().SetPixel(-1, 0, kInk);
  Canvas().SetPixel(10, 0, kInk);
  // Pixel returns clNone off the surface, and SetPixel there changes nothing.
  EXPECT_EQ(Canvas().Pixel(-1, 0), clNone);
  EXPECT_EQ(Canvas().Pixel(0, 6), clNone);
}

TEST_F(CanvasTest, ColoursResolveBeforeDrawing) {
  Reset(4, 1);
  Canvas().SetPixel(0, 0, clNone);
  Canvas().SetPixel(1, 0, 0xFF000010);  // system colour 16, button shadow
  Canvas().SetPixel(2, 0, clDefault);
  Canvas().SetPixel(3, 0, 0x02ABCDEF);  // flag byte ignored
  EXPECT_EQ(Canvas().Pixel(0, 0), kWhite);
  EXPECT_EQ(Canvas().Pixel(1, 0), 0x00808080u);
  EXPECT_EQ(Canvas().Pixel(2, 0), 0x00000000u);
  EXPECT_EQ(Canvas().Pixel(3, 0), 0x00ABCDEFu);
  // A clNone pen draws nothing.
  Canvas().Pen().SetColor(clNone);
  Canvas().MoveTo(0, 0);
  Canvas().LineTo(4, 0);
  EXPECT_EQ(Canvas().Pixel(0, 0), kWhite);
  std::uint32_t rgb = 0;
  EXPECT_FALSE(ResolveColor(clNone, rgb));
  // A system colour index beyond the table still resolves, to black, and the call returns true.
  EXPECT_TRUE(ResolveColor(0xFF0000FF, rgb));  // beyond the table: black
  EXPECT_EQ(rgb, 0u);
}

// Zero and negative widths are raised to one.
TEST_F(CanvasTest, PenWidthIsAtLeastOne) {
  Canvas().Pen().SetWidth(0);
  EXPECT_EQ(Canvas().Pen().Width(), 1);
  Canvas().Pen().SetWidth(-5);
  EXPECT_EQ(Canvas().Pen().Width(), 1);
}

}  // namespace
}  // namespace qmx

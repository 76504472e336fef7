// Stamped plot marks against the same marks drawn primitive by primitive:
// the same pixels and the same pen and brush state afterwards, for every
// mark, pen width, pen style, brush style, colour, canvas kind and place.
#include "qmx/testing/test_support.h"

#include <cstdint>
#include <string>
#include <vector>

#include "qmx/decorations/internal/mark_stamps.h"
#include "qmx/decorations/plot_marks.h"
#include "qmx/platform/canvas.h"

namespace qmx {
namespace {

constexpr Integer kSide = 24;

struct Board {
  explicit Board(bool printer) : canvas(Prepare(surface), printer, 96) {}

  static TPixelSurface* Prepare(TPixelSurface& s) {
    s.Width = s.Height = kSide;
    s.Pixels.resize(kSide * kSide);
    for (std::size_t i = 0; i < s.Pixels.size(); ++i) s.Pixels[i] = static_cast<std::uint32_t>(i * 40503u) & 0xFFFFFF;
    return &s;
  }
  TPixelSurface surface;
  TCanvas canvas;
};

struct Place {
  Integer x, y;
};

// The middle, across each edge, a corner, wholly outside, and at the ends
// of the coordinate range (where offsets are clamped and the mark is drawn
// without its stamp).
constexpr Place kPlaces[] = {{12, 12}, {1, 12}, {12, 22}, {-3, 5}, {26, 20}, {0, 0},
                             {23, 23}, {-40, 8}, {INT32_MAX - 2, 4}, {INT32_MIN + 1, INT32_MIN + 3}};

constexpr TColor kColors[] = {0x000000FF, 0x00FFFFFF, clNone, static_cast<TColor>(0xFF00000F) /* button face */,
                              0x00123456};

constexpr TPenStyle kPenStyles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame};

void SetUpPens(TCanvas& c, Integer width, TPenStyle style, TBrushStyle brush, TColor color) {
  c.Pen().SetWidth(width);
  c.Pen().SetStyle(style);
  c.Pen().SetColor(color);
  c.Brush().SetStyle(brush);
  c.Brush().SetColor(0x00ABCDEF);
  // A pen already part-way along a dash pattern somewhere else.
  c.MoveTo(3, 7);
  c.LineTo(9, 7);
}

TEST(MarkStamps, StampedMarksAreThePrimitiveDrawings) {
  std::size_t n = 0;
  for (bool printer : {false, true}) {
    for (int mark = 0; mark < 52; ++mark) {
      for (Integer width = 1; width <= 18; ++width) {
        for (TPenStyle style : kPenStyles) {
          for (TBrushStyle brush : {bsSolid, bsClear}) {
            ++n;
            // Each combination at two places and in one colour, all of them
            // visited as the combinations go round.
            const TColor color = kColors[n % std::size(kColors)];
            for (std::size_t k = 0; k < 2; ++k) {
              const Place at = kPlaces[(n + k * 5) % std::size(kPlaces)];
              SCOPED_TRACE("mark " + std::to_string(mark) + " width " + std::to_string(width) + " style " +
                           std::to_string(style) + " brush " + std::to_string(brush) + " printer " +
                           std::to_string(printer) + " colour " + std::to_string(color) + " at " +
                           std::to_string(at.x) + "," + std::to_string(at.y));
              Board a(printer), b(printer);
              SetUpPens(a.canvas, width, style, brush, color);
              SetUpPens(b.canvas, width, style, brush, color);
              DrawMarkOnCanvas(a.canvas, static_cast<Byte>(mark), at.x, at.y);
              detail::DrawShapeMarkDirect(b.canvas, static_cast<Byte>(mark), at.x, at.y);
              ASSERT_EQ(a.surface.Pixels, b.surface.Pixels);
              ASSERT_EQ(a.canvas.PenPos(), b.canvas.PenPos());
              ASSERT_EQ(a.canvas.DashPosition(), b.canvas.DashPosition());
              ASSERT_EQ(a.canvas.Brush().Style(), b.canvas.Brush().Style());
              ASSERT_EQ(a.canvas.Brush().Color(), b.canvas.Brush().Color());
              ASSERT_EQ(a.canvas.Pen().Color(), color);
              // A line drawn next carries on from the same pen state.
              a.canvas.LineTo(20, 2);
              b.canvas.LineTo(20, 2);
              ASSERT_EQ(a.surface.Pixels, b.surface.Pixels);
              if (width <= 16 && at.x > -1000 && at.x < 1000) {
                // These are stamped: the comparison above was of a stamp.
                Board c(printer);
                SetUpPens(c.canvas, width, style, brush, color);
                ASSERT_TRUE(detail::StampShapeMark(c.canvas, static_cast<Byte>(mark), at.x, at.y));
              }
            }
          }
        }
      }
    }
  }
  EXPECT_LE(detail::MarkStampBytes(), detail::MarkStampBudget());
}

TEST(MarkStamps, WhatCannotBeStampedIsLeftToThePrimitives) {
  Board b(false);
  b.canvas.Pen().SetWidth(40);
  EXPECT_FALSE(detail::StampShapeMark(b.canvas, 12, 10, 10));
  b.canvas.Pen().SetWidth(1);
  EXPECT_FALSE(detail::StampShapeMark(b.canvas, 12, INT32_MAX, 10));
  EXPECT_FALSE(detail::StampShapeMark(b.canvas, 52, 10, 10));  // a character
  EXPECT_TRUE(detail::StampShapeMark(b.canvas, 12, 10, 10));
  // A pen too wide for a stamp still draws the mark.
  Board wide(false), direct(false);
  for (Board* x : {&wide, &direct}) {
    x->canvas.Pen().SetWidth(30);
    x->canvas.Pen().SetColor(0x000000FF);
  }
  DrawMarkOnCanvas(wide.canvas, 50, 12, 12);
  detail::DrawShapeMarkDirect(direct.canvas, 50, 12, 12);
  EXPECT_EQ(wide.surface.Pixels, direct.surface.Pixels);
  EXPECT_EQ(wide.canvas.Pixel(12, 12), 0x000000FFu);
}

}  // namespace
}  // namespace qmx

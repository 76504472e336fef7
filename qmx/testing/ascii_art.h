// Pictures of canvas pixels as text, for tests that pin pixels exactly.
//
// A region of a canvas becomes one line per pixel row, one character per
// pixel, chosen by a legend of colours; a pixel of a colour not in the
// legend shows as '?'. Expected pictures are written as a list of rows:
//
//   EXPECT_EQ(CanvasArt(canvas, {0, 0, 3, 3}, {{kWhite, '.'}, {kInk, '#'}}),
//             Art({".#.",
//                  "###",
//                  ".#."}));
//
// so that a failing comparison prints both pictures.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qmx/platform/canvas.h"

namespace qmx::testing {

using ArtLegend = std::vector<std::pair<TColor, char>>;

// The pixels of `area` (right and bottom edges excluded), each row ended by
// a line break. Pixels outside the canvas show as ' '.
std::string CanvasArt(const TCanvas& canvas, const TRect& area, const ArtLegend& legend);

// The same picture centred on (x, y): the square of side 2 radius + 1.
std::string ArtAround(const TCanvas& canvas, Integer x, Integer y, Integer radius, const ArtLegend& legend);

// The rows, each ended by a line break.
std::string Art(std::initializer_list<std::string_view> rows);

// Counts the characters `c` in a picture.
int CountInArt(const std::string& art, char c);

// The picture mirrored left to right and top to bottom.
std::string MirrorArtHorizontally(const std::string& art);
std::string MirrorArtVertically(const std::string& art);

}  // namespace qmx::testing

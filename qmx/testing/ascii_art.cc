/*
 * Draws a canvas region as text with one character per pixel, and builds, counts and mirrors such
 * pictures. Lines and Join split a picture into rows and put it back together, so mirrored
 * pictures end each row with a line break, as Art and CanvasArt do.
 */
#include "qmx/testing/ascii_art.h"

#include <algorithm>
#include <sstream>

namespace qmx::testing {

namespace {

// getline drops each break, and a final break adds no empty row, so "ab\ncd\n" gives two lines.
std::vector<std::string> Lines(const std::string& art) {
  std::vector<std::string> lines;
  std::istringstream in(art);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace

std::string CanvasArt(const TCanvas& canvas, const TRect& area, const ArtLegend& legend) {
  const TRect clip = canvas.ClipRect();
  std::string out;
  for (Integer y = area.Top; y < area.Bottom; ++y) {
    for (Integer x = area.Left; x < area.Right; ++x) {
      // Pixels outside the clip are never read and show as spaces.
      if (x < clip.Left || y < clip.Top || x >= clip.Right || y >= clip.Bottom) {
        out += ' ';
        continue;
      }
      const TColor c = canvas.Pixel(x, y);
      char ch = '?';
      // If a colour appears twice in the legend, its first entry wins.
      for (const auto& [color, mark] : legend) {
        if (color == c) {
          ch = mark;
          break;
        }
      }
      out += ch;
    }
    out += '\n';
  }
  return out;
}

std::string ArtAround(const TCanvas& canvas, Integer x, Integer y, Integer radius, const ArtLegend& legend) {
  // For x = y = 5 and radius 1, the area is {4, 4, 7, 7}, a 3 by 3 square.
  return CanvasArt(canvas, {x - radius, y - radius, x + radius + 1, y + radius + 1}, legend);
}

std::string Art(std::initializer_list<std::string_view> rows) {
  std::string out;
  for (std::string_view r : rows) {
    out += r;
    out += '\n';
  }
  return out;
}

int CountInArt(const std::string& art, char c) { return static_cast<int>(std::count(art.begin(), art.end(), c)); }

std::string MirrorArtHorizontally(const std::string& art) {
  std::vector<std::string> lines = Lines(art);
  // Lines hold no breaks, so reversing a line keeps its break at the end once Join runs.
  for (std::string& l : lines) std::reverse(l.begin(), l.end());
  return Join(lines);
}

std::string MirrorArtVertically(const std::string& art) {
  std::vector<std::string> lines = Lines(art);
  std::reverse(lines.begin(), lines.end());
  return Join(lines);
}

}  // namespace qmx::testing

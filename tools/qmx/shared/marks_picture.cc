/*
 * Draws two reference bitmaps: a labelled grid of every plot mark, and strips of the anchor
 * palettes. The grid's geometry comes from LayoutFor, which depends on the scale and on the
 * default font's text height measured on a probe bitmap. CellIndex and Origin map a mark to its
 * cell, and both DrawMarksPicture and MarkCellOrigin use them, so a position a caller computes
 * matches the drawn cell. Cells run row by row in ten columns: marks 0 to 51 first, then
 * kCharacterMarks in their listed order. The palette picture gives each palette two strips, one
 * smooth and one in eight levels.
 */
#include "tools/qmx/shared/marks_picture.h"

#include <algorithm>
#include <string>

#include "qmx/colors/color_array.h"
#include "qmx/colors/color_tables.h"
#include "qmx/decorations/plot_marks.h"
#include "qmx/platform/canvas.h"
#include "qmx/platform/string.h"

namespace qmx::tool {

namespace {

constexpr Integer kMargin = 5;                // room for mark 37's long arm
// With the margin on both sides of a 7-pixel mark, this is 17 pixels per side.
constexpr Integer kMarkSide = 2 * kMargin + 7;
constexpr Integer kColumns = 10;
constexpr Integer kPad = 8;
constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kGrey = 0x00C0C0C0;
constexpr TColor kText = 0x00000000;

struct Layout {
  Integer scale, cellW, cellH, labelH, top;
};

// A cell is at least 48 pixels wide plus padding, so labels fit even at small scales. At scale 1
// the width is 48+16=64; at scale 4 it is 68+16=84. The height holds the enlarged mark, one label
// line and three pads. top leaves room for the title line.
Layout LayoutFor(Integer scale) {
  TBitmap probe;
  const Integer labelH = probe.Canvas().TextHeight(u"0123456789");
  Layout l{};
  l.scale = scale;
  l.labelH = labelH;
  l.cellW = std::max(kMarkSide * scale, 48) + 2 * kPad;
  l.cellH = kMarkSide * scale + labelH + 3 * kPad;
  l.top = labelH + 2 * kPad;
  return l;
}

// Marks up to 51 are their own cell. A character mark follows them at 52 plus its position in
// kCharacterMarks, so 120 maps to cell 54.
Integer CellIndex(Byte mark) {
  if (mark <= 51) return mark;
  const auto it = std::find(kCharacterMarks.begin(), kCharacterMarks.end(), mark);
  return 52 + static_cast<Integer>(it - kCharacterMarks.begin());
}

// Cells run row by row in kColumns columns, with the enlarged mark centred across the cell. For
// example, take cell 23 at scale 4 with cellW 84. That is column 3, row 2, and left = 252 +
// (84-68)/2 = 260.
TPoint Origin(const Layout& l, Integer cell) {
  const Integer col = cell % kColumns, row = cell / kColumns;
  const Integer left = col * l.cellW + (l.cellW - kMarkSide * l.scale) / 2;
  return {left, l.top + row * l.cellH + kPad};
}

// Character marks also show their character. Marks 200 to 209 show the digits 0 to 9, so 209 gives
// "209 '9'". Other marks of 52 or more show their Windows-1252 character, so 65 gives "65 'A'".
std::string Label(Byte mark) {
  std::string s = std::to_string(mark);
  if (mark >= 52) {
    const char16_t ch = mark >= 200 && mark <= 209 ? static_cast<char16_t>(u'0' + (mark - 200))
                                                    : Cp1252ToChar(mark);
    s += " '" + ToUtf8(String(1, ch)) + "'";
  }
  return s;
}

}  // namespace

TPoint MarkCellOrigin(Integer scale, Byte mark) { return Origin(LayoutFor(scale), CellIndex(mark)); }

std::unique_ptr<TBitmap> DrawMarksPicture(Integer scale, TColor color) {
  const Layout l = LayoutFor(scale);
  std::vector<Byte> marks;
  for (Integer m = 0; m <= 51; ++m) marks.push_back(static_cast<Byte>(m));
  marks.insert(marks.end(), kCharacterMarks.begin(), kCharacterMarks.end());
  // Rounds up: 52 drawn marks plus 6 character marks make 58 cells, which is 6 rows.
  const Integer rows = (static_cast<Integer>(marks.size()) + kColumns - 1) / kColumns;

  auto picture = std::make_unique<TBitmap>();
  picture->SetSize(kColumns * l.cellW, l.top + rows * l.cellH);
  TCanvas& c = picture->Canvas();
  c.Brush().SetColor(kWhite);
  // The white fill comes first; the brush is then cleared so the title draws without a background
  // box.
  c.FillRect(c.ClipRect());
  c.Brush().SetStyle(bsClear);
  c.Font().SetColor(kText);
  c.TextOut(kPad, kPad,
            u"Plot marks 0-51 and character marks, each pixel " + FromUtf8(std::to_string(scale)) + u" x " +
                FromUtf8(std::to_string(scale)));

  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Byte mark = marks[i];
    const TPoint at = Origin(l, static_cast<Integer>(i));
    // Each mark is rendered at its native size and copied out as a DIB. It is then stretched into
    // the picture at scale times that size, so each source pixel becomes a scale-by-scale block.
    const std::unique_ptr<TBitmap> cell = CreateMarkAsBitmap(mark, color, kWhite, kMargin);
    std::uint32_t infoSize = 0, imageSize = 0;
    GetDIBSizes(*cell, infoSize, imageSize);
    TDIBBuffer info(infoSize), bits(imageSize);
    GetDIB(*cell, info.Bytes(), bits.Bytes());
    const Integer side = kMarkSide * scale;
    StretchDIBits(c, at.X, at.Y, side, side, 0, 0, kMarkSide, kMarkSide, bits.Bytes(), info.Bytes(),
                  DIB_RGB_COLORS, SRCCOPY);
    c.Pen().SetColor(kGrey);
    // A grey frame just around the enlarged mark, so its bounds are visible on the white
    // background.
    DrawRectangle(c, at.X - 1, at.Y - 1, at.X + side, at.Y + side);
    const String label = FromUtf8(Label(mark));
    const Integer w = c.TextWidth(label);
    c.Brush().SetStyle(bsClear);
    c.Font().SetColor(kText);
    // The label is centred under the enlarged mark, half a pad below it.
    c.TextOut(at.X + (side - w) / 2, at.Y + side + kPad / 2, label);
  }
  return picture;
}

const std::vector<NamedPalette>& AnchorPalettes() {
  // Built once, on the first call; this order is the row order of the palette picture.
  static const std::vector<NamedPalette> palettes = {
      {u"Geo1", {ColorArray_Geo1.begin(), ColorArray_Geo1.end()}},
      {u"Geo2", {ColorArray_Geo2.begin(), ColorArray_Geo2.end()}},
      {u"Geo3", {ColorArray_Geo3.begin(), ColorArray_Geo3.end()}},
      {u"Rainbow", {ColorArray_Rainbow.begin(), ColorArray_Rainbow.end()}},
      {u"Circle", {ColorArray_Circle.begin(), ColorArray_Circle.end()}},
      {u"MorgenStemning", {ColorArray_MorgenStemning.begin(), ColorArray_MorgenStemning.end()}},
      {u"Contrast", {ColorArray_Contrast.begin(), ColorArray_Contrast.end()}},
  };
  return palettes;
}

std::unique_ptr<TBitmap> DrawPalettesPicture() {
  // The picture is 150 + 2*256 + 8 = 670 pixels wide. Each palette row is two 22-pixel strips plus
  // a gap of 12 pixels.
  constexpr Integer kEntries = 256, kStripH = 22, kLabelW = 150, kLevels = 8;
  const auto& palettes = AnchorPalettes();
  TBitmap probe;
  const Integer textH = probe.Canvas().TextHeight(u"Ag");
  const Integer rowH = 2 * kStripH + 3 * kPad / 2;
  const Integer top = textH + 2 * kPad;
  auto picture = std::make_unique<TBitmap>();
  picture->SetSize(kLabelW + 2 * kEntries + kPad, top + static_cast<Integer>(palettes.size()) * rowH);
  TCanvas& c = picture->Canvas();
  c.Brush().SetColor(kWhite);
  c.FillRect(c.ClipRect());
  c.Brush().SetStyle(bsClear);
  c.TextOut(kPad, kPad, u"Anchor palettes over 256 entries: smooth, and in 8 levels");

  TColorArray colors;
  colors.SetSize(kEntries);
  for (std::size_t p = 0; p < palettes.size(); ++p) {
    const Integer y = top + static_cast<Integer>(p) * rowH;
    c.Brush().SetStyle(bsClear);
    c.TextOut(kPad, y + (kStripH - textH) / 2, palettes[p].name);
    c.TextOut(kPad, y + kStripH + kPad / 2 + (kStripH - textH) / 2, u"  8 levels");
    for (Integer band = 0; band < 2; ++band) {
      // Level count 0 gives the smooth spread and 8 gives the banded one, both from the same
      // anchors.
      colors.FillByInterpolation(band == 0 ? 0 : kLevels, palettes[p].anchors);
      const Integer stripTop = y + band * (kStripH + kPad / 2);
      c.Brush().SetStyle(bsSolid);
      // Entries are read from 1 to 256, and each is drawn as a strip 2 pixels wide starting right
      // after the label column.
      for (Integer e = 1; e <= kEntries; ++e) {
        c.Brush().SetColor(colors.ColorElem(e));
        const Integer x = kLabelW + 2 * (e - 1);
        c.FillRect({x, stripTop, x + 2, stripTop + kStripH});
      }
    }
  }
  return picture;
}

}  // namespace qmx::tool

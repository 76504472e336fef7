// The pictures of the plot marks and of the anchor palettes, shared by the
// marks command and the tour.
#pragma once

#include <memory>
#include <vector>

#include "qmx/foundation/types.h"
#include "qmx/platform/bitmap.h"

namespace qmx::tool {

// The character marks the picture shows after the drawn marks 0 to 51.
inline const std::vector<Byte> kCharacterMarks = {52, 65, 120, 128, 200, 209};

// Every mark 0 to 51 and the character marks in a labelled grid: each mark
// rendered by CreateMarkAsBitmap in `color` on white (margin 5, so the
// longest arms fit) and enlarged `scale` times, framed in grey, with its
// number written under it.
std::unique_ptr<TBitmap> DrawMarksPicture(Integer scale, TColor color);

// Where the cell of `mark` lies in the marks picture: the enlarged bitmap's
// top-left corner (its centre pixel starts at 5 * scale further right and
// down).
TPoint MarkCellOrigin(Integer scale, Byte mark);

// Every anchor palette spread over a 256-entry colour array, once smoothly
// and once in 8 bands, each as a labelled strip two pixels per entry.
std::unique_ptr<TBitmap> DrawPalettesPicture();

// The palettes of that picture, by name, in order.
struct NamedPalette {
  const char16_t* name;
  std::vector<TColor> anchors;
};
const std::vector<NamedPalette>& AnchorPalettes();

}  // namespace qmx::tool

// Drawn plot marks kept as masks.
//
// A drawn mark (0 to 51) depends only on its type, the pen's width and
// style, the brush style and whether the canvas is the printer's: every
// pixel it sets takes the pen colour. `DrawMarkOnCanvas` therefore draws
// each such combination once, primitive by primitive, on a scratch canvas,
// keeps the pixels it set as a mask together with the pen and brush state
// the drawing left, and from then on stamps the mask.
#pragma once

#include <cstddef>

#include "qmx/foundation/types.h"
#include "qmx/platform/canvas.h"

namespace qmx::detail {

// Draws mark `markType` (0 to 51) centred on (x, y) line by line and shape
// by shape, without the mask cache; what stamping must reproduce exactly.
void DrawShapeMarkDirect(TCanvas& canvas, Byte markType, Integer x, Integer y);

// Stamps mark `markType` (0 to 51) from the cache, making its mask first
// when needed. False, with nothing drawn, when the mark cannot be stamped
// (a pen wider than the cache keeps, a point so near the end of the
// coordinate range that the mark's offsets would be clamped).
bool StampShapeMark(TCanvas& canvas, Byte markType, Integer x, Integer y);

// The memory the mask cache holds now, in bytes, and the most it may hold.
std::size_t MarkStampBytes();
std::size_t MarkStampBudget();

}  // namespace qmx::detail

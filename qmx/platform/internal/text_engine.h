// Text on the raster canvas: faces found through the screen's font catalog,
// glyphs rendered by FreeType in monochrome (no antialiasing, so the pixels
// are the same on every run).
#pragma once

#include <cstdint>

#include "qmx/platform/canvas.h"
#include "qmx/platform/font.h"
#include "qmx/platform/string.h"

namespace qmx::detail {

// Width: the sum of the glyphs' hinted advances; height: ascender minus
// descender of the face at the font's pixel height. Both 0 when no face can
// be found.
TSize MeasureText(const TFont& font, StringView text);

// Draws `text` with its top-left corner at (x, y) in colour `rgb`, clipped to
// the surface; underline and strike-out as bars one pixel or more thick.
void DrawText(TPixelSurface& surface, const TFont& font, std::int64_t x, std::int64_t y, StringView text,
              std::uint32_t rgb);

TTextMetric FontMetrics(const TFont& font);

// The font format FreeType reports for the face at `path` ("TrueType",
// "CFF", "Type 1", "PCF", ...), empty when it cannot be opened.
String FontFileFormat(const std::string& path, int faceIndex);

// Forgets the cached faces and the names resolved through the catalog (after
// the catalog changed).
void ResetTextEngine();

}  // namespace qmx::detail

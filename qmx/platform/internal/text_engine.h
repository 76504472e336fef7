// Text on the raster canvas: faces found through the screen's font catalog,
// glyphs rendered by FreeType in monochrome (no antialiasing, so the pixels
// are the same on every run).
//
// Rendered glyphs are kept in a cache, one glyph set per face file, face
// index, pixel height and render mode, so that text drawn again costs a
// table look-up and a few row fills per glyph. The `...Direct` functions
// render every glyph afresh through FreeType each time; they are the
// reference the cached path must match pixel for pixel, and the path for
// glyphs too large for the cache's memory budget.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qmx/platform/canvas.h"
#include "qmx/platform/font.h"
#include "qmx/platform/string.h"

namespace qmx::detail {

// Width: the sum of the glyphs' hinted advances; height: ascender minus
// descender of the face at the font's pixel height. Both 0 when no face can
// be found.
TSize MeasureText(const TFont& font, StringView text);

// Measures `text` and, in the same pass, fills its box (x, y, x + width,
// y + height) with `*boxRgb` when that is given, then draws the text with
// its top-left corner at (x, y) in `*textRgb` when that is given, clipped
// to the surface; underline and strike-out as bars one pixel or more
// thick. Returns the measured extent, as MeasureText does.
TSize PaintText(TPixelSurface& surface, const TFont& font, std::int64_t x, std::int64_t y, StringView text,
                const std::uint32_t* boxRgb, const std::uint32_t* textRgb);

TTextMetric FontMetrics(const TFont& font);

// The same results as MeasureText, PaintText's drawing and FontMetrics,
// with every glyph loaded and rendered afresh and the pixel size set on
// each call.
TSize MeasureTextDirect(const TFont& font, StringView text);
void DrawTextDirect(TPixelSurface& surface, const TFont& font, std::int64_t x, std::int64_t y, StringView text,
                    std::uint32_t rgb);
TTextMetric FontMetricsDirect(const TFont& font);

// The memory the glyph cache holds now, in bytes (glyph records and their
// pixel runs); it never grows past GlyphCacheBudget().
std::size_t GlyphCacheBytes();
std::size_t GlyphCacheBudget();

// The font format FreeType reports for the face at `path` ("TrueType",
// "CFF", "Type 1", "PCF", ...), empty when it cannot be opened.
String FontFileFormat(const std::string& path, int faceIndex);

// Forgets the cached faces, glyphs and the names resolved through the
// catalog (after the catalog changed).
void ResetTextEngine();

}  // namespace qmx::detail

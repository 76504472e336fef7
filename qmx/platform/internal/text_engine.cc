#include "qmx/platform/internal/text_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include "qmx/platform/locale_case.h"
#include "qmx/platform/screen.h"

namespace qmx::detail {

namespace {

// Pixel heights are kept within what a glyph renderer handles quickly; a
// font asked for more is drawn at this height.
constexpr int kMaxPixelHeight = 2048;

class Engine {
 public:
  ~Engine() { Reset(); if (lib_) FT_Done_FreeType(lib_); }

  std::mutex& Mutex() { return mutex_; }

  void Reset() {
    for (auto& [key, face] : faces_) {
      if (face) FT_Done_Face(face);
    }
    faces_.clear();
    located_.clear();
  }

  // The face for `font`, sized to its pixel height; null when none.
  FT_Face FaceFor(const TFont& font) {
    const bool bold = font.Style().Contains(fsBold);
    const bool italic = font.Style().Contains(fsItalic);
    const auto key = std::make_tuple(LocaleUpperCase(font.Name()), bold, italic);
    auto it = located_.find(key);
    if (it == located_.end()) {
      std::string path;
      int index = 0;
      if (!Screen().FontCatalog().Locate(font.Name(), bold, italic, path, index)) path.clear();
      it = located_.emplace(key, std::make_pair(path, index)).first;
    }
    if (it->second.first.empty()) return nullptr;
    FT_Face face = Open(it->second.first, it->second.second);
    if (!face) return nullptr;
    const int px = std::clamp(font.PixelHeight(), 1, kMaxPixelHeight);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) != 0) return nullptr;
    return face;
  }

  FT_Face Open(const std::string& path, int index) {
    const auto key = std::make_pair(path, index);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    if (!Library() || FT_New_Face(lib_, path.c_str(), index, &face) != 0) face = nullptr;
    faces_.emplace(key, face);
    return face;
  }

 private:
  FT_Library Library() {
    if (!lib_ && FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
    return lib_;
  }

  std::mutex mutex_;
  FT_Library lib_ = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces_;
  std::map<std::tuple<String, bool, bool>, std::pair<std::string, int>> located_;
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_MONO;

struct VerticalMetrics {
  int ascent = 0;
  int descent = 0;  // positive: pixels below the baseline
};

VerticalMetrics Vertical(FT_Face face) {
  // FreeType rounds the scaled ascender up and the descender down to whole
  // pixels for scalable faces.
  VerticalMetrics m;
  m.ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  m.descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  if (m.descent < 0) m.descent = 0;
  return m;
}

template <class Fn>
void ForEachGlyph(FT_Face face, StringView text, Fn fn) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = NextCodePoint(text, i);
    const FT_UInt glyph = FT_Get_Char_Index(face, cp);
    fn(glyph);
  }
}

std::int64_t Advances(FT_Face face, StringView text) {
  std::int64_t width = 0;
  ForEachGlyph(face, text, [&](FT_UInt glyph) {
    if (FT_Load_Glyph(face, glyph, kLoadFlags) == 0) width += (face->glyph->advance.x + 32) >> 6;
  });
  return width;
}

Integer ClampInt(std::int64_t v) { return static_cast<Integer>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

TSize MeasureText(const TFont& font, StringView text) {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.Mutex());
  FT_Face face = e.FaceFor(font);
  if (!face) return {};
  const VerticalMetrics v = Vertical(face);
  return {ClampInt(Advances(face, text)), v.ascent + v.descent};
}

TTextMetric FontMetrics(const TFont& font) {
  TTextMetric tm;
  // The TrueType flag follows the format the catalog reports for the name.
  if (Screen().FontCatalog().FontFormat(font.Name()) == u"TrueType") tm.PitchAndFamily |= TMPF_TRUETYPE;
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.Mutex());
  FT_Face face = e.FaceFor(font);
  if (!face) return tm;
  const VerticalMetrics v = Vertical(face);
  tm.Ascent = v.ascent;
  tm.Descent = v.descent;
  tm.Height = v.ascent + v.descent;
  tm.MaxCharWidth = static_cast<Integer>((face->size->metrics.max_advance + 63) >> 6);
  tm.AveCharWidth = ClampInt(Advances(face, u"x"));
  return tm;
}

void DrawText(TPixelSurface& surface, const TFont& font, std::int64_t x, std::int64_t y, StringView text,
              std::uint32_t rgb) {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.Mutex());
  FT_Face face = e.FaceFor(font);
  if (!face) return;
  const VerticalMetrics v = Vertical(face);
  const std::int64_t baseline = y + v.ascent;
  auto plot = [&](std::int64_t px, std::int64_t py) {
    if (px < 0 || py < 0 || px >= surface.Width || py >= surface.Height) return;
    surface.Pixels[static_cast<std::size_t>(py) * surface.Width + static_cast<std::size_t>(px)] = rgb;
  };
  std::int64_t penX = x;
  ForEachGlyph(face, text, [&](FT_UInt glyph) {
    if (penX > surface.Width) return;  // the rest lies right of the surface
    if (FT_Load_Glyph(face, glyph, kLoadFlags) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      const FT_Bitmap& bm = slot->bitmap;
      const std::int64_t left = penX + slot->bitmap_left;
      const std::int64_t top = baseline - slot->bitmap_top;
      for (unsigned row = 0; row < bm.rows; ++row) {
        const unsigned char* bits = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
        for (unsigned col = 0; col < bm.width; ++col) {
          if (bits[col >> 3] & (0x80 >> (col & 7))) plot(left + col, top + row);
        }
      }
    }
    penX += (slot->advance.x + 32) >> 6;
  });
  // Underline and strike-out: bars across the advance width.
  const int thickness = std::max(1, (v.ascent + v.descent) / 14);
  auto bar = [&](std::int64_t top) {
    for (int t = 0; t < thickness; ++t) {
      for (std::int64_t px = std::max<std::int64_t>(x, 0); px < std::min<std::int64_t>(penX, surface.Width); ++px) {
        plot(px, top + t);
      }
    }
  };
  if (font.Style().Contains(fsUnderline)) bar(baseline + std::max(1, v.descent / 3));
  if (font.Style().Contains(fsStrikeOut)) bar(baseline - v.ascent / 3);
}

String FontFileFormat(const std::string& path, int faceIndex) {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.Mutex());
  FT_Face face = e.Open(path, faceIndex);
  if (!face) return String();
  const char* format = FT_Get_Font_Format(face);
  return format ? FromUtf8(format) : String();
}

void ResetTextEngine() {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.Mutex());
  e.Reset();
}

}  // namespace qmx::detail

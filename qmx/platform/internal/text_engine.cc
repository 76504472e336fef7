#include "qmx/platform/internal/text_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qmx/platform/locale_case.h"
#include "qmx/platform/screen.h"

namespace qmx::detail {

namespace {

// Pixel heights are kept within what a glyph renderer handles quickly; a
// font asked for more is drawn at this height.
constexpr int kMaxPixelHeight = 2048;

constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_MONO;

// The glyph cache holds at most this much (glyph records and pixel runs of
// every glyph set together). A glyph that does not fit is drawn straight
// from FreeType each time instead; sets not used for a while are dropped
// first when the cache runs full.
constexpr std::size_t kGlyphBudget = std::size_t{8} << 20;
// Glyph sets kept at most (one per face file, face index, pixel height and
// render mode in use).
constexpr std::size_t kMaxGlyphSets = 64;
// What one entry of a set's map for code points above U+00FF costs,
// counting the map's node and bucket.
constexpr std::size_t kMapEntryBytes = 64;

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

Integer ClampInt(std::int64_t v) { return static_cast<Integer>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// A face file opened once, with the pixel height last set on it (0: none),
// so that the size, and the face's prep program with it, is set again only
// when another height is drawn.
struct FaceFile {
  FT_Face face = nullptr;
  int px = 0;
};

bool SetPixelHeight(FaceFile& file, int px) {
  if (FT_Set_Pixel_Sizes(file.face, 0, static_cast<FT_UInt>(px)) != 0) {
    file.px = 0;
    return false;
  }
  file.px = px;
  return true;
}

// A horizontal run of set pixels in a glyph's bitmap: its row and first
// column within the bitmap, and its length.
struct Run {
  std::int32_t row;
  std::int32_t col;
  std::int32_t len;
};

struct Glyph {
  enum State : std::uint8_t {
    kUnknown,   // not looked at yet
    kMissing,   // FreeType cannot load it: no advance, nothing drawn
    kBlank,     // loaded, but no monochrome bitmap: advance only
    kRuns,      // the set's runs [firstRun, firstRun + runCount)
    kUncached,  // too large for the budget: rendered afresh when drawn
  };
  State state = kUnknown;
  std::int32_t advance = 0;  // whole pixels
  std::int32_t left = 0;     // bitmap offset from the pen on the baseline
  std::int32_t top = 0;
  std::uint32_t firstRun = 0;
  std::uint32_t runCount = 0;
  FT_UInt index = 0;
};

// The glyphs of one face at one pixel height in monochrome.
struct GlyphSet {
  FaceFile* file = nullptr;
  int px = 0;
  bool usable = false;  // the face took the size
  VerticalMetrics v;
  FT_Pos maxAdvance = 0;
  std::array<Glyph, 256> low{};  // U+0000 to U+00FF
  std::unordered_map<char32_t, Glyph> high;
  std::vector<Run> runs;
  std::size_t bytes = 0;  // what the glyphs and runs hold, for the budget
  std::uint64_t lastUse = 0;

  void Clear() {
    low.fill(Glyph{});
    std::unordered_map<char32_t, Glyph>().swap(high);
    std::vector<Run>().swap(runs);
    bytes = 0;
  }
};

// Appends the runs of set pixels of a monochrome bitmap to `out`.
void BitmapRuns(const FT_Bitmap& bm, std::vector<Run>& out) {
  for (unsigned row = 0; row < bm.rows; ++row) {
    const unsigned char* bits = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
    unsigned col = 0;
    while (col < bm.width) {
      if (!(bits[col >> 3] & (0x80 >> (col & 7)))) {
        ++col;
        continue;
      }
      const unsigned start = col;
      while (col < bm.width && (bits[col >> 3] & (0x80 >> (col & 7)))) ++col;
      out.push_back({static_cast<std::int32_t>(row), static_cast<std::int32_t>(start),
                     static_cast<std::int32_t>(col - start)});
    }
  }
}

void Plot(TPixelSurface& s, std::int64_t x, std::int64_t y, std::uint32_t rgb) {
  if (x < 0 || y < 0 || x >= s.Width || y >= s.Height) return;
  s.Pixels[static_cast<std::size_t>(y) * s.Width + static_cast<std::size_t>(x)] = rgb;
}

// Columns [xa, xb) of row y, clipped.
void Span(TPixelSurface& s, std::int64_t xa, std::int64_t xb, std::int64_t y, std::uint32_t rgb) {
  if (y < 0 || y >= s.Height) return;
  xa = std::max<std::int64_t>(xa, 0);
  xb = std::min<std::int64_t>(xb, s.Width);
  if (xa >= xb) return;
  std::fill_n(s.Pixels.data() + static_cast<std::size_t>(y) * s.Width + xa, xb - xa, rgb);
}

void BlitRuns(TPixelSurface& s, const Run* runs, std::size_t count, std::int64_t left, std::int64_t top,
              std::uint32_t rgb) {
  for (std::size_t i = 0; i < count; ++i) {
    const Run& r = runs[i];
    Span(s, left + r.col, left + r.col + r.len, top + r.row, rgb);
  }
}

void BlitBitmap(TPixelSurface& s, const FT_Bitmap& bm, std::int64_t left, std::int64_t top, std::uint32_t rgb) {
  for (unsigned row = 0; row < bm.rows; ++row) {
    const unsigned char* bits = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
    for (unsigned col = 0; col < bm.width; ++col) {
      if (bits[col >> 3] & (0x80 >> (col & 7))) Plot(s, left + col, top + row, rgb);
    }
  }
}

// Underline and strike-out: bars across [x, penX), as thick as the text's
// height allows.
void StyleBars(TPixelSurface& s, const TFont& font, const VerticalMetrics& v, std::int64_t x, std::int64_t baseline,
               std::int64_t penX, std::uint32_t rgb) {
  const int thickness = std::max(1, (v.ascent + v.descent) / 14);
  auto bar = [&](std::int64_t top) {
    for (int t = 0; t < thickness; ++t) Span(s, x, penX, top + t, rgb);
  };
  if (font.Style().Contains(fsUnderline)) bar(baseline + std::max(1, v.descent / 3));
  if (font.Style().Contains(fsStrikeOut)) bar(baseline - v.ascent / 3);
}

// The faces, the names resolved through the catalog and the glyph cache.
//
// One engine serves the whole process behind one mutex, held for the whole
// of each call, drawing included: FreeType faces must not be used from two
// threads at once, and glyph sets are filled while text is drawn. Two
// canvases used on two threads therefore take turns in here; a canvas is
// meant for one thread at a time anyway.
class Engine {
 public:
  ~Engine() {
    Reset();
    if (lib_) FT_Done_FreeType(lib_);
  }

  std::mutex& Mutex() { return mutex_; }

  void Reset() {
    sets_.clear();
    bytes_ = 0;
    ForgetMemo();
    for (auto& [key, file] : files_) {
      if (file.face) FT_Done_Face(file.face);
    }
    files_.clear();
    located_.clear();
  }

  // The face for `font` with its pixel height set on every call, as the
  // direct path does; null when none.
  FT_Face FaceFor(const TFont& font) {
    const FileKey* where = Locate(font);
    FaceFile* file = where ? Open(where->first, where->second) : nullptr;
    if (!file) return nullptr;
    if (!SetPixelHeight(*file, PixelHeight(font))) return nullptr;
    return file->face;
  }

  FaceFile* Open(const std::string& path, int index) {
    const auto key = std::make_pair(path, index);
    auto it = files_.find(key);
    if (it == files_.end()) {
      FaceFile file;
      if (!Library() || FT_New_Face(lib_, path.c_str(), index, &file.face) != 0) file.face = nullptr;
      it = files_.emplace(key, file).first;
    }
    return it->second.face ? &it->second : nullptr;
  }

  // The glyph set `font` draws with, null when it has no usable face. May
  // drop other sets (and the memory of this one) to keep within the budget,
  // so it is called once at the start of each text operation, before any
  // glyph of the set is looked at.
  GlyphSet* SetFor(const TFont& font) {
    const int px = PixelHeight(font);
    const std::uint8_t style = StyleKey(font);
    GlyphSet* set = nullptr;
    bool found = false;
    for (const Memo& m : memo_) {
      if (m.used && m.px == px && m.style == style && m.name == font.Name()) {
        set = m.set;
        found = true;
        break;
      }
    }
    if (!found) {
      set = Resolve(font, px);
      Memo& m = memo_[memoNext_];
      memoNext_ = (memoNext_ + 1) % memo_.size();
      m = {true, font.Name(), style, px, set};
    }
    if (!set) return nullptr;
    set->lastUse = ++clock_;
    Trim(set);
    return set->usable ? set : nullptr;
  }

  // The glyph of `cp` in `set`, rendered and cached on first use. The
  // reference stays valid until the next call.
  const Glyph& GlyphOf(GlyphSet& set, char32_t cp) {
    Glyph* slot = nullptr;
    if (cp < set.low.size()) {
      slot = &set.low[cp];
      if (slot->state != Glyph::kUnknown) return *slot;
    } else {
      auto it = set.high.find(cp);
      if (it != set.high.end()) return it->second;
    }
    Glyph g;
    if (!Render(set, cp, g)) {
      // The face refused its size: nothing to keep.
      scratch_ = g;
      return scratch_;
    }
    std::size_t cost = g.state == Glyph::kRuns ? scratchRuns_.size() * sizeof(Run) : 0;
    if (!slot) cost += kMapEntryBytes;
    if (bytes_ + cost > kGlyphBudget) {
      if (g.state == Glyph::kRuns) {
        g.state = Glyph::kUncached;
        g.runCount = 0;
        cost -= scratchRuns_.size() * sizeof(Run);
      }
      if (!slot && bytes_ + cost > kGlyphBudget) {
        scratch_ = g;
        return scratch_;
      }
    }
    if (g.state == Glyph::kRuns) {
      g.firstRun = static_cast<std::uint32_t>(set.runs.size());
      set.runs.insert(set.runs.end(), scratchRuns_.begin(), scratchRuns_.end());
    }
    set.bytes += cost;
    bytes_ += cost;
    if (slot) {
      *slot = g;
      return *slot;
    }
    return set.high.emplace(cp, g).first->second;
  }

  // Loads and renders glyph `index` of the set's face at the set's height;
  // the slot's bitmap is valid until the next FreeType call on the face.
  FT_GlyphSlot RenderDirect(GlyphSet& set, FT_UInt index) {
    if (set.file->px != set.px && !SetPixelHeight(*set.file, set.px)) return nullptr;
    if (FT_Load_Glyph(set.file->face, index, kLoadFlags) != 0) return nullptr;
    FT_GlyphSlot slot = set.file->face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
      return nullptr;
    }
    return slot;
  }

  const std::vector<Run>& Runs(const GlyphSet& set) const { return set.runs; }

  std::size_t Bytes() const { return bytes_; }

 private:
  struct Memo {
    bool used = false;
    String name;
    std::uint8_t style = 0;
    int px = 0;
    GlyphSet* set = nullptr;
  };

  using FileKey = std::pair<std::string, int>;                 // file, face index
  using SetKey = std::tuple<std::string, int, int, FT_Int32>;  // file, face index, pixels, load flags

  static int PixelHeight(const TFont& font) { return std::clamp(font.PixelHeight(), 1, kMaxPixelHeight); }

  static std::uint8_t StyleKey(const TFont& font) {
    return static_cast<std::uint8_t>((font.Style().Contains(fsBold) ? 1 : 0) |
                                     (font.Style().Contains(fsItalic) ? 2 : 0));
  }

  FT_Library Library() {
    if (!lib_ && FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
    return lib_;
  }

  // The face file and index the catalog gives for the font's name and
  // style; null when it gives none.
  const FileKey* Locate(const TFont& font) {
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
    return it->second.first.empty() ? nullptr : &it->second;
  }

  GlyphSet* Resolve(const TFont& font, int px) {
    const FileKey* where = Locate(font);
    FaceFile* file = where ? Open(where->first, where->second) : nullptr;
    if (!file) return nullptr;
    const SetKey key{where->first, where->second, px, kLoadFlags};
    auto it = sets_.find(key);
    if (it != sets_.end()) return it->second.get();
    if (sets_.size() >= kMaxGlyphSets) Evict(nullptr, 0, sets_.size() - kMaxGlyphSets + 1);
    auto set = std::make_unique<GlyphSet>();
    set->file = file;
    set->px = px;
    set->usable = SetPixelHeight(*file, px);
    if (set->usable) {
      set->v = Vertical(file->face);
      set->maxAdvance = file->face->size->metrics.max_advance;
    }
    return sets_.emplace(key, std::move(set)).first->second.get();
  }

  // Fills `g` for code point `cp`; `scratchRuns_` gets its runs. False when
  // the face does not take the set's size.
  bool Render(GlyphSet& set, char32_t cp, Glyph& g) {
    FT_Face face = set.file->face;
    g.index = FT_Get_Char_Index(face, cp);
    scratchRuns_.clear();
    if (set.file->px != set.px && !SetPixelHeight(*set.file, set.px)) {
      g.state = Glyph::kMissing;
      return false;
    }
    if (FT_Load_Glyph(face, g.index, kLoadFlags) != 0) {
      g.state = Glyph::kMissing;
      return true;
    }
    FT_GlyphSlot slot = face->glyph;
    g.advance = static_cast<std::int32_t>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
      g.state = Glyph::kBlank;
      return true;
    }
    g.state = Glyph::kRuns;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    BitmapRuns(slot->bitmap, scratchRuns_);
    g.runCount = static_cast<std::uint32_t>(scratchRuns_.size());
    return true;
  }

  // Keeps the cache within its budget: when it is three quarters full,
  // drops the sets used longest ago (never `current`) until it is half
  // full, and then empties `current` itself if it alone is that large.
  void Trim(GlyphSet* current) {
    if (bytes_ <= kGlyphBudget / 4 * 3) return;
    Evict(current, kGlyphBudget / 2, sets_.size());
    if (bytes_ > kGlyphBudget / 4 * 3) {
      bytes_ -= current->bytes;
      current->Clear();
    }
  }

  // Drops up to `count` sets, those used longest ago first and never
  // `keep`, stopping once the cache holds at most `target` bytes.
  void Evict(GlyphSet* keep, std::size_t target, std::size_t count) {
    std::vector<std::pair<std::uint64_t, SetKey>> order;
    for (const auto& [key, set] : sets_) {
      if (set.get() != keep) order.emplace_back(set->lastUse, key);
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [use, key] : order) {
      if (count == 0 || bytes_ <= target) break;
      auto it = sets_.find(key);
      bytes_ -= it->second->bytes;
      sets_.erase(it);
      --count;
    }
    ForgetMemo();
  }

  void ForgetMemo() {
    for (Memo& m : memo_) m = Memo{};
  }

  std::mutex mutex_;
  FT_Library lib_ = nullptr;
  std::map<FileKey, FaceFile> files_;
  std::map<std::tuple<String, bool, bool>, FileKey> located_;
  std::map<SetKey, std::unique_ptr<GlyphSet>> sets_;
  std::size_t bytes_ = 0;
  std::uint64_t clock_ = 0;
  // The last fonts asked for, so that a canvas drawing with the same font
  // again skips resolving its name.
  std::array<Memo, 8> memo_;
  std::size_t memoNext_ = 0;
  Glyph scratch_;
  std::vector<Run> scratchRuns_;
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

// The code point at text[i], advancing i past it; a surrogate half that is
// not part of a pair stands for itself.
inline char32_t CodePointAt(StringView text, std::size_t& i) {
  const char16_t c = text[i++];
  if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i++] - 0xDC00);
  }
  return c;
}

std::int64_t Advances(Engine& e, GlyphSet& set, StringView text) {
  std::int64_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Glyph& g = e.GlyphOf(set, CodePointAt(text, i));
    if (g.state != Glyph::kMissing) width += g.advance;
  }
  return width;
}

// --- the direct path: every glyph loaded and rendered on each call -------

template <class Fn>
void ForEachGlyph(FT_Face face, StringView text, Fn fn) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = NextCodePoint(text, i);
    const FT_UInt glyph = FT_Get_Char_Index(face, cp);
    fn(glyph);
  }
}

std::int64_t DirectAdvances(FT_Face face, StringView text) {
  std::int64_t width = 0;
  ForEachGlyph(face, text, [&](FT_UInt glyph) {
    if (FT_Load_Glyph(face, glyph, kLoadFlags) == 0) width += (face->glyph->advance.x + 32) >> 6;
  });
  return width;
}

}  // namespace

TSize MeasureText(const TFont& font, StringView text) {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.Mutex());
  GlyphSet* set = e.SetFor(font);
  if (!set) return {};
  return {ClampInt(Advances(e, *set, text)), set->v.ascent + set->v.descent};
}

TSize PaintText(TPixelSurface& surface, const TFont& font, std::int64_t x, std::int64_t y, StringView text,
                const std::uint32_t* boxRgb, const std::uint32_t* textRgb) {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.Mutex());
  GlyphSet* set = e.SetFor(font);
  if (!set) return {};
  const VerticalMetrics v = set->v;
  TSize size{0, v.ascent + v.descent};
  bool measured = false;
  if (boxRgb) {
    size.cx = ClampInt(Advances(e, *set, text));
    measured = true;
    const std::int64_t bottom = y + size.cy;
    for (std::int64_t row = std::max<std::int64_t>(y, 0); row < std::min<std::int64_t>(bottom, surface.Height);
         ++row) {
      Span(surface, x, x + size.cx, row, *boxRgb);
    }
  }
  if (!textRgb) {
    if (!measured) size.cx = ClampInt(Advances(e, *set, text));
    return size;
  }
  const std::uint32_t rgb = *textRgb;
  const std::int64_t baseline = y + v.ascent;
  std::int64_t penX = x;
  std::int64_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Glyph& g = e.GlyphOf(*set, CodePointAt(text, i));
    if (g.state == Glyph::kMissing) continue;
    width += g.advance;
    if (penX > surface.Width) continue;  // right of the surface: measured only
    if (g.state == Glyph::kRuns) {
      BlitRuns(surface, e.Runs(*set).data() + g.firstRun, g.runCount, penX + g.left, baseline - g.top, rgb);
    } else if (g.state == Glyph::kUncached) {
      const std::int32_t advance = g.advance;
      if (FT_GlyphSlot slot = e.RenderDirect(*set, g.index)) {
        BlitBitmap(surface, slot->bitmap, penX + slot->bitmap_left, baseline - slot->bitmap_top, rgb);
      }
      penX += advance;
      continue;
    }
    penX += g.advance;
  }
  if (!measured) size.cx = ClampInt(width);
  StyleBars(surface, font, v, x, baseline, penX, rgb);
  return size;
}

TTextMetric FontMetrics(const TFont& font) {
  TTextMetric tm;
  // The TrueType flag follows the format the catalog reports for the name.
  if (Screen().FontCatalog().FontFormat(font.Name()) == u"TrueType") tm.PitchAndFamily |= TMPF_TRUETYPE;
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.Mutex());
  GlyphSet* set = e.SetFor(font);
  if (!set) return tm;
  tm.Ascent = set->v.ascent;
  tm.Descent = set->v.descent;
  tm.Height = set->v.ascent + set->v.descent;
  tm.MaxCharWidth = static_cast<Integer>((set->maxAdvance + 63) >> 6);
  tm.AveCharWidth = ClampInt(Advances(e, *set, u"x"));
  return tm;
}

TSize MeasureTextDirect(const TFont& font, StringView text) {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.Mutex());
  FT_Face face = e.FaceFor(font);
  if (!face) return {};
  const VerticalMetrics v = Vertical(face);
  return {ClampInt(DirectAdvances(face, text)), v.ascent + v.descent};
}

TTextMetric FontMetricsDirect(const TFont& font) {
  TTextMetric tm;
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
  tm.AveCharWidth = ClampInt(DirectAdvances(face, u"x"));
  return tm;
}

void DrawTextDirect(TPixelSurface& surface, const TFont& font, std::int64_t x, std::int64_t y, StringView text,
                    std::uint32_t rgb) {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.Mutex());
  FT_Face face = e.FaceFor(font);
  if (!face) return;
  const VerticalMetrics v = Vertical(face);
  const std::int64_t baseline = y + v.ascent;
  std::int64_t penX = x;
  ForEachGlyph(face, text, [&](FT_UInt glyph) {
    if (penX > surface.Width) return;  // the rest lies right of the surface
    if (FT_Load_Glyph(face, glyph, kLoadFlags) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      BlitBitmap(surface, slot->bitmap, penX + slot->bitmap_left, baseline - slot->bitmap_top, rgb);
    }
    penX += (slot->advance.x + 32) >> 6;
  });
  StyleBars(surface, font, v, x, baseline, penX, rgb);
}

std::size_t GlyphCacheBytes() {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.Mutex());
  return e.Bytes();
}

std::size_t GlyphCacheBudget() { return kGlyphBudget; }

String FontFileFormat(const std::string& path, int faceIndex) {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.Mutex());
  FaceFile* file = e.Open(path, faceIndex);
  if (!file) return String();
  const char* format = FT_Get_Font_Format(file->face);
  return format ? FromUtf8(format) : String();
}

void ResetTextEngine() {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.Mutex());
  e.Reset();
}

}  // namespace qmx::detail

/*
 * Finds font families and files through a catalog backed by fontconfig, and keeps the process-wide
 * screen that caches a sorted list of family names without duplicates, taken from whichever
 * catalog is in place. Fonts() builds that list once from Families(). SetFontCatalog swaps the
 * catalog, drops the cached list and resets the text engine; ScopedFontCatalog uses this swap to
 * install a catalog and later put the old one back. The system catalog loads its fontconfig
 * configuration on first use and destroys it together with itself.
 */
#include "qmx/platform/screen.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "qmx/platform/internal/text_engine.h"
#include "qmx/platform/locale_case.h"

namespace qmx {

namespace {

// The catalog keeps a fontconfig configuration of its own: lookups do not
// depend on what the host program does with fontconfig's default one, and
// destroying the catalog releases everything fontconfig loaded for it.
class SystemFontCatalog : public TFontCatalog {
 public:
  SystemFontCatalog() = default;
  SystemFontCatalog(const SystemFontCatalog&) = delete;
  SystemFontCatalog& operator=(const SystemFontCatalog&) = delete;
  ~SystemFontCatalog() override {
    if (config_) FcConfigDestroy(config_);
  }

  std::vector<String> Families() override {
    std::vector<String> names;
    FcPattern* pattern = FcPatternCreate();
    // The object set asks only for family names; the cast gives the variadic list a terminator of
    // pointer type.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
    FcConfig* config = Config();
    // An empty pattern matches every font; if an allocation or the configuration failed, the list
    // comes back empty.
    FcFontSet* set = (config && pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
    if (set) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        // A font may carry several family names (its family and a legacy
        // name such as "... Condensed"); each is a name callers may use.
        for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k) {
          names.push_back(FromUtf8(reinterpret_cast<const char*>(family)));
        }
      }
      // The family strings point into the set's patterns, so the set is destroyed only after each
      // name has been converted to String.
      FcFontSetDestroy(set);
    }
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return names;
  }

  bool Locate(StringView family, bool bold, bool italic, std::string& path, int& faceIndex) override {
    const std::string name = ToUtf8(family);
    FcConfig* config = Config();
    if (!config) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Substitution fills in the properties FcFontMatch needs; the match is the closest font and
    // not only an exact family, so a missing family may yield a substitute.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    bool found = false;
    if (match) {
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // A match without an index is read as face 0, the first face in the file.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        path = reinterpret_cast<const char*>(file);
        faceIndex = index;
        found = true;
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
  }

  String FontFormat(StringView family) override {
    std::string path;
    int index = 0;
    // The format is judged on the regular upright face; when nothing matches, the result is an
    // empty string.
    if (!Locate(family, false, false, path, index)) return String();
    return detail::FontFileFormat(path, index);
  }

 private:
  // Loaded on first use; null when fontconfig cannot load a configuration
  // (then there are no fonts).
  FcConfig* Config() {
    // A failed load leaves config_ null, so the next call tries again.
    if (!config_) config_ = FcInitLoadConfigAndFonts();
    return config_;
  }

  FcConfig* config_ = nullptr;
};

}  // namespace

std::unique_ptr<TFontCatalog> CreateSystemFontCatalog() { return std::make_unique<SystemFontCatalog>(); }

TScreen::TScreen() = default;
TScreen::~TScreen() = default;

void TScreen::SetPixelsPerInch(Integer value) {
  if (value >= 1) FPixelsPerInch = value;
}

TFontCatalog& TScreen::FontCatalog() {
  // Also runs after SetFontCatalog(nullptr), which is how a null catalog stands for the system
  // one.
  if (!FCatalog) FCatalog = CreateSystemFontCatalog();
  return *FCatalog;
}

std::unique_ptr<TFontCatalog> TScreen::SetFontCatalog(std::unique_ptr<TFontCatalog> catalog) {
  std::unique_ptr<TFontCatalog> old = std::move(FCatalog);
  FCatalog = std::move(catalog);
  // The cached list came from the old catalog; dropping it makes the next Fonts() call read the
  // new one.
  FFonts.reset();
  detail::ResetTextEngine();
  return old;
}

const TStringList& TScreen::Fonts() {
  if (!FFonts) {
    std::vector<String> names = FontCatalog().Families();
    // A stable sort keeps names that are equal ignoring case in catalog order, so the first
    // spelling survives the removal below: Families {alpha, ALPHA} keeps alpha.
    std::stable_sort(names.begin(), names.end(),
                     [](const String& a, const String& b) { return LocaleCompareText(a, b) < 0; });
    auto list = std::make_unique<TStringList>();
    for (String& n : names) {
      // After sorting, names equal ignoring case sit next to each other, so comparing each name
      // with the last one kept removes every repeat.
      if (list->Count() > 0 && LocaleCompareText((*list)[list->Count() - 1], n) == 0) continue;
      list->Add(std::move(n));
    }
    list->SetSorted(true);
    FFonts = std::move(list);
  }
  return *FFonts;
}

TScreen& Screen() {
  // A function-local static, built on the first call; C++ initialises it once even when the first
  // calls are concurrent.
  static TScreen screen;
  return screen;
}

// The previous catalog moves into FSaved, and the destructor puts it back; if it was null, the
// system catalog is created again on next use.
ScopedFontCatalog::ScopedFontCatalog(std::unique_ptr<TFontCatalog> catalog)
    : FSaved(Screen().SetFontCatalog(std::move(catalog))) {}

ScopedFontCatalog::~ScopedFontCatalog() { Screen().SetFontCatalog(std::move(FSaved)); }

}  // namespace qmx

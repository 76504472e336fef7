// The screen: its resolution and the installed font families.
//
// `Screen().PixelsPerInch()` is 96 unless set otherwise. `Screen().Fonts()`
// lists the family names of the installed fonts, sorted and compared
// ignoring case. Both the list and the faces the canvas draws text with come
// from a font catalog: the system one asks fontconfig and FreeType; tests
// put their own in place with `ScopedFontCatalog`.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qmx/platform/scalar_types.h"
#include "qmx/platform/string.h"
#include "qmx/platform/string_list.h"

namespace qmx {

// Where fonts come from.
class TFontCatalog {
 public:
  virtual ~TFontCatalog() = default;

  // The installed family names (any order, duplicates allowed).
  virtual std::vector<String> Families() = 0;

  // The font file (and face index in it) that draws `family` in the given
  // style, or false when there is none. A catalog may substitute a similar
  // face for a family it does not have.
  virtual bool Locate(StringView family, bool bold, bool italic, std::string& path, int& faceIndex) = 0;

  // The format of the face that draws `family` ("TrueType", "CFF",
  // "Type 1", "PCF", ...), empty when unknown.
  virtual String FontFormat(StringView family) = 0;
};

// The catalog of the fonts installed on the system: fontconfig finds the
// families and files, FreeType reads the format.
std::unique_ptr<TFontCatalog> CreateSystemFontCatalog();

class TScreen {
 public:
  TScreen();
  ~TScreen();

  Integer PixelsPerInch() const { return FPixelsPerInch; }
  // Values below 1 are ignored.
  void SetPixelsPerInch(Integer value);

  // The installed family names, sorted ignoring case, each once; read from
  // the catalog on first use and after the catalog changed.
  const TStringList& Fonts();

  TFontCatalog& FontCatalog();
  // Puts `catalog` in place (null: the system catalog) and returns the one
  // used before.
  std::unique_ptr<TFontCatalog> SetFontCatalog(std::unique_ptr<TFontCatalog> catalog);

 private:
  Integer FPixelsPerInch = 96;
  std::unique_ptr<TFontCatalog> FCatalog;
  std::unique_ptr<TStringList> FFonts;
};

// The process's screen.
TScreen& Screen();

// Puts a font catalog in place for the lifetime of the object and restores
// the previous one afterwards.
class ScopedFontCatalog {
 public:
  explicit ScopedFontCatalog(std::unique_ptr<TFontCatalog> catalog);
  ~ScopedFontCatalog();
  ScopedFontCatalog(const ScopedFontCatalog&) = delete;
  ScopedFontCatalog& operator=(const ScopedFontCatalog&) = delete;

 private:
  std::unique_ptr<TFontCatalog> FSaved;
};

}  // namespace qmx

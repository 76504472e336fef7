// A font catalog with a fixed list of families, for tests that need fonts
// the system does not have (a bitmap font, a missing file).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qmx/platform/locale_case.h"
#include "qmx/platform/screen.h"

namespace qmx::testing {

class FakeFontCatalog : public TFontCatalog {
 public:
  struct Entry {
    String family;
    String format;     // what FontFormat reports
    std::string path;  // the font file; empty: no face to draw with
  };

  explicit FakeFontCatalog(std::vector<Entry> entries) : entries_(std::move(entries)) {}

  std::vector<String> Families() override {
    std::vector<String> names;
    for (const Entry& e : entries_) names.push_back(e.family);
    return names;
  }

  bool Locate(StringView family, bool, bool, std::string& path, int& faceIndex) override {
    const Entry* e = Find(family);
    if (!e || e->path.empty()) return false;
    path = e->path;
    faceIndex = 0;
    return true;
  }

  String FontFormat(StringView family) override {
    const Entry* e = Find(family);
    return e ? e->format : String();
  }

 private:
  const Entry* Find(StringView family) const {
    for (const Entry& e : entries_) {
      if (LocaleSameText(e.family, family)) return &e;
    }
    return nullptr;
  }

  std::vector<Entry> entries_;
};

}  // namespace qmx::testing

/*
 * Builds the fallback table of TextFinder and the lower-case table that every LocaleLowerFold
 * points into.
 */
#include "qmx/filesys/internal/text_finder.h"

#include <memory>

#include "qmx/platform/locale_case.h"

namespace qmx::detail {

TextFinder::TextFinder(String text) : text_(std::move(text)), fallback_(text_.size(), 0) {
  std::size_t k = 0;
  for (std::size_t i = 1; i < text_.size(); ++i) {
    while (k > 0 && text_[i] != text_[k]) k = fallback_[k - 1];
    if (text_[i] == text_[k]) ++k;
    fallback_[i] = k;
  }
}

LocaleLowerFold::LocaleLowerFold() {
  // A function-local static: it is built once, on first construction, and lives until the program
  // ends.
  static const std::unique_ptr<Char[]> table = [] {
    auto t = std::make_unique<Char[]>(0x10000);
    for (unsigned c = 0; c < 0x10000; ++c) t[c] = LocaleLowerChar(static_cast<Char>(c));
    return t;
  }();
  table_ = table.get();
}

}  // namespace qmx::detail

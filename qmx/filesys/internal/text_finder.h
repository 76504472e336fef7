// The first occurrence of a text in a line, in time linear in the line.
//
// A plain search that restarts at each position can take the length of the
// line times the length of the text ("aaa...ab" in a line of a's); the
// finder keeps, for every prefix of the text, how far it can fall back, so
// it looks at each character of the line once. Characters of the line may
// be folded on the way (to lower case, say) without a folded copy of the
// line being made.
#pragma once

#include <cstddef>
#include <vector>

#include "qmx/platform/string.h"

namespace qmx::detail {

class TextFinder {
 public:
  // `text` as it must appear after folding.
  explicit TextFinder(String text);

  bool Empty() const { return text_.empty(); }

  // The 1-based position in `line` where `text` begins, comparing
  // fold(line[i]) with the text; 0 when it does not occur or is empty.
  template <class Fold>
  std::size_t Find(StringView line, Fold fold) const {
    const std::size_t m = text_.size();
    if (m == 0 || line.size() < m) return 0;
    std::size_t j = 0;  // characters of the text matched so far
    for (std::size_t i = 0; i < line.size(); ++i) {
      const Char c = fold(line[i]);
      while (j > 0 && c != text_[j]) j = fallback_[j - 1];
      if (c == text_[j] && ++j == m) return i + 2 - m;
    }
    return 0;
  }

 private:
  String text_;
  // fallback_[k]: the length of the longest proper prefix of text_[0..k]
  // that is also a suffix of it.
  std::vector<std::size_t> fallback_;
};

// Character folds for TextFinder.
struct NoFold {
  Char operator()(Char c) const { return c; }
};
// A-Z to a-z, nothing else.
struct AsciiLowerFold {
  Char operator()(Char c) const { return c >= u'A' && c <= u'Z' ? static_cast<Char>(c + 32) : c; }
};
// The locale's lower case of each UTF-16 unit (surrogates unchanged), from a
// table made on first use.
struct LocaleLowerFold {
  LocaleLowerFold();
  Char operator()(Char c) const { return table_[c]; }

 private:
  const Char* table_;
};

}  // namespace qmx::detail

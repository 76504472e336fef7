// Splitting and joining names for the file-system walks. Library names
// ("X:\dir\") separate with `\`; host names ("/tmp/dir/") with `/`, and a
// walk keeps the style its caller started with.
#pragma once

#include "qmx/platform/string.h"

namespace qmx::detail {

// Index just past the folder part: after the last `\` or `/`, or after
// "X:"; 0 when there is no folder part.
inline std::size_t NameStartOf(StringView name) {
  const std::size_t sep = name.find_last_of(u"\\/");
  if (sep != StringView::npos) return sep + 1;
  if (name.size() >= 2 && name[1] == u':') return 2;
  return 0;
}

// True for a host name: no drive letter and no `\`.
inline bool IsHostStyle(StringView name) {
  return !(name.size() >= 2 && name[1] == u':') && name.find(u'\\') == StringView::npos;
}

// The separator that continues the folder part `dir`.
inline Char SeparatorFor(StringView dir) {
  if (!dir.empty() && (dir.back() == u'\\' || dir.back() == u':')) return u'\\';
  if (!dir.empty() && dir.back() == u'/') return u'/';
  return IsHostStyle(dir) ? u'/' : u'\\';
}

// `dir` ending with a separator of its style; "" stays "".
inline String WithTrailingSeparator(StringView dir) {
  String out(dir);
  if (!out.empty() && out.back() != u'\\' && out.back() != u'/') out += SeparatorFor(dir);
  return out;
}

}  // namespace qmx::detail

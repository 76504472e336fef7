// One percent-decoding pass written out plainly, for the tests and the fuzz
// target of URL decoding to compare against (URLDecode runs it twice).
// Header only, with no test framework, so that fuzz targets use it too.
#pragma once

#include <cstddef>

#include "qmx/platform/string.h"

namespace qmx::testing {

// Each "%" followed by two more characters that are both hex digits (either
// case) becomes the character of their value; everything else is copied.
inline String DecodePercentOncePlainly(const String& t) {
  auto hex = [](Char c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); };
  auto value = [](Char c) { return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10; };
  String out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'%' && i + 2 < t.size() && hex(t[i + 1]) && hex(t[i + 2])) {
      out.push_back(static_cast<Char>(value(t[i + 1]) * 16 + value(t[i + 2])));
      i += 2;
    } else {
      out.push_back(t[i]);
    }
  }
  return out;
}

}  // namespace qmx::testing

// The rule that makes every line break CR LF, written out plainly, for the
// tests and the fuzz target of the CR LF conversion to compare against.
// Header only, with no test framework, so that fuzz targets use it too.
#pragma once

#include <cstddef>
#include <string>

namespace qmx::testing {

// Every CR gets an LF after it unless one is there; the character after a
// CR is copied without being looked at.
inline std::string CrLfModel(const std::string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    out += in[i];
    if (in[i] != '\r') continue;
    if (i + 1 == in.size()) {
      out += '\n';
    } else {
      if (in[i + 1] != '\n') out += '\n';
      out += in[++i];
    }
  }
  return out;
}

}  // namespace qmx::testing

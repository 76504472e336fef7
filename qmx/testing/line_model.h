// The lines of a text, split plainly by the rule every line reader of the
// library follows, for the tests and fuzz targets to compare against.
// Header only, with no test framework, so that fuzz targets use it too.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qmx::testing {

// A line ends at CR LF, a lone LF or a lone CR; bytes after the last line
// end make one more line. The lines come without their line ends.
inline std::vector<std::string> ModelLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

}  // namespace qmx::testing

#include "qmx/colors/color_tables.h"

#include "qmx/colors/color_math.h"

namespace qmx {

String ObtainColorName(TColor color) {
  // The first row wins, so duplicated values get their classic names (Gray
  // before WebGray, Aqua before Cyan).
  for (std::size_t i = 0; i < AllQMXColors.size(); ++i) {
    if (AllQMXColors[i] == color) return String(AllQMXColorNames[i]);
  }
  return ColorToHexStr(color);
}

}  // namespace qmx

// qmx marks: draws every plot mark into a PNG picture.
#include <charconv>
#include <ostream>
#include <string>
#include <string_view>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/string.h"
#include "tools/qmx/shared/command.h"
#include "tools/qmx/shared/marks_picture.h"

namespace qmx::tool {
namespace {

// The largest enlargement accepted: a 17-pixel mark bitmap becomes at most 544 pixels wide.
constexpr Integer kMaxScale = 32;

bool ParseScale(const std::string& text, Integer& scale) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto r = std::from_chars(first, last, scale);
  // first != last refuses an empty text. Any trailing character leaves r.ptr short of last, and
  // "-3" parses but fails the range check of 1 to kMaxScale.
  return first != last && r.ec == std::errc() && r.ptr == last && scale >= 1 && scale <= kMaxScale;
}

// "#RRGGBB" to a TColor ($00BBGGRR).
bool ParseWebColor(const std::string& text, TColor& color) {
  if (text.size() != 7 || text[0] != '#') return false;
  std::uint32_t rgb = 0;
  const auto r = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
  if (r.ec != std::errc() || r.ptr != text.data() + 7) return false;
  // The web form has red in the high byte, while TColor has it in the low byte. For example,
  // #FF8000 reads as 0xFF8000 and becomes 0x008000FF, with green staying in place.
  color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  return true;
}

int RunMarks(const Args& args, std::ostream& out, std::ostream& err) {
  std::string file;
  Integer scale = 4;
  TColor color = 0x00000000;
  // An option that is the last argument has no value and falls to the error branch. A repeated
  // option keeps its last value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--out" && hasValue) {
      file = args[++i];
    } else if (a == "--scale" && hasValue) {
      if (!ParseScale(args[++i], scale)) {
        err << "qmx marks: the scale must be a whole number from 1 to " << kMaxScale << "\n";
        return 2;
      }
    } else if (a == "--color" && hasValue) {
      if (!ParseWebColor(args[++i], color)) {
        err << "qmx marks: the colour must be given as #RRGGBB\n";
        return 2;
      }
    } else {
      err << "qmx marks: unexpected argument '" << a << "' (see qmx marks --help)\n";
      return 2;
    }
  }
  if (file.empty()) {
    err << "qmx marks: --out FILE.png is required\n";
    return 2;
  }
  try {
    // Only the library's Exception is caught. The picture is drawn before the file is written, so
    // a bad path shows only after drawing.
    const auto picture = DrawMarksPicture(scale, color);
    picture->SaveToPng(FromUtf8(file));
    out << "wrote " << file << " (" << picture->Width() << " x " << picture->Height() << " pixels)\n";
  } catch (const Exception& e) {
    err << "qmx marks: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

QMX_COMMAND("marks", "draw every plot mark into a PNG picture",
            "usage: qmx marks --out FILE.png [--scale N] [--color #RRGGBB]\n\n"
            "Draws the plot marks 0 to 51 and a few character marks (52 '4', 65 'A',\n"
            "120 'x', 128 the euro sign, 200 '0', 209 '9') in a labelled grid. Each\n"
            "mark is rendered as the 17 x 17 bitmap CreateMarkAsBitmap makes with a\n"
            "margin of 5 and shown with every pixel enlarged N times (default 4, at\n"
            "most 32), framed in grey, in the given colour (default #000000).\n\n"
            "Exits 1 when the file cannot be written, 2 on a usage error.\n",
            &RunMarks);

}  // namespace qmx::tool

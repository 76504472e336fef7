// Drives the raster canvas with a script of drawing operations (lines,
// rectangles, ellipses, polygons, pens, brushes, plot marks, frames and
// device-independent pixels from the input) at any coordinates.
//
// Property: clipping never changes what is visible. The script runs on a
// 16 x 16 bitmap and, with every coordinate moved by (16, 16), on a 48 x 48
// bitmap; the middle of the large one must equal the small one pixel for
// pixel. Any read or write outside a surface is caught by the sanitizers,
// and coordinates far outside must not make drawing slow.
#include <array>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qmx/decorations/plot_marks.h"
#include "qmx/platform/bitmap.h"

namespace {

using qmx::Integer;
using qmx::TBitmap;
using qmx::TCanvas;
using qmx::TColor;
using qmx::TPoint;

constexpr Integer kShift = 16;
constexpr std::array<TColor, 4> kColors = {0x00000000, 0x000000FF, 0x00FF8000, qmx::clNone};

struct Op {
  std::uint8_t kind;
  std::array<Integer, 12> v;  // coordinates and values
  std::uint8_t count;         // polygon points
  std::vector<std::uint8_t> bytes;
};

Integer Coordinate(FuzzedDataProvider& fdp) {
  // Mostly near the surfaces, sometimes anywhere the exact arithmetic covers.
  if (fdp.ConsumeBool()) return fdp.ConsumeIntegralInRange<Integer>(-40, 60);
  return fdp.ConsumeIntegralInRange<Integer>(-(1 << 27), 1 << 27);
}

std::vector<Op> ReadScript(FuzzedDataProvider& fdp) {
  std::vector<Op> ops;
  while (fdp.remaining_bytes() > 0 && ops.size() < 24) {
    Op op{};
    op.kind = fdp.ConsumeIntegralInRange<std::uint8_t>(0, 10);
    for (Integer& x : op.v) x = Coordinate(fdp);
    op.count = fdp.ConsumeIntegralInRange<std::uint8_t>(0, 6);
    if (op.kind == 9) op.bytes = fdp.ConsumeBytes<std::uint8_t>(fdp.ConsumeIntegralInRange<std::size_t>(0, 200));
    ops.push_back(std::move(op));
  }
  return ops;
}

void Run(TCanvas& c, const std::vector<Op>& ops, Integer d) {
  c.MoveTo(d, d);  // the pen starts at the origin, moved like everything else
  for (const Op& op : ops) {
    const auto& v = op.v;
    switch (op.kind) {
      case 0: c.MoveTo(v[0] + d, v[1] + d); break;
      case 1: c.LineTo(v[0] + d, v[1] + d); break;
      case 2: c.Rectangle(v[0] + d, v[1] + d, v[2] + d, v[3] + d); break;
      case 3: c.Ellipse(v[0] + d, v[1] + d, v[2] + d, v[3] + d); break;
      case 4: {
        std::vector<TPoint> pts;
        for (int i = 0; i < op.count; ++i) pts.push_back({v[2 * i] + d, v[2 * i + 1] + d});
        c.Polygon(pts);
        break;
      }
      case 5:
        c.Pen().SetWidth(static_cast<Integer>(static_cast<std::uint32_t>(v[0]) % 40));
        c.Pen().SetColor(kColors[static_cast<std::uint32_t>(v[1]) % kColors.size()]);
        break;
      case 6: c.Pen().SetStyle(static_cast<qmx::TPenStyle>(static_cast<std::uint32_t>(v[0]) % 7)); break;
      case 7:
        c.Brush().SetStyle(static_cast<std::uint32_t>(v[0]) % 2 ? qmx::bsClear : qmx::bsSolid);
        c.Brush().SetColor(kColors[static_cast<std::uint32_t>(v[1]) % kColors.size()]);
        break;
      case 8: qmx::DrawMarkOnCanvas(c, static_cast<qmx::Byte>(static_cast<std::uint32_t>(v[0]) % 52), v[1] + d, v[2] + d); break;
      case 9: {
        // A header from the first 40 bytes (when there are that many), the
        // rest as pixels.
        std::vector<std::uint8_t> info(op.bytes.begin(), op.bytes.begin() + std::min<std::size_t>(40, op.bytes.size()));
        std::vector<std::uint8_t> bits(op.bytes.begin() + info.size(), op.bytes.end());
        if (info.size() == 40) {
          info[0] = 40;  // keep the header plausible often enough to get past the checks
          info[1] = info[2] = info[3] = 0;
        }
        qmx::StretchDIBits(c, v[0] + d, v[1] + d, v[2] % 64, v[3] % 64, v[4] % 8, v[5] % 8, v[6] % 8, v[7] % 8, bits,
                           info, qmx::DIB_RGB_COLORS, qmx::SRCCOPY);
        break;
      }
      case 10:
        qmx::DrawFrame(c, static_cast<qmx::TFrameStyle>(static_cast<std::uint32_t>(v[4]) % 7), v[0] + d, v[1] + d,
                       v[2] + d, v[3] + d, 0x00FFFFFF, 0x00E0E0E0, 0x00808080, 0x00404040, 0x000000FF);
        break;
      default: break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const std::vector<Op> ops = ReadScript(fdp);
  TBitmap small, large;
  small.SetSize(16, 16);
  large.SetSize(48, 48);
  Run(small.Canvas(), ops, 0);
  Run(large.Canvas(), ops, kShift);
  for (Integer y = 0; y < 16; ++y) {
    for (Integer x = 0; x < 16; ++x) QMX_FUZZ_CHECK(small.Pixel(x, y) == large.Pixel(x + kShift, y + kShift));
  }
  return 0;
}

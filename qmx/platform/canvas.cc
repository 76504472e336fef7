#include "qmx/platform/canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "qmx/platform/internal/text_engine.h"
#include "qmx/platform/screen.h"

namespace qmx {

namespace {

__extension__ typedef __int128 Int128;  // exact products of 64-bit coordinates

// Classic default values of the system colours, by index (the low byte of
// $FF0000nn). An index beyond the table draws black.
constexpr std::array<std::uint32_t, 31> kSystemColors = {{
    0x00C8D0D4,  //  0 scroll bar
    0x00A56E3A,  //  1 background
    0x006A240A,  //  2 active caption
    0x00808080,  //  3 inactive caption
    0x00C8D0D4,  //  4 menu
    0x00FFFFFF,  //  5 window
    0x00000000,  //  6 window frame
    0x00000000,  //  7 menu text
    0x00000000,  //  8 window text
    0x00FFFFFF,  //  9 caption text
    0x00C8D0D4,  // 10 active border
    0x00C8D0D4,  // 11 inactive border
    0x00808080,  // 12 application workspace
    0x006A240A,  // 13 highlight
    0x00FFFFFF,  // 14 highlight text
    0x00C8D0D4,  // 15 button face
    0x00808080,  // 16 button shadow
    0x00808080,  // 17 grey text
    0x00000000,  // 18 button text
    0x00C8D0D4,  // 19 inactive caption text
    0x00FFFFFF,  // 20 button highlight
    0x00404040,  // 21 3-D dark shadow
    0x00C8D0D4,  // 22 3-D light
    0x00000000,  // 23 info text
    0x00E1FFFF,  // 24 info background
    0x00B5B5B5,  // 25 hot light
    0x00F0CAA6,  // 26 gradient active caption
    0x00C0C0C0,  // 27 gradient inactive caption
    0x006A240A,  // 28 menu highlight
    0x00C8D0D4,  // 29 menu bar
    0x00000000,  // 30 spare
}};

Int128 FloorDiv128(Int128 a, Int128 b) {
  Int128 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

Int128 CeilDiv128(Int128 a, Int128 b) { return -FloorDiv128(-a, b); }

// The on/off runs of the dashed styles, in pixels along the line.
std::span<const int> DashPattern(TPenStyle style) {
  static constexpr int kDash[] = {18, 6};
  static constexpr int kDot[] = {3, 3};
  static constexpr int kDashDot[] = {9, 6, 3, 6};
  static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  switch (style) {
    case psDash: return kDash;
    case psDot: return kDot;
    case psDashDot: return kDashDot;
    case psDashDotDot: return kDashDotDot;
    default: return {};
  }
}

bool DashOn(std::span<const int> pattern, std::int64_t pos) {
  if (pattern.empty()) return true;
  int total = 0;
  for (int run : pattern) total += run;
  int p = static_cast<int>(((pos % total) + total) % total);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (p < pattern[i]) return i % 2 == 0;
    p -= pattern[i];
  }
  return true;
}

// Horizontal extent of an ellipse row: the pixels i of row j whose centres
// lie in the ellipse inscribed in the box [x1, x2) x [y1, y2).
struct Span {
  std::int64_t lo = 1;
  std::int64_t hi = 0;  // empty when lo > hi
  bool Empty() const { return lo > hi; }
  bool Contains(std::int64_t i) const { return i >= lo && i <= hi; }
};

struct EllipseBox {
  std::int64_t x1, y1, x2, y2;  // x1 < x2, y1 < y2
};

// Pixel (i, j) is inside when, with ox = 2i + 1 - (x1 + x2) and
// oy = 2j + 1 - (y1 + y2) (twice the offset of its centre from the box
// centre), ox^2 h^2 + oy^2 w^2 <= w^2 h^2. The row's half-width is found by
// a floating estimate corrected with exact arithmetic, so the shape is
// exactly symmetric.
Span EllipseRow(const EllipseBox& b, std::int64_t j) {
  const std::int64_t w = b.x2 - b.x1;
  const std::int64_t h = b.y2 - b.y1;
  const std::int64_t oy = 2 * j + 1 - (b.y1 + b.y2);
  if (oy < -h || oy > h) return {};
  // Boxes this large are clamped by the caller to keep the products in range.
  const Int128 w2 = static_cast<Int128>(w) * w;
  const Int128 h2 = static_cast<Int128>(h) * h;
  const Int128 rest = w2 * h2 - static_cast<Int128>(oy) * oy * w2;
  if (rest < 0) return {};
  auto fits = [&](std::int64_t ox) { return static_cast<Int128>(ox) * ox * h2 <= rest; };
  // Largest ox with the parity of w (ox = 2i + 1 - x1 - x2) that fits.
  const long double est = std::sqrt(static_cast<long double>(rest) / static_cast<long double>(h2));
  std::int64_t m = static_cast<std::int64_t>(est);
  const std::int64_t parity = (1 - b.x1 - b.x2) & 1;  // parity of ox
  if (((m & 1) != parity)) --m;
  while (m + 2 <= w && fits(m + 2)) m += 2;
  while (m >= 0 && !fits(m)) m -= 2;
  if (m < 0) return {};
  // ox in [-m, m] -> i = (ox + x1 + x2 - 1) / 2
  return {(-m + b.x1 + b.x2 - 1) / 2, (m + b.x1 + b.x2 - 1) / 2};
}

// Sets `n` pixels from `p` on to `rgb`, 64 bytes per step: left to itself
// the compiler makes a loop of 4-byte stores of std::fill, several times
// slower on long rows.
void FillPixels(std::uint32_t* p, std::size_t n, std::uint32_t rgb) {
  typedef std::uint32_t Pixels4 __attribute__((vector_size(16)));
  const Pixels4 four = {rgb, rgb, rgb, rgb};
  for (; n >= 16; n -= 16, p += 16) {
    std::memcpy(p, &four, sizeof four);
    std::memcpy(p + 4, &four, sizeof four);
    std::memcpy(p + 8, &four, sizeof four);
    std::memcpy(p + 12, &four, sizeof four);
  }
  for (; n >= 4; n -= 4, p += 4) std::memcpy(p, &four, sizeof four);
  for (; n > 0; --n) *p++ = rgb;
}

}  // namespace

bool ResolveColor(TColor color, std::uint32_t& rgb) {
  if (color == clNone) return false;
  if (color == clDefault) {
    rgb = 0;
    return true;
  }
  if ((color & 0xFF000000u) == clSystemColorBase) {
    const std::uint32_t index = color & 0xFFu;
    rgb = index < kSystemColors.size() ? kSystemColors[index] : 0;
    return true;
  }
  rgb = color & 0x00FFFFFFu;
  return true;
}

// The drawing routines of a canvas, with the surface's bounds at hand.
class TCanvasPainter {
 public:
  explicit TCanvasPainter(TCanvas& c) : c_(c), s_(*c.FSurface) {}

  void Plot(std::int64_t x, std::int64_t y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= s_.Width || y >= s_.Height) return;
    s_.Pixels[static_cast<std::size_t>(y) * s_.Width + static_cast<std::size_t>(x)] = rgb;
  }

  // Fills columns [xa, xb] of row y (clipped).
  void HSpan(std::int64_t xa, std::int64_t xb, std::int64_t y, std::uint32_t rgb) {
    if (y < 0 || y >= s_.Height) return;
    xa = std::max<std::int64_t>(xa, 0);
    xb = std::min<std::int64_t>(xb, s_.Width - 1);
    if (xa > xb) return;
    FillPixels(Row(y) + xa, static_cast<std::size_t>(xb - xa + 1), rgb);
  }

  // Fills columns [xa, xb] of rows [ya, yb] (clipped); rows as wide as the
  // surface are filled as one stretch of memory.
  void Block(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb, std::uint32_t rgb) {
    ya = std::max<std::int64_t>(ya, 0);
    yb = std::min<std::int64_t>(yb, s_.Height - 1);
    xa = std::max<std::int64_t>(xa, 0);
    xb = std::min<std::int64_t>(xb, s_.Width - 1);
    if (ya > yb || xa > xb) return;
    const auto width = static_cast<std::size_t>(xb - xa + 1);
    if (width == static_cast<std::size_t>(s_.Width)) {
      FillPixels(Row(ya), width * static_cast<std::size_t>(yb - ya + 1), rgb);
      return;
    }
    for (std::int64_t y = ya; y <= yb; ++y) FillPixels(Row(y) + xa, width, rgb);
  }

  std::uint32_t* Row(std::int64_t y) { return s_.Pixels.data() + static_cast<std::size_t>(y) * s_.Width; }

  bool PenVisible(std::uint32_t& rgb) const {
    return c_.FPen.Style() != psClear && ResolveColor(c_.FPen.Color(), rgb);
  }
  bool BrushVisible(std::uint32_t& rgb) const {
    return c_.FBrush.Style() == bsSolid && ResolveColor(c_.FBrush.Color(), rgb);
  }

  // The segment a -> b without b, with the pen; `dashPos` counts the steps
  // drawn since the pattern started and is advanced by the segment's length.
  void Segment(TPoint a, TPoint b, std::int64_t& dashPos) {
    std::uint32_t rgb;
    const std::int64_t dx = static_cast<std::int64_t>(b.X) - a.X;
    const std::int64_t dy = static_cast<std::int64_t>(b.Y) - a.Y;
    const std::int64_t adx = dx < 0 ? -dx : dx;
    const std::int64_t ady = dy < 0 ? -dy : dy;
    const std::int64_t n = std::max(adx, ady);  // steps, end point left out
    if (!PenVisible(rgb)) {
      dashPos += n;
      return;
    }
    const std::int64_t w = c_.FPen.Width();
    const std::int64_t h0 = (w - 1) / 2;
    if (n == 0) {
      if (w > 1) Block(a.X - h0, a.Y - h0, a.X - h0 + w - 1, a.Y - h0 + w - 1, rgb);
      return;
    }
    const bool xMajor = adx >= ady;
    const std::int64_t major0 = xMajor ? a.X : a.Y;
    const std::int64_t minor0 = xMajor ? a.Y : a.X;
    const std::int64_t smaj = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const std::int64_t smin = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const std::int64_t dmin = xMajor ? ady : adx;
    // Step k (0 <= k < n) is at major0 + smaj k, minor0 + smin r(k), r(k)
    // the nearest minor value. A half goes towards the end with the smaller
    // major coordinate, so a line covers the same pixels whichever way it is
    // drawn and mirrored lines stay mirrored.
    const std::int64_t half = smaj > 0 ? n - 1 : n;
    auto minorAt = [&](std::int64_t k) {
      return minor0 + smin * static_cast<std::int64_t>(
                                 FloorDiv128(static_cast<Int128>(2) * k * dmin + half, static_cast<Int128>(2) * n));
    };
    const std::int64_t majorLimit = xMajor ? s_.Width : s_.Height;
    // Only steps whose (widened) major coordinate can touch the surface.
    const std::int64_t lo = -h0 - w;
    const std::int64_t hi = majorLimit + w;
    std::int64_t k0 = 0, k1 = n - 1;
    if (smaj > 0) {
      k0 = std::max<std::int64_t>(k0, lo - major0);
      k1 = std::min<std::int64_t>(k1, hi - major0);
    } else {
      k0 = std::max<std::int64_t>(k0, major0 - hi);
      k1 = std::min<std::int64_t>(k1, major0 - lo);
    }
    const std::span<const int> pattern = w == 1 ? DashPattern(c_.FPen.Style()) : std::span<const int>();
    if (w == 1) {
      for (std::int64_t k = k0; k <= k1; ++k) {
        if (!DashOn(pattern, dashPos + k)) continue;
        const std::int64_t maj = major0 + smaj * k;
        const std::int64_t mn = minorAt(k);
        if (xMajor) Plot(maj, mn, rgb); else Plot(mn, maj, rgb);
      }
    } else if (k0 <= k1) {
      // The union of w x w squares: for each major coordinate c, the steps
      // whose square covers c form a run, and their minor values a range.
      const std::int64_t cFirst = std::min(major0 + smaj * k0, major0 + smaj * k1) - h0;
      const std::int64_t cLast = std::max(major0 + smaj * k0, major0 + smaj * k1) - h0 + w - 1;
      for (std::int64_t c = std::max<std::int64_t>(cFirst, 0); c <= std::min(cLast, majorLimit - 1); ++c) {
        // Squares at major m cover m - h0 .. m - h0 + w - 1.
        const std::int64_t mLo = c + h0 - (w - 1);
        const std::int64_t mHi = c + h0;
        std::int64_t ka, kb;
        if (smaj > 0) {
          ka = mLo - major0;
          kb = mHi - major0;
        } else {
          ka = major0 - mHi;
          kb = major0 - mLo;
        }
        ka = std::max(ka, k0);
        kb = std::min(kb, k1);
        if (ka > kb) continue;
        const std::int64_t ma = minorAt(ka), mb = minorAt(kb);
        const std::int64_t from = std::min(ma, mb) - h0;
        const std::int64_t to = std::max(ma, mb) - h0 + w - 1;
        if (xMajor) {
          for (std::int64_t y = std::max<std::int64_t>(from, 0); y <= std::min<std::int64_t>(to, s_.Height - 1); ++y) {
            Plot(c, y, rgb);
          }
        } else {
          HSpan(from, to, c, rgb);
        }
      }
    }
    dashPos += n;
  }

  // The closed path through `points` with the pen, from its own pattern start.
  void ClosedPath(std::span<const TPoint> points) {
    std::int64_t dash = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      Segment(points[i], points[(i + 1) % points.size()], dash);
    }
  }

  void Rectangle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2) return;
    std::uint32_t rgb;
    if (BrushVisible(rgb)) Block(x1, y1, x2 - 1, y2 - 1, rgb);
    if (!PenVisible(rgb)) return;
    const std::int64_t w = c_.FPen.Width();
    if (c_.FPen.Style() == psInsideFrame && w > 1) {
      // The outline's path moves inwards so that the squares end at the box.
      const std::int64_t ax = x1 + (w - 1) / 2, bx = x2 - 1 - w / 2;
      const std::int64_t ay = y1 + (w - 1) / 2, by = y2 - 1 - w / 2;
      if (ax >= bx || ay >= by) {
        Block(x1, y1, x2 - 1, y2 - 1, rgb);
        return;
      }
      Outline(ax, ay, bx, by);
      return;
    }
    Outline(x1, y1, x2 - 1, y2 - 1);
  }

  // The outline through the corners (l, t) .. (r, b), all inclusive.
  void Outline(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    const TPoint p[4] = {Pt(l, t), Pt(r, t), Pt(r, b), Pt(l, b)};
    if (l == r || t == b) {
      // A one-pixel-wide box: its path folds onto itself, so draw it once
      // and add the far end the path leaves out.
      std::int64_t dash = 0;
      Segment(p[0], p[2], dash);
      Segment(p[2], p[2], dash);
      std::uint32_t rgb;
      if (c_.FPen.Width() == 1 && PenVisible(rgb) && DashOn(DashPattern(c_.FPen.Style()), dash)) Plot(r, b, rgb);
      return;
    }
    ClosedPath(p);
  }

  void Ellipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2) return;
    std::uint32_t rgb;
    const EllipseBox box{x1, y1, x2, y2};
    if (BrushVisible(rgb)) FillEllipse(box, rgb);
    if (!PenVisible(rgb)) return;
    const std::int64_t w = c_.FPen.Width();
    if (w == 1) {
      Ring(box, rgb);
      return;
    }
    EllipseBox outer = box;
    if (c_.FPen.Style() != psInsideFrame) {
      const std::int64_t h0 = (w - 1) / 2;
      outer = {x1 - h0, y1 - h0, x2 - h0 + w - 1, y2 - h0 + w - 1};
    }
    const EllipseBox inner{outer.x1 + w, outer.y1 + w, outer.x2 - w, outer.y2 - w};
    const bool hasInner = inner.x1 < inner.x2 && inner.y1 < inner.y2;
    Ring(outer, rgb);
    for (std::int64_t j = std::max<std::int64_t>(outer.y1, 0); j < std::min<std::int64_t>(outer.y2, s_.Height); ++j) {
      const Span o = EllipseRow(outer, j);
      if (o.Empty()) continue;
      const Span in = hasInner ? EllipseRow(inner, j) : Span{};
      if (in.Empty()) {
        HSpan(o.lo, o.hi, j, rgb);
      } else {
        HSpan(o.lo, in.lo - 1, j, rgb);
        HSpan(in.hi + 1, o.hi, j, rgb);
      }
    }
  }

  void FillEllipse(const EllipseBox& box, std::uint32_t rgb) {
    for (std::int64_t j = std::max<std::int64_t>(box.y1, 0); j < std::min<std::int64_t>(box.y2, s_.Height); ++j) {
      const Span s = EllipseRow(box, j);
      if (!s.Empty()) HSpan(s.lo, s.hi, j, rgb);
    }
  }

  // The pixels of the ellipse that have a 4-neighbour outside it.
  void Ring(const EllipseBox& box, std::uint32_t rgb) {
    for (std::int64_t j = std::max<std::int64_t>(box.y1, 0); j < std::min<std::int64_t>(box.y2, s_.Height); ++j) {
      const Span s = EllipseRow(box, j);
      if (s.Empty()) continue;
      const Span up = EllipseRow(box, j - 1);
      const Span down = EllipseRow(box, j + 1);
      // Interior pixels: inside the row's ends and in both neighbour rows.
      std::int64_t ia = s.lo + 1, ib = s.hi - 1;
      if (up.Empty() || down.Empty()) {
        ia = 1;
        ib = 0;
      } else {
        ia = std::max({ia, up.lo, down.lo});
        ib = std::min({ib, up.hi, down.hi});
      }
      if (ia > ib) {
        HSpan(s.lo, s.hi, j, rgb);
      } else {
        HSpan(s.lo, ia - 1, j, rgb);
        HSpan(ib + 1, s.hi, j, rgb);
      }
    }
  }

  // Even-odd fill sampled at the pixel positions: on row y, pixel x is inside
  // when a ray from it to the left crosses the outline an odd number of
  // times (an edge counts on rows ymin <= y < ymax).
  void FillPolygon(std::span<const TPoint> pts, std::uint32_t rgb) {
    std::int64_t ymin = std::numeric_limits<std::int64_t>::max(), ymax = std::numeric_limits<std::int64_t>::min();
    for (const TPoint& p : pts) {
      ymin = std::min<std::int64_t>(ymin, p.Y);
      ymax = std::max<std::int64_t>(ymax, p.Y);
    }
    ymin = std::max<std::int64_t>(ymin, 0);
    ymax = std::min<std::int64_t>(ymax, s_.Height);
    std::vector<std::int64_t> xs;
    for (std::int64_t y = ymin; y < ymax; ++y) {
      xs.clear();
      for (std::size_t i = 0; i < pts.size(); ++i) {
        const TPoint a = pts[i], b = pts[(i + 1) % pts.size()];
        if (a.Y == b.Y) continue;
        const TPoint lo = a.Y < b.Y ? a : b, hi = a.Y < b.Y ? b : a;
        if (y < lo.Y || y >= hi.Y) continue;
        // First pixel at or right of the crossing: ceil(x of the crossing).
        const Int128 num = static_cast<Int128>(y - lo.Y) * (static_cast<std::int64_t>(hi.X) - lo.X);
        const Int128 den = static_cast<std::int64_t>(hi.Y) - lo.Y;
        xs.push_back(lo.X + static_cast<std::int64_t>(CeilDiv128(num, den)));
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t i = 0; i + 1 < xs.size(); i += 2) HSpan(xs[i], xs[i + 1] - 1, y, rgb);
    }
  }

 private:
  static TPoint Pt(std::int64_t x, std::int64_t y) {
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
  }

  TCanvas& c_;
  TPixelSurface& s_;
};

namespace {

// Ellipse boxes far larger than any surface are pulled in so that the exact
// arithmetic stays within 128 bits; the visible part keeps its shape only
// approximately then, which no real drawing reaches.
constexpr std::int64_t kEllipseLimit = std::int64_t{1} << 28;

std::int64_t ClampCoord(std::int64_t v) { return std::clamp(v, -kEllipseLimit, kEllipseLimit); }

}  // namespace

TCanvas::TCanvas(TPixelSurface* surface, bool isPrinterCanvas, Integer pixelsPerInch)
    : FSurface(surface), FIsPrinterCanvas(isPrinterCanvas) {
  FFont.SetPixelsPerInch(pixelsPerInch > 0 ? pixelsPerInch : Screen().PixelsPerInch());
}

TRect TCanvas::ClipRect() const { return {0, 0, FSurface->Width, FSurface->Height}; }

TColor TCanvas::Pixel(Integer x, Integer y) const {
  if (x < 0 || y < 0 || x >= FSurface->Width || y >= FSurface->Height) return clNone;
  return FSurface->Pixels[static_cast<std::size_t>(y) * FSurface->Width + static_cast<std::size_t>(x)];
}

void TCanvas::SetPixel(Integer x, Integer y, TColor color) {
  std::uint32_t rgb;
  if (ResolveColor(color, rgb)) TCanvasPainter(*this).Plot(x, y, rgb);
}

void TCanvas::MoveTo(Integer x, Integer y) {
  FPenPos = {x, y};
  FDashPos = 0;
}

void TCanvas::LineTo(Integer x, Integer y) {
  TCanvasPainter(*this).Segment(FPenPos, {x, y}, FDashPos);
  FPenPos = {x, y};
}

void TCanvas::Rectangle(Integer x1, Integer y1, Integer x2, Integer y2) {
  TCanvasPainter(*this).Rectangle(x1, y1, x2, y2);
}

void TCanvas::Ellipse(Integer x1, Integer y1, Integer x2, Integer y2) {
  TCanvasPainter(*this).Ellipse(ClampCoord(x1), ClampCoord(y1), ClampCoord(x2), ClampCoord(y2));
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  if (points.size() < 2) return;
  TCanvasPainter p(*this);
  std::uint32_t rgb;
  if (p.BrushVisible(rgb)) p.FillPolygon(points, rgb);
  p.ClosedPath(points);
}

void TCanvas::FillRect(const TRect& rect) {
  TCanvasPainter p(*this);
  std::uint32_t rgb;
  if (!p.BrushVisible(rgb)) return;
  std::int64_t x1 = rect.Left, x2 = rect.Right, y1 = rect.Top, y2 = rect.Bottom;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  p.Block(x1, y1, x2 - 1, y2 - 1, rgb);
}

void TCanvas::DrawMask(Integer x, Integer y, std::span<const TMaskRun> runs, TColor color) {
  std::uint32_t rgb;
  if (!ResolveColor(color, rgb)) return;
  TCanvasPainter p(*this);
  for (const TMaskRun& r : runs) {
    const std::int64_t from = static_cast<std::int64_t>(x) + r.Column;
    p.HSpan(from, from + r.Length - 1, static_cast<std::int64_t>(y) + r.Row, rgb);
  }
}

void TCanvas::SetPenState(TPoint penPos, std::int64_t dashPosition) {
  FPenPos = penPos;
  FDashPos = dashPosition;
}

TSize TCanvas::TextExtent(StringView text) { return detail::MeasureText(FFont, text); }

TTextMetric TCanvas::TextMetrics() { return detail::FontMetrics(FFont); }

void TCanvas::TextOut(Integer x, Integer y, StringView text) {
  // One pass of the text engine measures the text, fills its box with a
  // solid brush and draws the glyphs.
  std::uint32_t box, ink;
  const bool fill = TCanvasPainter(*this).BrushVisible(box);
  const bool draw = ResolveColor(FFont.Color(), ink);
  if (!fill && !draw) return;
  const TSize size = detail::PaintText(*FSurface, FFont, x, y, text, fill ? &box : nullptr, draw ? &ink : nullptr);
  if (!draw) return;
  FPenPos = {static_cast<Integer>(std::clamp<std::int64_t>(static_cast<std::int64_t>(x) + size.cx, INT32_MIN, INT32_MAX)),
             y};
}

}  // namespace qmx

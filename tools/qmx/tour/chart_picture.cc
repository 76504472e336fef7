/*
 * Renders a 720 by 440 chart from the library's decoration objects. It draws a grid and axes,
 * series lines with their plot marks and a legend, the crosshair, the text label, and a raised
 * frame. The result holds the bitmap and the pixel geometry used to draw it: the plot rectangle,
 * every series point, the crosshair point, the crosshair's time text and the label box. Dates and
 * times follow the TDTLabel's order, separators, year length and time format. Horizontally,
 * positions are day indexes spread across the plot; vertically, values 0 to 100 fill the plot
 * height.
 */
#include "tools/qmx/tour/chart_picture.h"

#include <algorithm>
#include <cstdio>

#include "qmx/decorations/plot_marks.h"
#include "qmx/foundation/tables.h"

namespace qmx::tool {
namespace {

constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kBlack = 0x00000000;
constexpr TColor kGrid = 0x00D8D8D8;
constexpr TColor kFace = 0x00F4F0EC;  // the chart's background around the plot

// Keeps the last two digits, zero-padded: 2024 gives "24" and 7 gives "07".
std::string Two(int v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", v % 100);
  return text;
}

// The date part of a time label (no year on the axis ticks).
std::string FormatDate(const TDTLabel& format, const ChartTime& t, bool withYear) {
  // A separator of 0 means the default, '/'.
  const char sep = format.DateSeparator() == 0 ? '/' : static_cast<char>(format.DateSeparator());
  const std::string month =
      format.MonthName() ? ToUtf8(MonthShort[lgEnglish][t.month].ToString()) : Two(t.month);
  std::string year;
  // The year stays empty when it is not wanted or for any other year length, and the join below
  // skips empty parts. For example, with DDMMYY, '.', YY and 5 December 2024, the date is
  // "05.12.24"; without the year it is "05.12".
  if (withYear && format.YearLength() == ylYY) year = Two(t.year);
  if (withYear && format.YearLength() == ylYYYY) year = std::to_string(t.year);
  std::vector<std::string> parts;
  switch (format.DateOrder()) {
    case doMMDDYY: parts = {month, Two(t.day), year}; break;
    case doDDMMYY: parts = {Two(t.day), month, year}; break;
    case doYYMMDD: parts = {year, month, Two(t.day)}; break;
  }
  std::string text;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!text.empty()) text += sep;
    text += p;
  }
  return text;
}

// In am/pm form, hour 0 shows as 12 am and 13:05 shows as "1:05 pm".
std::string FormatTime(const TDTLabel& format, const ChartTime& t) {
  const char sep = format.TimeSeparator() == 0 ? ':' : static_cast<char>(format.TimeSeparator());
  switch (format.TimeFormat()) {
    case tfHHhMM: return Two(t.hour) + "h" + Two(t.minute);
    case tfAMPM: {
      const int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
      return std::to_string(h12) + sep + Two(t.minute) + (t.hour < 12 ? " am" : " pm");
    }
    case tfHHMMSS: break;
  }
  // The HHMMSS format, for example "13:05:00".
  return Two(t.hour) + sep + Two(t.minute) + sep + Two(t.second);
}

// Text on a box: background and border as given (clNone: none), text in
// the canvas font's colour.
void BoxedText(TCanvas& c, const TRect& box, const String& text, TColor background, TColor border) {
  // clNone turns the fill or the outline off through a clear brush or pen. Afterwards the pen goes
  // back to solid and the brush to clear, so the text draws without a background.
  c.Brush().SetStyle(background == clNone ? bsClear : bsSolid);
  c.Brush().SetColor(background);
  c.Pen().SetStyle(border == clNone ? psClear : psSolid);
  c.Pen().SetColor(border);
  c.Pen().SetWidth(1);
  c.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
  c.Pen().SetStyle(psSolid);
  c.Brush().SetStyle(bsClear);
  c.TextOut(box.Left + 4, box.Top + 2, text);
}

}  // namespace

// The date with its year, a space, then the time.
std::string FormatChartTime(const TDTLabel& format, const ChartTime& t) {
  return FormatDate(format, t, true) + " " + FormatTime(format, t);
}

ChartPicture DrawChartPicture(const std::vector<ChartSeries>& series, const ChartTime& first,
                              const TCustomTextLabel& label, const TCrossHair& cross, const TDTLabel& timeFormat) {
  ChartPicture out;
  out.bitmap = std::make_unique<TBitmap>();
  TBitmap& b = *out.bitmap;
  b.SetSize(720, 440);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(kFace);
  c.FillRect(c.ClipRect());
  c.Font().SetName(u"DejaVu Sans");
  c.Font().SetSize(9);
  c.Font().SetColor(kBlack);

  const TRect plot{70, 44, 690, 380};
  out.plot = plot;
  c.Brush().SetColor(kWhite);
  c.FillRect(plot);
  std::size_t days = 0;
  for (const ChartSeries& s : series) days = std::max(days, s.values.size());
  // At least 2, so the divisor n-1 in xOf is never zero.
  const int n = static_cast<int>(std::max<std::size_t>(days, 2));
  // Each side keeps a 20-pixel inset. With n=10, day 0 is at x 90, day 9 is at x 670, and day 3 is
  // at 90+193=283.
  auto xOf = [&](double day) { return plot.Left + 20 + static_cast<int>(day * (plot.Right - plot.Left - 40) / (n - 1) + 0.5); };
  // Each side keeps a 12-pixel inset. Value 0 is at y 368 and 100 is at y 56; value 50 gives
  // 380-12-156 = 212.
  auto yOf = [&](double v) { return plot.Bottom - 12 - static_cast<int>(v * (plot.Bottom - plot.Top - 24) / 100 + 0.5); };

  // Grid, axes, ticks and numbers.
  c.Brush().SetStyle(bsClear);
  for (int v = 0; v <= 100; v += 20) {
    const int y = yOf(v);
    c.Pen().SetColor(kGrid);
    c.Pen().SetStyle(psDot);
    c.MoveTo(plot.Left + 1, y);
    c.LineTo(plot.Right - 1, y);
    c.Pen().SetStyle(psSolid);
    c.Pen().SetColor(kBlack);
    c.MoveTo(plot.Left - 6, y);
    c.LineTo(plot.Left, y);
    const String number = FromUtf8(std::to_string(v));
    const TSize size = c.TextExtent(number);
    c.TextOut(plot.Left - 9 - size.cx, y - size.cy / 2, number);
  }
  // Even days get a 7-pixel tick and a date without year. Odd days get a 4-pixel tick only.
  for (int d = 0; d < n; ++d) {
    const int x = xOf(d);
    c.MoveTo(x, plot.Bottom);
    c.LineTo(x, plot.Bottom + (d % 2 == 0 ? 7 : 4));
    if (d % 2 != 0) continue;
    const ChartTime t{first.year, first.month, first.day + d, 0, 0, 0};
    const String tick = FromUtf8(FormatDate(timeFormat, t, false));
    const TSize size = c.TextExtent(tick);
    c.TextOut(x - size.cx / 2, plot.Bottom + 9, tick);
  }
  c.Pen().SetColor(kBlack);
  c.MoveTo(plot.Left, plot.Top);
  c.LineTo(plot.Left, plot.Bottom);
  c.LineTo(plot.Right, plot.Bottom);
  const String axisTitle = FromUtf8("December " + std::to_string(first.year) + ", daily at " +
                                    FormatTime(timeFormat, first));
  c.TextOut((plot.Left + plot.Right - c.TextWidth(axisTitle)) / 2, plot.Bottom + 28, axisTitle);

  // The series: lines between the points, a mark on each; their names with
  // their marks above the plot.
  int legendX = plot.Left;
  // In the legend, each entry's mark sits 4 pixels in and its name 14 pixels in. The next entry
  // starts 24 pixels after the name.
  for (const ChartSeries& s : series) {
    c.Pen().SetColor(s.color);
    c.Brush().SetStyle(bsSolid);
    DrawMarkOnCanvas(c, s.mark, legendX + 4, 24);
    c.Brush().SetStyle(bsClear);
    const String name = FromUtf8(s.name);
    c.TextOut(legendX + 14, 24 - c.TextHeight(name) / 2, name);
    legendX += 14 + c.TextWidth(name) + 24;
  }
  // Points are kept in out.points in series order, matching the input.
  for (const ChartSeries& s : series) {
    std::vector<TPoint> points;
    for (std::size_t i = 0; i < s.values.size(); ++i) {
      points.push_back({xOf(static_cast<double>(i)), yOf(s.values[i])});
    }
    c.Pen().SetColor(s.color);
    c.Pen().SetWidth(1);
    for (std::size_t i = 1; i < points.size(); ++i) {
      c.MoveTo(points[i - 1].X, points[i - 1].Y);
      c.LineTo(points[i].X, points[i].Y);
    }
    c.Brush().SetStyle(bsSolid);
    for (const TPoint& p : points) DrawMarkOnCanvas(c, s.mark, p.X, p.Y);
    out.points.push_back(std::move(points));
  }

  // The crosshair at its position, in its colour, line style and width.
  out.crossAt = {xOf(cross.PosX()), yOf(cross.PosY())};
  if (cross.Mode() != chOff) {
    c.Pen().SetColor(cross.Color());
    c.Pen().SetStyle(cross.LineType());
    c.Pen().SetWidth(std::max<Integer>(cross.LineWid(), 1));
    c.Brush().SetStyle(bsClear);
    const TPoint at = out.crossAt;
    // chCrossBox draws both lines and the box, while chBox draws only the box.
    if (cross.Mode() == chHoriz || cross.Mode() == chBoth || cross.Mode() == chCrossBox) {
      c.MoveTo(plot.Left + 1, at.Y);
      c.LineTo(plot.Right, at.Y);
    }
    if (cross.Mode() == chVert || cross.Mode() == chBoth || cross.Mode() == chCrossBox) {
      c.MoveTo(at.X, plot.Top);
      c.LineTo(at.X, plot.Bottom);
    }
    if (cross.Mode() == chCrossBox || cross.Mode() == chBox) c.Rectangle(at.X - 8, at.Y - 8, at.X + 9, at.Y + 9);
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(1);
    // Its time, from the day index and the axis's time of day.
    const int dayIndex = static_cast<int>(cross.PosX() + 0.5);
    const ChartTime t{first.year, first.month, first.day + dayIndex, first.hour, first.minute, first.second};
    out.crossText = FormatChartTime(timeFormat, t);
    const String text = FromUtf8(out.crossText);
    const TSize size = c.TextExtent(text);
    // The time box is centred on the crosshair but kept inside the plot, with its left edge at
    // least 2 pixels in and its right edge at most 2 pixels short of plot.Right.
    const int left = std::clamp<int>(at.X - (size.cx + 8) / 2, plot.Left + 2, plot.Right - size.cx - 10);
    BoxedText(c, {left, plot.Top + 4, left + size.cx + 8, plot.Top + 8 + size.cy}, text, kWhite, cross.Color());
  }

  // The text label: data or pixel coordinates as its attach mode says,
  // aligned on that point, drawn in its mode.
  if (label.Visible() && label.Mode() != tlOff) {
    // Axes attached to data go through xOf and yOf, and the other axes take PosX or PosY as
    // pixels.
    const bool dataX = label.AttachDat() == tlamBoth || label.AttachDat() == tlamXOnly;
    const bool dataY = label.AttachDat() == tlamBoth || label.AttachDat() == tlamYOnly;
    const int x = dataX ? xOf(label.PosX()) : static_cast<int>(label.PosX());
    const int y = dataY ? yOf(label.PosY()) : static_cast<int>(label.PosY());
    c.Font().Assign(label.Font());
    const TSize size = c.TextExtent(label.Caption());
    const int w = size.cx + 8, h = size.cy + 4;
    // By default the box is centred on the point horizontally and sits above it, with its bottom
    // edge at y.
    int left = x - w / 2;
    if (label.Alignment() == taLeftJustify) left = x;
    if (label.Alignment() == taRightJustify) left = x - w;
    int top = y - h;
    if (label.VertAlignment() == vaTop) top = y;
    if (label.VertAlignment() == vaCenter) top = y - h / 2;
    out.labelBox = {left, top, left + w, top + h};
    // A transparent label passes clNone, so BoxedText draws no fill.
    const TColor background = label.Transparent() ? clNone : label.ColorBkg();
    switch (label.Mode()) {
      // The shadow is filled first, shifted by ShadowDx and ShadowDy, so the box drawn next covers
      // its overlap.
      case tlShadow:
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(label.ColorShadow());
        c.FillRect({left + label.ShadowDx(), top + label.ShadowDy(), left + w + label.ShadowDx(),
                    top + h + label.ShadowDy()});
        BoxedText(c, out.labelBox, label.Caption(), background, label.ColorBrd());
        break;
      case tlBox: BoxedText(c, out.labelBox, label.Caption(), background, label.ColorBrd()); break;
      // The underline runs along the box's bottom row in the border colour.
      case tlUnderline:
        BoxedText(c, out.labelBox, label.Caption(), background, clNone);
        c.Pen().SetColor(label.ColorBrd());
        c.MoveTo(left, top + h - 1);
        c.LineTo(left + w, top + h - 1);
        break;
      default: BoxedText(c, out.labelBox, label.Caption(), background, clNone); break;
    }
  }

  // The chart raised in its frame.
  DrawFrame(c, fsRaised, 0, 0, b.Width() - 1, b.Height() - 1, kWhite, 0x00E3E3E3, 0x00A0A0A0, 0x00696969, kBlack);
  return out;
}

}  // namespace qmx::tool

// A chart drawn on the library's canvas, as a chart component draws the
// decoration objects it owns: axes with ticks and numbers, two data series
// with plot marks, a text label on the plot, a crosshair at a data point
// with its date/time label, all in a frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qmx/decorations/crosshair.h"
#include "qmx/decorations/dt_label.h"
#include "qmx/decorations/text_label.h"
#include "qmx/platform/bitmap.h"

namespace qmx::tool {

// A moment of the chart's time axis.
struct ChartTime {
  int year, month, day, hour, minute, second;
};

// `t` written as `format` says: the date in its order with its separator
// ('/' when the separator is 0), the year in 0, 2 or 4 digits, the month as
// its English short name when MonthName is set; then the time in the
// format's form ("14:05:00", "14h05", "2:05 pm").
std::string FormatChartTime(const TDTLabel& format, const ChartTime& t);

// One series: its values (one per day of the axis), its mark and colour.
struct ChartSeries {
  std::string name;
  std::vector<double> values;
  Byte mark;
  TColor color;
};

struct ChartPicture {
  std::unique_ptr<TBitmap> bitmap;
  TRect plot;                              // the plot area
  std::vector<std::vector<TPoint>> points;  // each series' points in pixels
  TRect labelBox;                          // the text label's box
  TPoint crossAt;                          // where the crosshair's lines meet
  std::string crossText;                   // its date/time label
};

// Draws `series` over the days from `first` on (one value per day, at the
// time of `first`), y from 0 to 100, with `label` placed at its position
// (data coordinates where its attach mode says so, pixels otherwise),
// `cross` at its position (x: day index, y: value) and its time written in
// the form `timeFormat` gives.
ChartPicture DrawChartPicture(const std::vector<ChartSeries>& series, const ChartTime& first,
                              const TCustomTextLabel& label, const TCrossHair& cross, const TDTLabel& timeFormat);

}  // namespace qmx::tool

// Tour step: chart decorations. Two text labels are written into one XML
// file and read back one after the other; a crosshair and a date/time label
// show their notification rules.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qmx/decorations/crosshair.h"
#include "qmx/decorations/dt_label.h"
#include "qmx/decorations/text_label.h"
#include "qmx/platform/font.h"
#include "qmx/platform/text_file.h"
#include "tools/qmx/tour/chart_picture.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Reads the whole file in binary mode. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A chart as a chart component draws it with the three settings objects:
// the label marks the first series' maximum, the crosshair sits on a point
// of the second series and its time is written as the date/time label says.
void DrawChart(TourContext& tour) {
  // Fourteen values per series, one per day. The y axis runs from 0 to 100, so every value fits.
  const std::vector<ChartSeries> series = {
      {"series 1 (mark 9)", {22, 30, 41, 55, 68, 79, 84, 76, 63, 51, 44, 40, 37, 35}, 9, 0x00C04000},
      {"series 2 (mark 24)", {71, 66, 60, 52, 47, 45, 43, 48, 55, 61, 58, 52, 49, 50}, 24, 0x000030C0},
  };
  const std::vector<double>& first = series[0].values;
  // max_element returns the first maximum: 84 at index 6. The label therefore gets the caption
  // "maximum 84", x 6 and y 89 in data coordinates.
  const auto peak = std::max_element(first.begin(), first.end());
  TCustomTextLabel label;
  label.SetTxtLblCaption(FromUtf8("maximum " + std::to_string(static_cast<int>(*peak))));
  label.SetTxtLblScreenPos(tlamBoth);  // both coordinates are data
  label.SetTxtLblPosX(static_cast<double>(peak - first.begin()));
  label.SetTxtLblPosY(*peak + 5);
  label.SetTxtLblMode(tlShadow);
  label.SetTxtLblShadowDx(3);
  label.SetTxtLblShadowDy(3);
  label.SetTxtLblColorBkg(0x00C0F0FF);
  TFont font;
  font.SetName(u"DejaVu Sans");
  font.SetSize(10);
  font.SetStyle({fsBold});
  label.SetTxtLblFont(font);
  TCrossHair cross;
  cross.SetCrossHMode(chBoth);
  cross.SetCrossHColor(0x00008000);
  cross.SetCrossHLineType(psDash);
  cross.SetCrossHLineWid(1);
  // Day index 9 of series 2, value 61. The time label therefore shows the tenth day of the first
  // day's month at the same time of day, as the check below expects.
  cross.SetPos(9, series[1].values[9]);
  TDTLabel format;
  format.SetDAteOrder(doDDMMYY);
  format.SetDateSeparator(u' ');
  format.SetMonthName(true);
  format.SetYearLength(ylYYYY);
  format.SetTimeFormat(tfHHMMSS);
  format.SetTimeSeparator(u':');
  const ChartPicture chart = DrawChartPicture(series, {2026, 12, 1, 12, 0, 0}, label, cross, format);
  const TBitmap& b = *chart.bitmap;

  // What the picture must show, read back from its pixels.
  bool marksThere = true;
  for (std::size_t s = 0; s < series.size(); ++s) {
    for (const TPoint& p : chart.points[s]) {
      // Marks under either crosshair line are skipped, because the dashed lines are drawn over
      // them.
      if (p.X == chart.crossAt.X || p.Y == chart.crossAt.Y) continue;  // the crosshair's lines lie on top
      // Each mark must colour its centre and the pixel two to the left and two below.
      marksThere &= b.Pixel(p.X, p.Y) == series[s].color && b.Pixel(p.X - 2, p.Y + 2) == series[s].color;
    }
  }
  tour.Check(marksThere, "the data points of both series carry their marks in the series colours");
  int crossPixels = 0;
  // Counts pixels in the crosshair colour down the vertical line's column. A dash pattern gives
  // more than a third of the plot height but not all of it.
  for (Integer y = chart.plot.Top; y < chart.plot.Bottom; ++y) crossPixels += b.Pixel(chart.crossAt.X, y) == cross.Color();
  tour.Check(crossPixels > (chart.plot.Bottom - chart.plot.Top) / 3 && crossPixels < chart.plot.Bottom - chart.plot.Top,
             "the crosshair's vertical line is dashed in its colour (" + std::to_string(crossPixels) + " pixels)");
  const TRect box = chart.labelBox;
  // The border sits at the box corner and the background one pixel inside. The shadow, offset by 3
  // and 3, shows one pixel beyond the bottom right corner.
  tour.Check(b.Pixel(box.Left, box.Top) == label.ColorBrd() && b.Pixel(box.Left + 1, box.Top + 1) == label.ColorBkg() &&
                 b.Pixel(box.Right + 1, box.Bottom + 1) == label.ColorShadow(),
             "the label has its border, background and shadow colours");
  // PosX is 6, the index of the marked point. Pixel y grows downwards, so the box bottom must lie
  // at least 3 pixels above that point.
  tour.Check(box.Bottom <= chart.points[0][static_cast<std::size_t>(label.PosX())].Y - 3,
             "the label stands above the maximum it marks");
  tour.Line("crosshair time label: " + chart.crossText);
  tour.Check(chart.crossText == "10 Dec 2026 12:00:00", "the crosshair's time is written day, month name, year");
  const std::string name = "chart.png";
  // The PNG is saved into the tour folder, and the picture record passes its name and size to the
  // page.
  b.SaveToPng(FromUtf8((tour.Folder() / name).string()));
  tour.Picture({name,
                "a chart drawn on the library's canvas: two series with plot marks, a text label with a shadow, a "
                "dashed crosshair with its date/time label, in a raised frame",
                {}, b.Width(), b.Height()});
}

void RunDecorationsStep(TourContext& tour) {
  // Two labels, the second with a header line and a caption of two lines.
  TCustomTextLabel peak;
  peak.SetTxtLblCaption(u"Peak");
  TFont arial;
  arial.SetName(u"Arial");
  peak.SetTxtLblFont(arial);
  TCustomTextLabel note;
  note.SetTxtLblPosX(-0.25);
  note.SetTxtLblPosY(9.9996);
  note.SetTxtLblCaption(u"baseline\nshifted");
  note.SetTxtLblColorBkg(0xFF00000F);  // a system colour: its low 24 bits are written
  note.SetTxtLblLayer(3);
  note.SetTxtLblAlignment(taLeftJustify);
  note.SetTxtLblTranspar(true);

  const std::filesystem::path file = tour.Folder() / "labels.xml";
  {
    TextFile f(FromUtf8(file.string()));
    f.Rewrite();
    peak.WriteToOpenXMLFile(f, false, u"lbl1", 2);
    note.WriteToOpenXMLFile(f, true, u"Note", 2);
    f.Close();
  }
  const std::string bytes = ReadAll(file);
  tour.Line("wrote labels.xml (" + std::to_string(bytes.size()) + " bytes, two elements)");
  tour.Check(bytes.find("    <posxy x= 1.000E+0002 y= 1.000E+0001 />\r\n") != std::string::npos,
             "positions in the 12-character form: 100 is ' 1.000E+0002'");
  // At four significant digits 9.9996 becomes 10.000, so the label reads back with PosY equal to
  // 10.
  tour.Check(bytes.find("<posxy x=-2.500E-0001 y= 1.000E+0001 />") != std::string::npos,
             "-0.25 is '-2.500E-0001', 9.9996 rounds up to ' 1.000E+0001'");
  tour.Check(bytes.find("bg=$00000F") != std::string::npos, "the system colour $FF00000F is written as 00000F");

  // A second TextFile reads the elements in file order. Each ReadFromOpenXMLFile continues after
  // the element the previous call read.
  TextFile f(FromUtf8(file.string()));
  f.Reset();
  TCustomTextLabel first, second, third;
  int events = 0;
  // Only `second` counts notifications. The check expects a single one for a whole element read.
  second.OnChange = [&](TObject*) { ++events; };
  // With an empty id the first element is accepted, here the one written as lbl1.
  const bool firstOk = first.ReadFromOpenXMLFile(f, u"");
  // The id "NOTE" must match the element written as "Note".
  const bool secondOk = second.ReadFromOpenXMLFile(f, u"NOTE");
  const bool thirdOk = third.ReadFromOpenXMLFile(f, u"");
  tour.Line(std::string("read back: first ") + (firstOk ? "found" : "missing") + ", second " +
            (secondOk ? "found" : "missing") + ", a third " + (thirdOk ? "found" : "not found"));
  tour.Check(firstOk && first.Caption() == u"Peak" && first.PosX() == 100, "the first label comes back");
  tour.Check(secondOk && second.Caption() == u"baseline\nshifted" && second.PosX() == -0.25 && second.PosY() == 10 &&
                 second.ColorBkg() == 0x00000F && second.Layer() == 3 && second.Alignment() == taLeftJustify &&
                 second.Transparent(),
             "the second label comes back by its id in another letter case");
  tour.Check(events == 1, "reading fires OnChange once");
  tour.Check(!thirdOk, "after the last element nothing more is found");

  // A crosshair clamps its layer; SetPos notifies only on a real move.
  TCrossHair cross;
  int crossEvents = 0;
  cross.OnChange = [&](TObject*) { ++crossEvents; };
  // The two events the check expects are the layer change and the move to (1.5, 2). SetPos(0, 0)
  // is expected to stay silent as a move to the same place.
  cross.SetCrossHLayer(5);
  cross.SetPos(0, 0);
  cross.SetPos(1.5, 2);
  tour.Line("crosshair: layer " + std::to_string(cross.Layer()) + ", " + std::to_string(crossEvents) + " events");
  tour.Check(cross.Layer() == 2 && crossEvents == 2, "layer 5 clamps to 2; SetPos to the same place is silent");

  // A date/time label ignores unchanged separators.
  TDTLabel dt;
  int dtEvents = 0;
  dt.OnChange = [&](TObject*) { ++dtEvents; };
  // The first call changes the separator and notifies; the repeat of '.' must not. Together with
  // the time format that makes two events.
  dt.SetDateSeparator(u'.');
  dt.SetDateSeparator(u'.');
  dt.SetTimeFormat(tfHHMMSS);
  tour.Check(dtEvents == 2, "an unchanged separator is silent, the time format always notifies");

  // Drawn last, so the chart's checks and picture follow the label, crosshair and date/time checks
  // in this section.
  DrawChart(tour);
}

}  // namespace

// Order 100 runs this step after the colour step at 90 and before the CPU step at 140.
QMX_TOUR_STEP(100, "Decorations: text labels in XML, crosshair, date/time label", &RunDecorationsStep);

}  // namespace qmx::tool

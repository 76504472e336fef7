// Tour step: chart decorations. Two text labels are written into one XML
// file and read back one after the other; a crosshair and a date/time label
// show their notification rules.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "qmx/decorations/crosshair.h"
#include "qmx/decorations/dt_label.h"
#include "qmx/decorations/text_label.h"
#include "qmx/platform/font.h"
#include "qmx/platform/text_file.h"
#include "tools/qmx/command.h"

namespace qmx::tool {
namespace {

// Returns the file's raw bytes, CR LF included, so the checks can search the exact text.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
  // Each coordinate has a sign-or-blank, one digit, three decimals and a four-digit exponent: 12
  // characters.
  tour.Check(bytes.find("    <posxy x= 1.000E+0002 y= 1.000E+0001 />\r\n") != std::string::npos,
             "positions in the 12-character form: 100 is ' 1.000E+0002'");
  tour.Check(bytes.find("<posxy x=-2.500E-0001 y= 1.000E+0001 />") != std::string::npos,
             "-0.25 is '-2.500E-0001', 9.9996 rounds up to ' 1.000E+0001'");
  tour.Check(bytes.find("bg=$00000F") != std::string::npos, "the system colour $FF00000F is written as 00000F");

  // Every read continues where the one before it stopped: first takes lbl1, second takes Note, and
  // third finds no element left.
  TextFile f(FromUtf8(file.string()));
  f.Reset();
  TCustomTextLabel first, second, third;
  int events = 0;
  // Only second counts OnChange events; the check expects one event for a whole read.
  second.OnChange = [&](TObject*) { ++events; };
  const bool firstOk = first.ReadFromOpenXMLFile(f, u"");
  const bool secondOk = second.ReadFromOpenXMLFile(f, u"NOTE");
  const bool thirdOk = third.ReadFromOpenXMLFile(f, u"");
  tour.Line(std::string("read back: first ") + (firstOk ? "found" : "missing") + ", second " +
            (secondOk ? "found" : "missing") + ", a third " + (thirdOk ? "found" : "not found"));
  tour.Check(firstOk && first.Caption() == u"Peak" && first.PosX() == 100, "the first label comes back");
  // PosY comes back as 10, not 9.9996, because only three decimals were written; the colour comes
  // back without its high byte.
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
  // The check expects layer 2 after asking for 5.
  cross.SetCrossHLayer(5);
  // Two events are expected in all across the layer change and both SetPos calls; the check text
  // counts SetPos(0, 0) as silent.
  cross.SetPos(0, 0);
  cross.SetPos(1.5, 2);
  tour.Line("crosshair: layer " + std::to_string(cross.Layer()) + ", " + std::to_string(crossEvents) + " events");
  tour.Check(cross.Layer() == 2 && crossEvents == 2, "layer 5 clamps to 2; SetPos to the same place is silent");

  // A date/time label ignores unchanged separators.
  TDTLabel dt;
  int dtEvents = 0;
  dt.OnChange = [&](TObject*) { ++dtEvents; };
  // Of the two equal settings, at most one notifies; with SetTimeFormat the check expects two
  // events in all.
  dt.SetDateSeparator(u'.');
  dt.SetDateSeparator(u'.');
  dt.SetTimeFormat(tfHHMMSS);
  tour.Check(dtEvents == 2, "an unchanged separator is silent, the time format always notifies");
}

}  // namespace

// Registers RunDecorationsStep under the title shown.
QMX_TOUR_STEP(100, "Decorations: text labels in XML, crosshair, date/time label", &RunDecorationsStep);

}  // namespace qmx::tool

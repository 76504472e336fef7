// Tour step: the number and value formatters on a set of sample values,
// written as a table into format.txt, with a few results checked against
// their documented texts.
#include <charconv>
#include <iterator>
#include <string>

#include "qmx/platform/string.h"
#include "qmx/strings/format.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Brackets show where a field starts and ends, blanks included.
std::string Field(const String& s) {
  std::string f = "[";
  f += ToUtf8(s);
  f += ']';
  return f;
}

// The shortest text that reads back as x, for the row labels.
std::string Shortest(double x) {
  // 32 characters hold any double in its shortest form. to_chars writes the shortest text that
  // reads back as the same value without a terminator, hence the end pointer.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

// Longer texts are kept whole, so a wide field shifts the rest of its row.
std::string Pad(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// The expected text is added to the message only on a mismatch.
void CheckText(TourContext& tour, const String& got, std::string_view call, std::string_view expected) {
  const std::string text = ToUtf8(got);
  tour.Check(text == expected, std::string(call) + " = \"" + text + "\"" +
                                   (text == expected ? "" : " (expected \"" + std::string(expected) + "\")"));
}

void RunFormatTour(TourContext& tour) {
  // The samples mix zero, negatives, tiny and huge magnitudes, halfway values such as 2.5 and
  // 99999.5, and 1/3.
  const double samples[] = {0,    1.5,     -12.5,   3.14159, 0.0123, 123.456, 0.1,      1000,
                            1e15, 1.5e150, -1.5e-5, 2.5,     0.125,  99999.5, 1.0 / 3.0};
  std::string table;
  table += "Number formatting of sample values (fields in brackets, blanks kept)\n\n";
  table += Pad("x", 24) + Pad("strff(x,12,-2)", 16) + Pad("strff(x,-10,3)", 16) + Pad("strffForcePlus(x,10,2)", 24) +
           Pad("FormatData(x,10,3)", 20) + Pad("SigDigStr(x,10,4)", 20) + "AutoFormatData(x,6)\n";
  for (double x : samples) {
    table += Pad(Shortest(x), 24);
    table += Pad(Field(strff(x, 12, -2)), 16);
    table += Pad(Field(strff(x, -10, 3)), 16);
    table += Pad(Field(strffForcePlus(x, 10, 2)), 24);
    table += Pad(Field(FormatData(x, 10, 3)), 20);
    table += Pad(Field(SigDigStr(x, 10, 4)), 20);
    table += Field(AutoFormatData(x, 6)) + "\n";
  }

  table += "\nDurations: TimeString(3723.456, format)\n";
  // 3723.456 seconds is 1 hour, 2 minutes and 3.456 seconds, shown in each of the formats 0 to 6.
  for (int format = 0; format <= 6; ++format) {
    table += "  " + std::to_string(format) + "  " + Field(TimeString(3723.456, static_cast<Byte>(format))) + "\n";
  }

  table += "\nBoolToStr(true/false, style)\n";
  for (int style = 0; style <= 8; ++style) {
    table += "  " + std::to_string(style) + "  " + ToUtf8(BoolToStr(true, style)) + " / " +
             ToUtf8(BoolToStr(false, style)) + "\n";
  }

  table += "\nTriStateToStr(value, style) and StrToTriState of the text\n";
  bool roundTrips = true;
  // All three states are written in each of the four styles, and every text must read back as its
  // state; one failure clears roundTrips for good.
  for (int style = 0; style <= 3; ++style) {
    table += "  " + std::to_string(style);
    for (TTriState t : {tsFalse, tsTrue, tsUndefined}) {
      const String text = TriStateToStr(t, style);
      roundTrips = roundTrips && StrToTriState(text) == t;
      table += "  " + Field(text);
    }
    table += "\n";
  }

  table += "\nParameter lists\n";
  table += "  " + ToUtf8(CreateParList(TIntArray{1, 2, 3}, false, 0)) + "\n";
  // The check below expects a limit of 2 to give "[1,2,...]", so the third argument caps how many
  // values are listed.
  table += "  " + ToUtf8(CreateParList(TIntArray{1, 2, 3}, true, 2)) + "\n";
  table += "  " + ToUtf8(CreateParList({1.5, 0.0123, 1000.0}, false)) + "\n";

  table += "\nSortableNumericString(s, '.', 5)\n";
  // The inputs differ in a leading blank, a missing decimal point and the number of digits.
  for (const char* s : {" 12.5", "125", "3.14159", "1234.5"}) {
    table += "  " + Pad(Field(Str(s)), 12) + Field(SortableNumericString(Str(s), u'.', 5)) + "\n";
  }
  tour.WriteFile("format.txt", table);
  tour.Line("format.txt holds " + std::to_string(std::size(samples)) + " sample values through every formatter");

  // A negative digit count gives the exponent form: 1.5 as " 1.50000E+00", twelve wide with a
  // leading blank.
  CheckText(tour, strff(1.5, 12, -2), "strff(1.5, 12, -2)", " 1.50000E+00");
  // 1.5E150 does not fit the field, which is expected to fill all 12 places with asterisks.
  CheckText(tour, strff(1.5E150, 12, -2), "strff(1.5E150, 12, -2)", "************");
  // A negative width pads with zeros: -12.5 in 8 characters reads "-0012.50".
  CheckText(tour, strff(-12.5, -8, 2), "strff(-12.5, -8, 2)", "-0012.50");
  CheckText(tour, strffForcePlus(0, 0, 0), "strffForcePlus(0, 0, 0)", "+0");
  CheckText(tour, FormatData(0, 8, 3), "FormatData(0, 8, 3)", "   0.000");
  // 0.0123 with 3 is expected in exponent form, while 123.456 with 4 is rounded to 123.5 in plain
  // form.
  CheckText(tour, AutoFormatData(0.0123, 3), "AutoFormatData(0.0123, 3)", "1.23E-02");
  CheckText(tour, AutoFormatData(123.456, 4), "AutoFormatData(123.456, 4)", "123.5");
  // 300 seconds is 12:05 after midnight in the 12-hour text of format 5.
  CheckText(tour, TimeString(300, 5), "TimeString(300, 5)", "12:05a");
  CheckText(tour, CreateParList(TIntArray{1, 2, 3}, false, 2), "CreateParList([1,2,3], false, 2)", "[1,2,...]");
  tour.Check(roundTrips, "every TriStateToStr text reads back through StrToTriState");
}

}  // namespace

// Registers RunFormatTour under the number 40 with its title.
QMX_TOUR_STEP(40, "Number and value formatting", &RunFormatTour);

}  // namespace qmx::tool

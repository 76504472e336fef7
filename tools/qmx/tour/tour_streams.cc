// Tour step: values, lines and numbers on byte streams, and the tag reader.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"
#include "qmx/streams/stream_io.h"
#include "qmx/streams/stream_scan.h"
#include "qmx/streams/tag_reader.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Each byte becomes two upper-case hex digits, with single blanks between them; for example {0xFE,
// 0xFF} gives "FE FF", and n == 0 gives an empty string. The buffer of 4 holds the two digits and
// snprintf's terminating NUL.
std::string HexBytes(const std::uint8_t* p, std::size_t n) {
  std::string hex;
  char two[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02X", p[i]);
    hex += (i == 0 ? "" : " ");
    hex += two;
  }
  return hex;
}

std::string Number(double value) {
  char text[32];
  // "%.17g" prints 17 significant digits, enough to tell apart any two doubles, so a scanned value
  // is shown without rounding hiding a difference.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

void RunStreamsStep(TourContext& tour) {
  std::string report = "Values, lines and tags on byte streams\n\n";
  // Each note goes to the tour output and is also collected in report, which is written to
  // streams.txt at the end of the step.
  auto note = [&](const std::string& line) {
    tour.Line(line);
    report += line + "\n";
  };

  // Binary values, then lines, on one memory stream.
  TMemoryStream s;
  // Byte layout built here and relied on by the offsets below: Longint at 0 (4 bytes), Extended at
  // 4 (10), Double at 14 (8), Single at 22 (4), so the text lines begin at offset 26.
  WriteLongintToStream(s, -2);
  WriteExtendedToStream(s, 1.0L);
  WriteDoubleToStream(s, 0.1);
  WriteSingleToStream(s, -0.5f);
  WriteLnStream(s, u"first line");
  WriteLnStream(s, u"caf\u00E9 \u00B15");
  WriteStringStream(s, u"last line without end");
  const auto* bytes = s.Memory();
  note("Longint -2      : " + HexBytes(bytes, 4));
  note("Extended 1.0    : " + HexBytes(bytes + 4, 10));
  note("Double 0.1      : " + HexBytes(bytes + 14, 8));
  note("Single -0.5     : " + HexBytes(bytes + 22, 4));
  tour.Check(HexBytes(bytes, 4) == "FE FF FF FF", "a Longint is 4 bytes of two's complement, low byte first");
  tour.Check(HexBytes(bytes + 4, 10) == "00 00 00 00 00 00 00 80 FF 3F",
             "an Extended is the 10-byte x87 image: significand with integer bit, then exponent 3FFF");
  tour.Check(HexBytes(bytes + 14, 8) == "9A 99 99 99 99 99 B9 3F", "a Double is its IEEE 754 image");
  tour.Check(HexBytes(bytes + 22, 4) == "00 00 00 BF", "a Single is its IEEE 754 image");
  // The file holds the whole stream: the 26 value bytes followed by the three text lines.
  tour.WriteFile("streams-values.bin",
                 std::string_view(reinterpret_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size())));

  s.SetPosition(0);
  // The flags start true, so the check that all are false proves that every successful read clears
  // its flag.
  bool e1 = true, e2 = true, e3 = true, e4 = true;
  const Integer l = ReadLongintFromStream(s, e1);
  const Extended x = ReadExtendedFromStream(s, e2);
  const Double d = ReadDoubleFromStream(s, e3);
  const Single f = ReadSingleFromStream(s, e4);
  tour.Check(l == -2 && x == 1.0L && d == 0.1 && f == -0.5f && !(e1 || e2 || e3 || e4),
             "the four values read back exactly, without read errors");
  // One flag is shared by the three line reads, so the check sees only the value left by the last
  // one.
  bool eos = true;
  const String first = ReadLnStream(s, eos, 0);
  const String second = ReadLnStream(s, eos, 0);
  const String third = ReadLnStream(s, eos, 0);
  note("lines read back : \"" + ToUtf8(first) + "\", \"" + ToUtf8(second) + "\", \"" + ToUtf8(third) + "\"");
  tour.Check(first == u"first line" && second == u"caf\u00E9 \u00B15", "ReadLnStream in mode 0 drops the CR LF");
  tour.Check(third == u"last line without end" && eos, "the last line ends with the stream: endOfStream is set");
  // ioError starts false, so the check proves that the failed read sets it.
  bool ioError = false;
  tour.Check(ReadLongintFromStream(s, ioError) == 0 && ioError, "reading past the end gives 0 and ioError");

  s.SetPosition(0);
  int status = -1;
  // The search starts at offset 0 and "FIRST" matches "first" at 26..30, so the returned text is
  // the 26 value bytes plus the 5 marker characters (31) and the position ends at 31.
  const String upTo = ReadStreamUntil(s, u"FIRST", status);
  tour.Check(status == 0 && upTo.size() == 26 + 5 && s.Position() == 31,
             "ReadStreamUntil stops just after the marker, found in any letter case");
  // Offset 26 is where the lines start; only the two WriteLnStream lines end in a line feed, while
  // the WriteStringStream text has none.
  s.SetPosition(26);
  tour.Check(CountLinesInStream(s) == 2, "CountLinesInStream counts the two line feeds");

  // Numbers written as text.
  TStringStream numbers{std::string_view("  -42,x 1,25 -1.5e3; 1E999 ")};
  const Integer i = ScanStreamDecimal(numbers);
  // Moves the position forward by one character without reading it.
  numbers.SetPosition(numbers.Position() + 1);  // the "x"
  // With dsComma the comma is the decimal separator, so "1,25" reads as 1.25.
  const Double comma = ScanStreamFPNum(numbers, true, dsComma);
  const Double withExponent = ScanStreamFPNum(numbers, true, dsDot);
  // 1E999 lies beyond the double range; the check expects the scanner to return 1.7e308 instead.
  const Double limited = ScanStreamFPNum(numbers, true, dsDot);
  note("scanned         : " + std::to_string(i) + ", " + Number(comma) + ", " + Number(withExponent) + ", " +
       Number(limited));
  tour.Check(i == -42 && comma == 1.25 && withExponent == -1500, "the scanners read an integer, a comma number and an exponent");
  tour.Check(limited == 1.7e308, "1E999 is held at 1.7e308");

  // Tags from a small generated document.
  std::string doc = "<?xml version=\"1.0\"?>\r\n";
  // The body is kept apart from the declaration so that it can also be parsed alone; doc is the
  // declaration line followed by the body.
  std::string body = "<chart title=\"Tour\">\r\n  <!-- generated points -->\r\n";
  for (int k = 1; k <= 3; ++k) {
    body += "  <pt x=\"" + std::to_string(k) + "\" y=\"" + std::to_string(k * k) + "\"/>\r\n";
  }
  // The element opens as "Label" and closes as "LABEL", and size=10 has no quotes; the content
  // holds a nested <b> element.
  body += "  <Label font=\"Arial\" size=10>Squares <b>1..3</b></LABEL>\r\n</chart>\r\n";
  doc += body;
  tour.WriteFile("streams-tags.xml", doc);

  // The declaration has no closing tag: its element runs to the end, so the
  // chart is read from its own text.
  TStringStream bodyStream{std::string_view(body)};
  // Results are positions in this list: 0 is the chart, 1 counts as a point, 2 keeps its content
  // as the label, and 3 is left out of the listing.
  const TStrArray tags = {u"chart", u"pt", u"label", u"other"};
  String attributes, content;
  const int chart = ReadNextTagInStream(bodyStream, tags, attributes, content);
  tour.Check(chart == 0 && ScanForXMLAttrib(attributes, u"title") == u"Tour", "the chart element and its title");
  std::string listing;
  // The chart's content is turned back into bytes so that its nested tags can be read from a
  // stream of their own.
  TStringStream inner{std::string_view(ToCp1252(content))};
  int points = 0;
  int ySum = 0;
  String label;
  // Tags are read until the inner stream is used up.
  while (inner.Position() < inner.Size()) {
    const int k = ReadNextTagInStream(inner, tags, attributes, content);
    if (k == 1) {
      ++points;
      // std::stoi throws if the y attribute is missing or not a number; the y values 1, 4 and 9
      // add up to 14.
      ySum += std::stoi(ToUtf8(ScanForXMLAttrib(attributes, u"y")));
    }
    if (k == 2) label = content;
    if (k != 3) listing += std::to_string(k) + "  " + ToUtf8(attributes) + "  [" + ToUtf8(content) + "]\n";
  }
  note("tags in the chart:\n" + listing);
  tour.Check(points == 3 && ySum == 1 + 4 + 9, "three empty pt elements with their y attributes");
  tour.Check(label == u"Squares <b>1..3</b>", "the label's content keeps its nested tag; LABEL closes label");

  // Reopens the written file, which starts with the declaration this time.
  TFileStream file(FromUtf8((tour.Folder() / "streams-tags.xml").string()), fmOpenRead);
  const int declaration = ReadNextTagInStream(file, {u"?xml", u"other"}, attributes, content);
  // The declaration element runs to the end of the file, so its content is the "\r\n" after "?>"
  // plus the whole body, which is body.size() + 2.
  tour.Check(declaration == 0 && attributes == u"version=\"1.0\"?" && content.size() == body.size() + 2,
             "a declaration is read as an element named ?xml that runs to the end");
  tour.WriteFile("streams.txt", report);
}

}  // namespace

QMX_TOUR_STEP(95, "Streams and tags", &RunStreamsStep);

}  // namespace qmx::tool

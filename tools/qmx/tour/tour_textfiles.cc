// Tour step: looking into text files (type, lines, last lines, words,
// searches, CR LF, appending) and reading the header of an ASC data file.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qmx/filesys/asc_header.h"
#include "qmx/filesys/text_inspection.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/stream.h"
#include "qmx/platform/text_file.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Shows CR and LF as <CR> and <LF> so that line ends show up in one printed line.
std::string Visible(const std::string& bytes) {
  std::string shown;
  for (char c : bytes) {
    if (c == '\r') {
      shown += "<CR>";
    } else if (c == '\n') {
      shown += "<LF>";
    } else {
      shown += c;
    }
  }
  return shown;
}

void RunTextFilesStep(TourContext& tour) {
  std::string report = "Text files and the ASC header\n\n";
  auto note = [&](const std::string& line) {
    tour.Line(line);
    report += line + "\n";
  };
  // Builds the full path of a file in the tour folder as a String.
  auto name = [&](const std::string& file) { return FromUtf8((tour.Folder() / file).string()); };

  // Encodings from the first bytes.
  tour.WriteFile("textfiles-utf8.txt", "\xEF\xBB\xBFgr\xC3\xBCn\r\n");
  // The length 6 keeps the zero bytes of "h\0i\0"; built from the literal alone, the string would
  // end at the first zero.
  tour.WriteFile("textfiles-utf16.txt", std::string("\xFF\xFEh\0i\0", 6));
  tour.WriteFile("textfiles-bom-only.txt", "\xFF\xFE");
  tour.WriteFile("textfiles-doc.rtf", "{\\rtf1\\ansi Hello}");
  const bool typesOk = CheckTextFileType(name("textfiles-utf8.txt")) == tftUTF8 &&
                       CheckTextFileType(name("textfiles-utf16.txt")) == tftUnicode_le &&
                       CheckTextFileType(name("textfiles-bom-only.txt")) == tftUnicode4_le &&
                       CheckTextFileType(name("textfiles-doc.rtf")) == tftRTF;
  tour.Check(typesOk, "UTF-8, UTF-16 LE, RTF; the two bytes FF FE alone read as UTF-32 LE (zero fill)");

  // The encoding from the first bytes: a byte-order mark, or valid UTF-8,
  // means UTF-8; a byte such as FC alone (ü in Windows-1252) does not.
  tour.WriteFile("textfiles-cp1252.txt", "gr\xFCn\r\n");
  const TTextEncoding bomEncoding = DetectTextEncoding(name("textfiles-utf8.txt"));
  const TTextEncoding cp1252Encoding = DetectTextEncoding(name("textfiles-cp1252.txt"));
  Integer count = 0;
  // count receives a line total from the reader; only the single returned line is used here.
  const TStrArray bomLine = ReadLastNLinesOfTextFile(name("textfiles-utf8.txt"), 1, count, bomEncoding);
  const TStrArray cp1252Line = ReadLastNLinesOfTextFile(name("textfiles-cp1252.txt"), 1, count, cp1252Encoding);
  note("textfiles-utf8.txt reads as " + std::string(TextEncodingName(bomEncoding)) + ": \"" + ToUtf8(bomLine[0]) +
       "\"; textfiles-cp1252.txt as " + TextEncodingName(cp1252Encoding) + ": \"" + ToUtf8(cp1252Line[0]) + "\"");
  tour.Check(bomEncoding == teUtf8 && cp1252Encoding == teCp1252 && bomLine[0] == u"gr\u00FCn" &&
                 cp1252Line[0] == u"gr\u00FCn",
             "the same word from a UTF-8 file (its byte-order mark skipped) and a Windows-1252 one");

  // Lines, whatever ends them, in a UTF-8 file without a byte-order mark.
  tour.WriteFile("textfiles-mixed.txt",
                 "first\r\nsecond\nthird\rGr\xC3\xBCne \xC3\x84pfel und \xC3\xA4pfel\r\nlast without break");
  const String mixed = name("textfiles-mixed.txt");
  const TTextEncoding utf8 = DetectTextEncoding(mixed);
  tour.Check(utf8 == teUtf8, "textfiles-mixed.txt, valid UTF-8 without a byte-order mark, is taken as UTF-8");
  // nullptr means no progress callback.
  const Integer lines = CountLinesInTextFile(mixed, nullptr, utf8);
  note("lines in textfiles-mixed.txt (CR LF, LF, CR, no final break): " + std::to_string(lines));
  tour.Check(lines == 5, "every kind of line end counts, and so does a last line without one");

  std::string many;
  for (int i = 1; i <= 2500; ++i) many += "row " + std::to_string(i) + "\r\n";
  tour.WriteFile("textfiles-2500.txt", many);
  std::vector<double> calls;
  // The callback gets the running count n; the expected calls are at 1000 and 2000 only, not at
  // the final 2500.
  const Integer counted =
      CountLinesInTextFile(name("textfiles-2500.txt"), [&](TObject*, Double n, Double) { calls.push_back(n); });
  tour.Check(counted == 2500 && calls == std::vector<double>{1000, 2000}, "2500 lines, feedback at 1000 and 2000");

  Integer total = 0;
  // total is set to the file's line count, 2500.
  const TStrArray last = ReadLastNLinesOfTextFile(name("textfiles-2500.txt"), 3, total);
  note("last 3 of 2500: " + ToUtf8(last[0]) + " | " + ToUtf8(last[1]) + " | " + ToUtf8(last[2]));
  tour.Check(last == TStrArray{u"row 2498", u"row 2499", u"row 2500"} && total == 2500, "the last lines, oldest first");
  // The file has 5 lines and 7 are asked for, so two empty texts come first and then "first".
  const TStrArray padded = ReadLastNLinesOfTextFile(mixed, 7, total, utf8);
  tour.Check(padded.size() == 7 && padded[0].empty() && padded[1].empty() && padded[2] == u"first",
             "a file shorter than N gives empty texts in front");

  // Words.
  TextFile words(mixed, utf8);
  words.Reset();
  std::string wordList;
  for (String w = ReadNextWordInTextFile(words); !w.empty(); w = ReadNextWordInTextFile(words)) {
    wordList += "[" + ToUtf8(w) + "]";
  }
  words.Close();
  note("words: " + wordList);
  tour.Check(wordList == "[first][second][third][Grüne][Äpfel][und][äpfel][last][without][break]",
             "words end at blanks and line ends");

  // The two searches fold case differently.
  const Integer detected = DetectStringInFile(mixed, u"\u00C4PFEL", true, 1000, utf8);
  String line;
  // Here the position is within the matching line: "Grüne " is 6 characters, so Äpfel starts at 7.
  const Integer found = FindFirstMatchInTextFile(mixed, u"\u00E4PFEL", true, line, utf8);
  note("DetectStringInFile(\"ÄPFEL\", ignore case) = " + std::to_string(detected) +
       "; FindFirstMatchInTextFile(\"äPFEL\", ignore case) = " + std::to_string(found) + " in \"" + ToUtf8(line) + "\"");
  tour.Check(detected == 5 + 6 + 5 + 7, "A-Z folding: ÄPFEL matches only the Äpfel spelt that way, at position 23");
  tour.Check(found == 7 && line == u"Gr\u00FCne \u00C4pfel und \u00E4pfel",
             "locale folding: äPFEL finds Äpfel; the line comes back in its own case");
  // By the same counting, "third" starts at 5+6+1 = 12, so a maximum of 12 finds it and 11 does
  // not.
  tour.Check(DetectStringInFile(mixed, u"y", false, 1000, utf8) == 0 &&
                 DetectStringInFile(mixed, u"third", false, 12, utf8) == 12 &&
                 DetectStringInFile(mixed, u"third", false, 11, utf8) == 0,
             "a match counts only when it begins at or before the maximum position");

  // CR LF everywhere.
  tour.WriteFile("textfiles-cr.txt", std::string("a\rb\r\nc\nd\r\re\r"));
  EnsureCRLFInFile(name("textfiles-cr.txt"), name("textfiles-crlf.txt"));
  const std::string converted = Slurp(tour.Folder() / "textfiles-crlf.txt");
  note("EnsureCRLFInFile: " + Visible(Slurp(tour.Folder() / "textfiles-cr.txt")) + "  ->  " + Visible(converted));
  tour.Check(converted == "a\r\nb\r\nc\nd\r\n\re\r\n",
             "every CR gets its LF; a lone LF stays; after CR CR the second CR is copied unexamined");
  bool refused = false;
  try {
    // The "." in the path spells the input file another way; the call must throw EInOutError and
    // leave the input as it was.
    EnsureCRLFInFile(name("textfiles-cr.txt"), FromUtf8((tour.Folder() / "." / "textfiles-cr.txt").string()));
  } catch (const EInOutError&) {
    refused = true;
  }
  tour.Check(refused && Slurp(tour.Folder() / "textfiles-cr.txt") == std::string("a\rb\r\nc\nd\r\re\r"),
             "writing over the input (under another spelling) is refused and the file is untouched");

  // Appending never empties.
  std::filesystem::remove(tour.Folder() / "textfiles-log.txt");
  AppendToTextFile(name("textfiles-log.txt"), u"created", teUtf8);
  // Each line is written in UTF-8 and followed by CR LF, as the expected bytes show.
  AppendToTextFile(name("textfiles-log.txt"), TStringList{u"zwei \u00FC", u"\u65E5\u672C"}, teUtf8);
  tour.Check(Slurp(tour.Folder() / "textfiles-log.txt") == "created\r\nzwei \xC3\xBC\r\n\xE6\x97\xA5\xE6\x9C\xAC\r\n",
             "AppendToTextFile creates a missing file, then adds UTF-8 lines to it");
  bool unencodable = false;
  try {
    // The second line cannot be written in Windows-1252. The check expects the file unchanged, so
    // the "ok" line must not be appended either.
    AppendToTextFile(name("textfiles-cp1252.txt"), TStringList{u"ok", u"\u65E5 ok"}, teCp1252);
  } catch (const EInOutError& e) {
    unencodable = true;
    note(std::string("appending \"\u65E5 ok\" to the Windows-1252 file: ") + e.what());
  }
  tour.Check(unencodable && Slurp(tour.Folder() / "textfiles-cp1252.txt") == "gr\xFCn\r\n",
             "a character Windows-1252 cannot hold is refused, and the file is left as it was");

  // The ASC header, from a file and from a stream, with LF-only line ends.
  const std::string header = "Measurement 12\n3\n1024\nTRUE\tfalse FALSE true\n0.5 0.25 0.125\n";
  tour.WriteFile("textfiles-data.asc", header);
  String text;
  Integer first = 0;
  Integer second = 0;
  // The flags start false, so only the reader can make them true.
  bool f[4] = {};
  const Integer fileStatus = ReadHeaderOfASC(name("textfiles-data.asc"), text, first, second, f[0], f[1], f[2], f[3]);
  note("ASC header from the file: \"" + ToUtf8(text) + "\", " + std::to_string(first) + ", " + std::to_string(second) +
       ", flags " + (f[0] ? "T" : "F") + (f[1] ? "T" : "F") + (f[2] ? "T" : "F") + (f[3] ? "T" : "F") + ", status " +
       std::to_string(fileStatus));
  const bool fileOk = fileStatus == 0 && text == u"Measurement 12" && first == 3 && second == 1024 && f[0] && !f[1] &&
                      !f[2] && f[3];
  // The same header is also read from a stream; afterwards, the stream has to stand at the data
  // line.
  TStringStream stream{std::string_view(header)};
  bool g[4] = {};
  const Integer streamStatus = ReadHeaderOfASC(stream, text, first, second, g[0], g[1], g[2], g[3]);
  const bool streamOk = streamStatus == 0 && text == u"Measurement 12" && first == 3 && second == 1024 && g[0] &&
                        !g[1] && !g[2] && g[3];
  tour.Check(fileOk && streamOk, "both readers give the same header from an LF-only file");
  // Reading up to 100 characters returns only the remaining data line, so the header reader
  // stopped right after the flags.
  tour.Check(stream.ReadString(100) == u"0.5 0.25 0.125\n", "the stream stands at the data after the header");
  tour.WriteFile("textfiles-bad.asc", "Title\n12abc\n5\nTRUE FALSE\n");
  // The second line "12abc" is not a whole integer; the expected status is -1.
  const Integer bad = ReadHeaderOfASC(name("textfiles-bad.asc"), text, first, second, f[0], f[1], f[2], f[3]);
  tour.Check(bad == -1, "the file reader calls \"12abc\" no valid integer (status -1)");

  // The notes collected during the step are written as textfiles.txt.
  tour.WriteFile("textfiles.txt", report);
}

}  // namespace

QMX_TOUR_STEP(120, "Text files and the ASC header", &RunTextFilesStep);

}  // namespace qmx::tool

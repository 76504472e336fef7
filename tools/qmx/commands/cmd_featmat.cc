// qmx featmat: show a feature-matrix file as a table, convert it to CSV, or
// check that it loads.
#include <algorithm>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "qmx/dstruct/feature_matrix.h"
#include "qmx/platform/exceptions.h"
#include "tools/qmx/shared/arguments.h"
#include "tools/qmx/shared/command.h"
#include "tools/qmx/shared/encoding_option.h"

namespace qmx::tool {
namespace {

// Load's status codes in words.
std::string StatusText(Integer code) {
  switch (code) {
    case 0: return "loaded";
    case -1: return "file not found";
    case -2: return "no feature data in the file";
    case -3: return "error while reading";
  }
  return "unknown status";
}

// The number of characters of UTF-8 text (for column widths).
std::size_t Width(const std::string& utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Makes every value readable: undefined features hold text all the same
// (they are read as text, which their kind would refuse), so they are shown
// as string features.
void MakeReadable(TFeatureMatrix& fm) {
  for (Integer f = 1; f <= fm.NFeatures(); ++f) {
    TFeatProps p = fm.GetFeatProps(f);
    if (p.FeatKind == fkUndefined) {
      p.FeatKind = fkString;
      fm.SetFeatProps(f, p);
    }
  }
}

// The header cell of feature f: its name, or "feature f" when it has none.
std::string HeaderOf(const TFeatureMatrix& fm, Integer f) {
  const std::string name = ToUtf8(fm.GetFeatProps(f).FeatName.ToString());
  return name.empty() ? "feature " + std::to_string(f) : name;
}

std::string ValueOf(const TFeatureMatrix& fm, Integer f, Integer o) { return ToUtf8(fm.GetFeatValStr(f, o)); }

// The table is printed straight from the matrix, row by row: one pass finds
// the column widths, the second prints, so no second copy of the cells is
// made however large the matrix is.
void PrintTable(const TFeatureMatrix& fm, std::ostream& out) {
  const auto features = static_cast<std::size_t>(fm.NFeatures());
  // Column 0 holds the object numbers.
  std::vector<std::size_t> width(features + 1, 0);
  width[0] = std::max(Width("obj"), Width(std::to_string(fm.NObjects())));
  for (Integer f = 1; f <= fm.NFeatures(); ++f) {
    std::size_t& w = width[static_cast<std::size_t>(f)];
    w = Width(HeaderOf(fm, f));
    for (Integer o = 1; o <= fm.NObjects(); ++o) w = std::max(w, Width(ValueOf(fm, f, o)));
  }
  std::string line;
  auto cell = [&](const std::string& text, std::size_t column) {
    if (column > 0) line += "  ";
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '\t', ' ');
    line += shown;
    line.append(width[column] - Width(text), ' ');
  };
  auto endLine = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
    line.clear();
  };
  cell("obj", 0);
  for (Integer f = 1; f <= fm.NFeatures(); ++f) cell(HeaderOf(fm, f), static_cast<std::size_t>(f));
  endLine();
  std::size_t rule = width[0];
  for (std::size_t c = 1; c <= features; ++c) rule += 2 + width[c];
  out << std::string(rule, '-') << '\n';
  for (Integer o = 1; o <= fm.NObjects(); ++o) {
    cell(std::to_string(o), 0);
    for (Integer f = 1; f <= fm.NFeatures(); ++f) cell(ValueOf(fm, f, o), static_cast<std::size_t>(f));
    endLine();
  }
}

// One CSV field: quoted when it holds a comma, a quote or a line break, with
// quotes doubled.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

void PrintCsv(const TFeatureMatrix& fm, std::ostream& out) {
  std::string line;
  for (Integer f = 1; f <= fm.NFeatures(); ++f) line += (f > 1 ? "," : "") + CsvField(HeaderOf(fm, f));
  out << line << '\n';
  for (Integer o = 1; o <= fm.NObjects(); ++o) {
    line.clear();
    for (Integer f = 1; f <= fm.NFeatures(); ++f) line += (f > 1 ? "," : "") + CsvField(ValueOf(fm, f, o));
    out << line << '\n';
  }
}

constexpr Option kOptions[] = {kEncodingOption};

int RunFeatMat(const Args& args, std::ostream& out, std::ostream& err) {
  ParsedArguments parsed;
  EncodingChoice choice = EncodingChoice::kAuto;
  try {
    parsed = ReadArguments("featmat", args, kOptions);
    choice = EncodingChoiceOf(parsed);
    const auto& ops = parsed.operands;
    if (ops.size() != 2 || (ops[0] != "show" && ops[0] != "csv" && ops[0] != "check")) {
      throw BadArgument{"expected 'show', 'csv' or 'check' and a file name (see qmx featmat --help)"};
    }
  } catch (const BadArgument& e) {
    err << "qmx featmat: " << e.message << '\n';
    return 2;
  }
  const std::string& action = parsed.operands[0];
  const std::string& file = parsed.operands[1];
  auto fm = std::make_unique<TFeatureMatrix>();
  fm->SetName(u"featmat");
  Integer code = 0;
  try {
    const String name = FromUtf8(file);
    code = fm->Load(name, EncodingOfFile(choice, name));
  } catch (const std::exception& e) {
    err << "qmx featmat: cannot open " << file << ": " << DescribeError(e, file) << '\n';
    return 1;
  }
  if (action == "check") {
    out << file << ": " << code << " " << StatusText(code);
    if (code == 0 || code == -3) {
      out << " (" << fm->NFeatures() << " features, " << fm->NObjects() << " objects"
          << (code == -3 ? " read before the error" : "") << ")";
    }
    out << '\n';
    return code == 0 ? 0 : 1;
  }
  if (code != 0) {
    err << "qmx featmat: " << file << ": " << StatusText(code) << " (status " << code << ")\n";
    return 1;
  }
  MakeReadable(*fm);
  if (action == "show") {
    PrintTable(*fm, out);
  } else {
    PrintCsv(*fm, out);
  }
  return 0;
}

}  // namespace

QMX_COMMAND("featmat", "show a feature-matrix file as a table or CSV, or check it",
            "usage: qmx featmat [--encoding E] show|csv|check FILE\n\n"
            "Reads FILE as a feature matrix (sections #featdef, #featvals, #featend).\n\n"
            "show   prints an aligned table: the feature names as the header, then one\n"
            "       row per object, led by the object number.\n"
            "csv    writes the same as CSV to standard output: the names, then one\n"
            "       line per object; fields with a comma, a quote or a line break are\n"
            "       quoted, quotes doubled.\n"
            "check  loads the file and reports its status: 0 loaded, -1 file not\n"
            "       found, -2 no feature data in the file, -3 error while reading.\n\n"
            "--encoding E is auto (the default), utf8 or cp1252: how the bytes of\n"
            "FILE are characters. The library writes feature-matrix files in\n"
            "Windows-1252; auto reads FILE as UTF-8 when it starts with a UTF-8\n"
            "byte-order mark or its first 64 KiB are valid UTF-8 (plain ASCII\n"
            "reads the same either way), as Windows-1252 otherwise. The table and\n"
            "the CSV are written as UTF-8. After -- every argument is an operand.\n\n"
            "Exits 0 on success,\n"
            "1 when the file cannot be loaded (for check: when the status is not 0),\n"
            "2 on a usage error.\n",
            &RunFeatMat, ValueOptionsOf(kOptions));

}  // namespace qmx::tool

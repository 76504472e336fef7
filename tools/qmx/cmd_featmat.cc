// qmx featmat: show a feature-matrix file as a table, convert it to CSV, or
// check that it loads.
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "qmx/dstruct/feature_matrix.h"
#include "qmx/platform/exceptions.h"
#include "tools/qmx/command.h"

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
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), that is, each code point:
  // "é" is two bytes but has width 1.
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The matrix's texts as UTF-8: row 0 the feature names, rows 1..NObjects the
// values. Values of undefined features are shown too (they are read as
// text, which their kind would refuse).
std::vector<std::vector<std::string>> Cells(TFeatureMatrix& fm) {
  // Undefined features are switched to string kind in the matrix itself before any value is read,
  // so fm stays changed after this call.
  for (Integer f = 1; f <= fm.NFeatures(); ++f) {
    TFeatProps p = fm.GetFeatProps(f);
    if (p.FeatKind == fkUndefined) {
      p.FeatKind = fkString;
      fm.SetFeatProps(f, p);
    }
  }
  // Row o holds object o because row 0 takes the names. A matrix with no objects yields only the
  // header row.
  std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(fm.NObjects()) + 1);
  for (Integer f = 1; f <= fm.NFeatures(); ++f) {
    const std::string name = ToUtf8(fm.GetFeatProps(f).FeatName.ToString());
    // An empty name is shown as "feature N", where N is the feature's 1-based number.
    rows[0].push_back(name.empty() ? "feature " + std::to_string(f) : name);
  }
  for (Integer o = 1; o <= fm.NObjects(); ++o) {
    auto& row = rows[static_cast<std::size_t>(o)];
    for (Integer f = 1; f <= fm.NFeatures(); ++f) row.push_back(ToUtf8(fm.GetFeatValStr(f, o)));
  }
  return rows;
}

void PrintTable(const std::vector<std::vector<std::string>>& rows, std::ostream& out) {
  // Column 0 holds the object numbers.
  const std::size_t columns = rows[0].size() + 1;
  std::vector<std::size_t> width(columns, 0);
  width[0] = Width("obj");
  // Column 0 is as wide as "obj" or the largest object number, whichever is wider: with 1200
  // objects it is 4.
  for (std::size_t r = 1; r < rows.size(); ++r) width[0] = std::max(width[0], Width(std::to_string(r)));
  for (const auto& row : rows) {
    // Widths are taken from the cells as stored. Tabs are turned into spaces only at print time,
    // byte for byte, so the widths still hold.
    for (std::size_t c = 0; c < row.size(); ++c) width[c + 1] = std::max(width[c + 1], Width(row[c]));
  }
  auto printRow = [&](const std::string& head, const std::vector<std::string>& cells) {
    std::string line = head + std::string(width[0] - Width(head), ' ');
    for (std::size_t c = 0; c < cells.size(); ++c) {
      std::string cell = cells[c];
      std::replace(cell.begin(), cell.end(), '\t', ' ');
      // Padding is measured on the original cell, which has the same width as the tab-replaced
      // copy.
      line += "  " + cell + std::string(width[c + 1] - Width(cells[c]), ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  };
  printRow("obj", rows[0]);
  std::size_t rule = width[0];
  // The rule spans column 0 plus two separator spaces and the width of each further column: widths
  // 3, 5 and 4 give 3+7+6 = 16 dashes.
  for (std::size_t c = 1; c < columns; ++c) rule += 2 + width[c];
  out << std::string(rule, '-') << '\n';
  for (std::size_t r = 1; r < rows.size(); ++r) printRow(std::to_string(r), rows[r]);
}

// One CSV field: quoted when it holds a comma, a quote or a line break, with
// quotes doubled.
std::string CsvField(const std::string& text) {
  // For example, the field a"b is written as "a""b". Tabs alone do not cause quoting.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

void PrintCsv(const std::vector<std::vector<std::string>>& rows, std::ostream& out) {
  for (const auto& row : rows) {
    std::string line;
    // Fields are joined by commas. Unlike the table, there is no object-number column.
    for (std::size_t c = 0; c < row.size(); ++c) line += (c ? "," : "") + CsvField(row[c]);
    out << line << '\n';
  }
}

int RunFeatMat(const Args& args, std::ostream& out, std::ostream& err) {
  // The action must be show, csv or check, followed by exactly one file name. Anything else exits
  // 2.
  if (args.size() != 2 || (args[0] != "show" && args[0] != "csv" && args[0] != "check")) {
    err << "qmx featmat: expected 'show', 'csv' or 'check' and a file name (see qmx featmat --help)\n";
    return 2;
  }
  const std::string& action = args[0];
  const std::string& file = args[1];
  auto fm = std::make_unique<TFeatureMatrix>();
  fm->SetName(u"featmat");
  Integer code = 0;
  try {
    // Load reports most problems as a status code. An EInOutError thrown from it exits 1.
    code = fm->Load(FromUtf8(file));
  } catch (const EInOutError& e) {
    err << "qmx featmat: cannot open " << file << ": " << e.what() << '\n';
    return 1;
  }
  if (action == "check") {
    out << file << ": " << code << " " << StatusText(code);
    // Counts are shown for status 0, and for -3, where they cover only what was read before the
    // error.
    if (code == 0 || code == -3) {
      out << " (" << fm->NFeatures() << " features, " << fm->NObjects() << " objects"
          << (code == -3 ? " read before the error" : "") << ")";
    }
    out << '\n';
    return code == 0 ? 0 : 1;
  }
  // show and csv refuse every nonzero status, including -3 with its partly read data.
  if (code != 0) {
    err << "qmx featmat: " << file << ": " << StatusText(code) << " (status " << code << ")\n";
    return 1;
  }
  const auto rows = Cells(*fm);
  if (action == "show") {
    PrintTable(rows, out);
  } else {
    PrintCsv(rows, out);
  }
  out.flush();
  // A failed write to `out` makes the exit status 1.
  return out ? 0 : 1;
}

}  // namespace

// Registers the handler under the name featmat with its summary and help text.
QMX_COMMAND("featmat", "show a feature-matrix file as a table or CSV, or check it",
            "usage: qmx featmat show|csv|check FILE\n\n"
            "Reads FILE as a feature matrix (sections #featdef, #featvals, #featend).\n\n"
            "show   prints an aligned table: the feature names as the header, then one\n"
            "       row per object, led by the object number.\n"
            "csv    writes the same as CSV to standard output: the names, then one\n"
            "       line per object; fields with a comma, a quote or a line break are\n"
            "       quoted, quotes doubled.\n"
            "check  loads the file and reports its status: 0 loaded, -1 file not\n"
            "       found, -2 no feature data in the file, -3 error while reading.\n\n"
            "Text is read as Windows-1252 and written as UTF-8. Exits 0 on success,\n"
            "1 when the file cannot be loaded (for check: when the status is not 0),\n"
            "2 on a usage error.\n",
            &RunFeatMat);

}  // namespace qmx::tool

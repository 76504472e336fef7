// qmx tour: a walk through every subsystem of the library. Each step writes
// its results into the tour folder and adds to summary.txt there.
#include <algorithm>
#include <fstream>
#include <iostream>

#include "tools/qmx/shared/command.h"

namespace qmx::tool {

// Keeps the folder that WriteFile and the steps write into. The folder must already exist, because
// the writes do not create it; RunTour creates it before building the context.
TourContext::TourContext(std::filesystem::path folder) : folder_(std::move(folder)) {}

// Starts a section. The heading "== title ==" goes into the summary, with a blank line before it
// unless the summary is still empty, and is echoed to stdout. A new record is opened, and Line,
// Check, Picture and Table fill it until the next Section.
void TourContext::Section(std::string_view title) {
  const std::string line = "== " + std::string(title) + " ==";
  summary_ += (summary_.empty() ? "" : "\n") + line + "\n";
  std::cout << "\n" << line << "\n";
  sections_.push_back(TourSectionRecord{std::string(title), {}, {}, {}, {}});
}

// Line or Check called before any Section lands in an untitled record instead of failing. The
// returned reference is good only until the next Section, whose push_back may move the records.
TourSectionRecord& TourContext::Current() {
  if (sections_.empty()) sections_.push_back(TourSectionRecord{});
  return sections_.back();
}

// Text goes into summary.txt and to stdout, each piece ending in a newline. It is not recorded in
// a section; Line and Check do that themselves.
void TourContext::AddToSummary(std::string_view text) {
  summary_.append(text).append("\n");
  std::cout << text << "\n";
}

void TourContext::Line(std::string_view text) {
  AddToSummary(text);
  Current().lines.emplace_back(text);
}

// Pictures and tables go only into the section record, for the page, never into summary.txt or
// stdout.
void TourContext::Picture(TourPicture picture) { Current().pictures.push_back(std::move(picture)); }

void TourContext::Table(TourTable table) { Current().tables.push_back(std::move(table)); }

// Binary mode keeps the bytes exactly as given, CR LF included, and an existing file is
// overwritten. The write's outcome is itself a check, so a failed write counts towards the
// failures and the exit code.
void TourContext::WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream f(folder_ / name, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();  // the data has reached the file only when the close succeeds
  Check(!f.fail(), "wrote " + name);
}

// The failure count decides RunTour's exit code. Both prefixes are eight characters wide, so the
// descriptions line up in the summary.
void TourContext::Check(bool ok, std::string_view what) {
  if (!ok) ++failures_;
  AddToSummary(std::string(ok ? "ok      " : "FAILED  ") + std::string(what));
  Current().checks.emplace_back(ok, std::string(what));
}

namespace {

// Whether the build made the Python module (the build passes its path).
std::string PythonModuleLine() {
#ifdef QMX_PYTHON_MODULE_FILE
  // The error_code overload turns a path that cannot be examined into false instead of throwing.
  std::error_code ec;
  if (std::filesystem::exists(QMX_PYTHON_MODULE_FILE, ec)) return std::string("python module: built, ") + QMX_PYTHON_MODULE_FILE;
  return "python module: configured, not built yet (target qmx_python)";
#else
  return "python module: not built (QMX_BUILD_PYTHON off, a sanitizer build, or pybind11-dev / python3-dev missing)";
#endif
}

// Returns 2 for more than one argument, 1 when the folder, summary.txt or index.html cannot be
// written or any check failed, and 0 otherwise.
int RunTour(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() > 1) {
    err << "qmx tour: one FOLDER at most (see qmx tour --help)\n";
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(args.empty() ? std::string("qmx-tour") : args[0]);
  std::error_code ec;
  // An existing folder is not an error here: create_directories then returns false and leaves ec
  // clear, so a tour can be rerun into the same folder.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    err << "qmx tour: cannot create " << folder << ": " << ec.message() << "\n";
    return 1;
  }
  TourContext tour(folder);
  std::vector<TourStep> steps = TourSteps();
  // The steps run by their order number, for example 85 checksums, 90 colours, 100 decorations and
  // 140 CPU. stable_sort keeps steps with equal numbers in the order TourSteps listed them.
  std::stable_sort(steps.begin(), steps.end(), [](const TourStep& a, const TourStep& b) { return a.order < b.order; });
  for (const TourStep& s : steps) {
    tour.Section(s.title);
    // A step that throws a std::exception becomes one failed check and the tour goes on with the
    // next step. Checks the step made before throwing stay recorded.
    try {
      s.run(tour);
    } catch (const std::exception& e) {
      tour.Check(false, std::string("step raised: ") + e.what());
    }
  }
  // Comes after every step, so the failure count it reports covers the whole tour.
  tour.Section("Result");
  tour.Line(PythonModuleLine());
  tour.Line(tour.Failures() == 0 ? "all checks passed"
                                 : std::to_string(tour.Failures()) + " check(s) FAILED");
  std::ofstream summary(folder / "summary.txt", std::ios::binary);
  summary << tour.Summary();
  summary.close();  // a full disk shows only when the last block is written
  if (summary.fail()) {
    err << "qmx tour: cannot write " << (folder / "summary.txt").string() << "\n";
    return 1;
  }
  // The page is written after summary.txt. If it cannot be written the run returns 1, even when
  // every check passed.
  try {
    WriteTourPage(tour);
  } catch (const std::exception& e) {
    err << "qmx tour: cannot write " << (folder / "index.html").string() << ": " << DescribeError(e) << "\n";
    return 1;
  }
  // With ec, a path that cannot be made absolute prints as empty instead of throwing after the
  // files are already written.
  out << "\nThe tour wrote its results into " << std::filesystem::absolute(folder, ec).string() << "\n";
  out << "Its page: " << std::filesystem::absolute(folder / "index.html", ec).string() << "\n";
  return tour.Failures() == 0 ? 0 : 1;
}

}  // namespace

// The help text's exit codes are the three values RunTour returns.
QMX_COMMAND("tour", "walk through every subsystem and write the results into a folder",
            "usage: qmx tour [FOLDER]\n\n"
            "Runs every subsystem of the library on sample data and writes the results\n"
            "into FOLDER (default: qmx-tour): the text and data files each step makes\n"
            "(a feature-matrix file, a palette, checksums of sample data, ...),\n"
            "summary.txt, which lists every step, its results and its checks, and\n"
            "index.html, a page to read in a browser: every step with its checks\n"
            "(failures first), figures, tables and drawings.\n"
            "Exits 0 when every check of the tour holds, 1 when one fails or a file\n"
            "cannot be written, 2 on a usage error.\n",
            &RunTour);

}  // namespace qmx::tool

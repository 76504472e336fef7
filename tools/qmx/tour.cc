// qmx tour: a walk through every subsystem of the library. Each step writes
// its results into the tour folder and adds to summary.txt there.
#include <algorithm>
#include <fstream>
#include <iostream>

#include "tools/qmx/command.h"

namespace qmx::tool {

TourContext::TourContext(std::filesystem::path folder) : folder_(std::move(folder)) {}

// Adds a blank line before every header in the summary except the first.
void TourContext::Section(std::string_view title) {
  const std::string line = "== " + std::string(title) + " ==";
  summary_ += (summary_.empty() ? "" : "\n") + line + "\n";
  std::cout << "\n" << line << "\n";
}

void TourContext::Line(std::string_view text) {
  summary_.append(text).append("\n");
  std::cout << text << "\n";
}

// The outcome of the write is recorded as a check, so a file that fails to write counts as a
// failure of the tour.
void TourContext::WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream f(folder_ / name, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Check(static_cast<bool>(f), "wrote " + name);
}

// Each failed check adds to the failure count. The prefix is padded to eight characters so the
// check texts line up.
void TourContext::Check(bool ok, std::string_view what) {
  if (!ok) ++failures_;
  Line(std::string(ok ? "ok      " : "FAILED  ") + std::string(what));
}

namespace {

int RunTour(const Args& args, std::ostream& out, std::ostream& err) {
  // With no argument, the tour writes to "qmx-tour", relative to the working directory.
  const std::filesystem::path folder = std::filesystem::path(args.empty() ? std::string("qmx-tour") : args[0]);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    err << "qmx tour: cannot create " << folder << ": " << ec.message() << "\n";
    return 1;
  }
  TourContext tour(folder);
  std::vector<TourStep> steps = TourSteps();
  // A stable sort keeps steps with equal order in the order TourSteps returned them.
  std::stable_sort(steps.begin(), steps.end(), [](const TourStep& a, const TourStep& b) { return a.order < b.order; });
  for (const TourStep& s : steps) {
    tour.Section(s.title);
    // An exception from a step becomes one failed check, and the tour goes on with the next step.
    try {
      s.run(tour);
    } catch (const std::exception& e) {
      tour.Check(false, std::string("step raised: ") + e.what());
    }
  }
  // The Result section is added before summary.txt is written, so the file includes it.
  tour.Section("Result");
  tour.Line(tour.Failures() == 0 ? "all checks passed"
                                 : std::to_string(tour.Failures()) + " check(s) FAILED");
  std::ofstream summary(folder / "summary.txt", std::ios::binary);
  summary << tour.Summary();
  out << "\nThe tour wrote its results into " << std::filesystem::absolute(folder).string() << "\n";
  // Exits 1 when any check failed or summary.txt could not be written.
  return tour.Failures() == 0 && summary ? 0 : 1;
}

}  // namespace

// Registers the command under the name "tour" with its help text and RunTour as its entry point.
QMX_COMMAND("tour", "walk through every subsystem and write the results into a folder",
            "usage: qmx tour [FOLDER]\n\n"
            "Runs every subsystem of the library on sample data and writes the results\n"
            "(files, pictures and summary.txt) into FOLDER (default: qmx-tour).\n"
            "Exits 0 when every check of the tour holds.\n",
            &RunTour);

}  // namespace qmx::tool

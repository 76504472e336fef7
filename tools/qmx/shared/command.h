// The subcommands of the qmx program and the steps of its tour.
//
// Each subcommand and each tour step lives in a file of its own and registers
// itself with QMX_COMMAND or QMX_TOUR_STEP; main() finds them here.
#pragma once

#include <filesystem>
#include <fstream>
#include <exception>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "qmx/platform/stream.h"

namespace qmx::tool {

using Args = std::vector<std::string>;

struct Command {
  std::string_view name;
  std::string_view summary;  // one line for the command list
  std::string_view usage;    // the --help text of the command
  int (*run)(const Args& args, std::ostream& out, std::ostream& err);
  // Options that take the next argument as their value (so that "--text -h"
  // hashes the text "-h" instead of asking for help).
  std::vector<std::string_view> valueOptions = {};
};

std::vector<Command>& Commands();

struct CommandRegistration {
  explicit CommandRegistration(const Command& c) { Commands().push_back(c); }
};

#define QMX_COMMAND_CAT2(a, b) a##b
#define QMX_COMMAND_CAT(a, b) QMX_COMMAND_CAT2(a, b)
#define QMX_COMMAND(...)                                                           \
  static const ::qmx::tool::CommandRegistration QMX_COMMAND_CAT(qmxCommand, __LINE__) { \
    ::qmx::tool::Command { __VA_ARGS__ }                                             \
  }

// What the tour's page shows of a section besides its lines and checks.
struct TourPicture {
  std::string file;     // relative to the tour folder, '/' separated
  std::string caption;
  std::string link;     // where a click leads (a larger picture); empty: none
  int width = 0, height = 0;
};

struct TourTable {
  std::string caption;
  std::vector<std::string> header;
  // Cells are plain text; a cell "#RRGGBB" is shown with a swatch of that
  // colour.
  std::vector<std::vector<std::string>> rows;
};

// One section of the tour as recorded for its page.
struct TourSectionRecord {
  std::string title;
  std::vector<std::string> lines;                   // figures, in order
  std::vector<std::pair<bool, std::string>> checks;  // (ok, what), in order
  std::vector<TourPicture> pictures;
  std::vector<TourTable> tables;
};

// What a tour step works with: the folder the tour writes into and the
// summary every step adds its lines to.
class TourContext {
 public:
  explicit TourContext(std::filesystem::path folder);

  const std::filesystem::path& Folder() const { return folder_; }
  // Opens a section of the summary.
  void Section(std::string_view title);
  // Adds a line to the summary (and echoes it to standard output).
  void Line(std::string_view text);
  // Writes a file into the tour folder and notes it in the summary.
  void WriteFile(const std::string& name, std::string_view bytes);
  // Records a check: the summary says "ok" or "FAILED" and the tour's exit
  // status reflects any failure.
  void Check(bool ok, std::string_view what);
  // Shows a picture of the tour folder on the page, in the current section.
  void Picture(TourPicture picture);
  // Shows a table on the page, in the current section.
  void Table(TourTable table);

  int Failures() const { return failures_; }
  const std::string& Summary() const { return summary_; }
  // The sections as the page shows them, in the tour's order.
  const std::vector<TourSectionRecord>& Sections() const { return sections_; }

 private:
  TourSectionRecord& Current();
  void AddToSummary(std::string_view text);

  std::filesystem::path folder_;
  std::string summary_;
  int failures_ = 0;
  std::vector<TourSectionRecord> sections_;
};

// A colour as HTML writes it: "#RRGGBB" (a table cell of this form shows a
// swatch on the tour's page).
std::string CssColor(std::uint32_t color);

// Writes the tour's page, index.html, into its folder: one section per
// step with its checks (failures first), figures, pictures and tables.
// Raises the library's I/O errors when the page cannot be written.
void WriteTourPage(const TourContext& tour);

struct TourStep {
  int order;  // steps run in ascending order
  std::string_view title;
  void (*run)(TourContext& tour);
};

std::vector<TourStep>& TourSteps();

struct TourStepRegistration {
  explicit TourStepRegistration(const TourStep& s) { TourSteps().push_back(s); }
};

#define QMX_TOUR_STEP(...)                                                                 \
  static const ::qmx::tool::TourStepRegistration QMX_COMMAND_CAT(qmxTourStep, __LINE__) { \
    ::qmx::tool::TourStep { __VA_ARGS__ }                                                  \
  }

// True if "--help" or "-h" stands where an option may stand: before "--"
// and not as the value of one of `valueOptions`.
bool WantsHelp(const Args& args, const std::vector<std::string_view>& valueOptions = {});

// Standard input as a forward-only byte stream, read with read(2) in the
// blocks the caller asks for, so inputs of any size pass in little memory.
// A failing read (standard input is a folder, say) raises EReadError
// instead of looking like the end of the input. It cannot seek.
class StandardInput : public TStream {
 public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    return offset == 0 && origin == soFromCurrent ? position_ : -1;
  }

 private:
  std::int64_t position_ = 0;
};

// A sentence for an exception a command caught, never the raw text of the
// C++ library: "out of memory" (with " while reading <input>" when `input`
// is given) for std::bad_alloc, "<path>: <reason>" for a file-system error,
// the message of the library's own exceptions as it stands.
std::string DescribeError(const std::exception& e, const std::string& input = {});

}  // namespace qmx::tool

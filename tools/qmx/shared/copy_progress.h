// A progress line for the copy commands, fed by the library's copy
// callbacks, and Ctrl-C handling that stops a copy through the library's
// abort switch.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace qmx::tool {

class CopyProgress {
 public:
  // Draws on `out` only when `enabled` (a terminal); `totalBytes` and
  // `totalFiles` may be 0 when unknown.
  CopyProgress(std::ostream& out, bool enabled, std::int64_t totalBytes, std::int64_t totalFiles);

  // Shows that the source is being measured: `filesSoFar` found so far.
  void Counting(std::int64_t filesSoFar);
  // The totals the bar is drawn against, once they are known.
  void SetTotals(std::int64_t totalBytes, std::int64_t totalFiles);
  // Bytes of the current file so far; a new file starts when `fileNumber`
  // changes.
  void Update(std::int64_t bytesOfFile, std::int64_t fileNumber, const std::string& name);
  // Ends the line.
  void Finish();

  std::int64_t BytesDone() const { return doneBefore_ + current_; }
  double Seconds() const;

 private:
  void Draw(bool force);

  std::ostream& out_;
  bool enabled_;
  std::int64_t totalBytes_, totalFiles_;
  std::int64_t doneBefore_ = 0, current_ = 0, fileNumber_ = 0;
  std::string name_;
  bool counted_ = false;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

// Human-readable byte counts ("12.3 MiB").
std::string ByteText(double bytes);

// Installs a SIGINT handler that calls AbortAnyFileCopying for the lifetime
// of the object; `Interrupted()` tells whether it fired.
class AbortOnInterrupt {
 public:
  AbortOnInterrupt();
  ~AbortOnInterrupt();
  AbortOnInterrupt(const AbortOnInterrupt&) = delete;
  AbortOnInterrupt& operator=(const AbortOnInterrupt&) = delete;
  static bool Interrupted();
};

// True when standard error is a terminal.
bool StderrIsTerminal();

}  // namespace qmx::tool

/*
 * Draws a single self-overwriting progress line for a copy, and turns Ctrl-C into an abort of the
 * copy. A caller creates CopyProgress and may call Counting while the source is measured.
 * SetTotals then clears that line and restarts the clock, Update is fed from each copy callback,
 * and Finish ends the line. Drawing is limited to one line every 100 ms unless forced, and nothing
 * is drawn when the object is disabled. AbortOnInterrupt installs a SIGINT handler for its
 * lifetime that sets a shared flag and calls AbortAnyFileCopying, and puts the previous handler
 * back when destroyed.
 */
#include "tools/qmx/shared/copy_progress.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "qmx/filesys/file_operations.h"

namespace qmx::tool {

namespace {

// Set by the handler and read by Interrupted(); each AbortOnInterrupt constructor clears it, so it
// reports only interrupts during the current guard.
std::atomic<bool> gInterrupted{false};
// The SIGINT disposition in force before the constructor ran; the destructor reinstalls it.
struct sigaction gOldAction;

void OnInterrupt(int) {
  gInterrupted.store(true);
  AbortAnyFileCopying();  // stores an atomic flag: safe in a signal handler
}

}  // namespace

std::string ByteText(double bytes) {
  static const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int u = 0;
  while (bytes >= 1024.0 && u < 4) {
    bytes /= 1024.0;
    ++u;
  }
  char text[32];
  std::snprintf(text, sizeof text, u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
  return text;
}

CopyProgress::CopyProgress(std::ostream& out, bool enabled, std::int64_t totalBytes, std::int64_t totalFiles)
    : out_(out), enabled_(enabled), totalBytes_(totalBytes), totalFiles_(totalFiles),
      start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

double CopyProgress::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void CopyProgress::Counting(std::int64_t filesSoFar) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first call always draws because counted_ is still false; later calls draw at most every
  // 100 ms.
  if (counted_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  counted_ = true;
  lastDraw_ = now;
  out_ << "\rcounting files: " << filesSoFar << "  " << std::flush;
}

void CopyProgress::SetTotals(std::int64_t totalBytes, std::int64_t totalFiles) {
  totalBytes_ = totalBytes;
  totalFiles_ = totalFiles;
  if (enabled_ && counted_) out_ << "\r\033[K" << std::flush;  // the counting line goes
  // Restarting start_ here means the speed shown covers only the copy, not the counting. Setting
  // lastDraw_ to now also holds back the first Update draw for 100 ms.
  start_ = lastDraw_ = std::chrono::steady_clock::now();
}

void CopyProgress::Update(std::int64_t bytesOfFile, std::int64_t fileNumber, const std::string& name) {
  // bytesOfFile is the running count within one file, not a delta. When the file number changes,
  // the last count of the previous file moves into doneBefore_. For example, file 1 reports 400
  // and then 1000, and file 2 then reports 300; doneBefore_ becomes 1000 and BytesDone is 1300.
  if (fileNumber != fileNumber_) {
    doneBefore_ += current_;
    current_ = 0;
    fileNumber_ = fileNumber;
    name_ = name;
  }
  current_ = bytesOfFile;
  Draw(false);
}

void CopyProgress::Draw(bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  const double done = static_cast<double>(BytesDone());
  // The fraction is clamped to 1, and it is 0 when the total is unknown (0).
  const double fraction = totalBytes_ > 0 ? std::min(1.0, done / static_cast<double>(totalBytes_)) : 0.0;
  // Files that appear while the copy runs raise the total: the counter
  // never passes it.
  const std::int64_t totalFiles = std::max(totalFiles_, fileNumber_);
  constexpr int kWidth = 24;
  // Truncated, so 0.5 fills 12 of the 24 cells and 0.99 fills 23.
  const int filled = static_cast<int>(fraction * kWidth);
  std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(kWidth - filled), ' ') + "]";
  const double secs = Seconds();
  char line[256];
  // The trailing spaces cover what is left of a longer previous line after the carriage return.
  std::snprintf(line, sizeof line, "\r%s %3.0f%%  %s / %s  %lld/%lld files  %s/s  ", bar.c_str(), fraction * 100,
                ByteText(done).c_str(), ByteText(static_cast<double>(totalBytes_)).c_str(),
                static_cast<long long>(fileNumber_), static_cast<long long>(totalFiles),
                ByteText(secs > 0 ? done / secs : 0).c_str());
  out_ << line << std::flush;
}

void CopyProgress::Finish() {
  if (!enabled_) return;
  // Forced so the final totals appear even if the last draw was under 100 ms ago.
  Draw(true);
  out_ << "\n" << std::flush;
}

AbortOnInterrupt::AbortOnInterrupt() {
  gInterrupted.store(false);
  // Zero-initialised, so sa_flags holds no flags.
  struct sigaction sa {};
  sa.sa_handler = &OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &gOldAction);
}

AbortOnInterrupt::~AbortOnInterrupt() { sigaction(SIGINT, &gOldAction, nullptr); }

bool AbortOnInterrupt::Interrupted() { return gInterrupted.load(); }

// File descriptor 2 is standard error.
bool StderrIsTerminal() { return ::isatty(2) == 1; }

}  // namespace qmx::tool

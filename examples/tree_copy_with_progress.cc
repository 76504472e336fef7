// Tree copy with a progress bar: copy a folder tree, show how many files are
// done and a bar for the file being copied, and stop cleanly on Ctrl-C.
//
//   usage: tree_copy_with_progress SOURCE DEST
#include <csignal>
#include <iostream>
#include <string>

#include "qmx/qmx.h"

using namespace qmx;

namespace {

volatile std::sig_atomic_t interrupted = 0;

// Ctrl-C: the copy stops before its next block or entry. Only a flag is
// set here, which is safe in a signal handler.
void OnInterrupt(int) {
  interrupted = 1;
  AbortAnyFileCopying();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tree_copy_with_progress SOURCE DEST\n";
    return 2;
  }
  const String source = FromUtf8(argv[1]), dest = FromUtf8(argv[2]);
  // Host names are taken as they are; "/" separates like "\".
  const Integer total = CountFiles(source + u"/*.*", true, nullptr);
  std::signal(SIGINT, OnInterrupt);

  Integer filesDone = 0;
  int lastFill = -1;
  CopyFileTree(source, dest, true, [&](std::int64_t bytes, std::int64_t size, const String& name, Integer files) {
    filesDone = files;
    const int fill = size > 0 ? static_cast<int>(20.0 * bytes / size) : 20;
    if (fill == lastFill) return;  // redraw only when the bar changes
    lastFill = fill;
    std::cerr << "\r[" << std::string(fill, '#') << std::string(20 - fill, ' ') << "] file " << files << " of "
              << total << ": " << ToUtf8(name) << "\x1b[K" << std::flush;
  });
  std::cerr << "\n";
  if (interrupted) {
    std::cout << "aborted after " << filesDone << " of " << total << " files\n";
    return 130;  // as a shell reports a program stopped by Ctrl-C
  }
  std::cout << "copied " << filesDone << " of " << total << " files\n";
  return filesDone == total ? 0 : 1;
}

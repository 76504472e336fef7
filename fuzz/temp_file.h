// A temporary file of the fuzzing process, reused for every input and
// removed when the process ends normally. It lives in /dev/shm when that can
// be written: on a disk file system, emptying and rewriting a file on every
// run forces it out to disk.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qmx/platform/string.h"

namespace qmx::fuzz {

class TempFile {
 public:
  // `name` tells the files of one target apart ("in", "stored", ...).
  explicit TempFile(const std::string& name)
      : path_(std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/qmx-fuzz-" +
              std::to_string(::getpid()) + "-" + name) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { std::remove(path_.c_str()); }

  const std::string& Path() const { return path_; }
  String Name() const { return FromUtf8(path_); }

  // Replaces the file's contents with `bytes`.
  void Write(const std::string& bytes) const {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    QMX_FUZZ_CHECK(f != nullptr);
    if (!bytes.empty()) QMX_FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    QMX_FUZZ_CHECK(std::fclose(f) == 0);
  }

  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

}  // namespace qmx::fuzz

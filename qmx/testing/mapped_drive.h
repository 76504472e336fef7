// A temporary folder mapped as a drive letter (T: by default), for tests of
// code that takes library names: tests write "T:\dir\file" just as callers
// do, and check the host files below `Path()`.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "qmx/platform/path_mapper.h"
#include "qmx/platform/string.h"
#include "qmx/testing/test_support.h"

namespace qmx::testing {

class MappedTempDrive {
 public:
  explicit MappedTempDrive(Char letter = u'T') : letter_(letter), mapping_(letter, dir_.Path().string()) {}

  const std::filesystem::path& Path() const { return dir_.Path(); }
  // The host path of a `/`-separated relative name.
  std::filesystem::path Host(const std::string& rel) const { return rel.empty() ? Path() : Path() / rel; }
  // The library name: "T:\" followed by `rel` with `\` separators.
  String Lib(const std::string& rel = "") const {
    String name;
    name += letter_;
    name += u":\\";
    for (const char c : rel) name += c == '/' ? u'\\' : static_cast<Char>(static_cast<unsigned char>(c));
    return name;
  }
  // Writes a file (creating its folders) and returns its library name.
  String Write(const std::string& rel, const std::string& bytes) const {
    const auto host = Host(rel);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
    return Lib(rel);
  }
  void MakeDir(const std::string& rel) const { std::filesystem::create_directories(Host(rel)); }
  std::string Read(const std::string& rel) const {
    std::ifstream in(Host(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& rel) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(Host(rel), ec));
  }

 private:
  Char letter_;
  TempDir dir_;
  TScopedDriveMapping mapping_;
};

}  // namespace qmx::testing

// Shared helpers for the library's tests. Every test file includes this
// header first: it makes GoogleTest print `String` values as readable UTF-8
// (control characters and unpaired surrogates escaped) instead of
// hexadecimal escapes.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "qmx/platform/string.h"

namespace qmx::testing {

// Writes `text` as a quoted UTF-8 literal, escaping control characters,
// quotes, backslashes and unpaired surrogates.
void PrintString(const std::u16string& text, std::ostream* os);

// A fresh, empty directory below the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path of `name` inside the directory.
  std::filesystem::path File(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace qmx::testing

namespace testing::internal {
template <>
class UniversalPrinter<std::u16string> {
 public:
  static void Print(const std::u16string& value, std::ostream* os) {
    ::qmx::testing::PrintString(value, os);
  }
};
}  // namespace testing::internal

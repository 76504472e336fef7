// Shared helpers for the library's tests. Every test file includes this
// header first: it makes GoogleTest print `String` values as readable UTF-8
// (control characters and unpaired surrogates escaped) instead of
// hexadecimal escapes.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <ostream>
#include <string>

#include "qmx/platform/string.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define QMX_RUNNING_ON_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#else
#define QMX_RUNNING_ON_VALGRIND() false
#endif

// Skips a test that needs an impossible allocation to fail with
// std::bad_alloc: the address sanitizer and valgrind abort the process on
// such a request instead of failing it.
#if defined(__SANITIZE_ADDRESS__)
#define QMX_SKIP_WHERE_HUGE_ALLOCATIONS_ABORT() \
  GTEST_SKIP() << "the address sanitizer aborts on huge requests"
#else
#define QMX_SKIP_WHERE_HUGE_ALLOCATIONS_ABORT() \
  if (QMX_RUNNING_ON_VALGRIND()) GTEST_SKIP() << "valgrind aborts on huge requests"
#endif

namespace qmx::testing {

// Writes `text` as a quoted UTF-8 literal, escaping control characters,
// quotes, backslashes and unpaired surrogates.
void PrintString(const std::u16string& text, std::ostream* os);

// The whole content of the file at `path` as bytes ("" when it cannot be
// read), and the file written with exactly `bytes`.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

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

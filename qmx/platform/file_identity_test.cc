/*
 * Tests SameFile and CreateFileIfMissing in a temporary folder. Names that reach one file by any
 * spelling or link compare equal in both argument orders. Distinct files with equal bytes, missing
 * names and empty names do not. Creation makes an empty file, leaves an existing file and a FIFO
 * alone, and fails without creating missing folders.
 */
#include "qmx/testing/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "qmx/platform/file_identity.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

// Turns a filesystem path into a library string through UTF-8.
String Name(const fs::path& p) { return FromUtf8(p.string()); }

TEST(FileIdentity, EverySpellingAndLinkOfAFileIsTheSameFile) {
  testing::TempDir dir;
  fs::create_directory(dir.File("sub"));
  testing::WriteFileBytes(dir.File("data.txt"), "data");
  fs::create_hard_link(dir.File("data.txt"), dir.File("hard.txt"));
  fs::create_symlink(dir.File("data.txt"), dir.File("soft.txt"));
  const String data = Name(dir.File("data.txt"));
  struct Case {
    const char* what;
    String other;
  };
  // Each spelling is compared in both orders.
  const Case same[] = {
      {"the same name", data},
      {"a detour through ..", Name(dir.Path() / "sub" / ".." / "data.txt")},
      {"a . in the path", Name(dir.Path() / "." / "data.txt")},
      {"a hard link", Name(dir.File("hard.txt"))},
      {"a symbolic link", Name(dir.File("soft.txt"))},
  };
  for (const Case& c : same) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SameFile(data, c.other));
    EXPECT_TRUE(SameFile(c.other, data));
  }
}

TEST(FileIdentity, DifferentOrMissingFilesAreNotTheSame) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("a.txt"), "same bytes");
  testing::WriteFileBytes(dir.File("b.txt"), "same bytes");
  const String a = Name(dir.File("a.txt"));
  EXPECT_FALSE(SameFile(a, Name(dir.File("b.txt"))));
  EXPECT_FALSE(SameFile(a, Name(dir.File("missing.txt"))));
  // A missing name is not the same file even as itself, since its stat fails.
  EXPECT_FALSE(SameFile(Name(dir.File("missing.txt")), Name(dir.File("missing.txt"))));
  EXPECT_FALSE(SameFile(a, u""));
  EXPECT_FALSE(SameFile(u"", a));
}

TEST(FileIdentity, CreateFileIfMissingCreatesAnEmptyFile) {
  testing::TempDir dir;
  EXPECT_TRUE(CreateFileIfMissing(Name(dir.File("new.txt"))));
  ASSERT_TRUE(fs::is_regular_file(dir.File("new.txt")));
  EXPECT_EQ(fs::file_size(dir.File("new.txt")), 0u);
}

TEST(FileIdentity, CreateFileIfMissingNeverTouchesAnExistingFile) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("old.txt"), "keep me\r\n");
  EXPECT_TRUE(CreateFileIfMissing(Name(dir.File("old.txt"))));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("old.txt")), "keep me\r\n");
  // A pipe without a reader would block an open for writing.
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  // The stat check comes before any open, so the FIFO with no reader is reported as existing and
  // the test does not hang.
  EXPECT_TRUE(CreateFileIfMissing(Name(dir.File("pipe"))));
}

TEST(FileIdentity, CreateFileIfMissingFailsWhereNoFileCanBe) {
  testing::TempDir dir;
  EXPECT_FALSE(CreateFileIfMissing(u""));
  EXPECT_FALSE(CreateFileIfMissing(Name(dir.File("no/such/folder/x.txt"))));
  // The failed create made no folders along the way.
  EXPECT_FALSE(fs::exists(dir.File("no")));
}

}  // namespace
}  // namespace qmx

#include "qmx/testing/test_support.h"

#include <fstream>
#include <iterator>
#include <string>

#include "qmx/platform/file_ops.h"

namespace qmx {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

String Name(const std::filesystem::path& p) { return FromUtf8(p.string()); }

TEST(FileOps, RenameReplacesTheTargetInOneStep) {
  testing::TempDir dir;
  WriteAll(dir.File("new.tmp"), "new contents");
  WriteAll(dir.File("data.txt"), "old contents");
  EXPECT_TRUE(RenameFileReplacing(Name(dir.File("new.tmp")), Name(dir.File("data.txt"))));
  EXPECT_EQ(ReadAll(dir.File("data.txt")), "new contents");
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.tmp")));
}

TEST(FileOps, RenameRefusesMissingSourcesFoldersAndEmptyNames) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  WriteAll(dir.File("a.txt"), "a");
  EXPECT_FALSE(RenameFileReplacing(Name(dir.File("missing")), Name(dir.File("b.txt"))));
  EXPECT_FALSE(RenameFileReplacing(Name(dir.File("folder")), Name(dir.File("moved"))));
  EXPECT_FALSE(RenameFileReplacing(u"", Name(dir.File("b.txt"))));
  EXPECT_FALSE(RenameFileReplacing(Name(dir.File("a.txt")), u""));
  EXPECT_FALSE(RenameFileReplacing(Name(dir.File("a.txt")), Name(dir.File("no/such/dir/a.txt"))));
  EXPECT_EQ(ReadAll(dir.File("a.txt")), "a");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
}

TEST(FileOps, DeleteAndSync) {
  testing::TempDir dir;
  WriteAll(dir.File("x"), "x");
  EXPECT_TRUE(SyncFileToDisk(Name(dir.File("x"))));
  EXPECT_TRUE(DeleteFile(Name(dir.File("x"))));
  EXPECT_FALSE(std::filesystem::exists(dir.File("x")));
  EXPECT_FALSE(DeleteFile(Name(dir.File("x"))));
  EXPECT_FALSE(SyncFileToDisk(Name(dir.File("x"))));
  EXPECT_FALSE(DeleteFile(u""));
  EXPECT_FALSE(SyncFileToDisk(u""));
}

TEST(FileOps, TemporaryNameIsFreeAndBesideTheFile) {
  testing::TempDir dir;
  const String target = Name(dir.File("palette.txt"));
  const String first = TemporaryFileNameBeside(target);
  EXPECT_EQ(first.substr(0, target.size()), target);
  EXPECT_FALSE(std::filesystem::exists(ToUtf8(first)));
  WriteAll(ToUtf8(first), "taken");
  const String second = TemporaryFileNameBeside(target);
  EXPECT_NE(second, first);
  EXPECT_FALSE(std::filesystem::exists(ToUtf8(second)));
}

}  // namespace
}  // namespace qmx

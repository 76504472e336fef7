#include "qmx/testing/test_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qmx/platform/file_ops.h"

namespace qmx {
namespace {

String Name(const std::filesystem::path& p) { return FromUtf8(p.string()); }

TEST(FileOps, RenameReplacesTheTargetInOneStep) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("new.tmp"), "new contents");
  testing::WriteFileBytes(dir.File("data.txt"), "old contents");
  EXPECT_TRUE(RenameFileReplacing(Name(dir.File("new.tmp")), Name(dir.File("data.txt"))));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("data.txt")), "new contents");
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.tmp")));
}

TEST(FileOps, RenameRefusesMissingSourcesFoldersAndEmptyNames) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  testing::WriteFileBytes(dir.File("a.txt"), "a");
  EXPECT_FALSE(RenameFileReplacing(Name(dir.File("missing")), Name(dir.File("b.txt"))));
  EXPECT_FALSE(RenameFileReplacing(Name(dir.File("folder")), Name(dir.File("moved"))));
  EXPECT_FALSE(RenameFileReplacing(u"", Name(dir.File("b.txt"))));
  EXPECT_FALSE(RenameFileReplacing(Name(dir.File("a.txt")), u""));
  EXPECT_FALSE(RenameFileReplacing(Name(dir.File("a.txt")), Name(dir.File("no/such/dir/a.txt"))));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("a.txt")), "a");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
}

TEST(FileOps, DeleteAndSync) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("x"), "x");
  EXPECT_TRUE(SyncFileToDisk(Name(dir.File("x"))));
  EXPECT_TRUE(DeleteFile(Name(dir.File("x"))));
  EXPECT_FALSE(std::filesystem::exists(dir.File("x")));
  EXPECT_FALSE(DeleteFile(Name(dir.File("x"))));
  EXPECT_FALSE(SyncFileToDisk(Name(dir.File("x"))));
  EXPECT_FALSE(DeleteFile(u""));
  EXPECT_FALSE(SyncFileToDisk(u""));
}

TEST(FileOps, TemporaryNameIsFreeShortAndInTheSameFolder) {
  testing::TempDir dir;
  const std::string longName(250, 'n');
  const String target = Name(dir.File(longName));
  const String first = TemporaryFileNameBeside(target);
  const std::filesystem::path firstPath(ToUtf8(first));
  EXPECT_EQ(firstPath.parent_path(), dir.Path());
  EXPECT_LT(firstPath.filename().string().size(), 40u);
  EXPECT_FALSE(std::filesystem::exists(firstPath));
  testing::WriteFileBytes(firstPath, "taken");
  const String second = TemporaryFileNameBeside(target);
  EXPECT_NE(second, first);
  EXPECT_FALSE(std::filesystem::exists(ToUtf8(second)));
}

// ---- TFileReplacement --------------------------------------------------------

// Writes `bytes` through a replacement of `name` and commits it.
void Replace(const String& name, const std::string& bytes) {
  TFileReplacement r(name);
  testing::WriteFileBytes(ToUtf8(r.TemporaryName()), bytes);
  r.Commit();
}

// The entries of a folder (the temporary files must be gone).
std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(FileReplacement, ReplacesTheContentsAndLeavesNoTemporaryFile) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("data.txt"), "old");
  Replace(Name(dir.File("data.txt")), "new contents");
  EXPECT_EQ(testing::ReadFileBytes(dir.File("data.txt")), "new contents");
  Replace(Name(dir.File("fresh.txt")), "created");
  EXPECT_EQ(testing::ReadFileBytes(dir.File("fresh.txt")), "created");
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"data.txt", "fresh.txt"}));
}

TEST(FileReplacement, WithoutCommitTheOldFileStaysAndTheTemporaryGoes) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("data.txt"), "old");
  {
    TFileReplacement r(Name(dir.File("data.txt")));
    testing::WriteFileBytes(ToUtf8(r.TemporaryName()), "half of the new");
    EXPECT_TRUE(std::filesystem::exists(ToUtf8(r.TemporaryName())));
  }
  EXPECT_EQ(testing::ReadFileBytes(dir.File("data.txt")), "old");
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"data.txt"}));
}

// A link is followed: its final target gets the new contents and the link
// (and a chain of links) stays as it was.
TEST(FileReplacement, SymbolicLinksAreFollowedToTheirTarget) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  testing::WriteFileBytes(dir.File("real/data.txt"), "old");
  std::filesystem::create_symlink("real/data.txt", dir.File("link"));
  std::filesystem::create_symlink(dir.File("link"), dir.File("link2"));  // absolute, to a link
  std::filesystem::create_symlink("real/new.txt", dir.File("dangling"));
  const struct {
    const char* link;
    const char* target;
  } cases[] = {{"link", "real/data.txt"}, {"link2", "real/data.txt"}, {"dangling", "real/new.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    TFileReplacement r(Name(dir.File(c.link)));
    EXPECT_EQ(std::filesystem::path(ToUtf8(r.TemporaryName())).parent_path(), dir.File("real"));
    testing::WriteFileBytes(ToUtf8(r.TemporaryName()), std::string("via ") + c.link);
    r.Commit();
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File(c.link)));
    EXPECT_EQ(testing::ReadFileBytes(dir.File(c.target)), std::string("via ") + c.link);
  }
  EXPECT_EQ(Entries(dir.File("real")), (std::vector<std::string>{"data.txt", "new.txt"}));
}

// The new file has the old one's mode; a new file the mode of any new file.
TEST(FileReplacement, KeepsTheModeOfTheOldFile) {
  testing::TempDir dir;
  for (const mode_t mode : {0600, 0640, 0755, 0200}) {
    SCOPED_TRACE(mode);
    const auto path = dir.File("m" + std::to_string(mode));
    testing::WriteFileBytes(path, "old");
    ::chmod(path.c_str(), mode);
    Replace(Name(path), "new");
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(testing::ReadFileBytes(path), "new");
  }
  const mode_t mask = ::umask(027);
  Replace(Name(dir.File("created")), "x");
  ::umask(mask);
  EXPECT_EQ(ModeOf(dir.File("created")), 0640u);
}

// A read-only file is not replaced behind its back (a rename could).
TEST(FileReplacement, ReadOnlyFilesAreRefused) {
  testing::TempDir dir;
  const auto path = dir.File("ro.txt");
  testing::WriteFileBytes(path, "keep");
  ::chmod(path.c_str(), 0444);
  try {
    TFileReplacement r(Name(path));
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 5);
    EXPECT_NE(e.Message().find(u"\"" + Name(path) + u"\""), String::npos);
  }
  EXPECT_EQ(testing::ReadFileBytes(path), "keep");
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"ro.txt"}));
}

// A device is written in place, never replaced by a file.
TEST(FileReplacement, DevicesAreWrittenInPlace) {
  TFileReplacement r(u"/dev/null");
  EXPECT_EQ(r.TemporaryName(), u"/dev/null");
  r.Commit();
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A name as long as the host allows can be replaced: the temporary name is
// short, not the name plus a suffix.
TEST(FileReplacement, LongestNamesCanBeReplaced) {
  testing::TempDir dir;
  const auto path = dir.File(std::string(250, 'a') + ".txt");  // 254 characters
  testing::WriteFileBytes(path, "old");
  ASSERT_EQ(testing::ReadFileBytes(path), "old");
  Replace(Name(path), "new");
  EXPECT_EQ(testing::ReadFileBytes(path), "new");
}

// Every failure names the file the caller gave, never the temporary one.
TEST(FileReplacement, ErrorsNameTheCallersFile) {
  testing::TempDir dir;
  const String missingFolder = Name(dir.File("no/such/folder/data.txt"));
  try {
    TFileReplacement r(missingFolder);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 3);
    EXPECT_NE(e.Message().find(u"\"" + missingFolder + u"\""), String::npos) << ToUtf8(e.Message());
  }
  EXPECT_THROW(TFileReplacement(u""), EInOutError);
  // A folder is no file to replace.
  std::filesystem::create_directory(dir.File("folder"));
  const String folder = Name(dir.File("folder"));
  try {
    TFileReplacement r(folder);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 5);
    EXPECT_NE(e.Message().find(u"\"" + folder + u"\""), String::npos) << ToUtf8(e.Message());
  }
  // A file turned into a folder while the new contents were written: the
  // rename fails, and the message names the caller's file.
  const String late = Name(dir.File("late"));
  try {
    TFileReplacement r(late);
    std::filesystem::create_directory(dir.File("late"));
    std::filesystem::create_directory(dir.File("late/inside"));
    r.Commit();
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find(u"\"" + late + u"\""), String::npos) << ToUtf8(e.Message());
    EXPECT_EQ(e.Message().find(u".~qmx"), String::npos) << ToUtf8(e.Message());
  }
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"folder", "late"}));
  // A message met while writing the temporary file, told in the caller's
  // terms.
  TFileReplacement r(Name(dir.File("x.txt")));
  EXPECT_EQ(r.Reworded(u"Disk full while writing \"" + r.TemporaryName() + u"\""),
            u"Disk full while writing \"" + Name(dir.File("x.txt")) + u"\"");
}

}  // namespace
}  // namespace qmx

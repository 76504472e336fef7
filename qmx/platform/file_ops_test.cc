#include "qmx/testing/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qmx/platform/file_ops.h"
#include "qmx/testing/special_files.h"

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

// A device or a FIFO is written in place, never replaced by a file; a FIFO
// that no process reads and a socket are refused. Only nodes made here are
// used, never the machine's own.
TEST(FileReplacement, DevicesAndFifosAreWrittenInPlace) {
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  try {
    TFileReplacement r(Name(dir.File("fifo")));
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 5);
    EXPECT_NE(e.Message().find(u"no process reads the FIFO"), String::npos) << e.what();
  }
  const int reader = ::open(dir.File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    TFileReplacement r(Name(dir.File("fifo")));
    EXPECT_TRUE(r.InPlace());
    EXPECT_EQ(r.TemporaryName(), Name(dir.File("fifo")));
    testing::WriteFileBytes(ToUtf8(r.TemporaryName()), "through");
    r.Commit();
  }
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 7);
  EXPECT_EQ(std::string(got), "through");
  ::close(reader);
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo")));

  const testing::BoundSocket sock(dir.File("sock"));
  ASSERT_TRUE(sock.Bound());
  EXPECT_THROW(TFileReplacement(Name(dir.File("sock"))), EInOutError);
  EXPECT_TRUE(std::filesystem::is_socket(dir.File("sock")));

  if (::mknod(dir.File("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make device nodes here";
  }
  {
    TFileReplacement r(Name(dir.File("null")));
    EXPECT_TRUE(r.InPlace());
    testing::WriteFileBytes(ToUtf8(r.TemporaryName()), "gone");
    r.Commit();
  }
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("null").c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"fifo", "null", "sock"}));
}

// The temporary file holds its final read bits before anything is written
// into it; the options give a copy's rules: the source's bits, for an
// existing file too, and never the source itself as the target.
TEST(FileReplacement, TheBitsAreFinalBeforeTheFirstByte) {
  testing::TempDir dir;
  const mode_t mask = ::umask(022);
  const auto old = dir.File("old.txt");
  testing::WriteFileBytes(old, "old");
  ::chmod(old.c_str(), 0600);
  {
    TFileReplacement r(Name(old));
    EXPECT_EQ(ModeOf(ToUtf8(r.TemporaryName())), 0600u);
    r.Commit();
  }
  EXPECT_EQ(ModeOf(old), 0600u);
  TReplacementOptions copy;
  copy.NewFileMode = 0640;
  copy.NewFileLessUmask = false;
  copy.ReplaceExistingMode = true;
  {
    TFileReplacement r(Name(old), copy);
    EXPECT_EQ(ModeOf(ToUtf8(r.TemporaryName())), 0640u);
    testing::WriteFileBytes(ToUtf8(r.TemporaryName()), "kept");
    r.Commit();
  }
  EXPECT_EQ(ModeOf(old), 0640u);
  TReplacementOptions fresh;
  fresh.NewFileMode = 0666;
  {
    TFileReplacement r(Name(dir.File("new.txt")), fresh);
    EXPECT_EQ(ModeOf(ToUtf8(r.TemporaryName())), 0644u);
    r.Commit();
  }
  EXPECT_EQ(ModeOf(dir.File("new.txt")), 0644u);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(old.c_str(), &st), 0);
  TReplacementOptions notItself;
  notItself.NotSameAs = std::make_pair(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
  std::filesystem::create_hard_link(old, dir.File("alias.txt"));
  EXPECT_THROW(TFileReplacement(Name(dir.File("alias.txt")), notItself), EInOutError);
  EXPECT_EQ(testing::ReadFileBytes(old), "kept");
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"alias.txt", "new.txt", "old.txt"}));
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

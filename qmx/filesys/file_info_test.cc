/*
 * Checks the file_info functions against a temporary folder mapped as drive T:, mostly with tables
 * of inputs and expected results. Each TEST_F gets a fresh MappedTempDrive from the fixture, whose
 * Write, MakeDir, Read, Exists and Host helpers name files relative to that folder. Some tests
 * change process-wide state: TMPDIR, environment variables, drive mappings and the class registry.
 * They restore it through scoped objects or explicit resets.
 */
#include "qmx/testing/test_support.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "qmx/filesys/file_info.h"
#include "qmx/platform/class_registry.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/file_system.h"
#include "qmx/testing/mapped_drive.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

class FileInfoTest : public ::testing::Test {
 protected:
  // The drive the tests write into, named "T:\" in paths and 19 as a drive number.
  testing::MappedTempDrive t_;
};

TEST_F(FileInfoTest, DOSToWinPathSpellsEachComponentAsListed) {
  t_.Write("Data/Sub Dir/File.Txt", "x");
  // A dot-folder is not listed, so conversion stops there and the rest stays as written.
  t_.Write("Data/.hidden/x.txt", "x");
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"t:\\data\\SUB DIR\\file.txt", u"T:\\Data\\Sub Dir\\File.Txt"},
      {u"t:\\data\\sub dir\\", u"T:\\Data\\Sub Dir\\"},
      {u"T:\\DATA\\missing\\more\\x", u"T:\\Data\\missing\\more\\x"},  // the rest as written
      {u"T:\\data\\.hidden\\x.txt", u"T:\\Data\\.hidden\\x.txt"},     // hidden: not listed
      {u"T:\\data\\s*\\file.txt", u"T:\\Data\\s*\\file.txt"},         // no wildcard lookups
      {u"T:\\", u"T:\\"},
      {u"Q:\\unmapped", u"Q:\\unmapped"},
      {u"", u""},
  };
  // SCOPED_TRACE tags each failure with its input so the table row can be found.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.in)));
    EXPECT_EQ(DOSToWinPath(c.in), c.out);
  }
}

TEST_F(FileInfoTest, SetAllFilenameCaseRenamesEntriesThroughTheTree) {
  t_.Write("Mixed/One.TXT", "1");
  t_.Write("Mixed/Sub/Two.txt", "2");
  t_.Write("Mixed/Sub/Inner/Three.Txt", "3");
  // clash.txt and CLASH.TXT differ only in case, so upper-casing one would take the other's name;
  // both must keep their content.
  t_.Write("Mixed/clash.txt", "lower");
  t_.Write("Mixed/CLASH.TXT", "upper");
  t_.Write("Mixed/Keep.dat", "4");
  t_.Write("Outside/Out.txt", "5");
  // A link to a folder outside the tree: it is renamed but never entered, so Out.txt keeps its
  // case.
  fs::create_directory_symlink(t_.Host("Outside"), t_.Host("Mixed/Link"));
  SetAllFilenameCase(u"T:\\Mixed\\*.*", true);
  EXPECT_TRUE(t_.Exists("Mixed/ONE.TXT"));
  EXPECT_TRUE(t_.Exists("Mixed/SUB/TWO.TXT"));
  EXPECT_TRUE(t_.Exists("Mixed/SUB/INNER/THREE.TXT"));
  EXPECT_TRUE(t_.Exists("Mixed/KEEP.DAT"));
  // The folder named in the mask keeps its name; the clash is left alone.
  EXPECT_EQ(t_.Read("Mixed/clash.txt"), "lower");
  EXPECT_EQ(t_.Read("Mixed/CLASH.TXT"), "upper");
  // The link is renamed, but what it leads to is not touched.
  EXPECT_TRUE(t_.Exists("Mixed/LINK"));
  EXPECT_TRUE(t_.Exists("Outside/Out.txt"));

  // The mask's folder is spelled in upper case yet still reaches Mixed. Only *.txt names are
  // lowered, and SUB is not entered because its name does not match.
  SetAllFilenameCase(u"T:\\MIXED\\*.TXT", false);
  EXPECT_TRUE(t_.Exists("Mixed/one.txt"));
  EXPECT_TRUE(t_.Exists("Mixed/KEEP.DAT"));  // does not match
  EXPECT_TRUE(t_.Exists("Mixed/SUB/TWO.TXT"));  // SUB does not match *.txt
}

TEST_F(FileInfoTest, SetAllFilenameCaseRaisesWhenARenameFails) {
  t_.Write("Ro/Locked.txt", "x");
  // With only owner-read permission the rename is expected to fail, raise, and leave the old name
  // in place.
  fs::permissions(t_.Host("Ro/Locked.txt"), fs::perms::owner_read);
  EXPECT_THROW(SetAllFilenameCase(u"T:\\Ro\\*.*", true), EInOutError);
  EXPECT_TRUE(t_.Exists("Ro/Locked.txt"));
}

TEST_F(FileInfoTest, DirExistsAndDirEmpty) {
  t_.Write("full/file", "x");
  t_.MakeDir("holder/inner");
  t_.MakeDir("empty");
  const struct {
    const char16_t* dir;
    bool exists, empty;
  } cases[] = {
      {u"T:\\full", true, false},    {u"t:\\FULL\\", true, false},    {u"T:\\holder", true, false},
      {u"T:\\empty", true, true},    {u"T:\\missing", false, true},   {u"T:\\full\\file", false, true},
      {u"Q:\\", false, true},          {u"T:\\", true, false},
  };
  // "full\file" is a file, so it does not exist as a folder and, unlistable, counts as empty; the
  // unmapped Q: behaves the same.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.dir)));
    EXPECT_EQ(DirExists(c.dir), c.exists);
    EXPECT_EQ(DirEmpty(c.dir), c.empty);
  }
  EXPECT_FALSE(DirExists(u""));
}

TEST_F(FileInfoTest, ReadOnlyProbesLeaveNoTraceAndSpareExistingFiles) {
  t_.MakeDir("w");
  EXPECT_FALSE(DirIsReadOnly(u"T:\\w"));
  EXPECT_TRUE(fs::is_empty(t_.Host("w")));
  // A file that has the probe's name is neither truncated nor deleted.
  t_.Write("w/$%$LO%$.$$$", "precious");
  // A file already holds the probe's name, so the probe takes the next variant, and afterwards
  // only the original file remains.
  EXPECT_FALSE(DirIsReadOnly(u"T:\\w\\"));
  EXPECT_EQ(t_.Read("w/$%$LO%$.$$$"), "precious");
  EXPECT_EQ(std::distance(fs::directory_iterator(t_.Host("w")), fs::directory_iterator()), 1);
  // Drive 19 is T:, whose root probe must also leave the existing file alone.
  EXPECT_FALSE(DiskIsReadOnly(19));  // T:
  EXPECT_EQ(t_.Read("w/$%$LO%$.$$$"), "precious");
  EXPECT_TRUE(fs::is_empty(t_.Host("w/..")) == false);
  // No place to write.
  EXPECT_TRUE(DirIsReadOnly(u"T:\\missing"));
  // A host path works too; nothing can be created there.
  EXPECT_TRUE(DirIsReadOnly(u"/proc"));
  EXPECT_TRUE(DiskIsReadOnly(16));   // Q: is not mapped
  // 200 is above 25 and so names no drive.
  EXPECT_TRUE(DiskIsReadOnly(200));
  {
    // Maps P:, drive 15, to /proc for this block only.
    TScopedDriveMapping p(u'P', "/proc");
    EXPECT_TRUE(DiskIsReadOnly(15));
  }
}

TEST_F(FileInfoTest, DrivesTypesAndFreeSpace) {
  TScopedDriveMapping r(u'R', t_.Path().string(), kDriveRemovable);
  // Q: is removed from the table so that drive 16 is unmapped.
  UnmapDrive(u'Q');
  EXPECT_EQ(GetDiskDriveType(17), kDriveRemovable);
  EXPECT_EQ(GetDiskDriveType(16), kDriveNoRootDir);
  EXPECT_EQ(GetDiskDriveType(26), 0);
  const Integer tType = GetDiskDriveType(19);
  // The type depends on the host's file system, so any of three kinds is accepted.
  EXPECT_TRUE(tType == kDriveFixed || tType == kDriveRamDisk || tType == kDriveRemote) << tType;
  {
    TScopedDriveMapping p(u'P', "/proc");
    EXPECT_EQ(GetDiskDriveType(15), kDriveFixed);  // procfs: no special kind
  }

  TStringList list{u"stale", u"entries"};
  // The stale entries must go; A: and B: are expected absent, so C: comes first, with R: before
  // T:.
  BuildDriveList(list);
  ASSERT_GE(list.Count(), 3);
  EXPECT_EQ(list.IndexOf(u"stale"), -1);
  EXPECT_EQ(list[0], u"C:");
  EXPECT_NE(list.IndexOf(u"R:"), -1);
  EXPECT_LT(list.IndexOf(u"R:"), list.IndexOf(u"T:"));

  struct statvfs vfs;
  ASSERT_EQ(::statvfs(t_.Path().c_str(), &vfs), 0);
  // Available blocks times fragment size, the figure DiskFreeExtended should match.
  const std::int64_t expected = static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
  const std::int64_t free = DiskFreeExtended(19);
  // The file system may change between the two questions; a few blocks do.
  EXPECT_NEAR(static_cast<double>(free), static_cast<double>(expected), 64.0 * vfs.f_frsize);
  EXPECT_EQ(DiskFreeExtended(16), -1);
  EXPECT_EQ(DiskFreeExtended(26), -1);
}

TEST_F(FileInfoTest, SystemWindowsAndTempFolders) {
  EXPECT_EQ(GetSystemDir(), u"C:\\usr\\lib");
  EXPECT_EQ(GetWindowsDir(), u"C:\\usr");
  // TMPDIR is process-wide, so it is saved here and restored below.
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old == nullptr ? "" : old;
  t_.MakeDir("My Temp");
  ::setenv("TMPDIR", t_.Host("My Temp").c_str(), 1);
  EXPECT_EQ(GetTempDir(), u"T:\\My Temp\\");
  ::setenv("TMPDIR", t_.Host("no such folder").c_str(), 1);
  // A TMPDIR naming a missing folder falls back to "C:\tmp\".
  EXPECT_EQ(GetTempDir(), u"C:\\tmp\\");
  if (old == nullptr) {
    ::unsetenv("TMPDIR");
  } else {
    ::setenv("TMPDIR", saved.c_str(), 1);
  }
  {
    // No drive holds the folder: no name for it.
    TScopedDriveMapping c(u'C', t_.Host("My Temp").string());
    // With C: mapped elsewhere, no drive holds the system folder.
    EXPECT_EQ(GetSystemDir(), u"");
  }
}

TEST(FileInfoEnvironment, GetEnviroVarIgnoresCaseAndNeedsTheWholeName) {
  ::setenv("QmxTestVariable", "first", 1);
  ::setenv("QMXTESTVARIABLE2", "other", 1);
  EXPECT_EQ(GetEnviroVar(u"qmxtestvariable"), u"first");
  EXPECT_EQ(GetEnviroVar(u"QMXTESTVARIABLE2"), u"other");
  // A prefix of a set name does not match, since '=' must follow the whole name.
  EXPECT_EQ(GetEnviroVar(u"QmxTestVar"), u"");
  EXPECT_EQ(GetEnviroVar(u"QmxNoSuchVariable"), u"");
  ::setenv("QmxTestVariable", "", 1);
  // A variable set to the empty string reads the same as an unset one.
  EXPECT_EQ(GetEnviroVar(u"QmxTestVariable"), u"");
  ::unsetenv("QmxTestVariable");
  ::unsetenv("QMXTESTVARIABLE2");
}

TEST_F(FileInfoTest, GetFileSize) {
  t_.Write("ten.bin", "0123456789");
  t_.Write("empty.bin", "");
  EXPECT_EQ(GetFileSize(u"T:\\TEN.BIN"), 10);
  EXPECT_EQ(GetFileSize(u"T:\\empty.bin"), 0);
  // A pattern reports the first entry found, here ten.bin.
  EXPECT_EQ(GetFileSize(u"T:\\t*.bin"), 10);
  EXPECT_EQ(GetFileSize(u"T:\\missing.bin"), -1);
  EXPECT_EQ(GetFileSize(u""), -1);
  EXPECT_EQ(GetFileSize(u"Q:\\x"), -1);
  // Sparse files of 2 GiB and more saturate instead of wrapping.
  for (const std::int64_t size : {0x80000000LL, 0x100000005LL}) {
    // 0x80000000 is 2^31, one past the largest Integer, and 0x100000005 would wrap to 5 if cut to
    // 32 bits; ftruncate makes both as sparse files.
    SCOPED_TRACE(size);
    const int fd = ::open(t_.Host("huge.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    EXPECT_EQ(GetFileSize(u"T:\\huge.bin"), 2147483647);
  }
}

TEST(FileInfoAssociations, GetProgAssocFollowsExtensionThenClass) {
  TMemoryClassRegistry reg;
  // .own has both its own open command and a class; the own command wins, so "ignored.class" is
  // never followed.
  reg.SetKey(u".own\\shell\\open\\command", u"own.exe \"%1\"");
  reg.SetKey(u".own", u"ignored.class");
  reg.SetKey(u".doc", u"Doc.File");
  reg.SetKey(u"doc.file\\shell\\open\\command", u"writer \"%1\"");
  reg.SetKey(u".bare", u"Bare.Class");
  // An empty class name yields empty, like "unknown", which has no key at all.
  reg.SetKey(u".nothing", u"");
  TScopedClassRegistry use(reg);
  const struct {
    const char16_t* ext;
    const char16_t* command;
  } cases[] = {
      {u"own", u"own.exe \"%1\""}, {u"DOC", u"writer \"%1\""}, {u"bare", u"Bare.Class"},
      {u"nothing", u""},           {u"unknown", u""},          {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.ext)));
    EXPECT_EQ(GetProgAssoc(c.ext), c.command);
  }
  // Each key opened during the lookups must have been closed again.
  EXPECT_EQ(reg.OpenKeys(), 0);  // every key was closed
}

TEST(FileInfoAssociations, GetProgAssocReadsTheMimeDatabase) {
  testing::TempDir dir;
  const fs::path data = dir.Path() / "data";
  fs::create_directories(data / "mime");
  fs::create_directories(data / "applications");
  std::ofstream(data / "mime" / "globs2") << "50:text/x-qmx-note:*.qnote\n50:text/x-qmx-bare:*.qbare\n";
  std::ofstream(data / "applications" / "noter.desktop")
      << "[Desktop Entry]\nType=Application\nExec=noter --edit %f\nMimeType=text/x-qmx-note;\n";
  // This registry reads associations from the data folder's mime/globs2 and applications desktop
  // files.
  TXdgClassRegistry reg({data.string()}, {(dir.Path() / "config").string()});
  TScopedClassRegistry use(reg);
  // The desktop entry's %f comes back as a quoted "%1", and the extension matches in either case.
  EXPECT_EQ(GetProgAssoc(u"qnote"), u"noter --edit \"%1\"");
  EXPECT_EQ(GetProgAssoc(u"QNOTE"), u"noter --edit \"%1\"");
  EXPECT_EQ(GetProgAssoc(u"qbare"), u"text/x-qmx-bare");  // a type without a program: its name
  EXPECT_EQ(GetProgAssoc(u"qnone"), u"");
}

}  // namespace
}  // namespace qmx

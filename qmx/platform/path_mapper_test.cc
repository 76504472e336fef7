/*
 * Tests the drive table against a temporary folder that the fixture maps as T:, covering canonical
 * expansion of drive, relative and rooted names, and reverse mapping of host paths. Other cases
 * cover case-insensitive lookup during translation, the error codes of failed translations, text
 * files reaching the drive, the lossless byte-to-text round trip and the drive mask. Tests that
 * change the working directory put the old one back before they end. Tests that map Q: undo it
 * through TScopedDriveMapping or an explicit UnmapDrive.
 */
#include "qmx/testing/test_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/path_mapper.h"
#include "qmx/platform/text_file.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

// t_ is declared after dir_, so it is built after the temporary folder exists and destroyed before
// it is removed, putting back whatever T: held before the test.
class PathMapperTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  TScopedDriveMapping t_{u'T', dir_.Path().string()};
  std::string Root() const { return dir_.Path().string(); }
};

TEST_F(PathMapperTest, ExpandsDriveNamesCanonically) {
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"T:\\a\\b", u"T:\\a\\b"},
      {u"t:/a/./b/../c\\", u"T:\\a\\c\\"},
      {u"T:\\..\\..\\x", u"T:\\x"},
      {u"T:", u"T:\\"},
      {u"T:x", u"T:\\x"},
      {u"T:\\", u"T:\\"},
      {u"\\\\server\\share\\f", u""},
      {u"Q:\\x", u""},  // not mapped
      {u"", u""},
      {u"1:\\x", u""},
  };
  // Trace of the second case: the letter is upper-cased, `/` separates like `\`, "." is dropped,
  // "b\.." folds away and the trailing `\` stays, giving "T:\a\c\"; ".." above the root stops at
  // the root.
  for (const auto& c : cases) {
    // Names the input in any failure, since every case shares one assertion.
    SCOPED_TRACE(::testing::PrintToString(String(c.in)));
    EXPECT_EQ(ExpandFileName(c.in), c.out);
  }
}

TEST_F(PathMapperTest, HostNamesReverseMapByLongestFolder) {
  // The host name has no drive letter; T:'s folder is a longer prefix of it than C:'s "/", so T:
  // wins.
  EXPECT_EQ(ExpandFileName(FromUtf8(Root() + "/sub/f.txt")), u"T:\\sub\\f.txt");
  EXPECT_EQ(HostToLib(Root() + "/x/"), u"T:\\x\\");
  // This path lies below no mapped folder but C:'s "/", so it lands on C:.
  EXPECT_EQ(HostToLib("/usr/lib"), u"C:\\usr\\lib");
  // A relative host path has no mapped folder as its prefix, so there is no library name.
  EXPECT_EQ(HostToLib("relative"), u"");
  // The drive's current folder serves "X:name".
  ASSERT_TRUE(SetDriveCurrentDir(u'T', u"T:\\work"));
  EXPECT_EQ(ExpandFileName(u"T:f"), u"T:\\work\\f");
  // The folder is on C:, not on T:, so it is refused.
  EXPECT_FALSE(SetDriveCurrentDir(u'T', u"C:\\work"));
}

TEST_F(PathMapperTest, RelativeAndRootedNamesUseTheWorkingDirectory) {
  const fs::path old = fs::current_path();
  fs::create_directories(dir_.Path() / "w");
  fs::current_path(dir_.Path() / "w");
  // The working directory lies below T:'s folder, making T: the current drive and "T:\w" the base
  // of relative names.
  EXPECT_EQ(ExpandFileName(u"a\\b"), u"T:\\w\\a\\b");
  EXPECT_EQ(ExpandFileName(u"..\\z"), u"T:\\z");
  EXPECT_EQ(ExpandFileName(u"\\top"), u"T:\\top");  // the current drive is T:
  // Restores the working directory so later tests see the one they started with.
  fs::current_path(old);
}

TEST_F(PathMapperTest, TranslationFindsEntriesIgnoringCase) {
  fs::create_directories(dir_.Path() / "Data" / "Sub");
  std::ofstream(dir_.Path() / "Data" / "Sub" / "File.TXT") << "x";
  std::string host;
  int code = -1;
  // No component exists under the spelling asked for, so each is found without regard to case:
  // DATA to Data, sub to Sub, file.txt to File.TXT.
  ASSERT_TRUE(TranslateToHost(u"t:\\DATA\\sub\\file.txt", host, code));
  EXPECT_EQ(host, Root() + "/Data/Sub/File.TXT");
  // A new name keeps its spelling below the folders it found.
  ASSERT_TRUE(TranslateToHost(u"T:\\data\\New.Txt", host, code));
  // "data" matched Data, while New.Txt matched nothing and keeps its own spelling.
  EXPECT_EQ(host, Root() + "/Data/New.Txt");
  // Several candidates: the lowest in byte order wins.
  std::ofstream(dir_.Path() / "b.txt") << "1";
  std::ofstream(dir_.Path() / "B.TXT") << "2";
  // Neither existing file is spelled "b.Txt"; both fold to it, and "B.TXT" (byte 0x42) sorts
  // before "b.txt" (0x62).
  ASSERT_TRUE(TranslateToHost(u"T:\\b.Txt", host, code));
  EXPECT_EQ(host, Root() + "/B.TXT");
  // Host names pass through unchanged, without any lookup.
  ASSERT_TRUE(TranslateToHost(u"/no/SUCH/file", host, code));
  EXPECT_EQ(host, "/no/SUCH/file");
}

TEST_F(PathMapperTest, FailuresGivePathNotFound) {
  std::string host;
  int code = 0;
  EXPECT_FALSE(TranslateToHost(u"", host, code));
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(TranslateToHost(u"Q:\\a", host, code));
  EXPECT_EQ(code, 3);
  // The explicit length keeps the embedded NUL, which makes the name unexpandable.
  EXPECT_FALSE(TranslateToHost(String(u"T:\\a\0b", 6), host, code));
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(TranslateToHost(u"\\\\srv\\x", host, code));
  EXPECT_EQ(code, 3);
  // Text files see the unmapped drive as a failure to open.
  TextFile f(u"Q:\\x.txt");
  // The unmapped drive surfaces from TextFile as EInOutError rather than as an error code.
  EXPECT_THROW(f.Reset(), EInOutError);
}

TEST_F(PathMapperTest, TextFilesWriteThroughTheDrive) {
  TextFile f(u"T:\\Out.txt");
  f.Rewrite();
  f.WriteLn(u"hello");
  f.Close();
  EXPECT_TRUE(fs::exists(dir_.Path() / "Out.txt"));
  // The file was written as Out.txt; reading it as OUT.TXT works through the case-insensitive
  // lookup.
  TextFile g(u"t:\\OUT.TXT");
  g.Reset();
  EXPECT_EQ(g.ReadLn(), u"hello");
  g.Close();
}

TEST(PathMapperNames, HostBytesRoundTrip) {
  // Plain ASCII, valid multi-byte UTF-8, and bytes or truncated sequences that are not valid
  // UTF-8; each must come back byte for byte.
  const std::string names[] = {"plain", "caf\xC3\xA9", "bad\xFF\xFE", "\xC3", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80"};
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    EXPECT_EQ(StringToHostName(HostNameToString(n)), n);
  }
  // 0xFF is not valid UTF-8, so it becomes U+DC00 + 0xFF = U+DCFF.
  EXPECT_EQ(HostNameToString("bad\xFF"), String(u"bad\xDCFF"));
}

TEST(PathMapperDrives, MaskFollowsMappings) {
  // Q is drive 16 (A = 0), so bit 1 << 16; unmapping first makes the starting state known.
  UnmapDrive(u'Q');
  EXPECT_EQ(LogicalDriveMask() & (1u << 16), 0u);
  {
    TScopedDriveMapping q(u'q', "/tmp/", kDriveRamDisk);
    EXPECT_NE(LogicalDriveMask() & (1u << 16), 0u);
    std::string root;
    int type = 0;
    ASSERT_TRUE(DriveMapping(16, root, type));
    // The stored folder drops the trailing `/` that was passed in.
    EXPECT_EQ(root, "/tmp");
    EXPECT_EQ(type, kDriveRamDisk);
  }
  // Leaving the scope restored the slot to unmapped.
  EXPECT_EQ(LogicalDriveMask() & (1u << 16), 0u);
  EXPECT_FALSE(MapDrive(u'1', "/tmp"));
  EXPECT_FALSE(MapDrive(u'Q', ""));
}

// A drive mapped onto a relative folder names the folder the working
// directory held when it was mapped, also after the directory changes.
TEST_F(PathMapperTest, RelativeFolderIsResolvedWhenMapped) {
  const fs::path old = fs::current_path();
  fs::create_directories(dir_.Path() / "w" / "data" / "sub");
  fs::create_directories(dir_.Path() / "elsewhere");
  std::ofstream(dir_.Path() / "w" / "data" / "sub" / "File.txt") << "x";
  // The working directory may spell the temporary folder differently (through symbolic links), and
  // relative roots are resolved against that spelling.
  const std::string real = fs::canonical(dir_.Path()).string();  // as the working directory spells it
  const struct {
    const char* root;
    const char* expected;  // below the temporary folder
    const char16_t* probe;  // a file the drive holds
  } cases[] = {
      {"data", "/w/data", u"Q:\\sub\\file.txt"},
      {"./data/sub/..", "/w/data", u"Q:\\SUB\\File.txt"},
      {"../w/data/", "/w/data", u"q:\\sub\\FILE.TXT"},
      {"data/sub", "/w/data/sub", u"Q:\\file.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    fs::current_path(dir_.Path() / "w");
    TScopedDriveMapping q(u'Q', c.root);
    // Moving away after mapping shows that the root was resolved when it was mapped: a root
    // resolved later would point into "elsewhere".
    fs::current_path(dir_.Path() / "elsewhere");
    std::string root;
    int type = 0;
    ASSERT_TRUE(DriveMapping(16, root, type));
    EXPECT_EQ(root, real + c.expected);
    // Each probe spells the path in a different case, yet all reach File.txt; e.g. "./data/sub/.."
    // folds to w/data, so "sub\file.txt" below it is the file.
    EXPECT_EQ(HostPathOf(c.probe), real + "/w/data/sub/File.txt");
  }
  fs::current_path(old);
}

}  // namespace
}  // namespace qmx

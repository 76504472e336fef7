/*
 * Tests the file-system layer on names under drive T:. The tests cover a table of mask cases,
 * listings under each filter, attributes of every entry kind, the delete and rename rules around
 * read-only files and letter case, folder creation and removal, and long path names. Expected
 * lists are compared after sorting, so host directory order does not matter.
 */
#include "qmx/testing/test_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "qmx/platform/file_system.h"
#include "qmx/testing/mapped_drive.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

// Notable rows: "." and ".." match "*.*" through its short-circuit, an empty mask matches no
// non-empty name, and "a*a*a*a" needs at least four a's.
TEST(FileSystemMasks, WildcardsIgnoreCaseAndDotlessNamesMatchStarDotStar) {
  const struct {
    const char16_t* name;
    const char16_t* mask;
    bool match;
  } cases[] = {
      {u"README", u"*.*", true},     {u"a.txt", u"*.TXT", true},    {u"A.TXT", u"a?txt", true},
      {u"ab.txt", u"a?txt", false},  {u"x", u"?", true},            {u"", u"*", true},
      {u"file", u"file.", true},     {u"file.c", u"file.", false},  {u"\u00e4.txt", u"\u00c4*", true},
      {u"abcabd", u"*abd", true},    {u"aaa", u"a*a*a*a", false},   {u"x.tar.gz", u"*.gz", true},
      {u".", u"*.*", true},          {u"..", u"*.*", true},         {u"abc", u"", false},
  };
  for (const auto& c : cases) {
    // Labels a failing row with its name and mask.
    SCOPED_TRACE(::testing::PrintToString(String(c.name)) + " ~ " + ::testing::PrintToString(String(c.mask)));
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.match);
  }
}

class FileSystemTest : public ::testing::Test {
 protected:
  // Sorting removes the host's readdir order from the comparison; the result of ListDirectory is
  // not checked here.
  std::vector<String> Names(StringView mask, TListFilter filter) {
    std::vector<TDirEntry> entries;
    ListDirectory(mask, filter, entries);
    std::vector<String> names;
    for (const auto& e : entries) names.push_back(e.Name);
    std::sort(names.begin(), names.end());
    return names;
  }
  testing::MappedTempDrive t_;
};

TEST_F(FileSystemTest, ListingFiltersAndAttributes) {
  t_.Write("d/plain.txt", "12345");
  t_.Write("d/.hidden", "");
  t_.Write("d/ro.txt", "");
  // Only the owner may read, so the owner write bit is clear and the file counts as read-only.
  fs::permissions(t_.Host("d/ro.txt"), fs::perms::owner_read);
  t_.MakeDir("d/sub");
  ASSERT_EQ(::mkfifo(t_.Host("d/fifo").c_str(), 0600), 0);
  // The link targets a path that is never created, so it dangles and counts as a system entry.
  fs::create_symlink(t_.Host("d/nowhere"), t_.Host("d/dangling"));
  fs::create_directory_symlink(t_.Host("d/sub"), t_.Host("d/linkdir"));
  using V = std::vector<String>;
  EXPECT_EQ(Names(u"T:\\d\\*.*", TListFilter::kAny),
            (V{u".", u"..", u".hidden", u"dangling", u"fifo", u"linkdir", u"plain.txt", u"ro.txt", u"sub"}));
  // The lower-case drive and upper-case folder exercise case-insensitive lookup. kDirectory drops
  // the hidden file, the FIFO and the dangling link, but keeps folders and the link to one.
  EXPECT_EQ(Names(u"t:\\D\\*", TListFilter::kDirectory), (V{u".", u"..", u"linkdir", u"plain.txt", u"ro.txt", u"sub"}));
  // kArchive keeps only regular files, read-only ones included.
  EXPECT_EQ(Names(u"T:\\d\\*", TListFilter::kArchive), (V{u"plain.txt", u"ro.txt"}));
  EXPECT_EQ(Names(u"T:\\*", TListFilter::kAny), (V{u"d"}));  // a drive root has no "." and ".."
  std::vector<TDirEntry> e;
  EXPECT_FALSE(ListDirectory(u"T:\\missing\\*", TListFilter::kAny, e));
  // The drive Q: is expected to be unmapped, which fails the listing.
  EXPECT_FALSE(ListDirectory(u"Q:\\*", TListFilter::kAny, e));

  const struct {
    const char* rel;
    std::int32_t attr;
  } attrs[] = {
      {"d/plain.txt", faArchive},          {"d/.hidden", faArchive | faHidden}, {"d/ro.txt", faArchive | faReadOnly},
      {"d/sub", faDirectory},              {"d/fifo", faSysFile},               {"d/dangling", faSysFile},
      {"d/linkdir", faDirectory},          {"d/missing", -1},
  };
  for (const auto& a : attrs) {
    SCOPED_TRACE(a.rel);
    EXPECT_EQ(FileGetAttr(t_.Lib(a.rel)), a.attr);
  }
  // A mask without wildcards, in different case, lists exactly the one file, whose size is the 5
  // bytes of "12345".
  ASSERT_TRUE(ListDirectory(u"T:\\d\\PLAIN.TXT", TListFilter::kAny, e));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Size, 5);
}

TEST_F(FileSystemTest, DeleteAndRenameHonourReadOnlyAndCase) {
  t_.Write("a.txt", "a");
  t_.Write("ro.txt", "r");
  t_.Write("other.txt", "o");
  fs::permissions(t_.Host("ro.txt"), fs::perms::owner_read);
  int code = 0;
  // The read-only file is refused with 5, both for deletion here and for renaming below.
  EXPECT_FALSE(FileSystemDeleteFile(u"T:\\ro.txt", code));
  EXPECT_EQ(code, 5);
  EXPECT_FALSE(FileSystemRename(u"T:\\ro.txt", u"T:\\moved.txt", code));
  EXPECT_EQ(code, 5);
  EXPECT_FALSE(FileSystemDeleteFile(u"T:\\none.txt", code));
  EXPECT_EQ(code, 2);
  // Case-only rename works; onto another entry (in any case) it does not.
  EXPECT_TRUE(FileSystemRename(u"T:\\a.txt", u"T:\\A.TXT", code));
  EXPECT_TRUE(t_.Exists("A.TXT"));
  EXPECT_FALSE(t_.Exists("a.txt"));
  // "OTHER.txt" matches "other.txt" ignoring case, so the rename is blocked with 183 and
  // "other.txt" keeps its content.
  EXPECT_FALSE(FileSystemRename(u"T:\\A.TXT", u"T:\\OTHER.txt", code));
  EXPECT_EQ(code, 183);
  EXPECT_EQ(t_.Read("other.txt"), "o");
  EXPECT_TRUE(FileSystemDeleteFile(u"t:\\a.TXT", code));
  EXPECT_FALSE(t_.Exists("A.TXT"));
  EXPECT_TRUE(ForceDirectories(u"T:\\x\\y\\z"));
  EXPECT_TRUE(fs::is_directory(t_.Host("x/y/z")));
  // Removal fails on a folder that still has children, but works on the empty leaf even when it is
  // named in different case.
  EXPECT_FALSE(RemoveDir(u"T:\\x"));
  EXPECT_TRUE(RemoveDir(u"T:\\X\\Y\\Z"));
}

// Expects each component in the host's spelling, and an empty output when any component is
// missing.
TEST_F(FileSystemTest, LongPathNameNeedsEveryComponent) {
  t_.Write("Alpha/Beta.txt", "");
  String longName;
  ASSERT_TRUE(LongPathName(u"t:\\alpha\\BETA.TXT", longName));
  EXPECT_EQ(longName, u"T:\\Alpha\\Beta.txt");
  EXPECT_FALSE(LongPathName(u"T:\\alpha\\gamma", longName));
  EXPECT_EQ(longName, u"");
}

}  // namespace
}  // namespace qmx

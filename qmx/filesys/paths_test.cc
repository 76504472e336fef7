/*
 * Table-driven checks of the path functions. Each row names its input through SCOPED_TRACE, so a
 * failure shows which row broke.
 */
#include "qmx/testing/test_support.h"

#include "qmx/filesys/paths.h"

namespace qmx {
namespace {

struct NameCase {
  const char16_t* in;
  const char16_t* out;
};

TEST(PathsTest, StripExtensionLeavesDotsInFolders) {
  // ".profile" loses its whole name part as extension; "d.x:file" stays whole because its only dot
  // lies before the colon, in the folder part.
  const NameCase cases[] = {
      {u"c:\\a.b\\file", u"c:\\a.b\\file"}, {u"c:\\x\\file.tar.gz", u"c:\\x\\file.tar"},
      {u"c:\\x\\.profile", u"c:\\x\\"},     {u"file.", u"file"},
      {u"a:b.c", u"a:b"},                   {u"", u""},
      {u"noext", u"noext"},                 {u"d.x:file", u"d.x:file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.in)));
    EXPECT_EQ(StripExtension(c.in), c.out);
  }
}

TEST(PathsTest, StripPathAndFolderPartSplitAtLastBackslashOrColon) {
  // In "a/b" the `/` is no separator, so the whole text is the name part.
  const struct {
    const char16_t* in;
    const char16_t* dir;
    const char16_t* name;
  } cases[] = {
      {u"c:\\a\\b.txt", u"c:\\a\\", u"b.txt"}, {u"c:b.txt", u"c:", u"b.txt"},
      {u"b.txt", u"", u"b.txt"},               {u"c:\\a\\", u"c:\\a\\", u""},
      {u"a/b", u"", u"a/b"},                   {u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.in)));
    EXPECT_EQ(StripPath(c.in), c.name);
    EXPECT_EQ(FileDirPart(c.in), c.dir);
  }
}

TEST(PathsTest, ParentDirTakesBothSeparators) {
  // "c:\\" gives empty: the trailing `\` is dropped, and no separator is left before "c:". "\\\\"
  // gives "\\": one `\` is dropped and the other ends the folder.
  const NameCase cases[] = {
      {u"c:\\a\\b\\", u"c:\\a\\"}, {u"c:\\a\\b", u"c:\\a\\"}, {u"a/b/c", u"a/b/"},
      {u"c:\\", u""},              {u"file", u""},            {u"", u""},
      {u"\\", u""},                {u"\\\\", u"\\"},          {u"/a", u"/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.in)));
    EXPECT_EQ(ParentDir(c.in), c.out);
  }
}

TEST(PathsTest, IsRootDirAndExtractDrive) {
  const struct {
    const char16_t* in;
    bool root;
    Integer drive;
  } cases[] = {
      {u" c:\\ ", true, -1}, {u"c:\\", true, 2},   {u"C:\\", true, 2},  {u"c:", false, 2},
      {u"c:\\x", false, 2},  {u"z:", false, 25},   {u"1:\\x", false, 0}, {u"\\x", false, -1},
      {u"", false, -1},      {u"x", false, -1},    {u":\\", false, -1}, {u"\u00e4:\\", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.in)));
    EXPECT_EQ(IsRootDir(c.in), c.root);
    EXPECT_EQ(ExtractDrive(c.in), c.drive);
  }
}

TEST(PathsTest, AbridgeFilePathCollapsesLeadingFolders) {
  const struct {
    const char16_t* in;
    Integer max;
    const char16_t* out;
  } cases[] = {
      {u"C:\\Program Files\\Tools\\App\\file.txt", 30, u"C:\\..\\Tools\\App\\file.txt"},
      {u"C:\\Program Files\\Tools\\App\\file.txt", 20, u"C:\\..\\..\\..\\file.txt"},
      {u"C:\\Program Files\\Tools\\App\\file.txt", 1, u"C:\\..\\..\\..\\file.txt"},
      {u"C:\\Program Files\\Tools\\App\\file.txt", 36, u"C:\\Program Files\\Tools\\App\\file.txt"},
      {u"c:\\dir\\", 3, u"c:\\..\\"},
      {u"nosep.txt", 1, u"nosep.txt"},
      {u"/usr/local/share/x", 10, u"/../../../x"},
      {u"c:\\a\\b", 2, u"c:\\..\\b"},  // a one-letter folder grows to ".."
      {u"", 0, u""},
      {u"\\\\\\", -5, u"\\..\\..\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.in)) + " max " + std::to_string(c.max));
    EXPECT_EQ(AbridgeFilePath(c.in, c.max), c.out);
  }
}

TEST(PathsTest, InsertBeforeFileExtUsesFirstDotOfName) {
  const struct {
    const char16_t* text;
    const char16_t* in;
    // ".cfg" has its first dot at index 0, so the text goes in front of it.
    const char16_t* out;
  } cases[] = {
      {u"_1", u"c:\\d\\arc.tar.gz", u"c:\\d\\arc_1.tar.gz"},
      {u"_1", u"c:\\d.x\\arc", u"c:\\d.x\\arc_1"},
      {u"_1", u"", u"_1"},
      {u"-", u".cfg", u"-.cfg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.in)));
    EXPECT_EQ(InsertBeforeFileExt(c.text, c.in), c.out);
  }
}

TEST(PathsTest, EnsureDefaultFileExt) {
  const struct {
    const char16_t* in;
    const char16_t* ext;
    const char16_t* out;
  } cases[] = {
      {u"report", u"txt", u"report.txt"}, {u"report", u".txt", u"report.txt"},
      {u"report.csv", u"txt", u"report.csv"}, {u"report.", u"txt", u"report."},
      {u"report", u"", u"report"},        {u"c:\\a.b\\report", u"txt", u"c:\\a.b\\report.txt"},
      {u"", u"txt", u".txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.in)) + " + " + ::testing::PrintToString(String(c.ext)));
    EXPECT_EQ(EnsureDefaultFileExt(c.in, c.ext), c.out);
  }
}

TEST(PathsTest, IsDOS83Path) {
  const struct {
    const char16_t* in;
    bool ok;
  } cases[] = {
      {u"C:\\DIR\\FILE.EXT", true}, {u"", true},
      {u"C:\\MY DIR\\F.TXT", false}, {u"C:\\ABCDEFGHI\\F", false},
      {u"C:\\X\\ABCDEFGHI", true},   {u"C:\\X\\ABCDEFGHIJ", false},
      {u"ABCDEFGH.EXT", true},       {u"A.B.C.D", true},
      {u"ABCDEFGHI.X", false},       {u"~!#$%&'()-@^_`{}.~", false},
      {u"~!#$%&'(\\)-@^_`{}\\a", true},
      {u"a+b", false}, {u"a,b", false}, {u"a;b", false}, {u"a=b", false}, {u"a[b", false},
      {u"a]b", false}, {u"a|b", false}, {u"a/b", false}, {u"a\"b", false}, {u"a*b", false},
      {u"a?b", false}, {u"a<b", false}, {u"a>b", false}, {u"a\x7f", false}, {u"a\tb", false},
      {u"\u00e9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.in)));
    EXPECT_EQ(IsDOS83Path(c.in), c.ok);
  }
}

}  // namespace
}  // namespace qmx

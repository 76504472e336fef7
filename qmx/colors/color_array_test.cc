#include "qmx/testing/test_support.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qmx/colors/color_array.h"
#include "qmx/colors/color_math.h"
#include "qmx/colors/color_tables.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/text_file.h"

namespace qmx {
namespace {

using ::qmx::testing::TempDir;

String NameOf(const std::filesystem::path& path) { return FromUtf8(path.string()); }

// An array of the given entries, with a counter of OnChange calls.
class ColorArrayTest : public ::testing::Test {
 protected:
  void Make(std::initializer_list<TColor> entries) {
    array.Resize(static_cast<Integer>(entries.size()));
    Integer ix = 1;
    for (TColor c : entries) array.SetColorElem(ix++, c);
    Watch();
  }
  void Watch() {
    changes = 0;
    array.OnChange = [this](TObject* sender) {
      EXPECT_EQ(sender, &array);
      ++changes;
    };
  }
  std::vector<TColor> Entries() const {
    std::vector<TColor> v;
    for (Integer ix = 1; ix <= array.Size(); ++ix) v.push_back(array.ColorElem(ix));
    return v;
  }

  TColorArray array;
  int changes = 0;
  TempDir dir;
};

// ---- Construction, size and entries -------------------------------------------

TEST_F(ColorArrayTest, NewArrayHoldsTheRainbow) {
  int changesSeen = 0;
  TColorArray fresh;
  fresh.OnChange = [&](TObject*) { ++changesSeen; };
  EXPECT_EQ(fresh.Size(), 1000);
  EXPECT_EQ(fresh.ColorElem(1), 0x00400020u);    // anchor 0 blended 1 % towards anchor 1
  EXPECT_EQ(fresh.ColorElem(50), 0x00600040u);   // half way between anchors 0 and 1
  EXPECT_EQ(fresh.ColorElem(100), 0x00800060u);  // exactly anchor 1
  // Half way between anchors 1 ($00800060) and 2 ($00EF1200).
  EXPECT_EQ(fresh.ColorElem(150), 0x00B70930u);
  EXPECT_EQ(fresh.ColorElem(1000), 0x00000040u);  // exactly anchor 10
  for (Integer k = 1; k <= 10; ++k) EXPECT_EQ(fresh.ColorElem(100 * k), ColorArray_Rainbow[static_cast<std::size_t>(k)]);
  EXPECT_EQ(changesSeen, 0);

  TComponent owner;
  auto* owned = new TColorArray(&owner);
  EXPECT_EQ(owned->Owner(), &owner);
  EXPECT_TRUE(owned->IsEqual(fresh));
}

TEST_F(ColorArrayTest, IndicesAreClampedOnReadAndIgnoredOnWrite) {
  Make({0x11, 0x22, 0x33});
  EXPECT_EQ(array.ColorElem(0), 0x11u);
  EXPECT_EQ(array.ColorElem(-5), 0x11u);
  EXPECT_EQ(array.GetColorElem(4), 0x33u);
  EXPECT_EQ(array.ColorElem(INT32_MAX), 0x33u);
  EXPECT_EQ(array.ColorElem(INT32_MIN), 0x11u);
  array.SetColorElem(0, 0x99);
  array.SetColorElem(4, 0x99);
  array.SetColorElem(INT32_MIN, 0x99);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Entries(), (std::vector<TColor>{0x11, 0x22, 0x33}));
  array.SetColorElem(2, clNone);  // special values are stored as they are
  EXPECT_EQ(array.ColorElem(2), clNone);
  EXPECT_EQ(changes, 1);
}

TEST_F(ColorArrayTest, Resize) {
  Make({0x11, 0x22, 0x33});
  EXPECT_FALSE(array.Resize(0));
  EXPECT_FALSE(array.Resize(-7));
  EXPECT_TRUE(array.Resize(3));
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(array.Resize(5));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Entries(), (std::vector<TColor>{0x11, 0x22, 0x33, 0, 0}));
  EXPECT_TRUE(array.Resize(2));
  EXPECT_EQ(Entries(), (std::vector<TColor>{0x11, 0x22}));
  EXPECT_TRUE(array.Resize(4));  // entries that come back are black
  EXPECT_EQ(Entries(), (std::vector<TColor>{0x11, 0x22, 0, 0}));
  changes = 0;
  array.SetSize(0);
  array.SetSize(-1);
  array.SetSize(4);
  EXPECT_EQ(changes, 0);
  array.SetSize(1);
  EXPECT_EQ(array.Size(), 1);
  EXPECT_EQ(changes, 1);
}

TEST_F(ColorArrayTest, AssignCopiesSizeAndEntriesButNotTheEvent) {
  Make({0x11, clDefault, 0x33});
  TColorArray target;
  int targetChanges = 0;
  target.OnChange = [&](TObject*) { ++targetChanges; };
  target.Assign(array);
  EXPECT_EQ(targetChanges, 0);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(target.IsEqual(array));
  ASSERT_TRUE(target.OnChange);
  target.SetColorElem(1, 0);
  EXPECT_EQ(targetChanges, 1);  // still its own handler
  EXPECT_EQ(changes, 0);

  TColorArray other;
  array.AssignTo(other);
  EXPECT_TRUE(other.IsEqual(array));
  EXPECT_FALSE(other.OnChange);
  array.Assign(array);  // self-assignment keeps everything
  EXPECT_EQ(Entries(), (std::vector<TColor>{0x11, clDefault, 0x33}));

  TComponent notAnArray;
  EXPECT_THROW(array.Assign(notAnArray), EConvertError);
  EXPECT_EQ(array.Size(), 3);
}

TEST_F(ColorArrayTest, IsEqualComparesSizeAndAllBits) {
  Make({0x11, 0x22});
  TColorArray other;
  other.Resize(2);
  other.SetColorElem(1, 0x11);
  other.SetColorElem(2, 0x22);
  EXPECT_TRUE(array.IsEqual(other));
  other.SetColorElem(2, 0xFF000022);
  EXPECT_FALSE(array.IsEqual(other));
  other.SetColorElem(2, 0x22);
  other.Resize(3);
  EXPECT_FALSE(array.IsEqual(other));
}

// ---- Filling -----------------------------------------------------------------

TEST_F(ColorArrayTest, FillAndSingleAnchor) {
  Make({1, 2, 3, 4});
  array.Fill(clNone);
  EXPECT_EQ(Entries(), std::vector<TColor>(4, clNone));
  EXPECT_EQ(changes, 1);
  array.FillByInterpolation(0, {0xFF00000F});  // the RGB part only
  EXPECT_EQ(Entries(), std::vector<TColor>(4, 0x0000000Fu));
  EXPECT_EQ(changes, 2);
  array.FillByInterpolation(3, {0x123456});
  EXPECT_EQ(Entries(), std::vector<TColor>(4, 0x123456u));
  // No anchors: nothing to spread, nothing changes.
  array.FillByInterpolation(0, std::span<const TColor>());
  EXPECT_EQ(Entries(), std::vector<TColor>(4, 0x123456u));
  EXPECT_EQ(changes, 3);
}

TEST_F(ColorArrayTest, InterpolationBetweenTwoAnchors) {
  array.Resize(4);
  Watch();
  // k x 1 / 4 of the way from black to red 200: 50, 100, 150, 200.
  array.FillByInterpolation(0, {0x000000, 0x0000C8});
  EXPECT_EQ(Entries(), (std::vector<TColor>{50, 100, 150, 200}));
  EXPECT_EQ(changes, 1);
}

TEST_F(ColorArrayTest, DiscreteLevelsMakeBands) {
  TColorArray a;  // 1000 entries
  a.FillByInterpolation(10, ColorArray_Rainbow);
  // Entries 1..50 round to band 0 (50 / 1000 x 10 = 0.5 goes to the even
  // 0), 51..149 to band 1 and so on: every band shows one anchor.
  const std::set<TColor> distinct = [&] {
    std::set<TColor> s;
    for (Integer i = 1; i <= a.Size(); ++i) s.insert(a.ColorElem(i));
    return s;
  }();
  EXPECT_EQ(distinct, std::set<TColor>(ColorArray_Rainbow.begin(), ColorArray_Rainbow.end()));
  EXPECT_EQ(a.ColorElem(1), ColorArray_Rainbow[0]);
  EXPECT_EQ(a.ColorElem(50), ColorArray_Rainbow[0]);
  EXPECT_EQ(a.ColorElem(51), ColorArray_Rainbow[1]);
  EXPECT_EQ(a.ColorElem(149), ColorArray_Rainbow[1]);
  EXPECT_EQ(a.ColorElem(150), ColorArray_Rainbow[2]);  // 1.5 rounds to 2
  EXPECT_EQ(a.ColorElem(1000), ColorArray_Rainbow[10]);

  a.FillByInterpolation(4, ColorArray_Circle);
  std::set<TColor> bands;
  for (Integer i = 1; i <= a.Size(); ++i) bands.insert(a.ColorElem(i));
  EXPECT_GE(bands.size(), 4u);
  EXPECT_LE(bands.size(), 5u);
}

TEST_F(ColorArrayTest, SmallArrayWithLevelsStaysInsideTheAnchors) {
  // Entry 1 of 5 with 2 levels snaps to k = 0, which would put the anchor
  // index at trunc(-10 / 5) = -2; it is kept at anchor 0. The other entries
  // follow the usual arithmetic: entries 2 and 3 snap to k = 2 (anchor index
  // 2, fraction 2, limited to 1: anchor 3), entries 4 and 5 to k = 5
  // (anchor index 8, fraction 2: anchor 9).
  array.Resize(5);
  array.FillByInterpolation(2, ColorArray_Rainbow);
  EXPECT_EQ(Entries(), (std::vector<TColor>{ColorArray_Rainbow[0], ColorArray_Rainbow[3], ColorArray_Rainbow[3],
                                            ColorArray_Rainbow[9], ColorArray_Rainbow[9]}));
  // Every small size and level count stays within the anchors (the
  // sanitizer build catches any read outside them).
  for (Integer n = 1; n <= 12; ++n) {
    for (Integer levels = 1; levels <= 12; ++levels) {
      array.Resize(n);
      array.FillByInterpolation(levels, ColorArray_Rainbow);
      SCOPED_TRACE(::testing::Message() << n << " entries, " << levels << " levels");
      // Entry 1 snaps to k = 0 when 1/n x levels rounds to 0: anchor 0.
      if (2 * levels < n) {
        EXPECT_EQ(array.ColorElem(1), ColorArray_Rainbow[0]);
      }
      // The last entry reaches the last anchor once there are at least as
      // many entries as anchor intervals.
      if (n >= 10) {
        EXPECT_EQ(array.ColorElem(n), ColorArray_Rainbow[10]);
      }
    }
  }
  // Huge level counts do not overflow.
  array.Resize(7);
  array.FillByInterpolation(INT32_MAX, ColorArray_Circle);
  array.FillByInterpolation(-5, ColorArray_Circle);  // no levels
  EXPECT_EQ(array.ColorElem(7), ColorArray_Circle[6]);
}

// ---- Search, copy, mirror, invert ---------------------------------------------

TEST_F(ColorArrayTest, ColorToIndexFindsTheNearestEntry) {
  Make({0x0000FF, 0x00FF00, 0xFF0000, 0x0000FF});
  double distance = -1;
  EXPECT_EQ(array.ColorToIndex(0x0000F0, distance), 1);  // ties keep the lowest index
  EXPECT_DOUBLE_EQ(distance, std::sqrt(225.0 / 195075));
  EXPECT_EQ(array.ColorToIndex(0x10E010, distance), 2);
  EXPECT_EQ(array.ColorToIndex(0xFF0000, distance), 3);
  EXPECT_EQ(distance, 0.0);
  EXPECT_EQ(array.ColorToIndex(0xFF00000F, distance), 1);  // the high byte is not read

  // Nothing nearer than 1: the result is 1 with distance 1.
  Make({0xFFFFFF, 0xFFFFFF});
  EXPECT_EQ(array.ColorToIndex(0x000000, distance), 1);
  EXPECT_EQ(distance, 1.0);
  Make({0xFFFFFF, 0x808080});
  EXPECT_EQ(array.ColorToIndex(0x000000, distance), 2);
  EXPECT_LT(distance, 1.0);
}

TEST_F(ColorArrayTest, CopyFromRanges) {
  TColorArray source;
  source.Resize(10);
  for (Integer ix = 1; ix <= 10; ++ix) source.SetColorElem(ix, static_cast<TColor>(0x100 + ix));
  struct Case {
    Integer lo, hi, dest;
    std::vector<TColor> expected;
  };
  const Case cases[] = {
      {8, 3, 1, {0x103, 0x104, 0x105, 0x106, 0x107, 0x108}},  // swapped to 3..8
      {1, 2, 5, {0, 0, 0, 0, 0x101, 0x102}},
      {9, 99, 5, {0, 0, 0, 0, 0x109, 0x10A}},                  // hi limited to 10
      {-4, 2, 1, {0x101, 0x102, 0, 0, 0, 0}},                  // lo limited to 1
      {1, 10, -7, {0x109, 0x10A, 0, 0, 0, 0}},                 // destinations below 1 skipped
      {1, 10, 4, {0, 0, 0, 0x101, 0x102, 0x103}},              // past the end skipped
      {1, 10, 7, {0, 0, 0, 0, 0, 0}},                          // nothing lands
      {1, 10, INT32_MAX, {0, 0, 0, 0, 0, 0}},
      {1, 10, INT32_MIN, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lo << ".." << c.hi << " -> " << c.dest);
    Make({0, 0, 0, 0, 0, 0});
    array.CopyFrom(&source, c.lo, c.hi, c.dest);
    EXPECT_EQ(Entries(), c.expected);
    EXPECT_EQ(changes, 1);  // once, also when nothing was copied
  }
  Make({1, 2});
  array.CopyFrom(nullptr, 1, 2, 1);
  EXPECT_EQ(changes, 0);
}

TEST_F(ColorArrayTest, CopyWithinTheSameArrayReadsTheOldEntries) {
  Make({1, 2, 3, 4, 5, 6});
  array.CopyFrom(&array, 1, 4, 2);
  EXPECT_EQ(Entries(), (std::vector<TColor>{1, 1, 2, 3, 4, 6}));
  Make({1, 2, 3, 4, 5, 6});
  array.CopyFrom(&array, 3, 6, 1);
  EXPECT_EQ(Entries(), (std::vector<TColor>{3, 4, 5, 6, 5, 6}));
}

TEST_F(ColorArrayTest, MirrorAndInvert) {
  Make({1, 2, 3, 4, 5});
  array.MirrorColors();
  EXPECT_EQ(Entries(), (std::vector<TColor>{5, 4, 3, 2, 1}));
  Make({1, 2, 3, 4});
  array.MirrorColors();
  EXPECT_EQ(Entries(), (std::vector<TColor>{4, 3, 2, 1}));
  EXPECT_EQ(changes, 1);
  Make({7});
  array.MirrorColors();
  EXPECT_EQ(Entries(), (std::vector<TColor>{7}));
  Make({0x000000, 0xFF00000F, clNone, 0x123456});
  array.InvertColors();
  EXPECT_EQ(Entries(), (std::vector<TColor>{0xFFFFFF, 0xFFFFF0, 0x000000, 0xEDCBA9}));
  EXPECT_EQ(changes, 1);
}

// ---- File format ---------------------------------------------------------------

TEST_F(ColorArrayTest, StoreOnFileWritesTheFormatByteForByte) {
  Make({0x00FF0000, 0xFF00000F, 0x00000000, clNone, 0x00abcdef});
  const auto path = dir.File("pal.txt");
  ASSERT_TRUE(array.StoreOnFile(1, 5, NameOf(path)));
  EXPECT_EQ(testing::ReadFileBytes(path), "1 5\r\n00FF0000\r\nFF00000F\r\n00000000\r\n1FFFFFFF\r\n00ABCDEF\r\n");
  EXPECT_EQ(changes, 0);

  ASSERT_TRUE(array.StoreOnFile(5, 3, NameOf(path)));  // reversed bounds
  EXPECT_EQ(testing::ReadFileBytes(path), "3 5\r\n00000000\r\n1FFFFFFF\r\n00ABCDEF\r\n");
  ASSERT_TRUE(array.StoreOnFile(-3, 99, NameOf(path)));  // limited to 1..Size
  EXPECT_EQ(testing::ReadFileBytes(path).substr(0, 15), "1 5\r\n00FF0000\r\n");
  ASSERT_TRUE(array.StoreOnFile(7, 9, NameOf(path)));  // entirely above Size
  EXPECT_EQ(testing::ReadFileBytes(path), "7 5\r\n");
  // Only the named file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(ColorArrayTest, StoreAllEntriesOfTheDefaultArray) {
  TColorArray rainbow;
  const auto path = dir.File("rainbow.txt");
  ASSERT_TRUE(rainbow.StoreOnFile(0, 2000, NameOf(path)));
  const std::string bytes = testing::ReadFileBytes(path);
  EXPECT_EQ(bytes.size(), 8u + 1000u * 10u);
  EXPECT_EQ(bytes.substr(0, 18), "1 1000\r\n00400020\r\n");
  EXPECT_EQ(bytes.substr(bytes.size() - 10), "00000040\r\n");

  TColorArray back;
  back.Resize(3);
  ASSERT_TRUE(back.LoadFromFile(NameOf(path), true));
  EXPECT_TRUE(back.IsEqual(rainbow));
}

TEST_F(ColorArrayTest, ReadFromFile) {
  const auto path = dir.File("in.txt");
  testing::WriteFileBytes(path, "2 3\r\nFF\r\n$00FF\r\n");
  Make({0x11, 0x22, 0x33, 0x44});
  ASSERT_TRUE(array.LoadFromFile(NameOf(path), false));
  EXPECT_EQ(Entries(), (std::vector<TColor>{0x11, 0xFF, 0xFF, 0x44}));
  EXPECT_EQ(changes, 3);  // one per entry, one at the end

  // Entry lines: "$" only as the very first character, blanks before the
  // digits, either letter case, reading up to the first other character.
  testing::WriteFileBytes(path, "1 8\n  1a2B\n  $FF\n$ 12\nzz\n123456789\nFFFFFFFFF\n00ff00 junk\n\n");
  Make({9, 9, 9, 9, 9, 9, 9, 9});
  ASSERT_TRUE(array.LoadFromFile(NameOf(path), false));
  EXPECT_EQ(Entries(), (std::vector<TColor>{0x1A2B, 0, 0, 0, 0x23456789, 0xFFFFFFFF, 0x00FF00, 0}));

  // Lines missing at the end store black; entry numbers below 1 consume
  // their line.
  testing::WriteFileBytes(path, "-1 3\r\nAA\r\nBB\r\nCC\r\n");
  Make({9, 9, 9, 9});
  ASSERT_TRUE(array.LoadFromFile(NameOf(path), false));
  EXPECT_EQ(Entries(), (std::vector<TColor>{0xCC, 0, 0, 9}));
  EXPECT_EQ(changes, 4);  // entries 1..3 and the end

  // A header with extra blanks and tabs, and more text after the numbers.
  testing::WriteFileBytes(path, "  1\t 2  trailing words\r\n1\r\n2\r\n");
  Make({9, 9});
  ASSERT_TRUE(array.LoadFromFile(NameOf(path), false));
  EXPECT_EQ(Entries(), (std::vector<TColor>{1, 2}));
}

TEST_F(ColorArrayTest, ReadAdjustsTheSize) {
  const auto path = dir.File("in.txt");
  testing::WriteFileBytes(path, "1 3\r\n10\r\n20\r\n30\r\n");
  Make({9});
  ASSERT_TRUE(array.LoadFromFile(NameOf(path), true));
  EXPECT_EQ(Entries(), (std::vector<TColor>{0x10, 0x20, 0x30}));
  EXPECT_EQ(changes, 5);  // the resize, three entries, the end

  // A Last below 1 keeps the size; nothing is read.
  testing::WriteFileBytes(path, "-3 0\r\n10\r\n");
  Make({9, 9});
  EXPECT_TRUE(array.LoadFromFile(NameOf(path), true));
  EXPECT_EQ(Entries(), (std::vector<TColor>{9, 9}));
  EXPECT_EQ(changes, 1);
}

TEST_F(ColorArrayTest, ReadWithLastAboveSizeFailsButNotifies) {
  const auto path = dir.File("in.txt");
  testing::WriteFileBytes(path, "1 5\r\n10\r\n20\r\n30\r\n40\r\n50\r\n");
  Make({9, 9, 9});
  EXPECT_FALSE(array.LoadFromFile(NameOf(path), false));
  EXPECT_EQ(Entries(), (std::vector<TColor>{9, 9, 9}));
  EXPECT_EQ(changes, 1);
}

TEST_F(ColorArrayTest, BadHeadersChangeNothing) {
  const auto path = dir.File("bad.txt");
  const char* headers[] = {
      "",          "\r\n",           "1\r\n",        "1 \r\n",     "a b\r\n",   "1 x\r\n",
      "1.5 3\r\n", "1 3x\r\n",       "$1 $3\r\n",    "+ 3\r\n",    "1,3\r\n",   "1 99999999999\r\n",
      "1 2147483648\r\n", "-2147483649 1\r\n",
  };
  for (const char* header : headers) {
    SCOPED_TRACE(header);
    testing::WriteFileBytes(path, std::string(header) + "FF\r\nFF\r\nFF\r\n");
    Make({9, 9, 9});
    EXPECT_FALSE(array.LoadFromFile(NameOf(path), true));
    EXPECT_EQ(Entries(), (std::vector<TColor>{9, 9, 9}));
    EXPECT_EQ(changes, 0);
  }
  Make({9});
  EXPECT_FALSE(array.LoadFromFile(NameOf(dir.File("missing.txt")), true));
  EXPECT_FALSE(array.LoadFromFile(NameOf(dir.Path()), true));  // a folder
  EXPECT_FALSE(array.LoadFromFile(u"", true));
  EXPECT_EQ(changes, 0);
}

TEST_F(ColorArrayTest, HostileHeadersAreRefusedQuickly) {
  const auto path = dir.File("hostile.txt");
  const struct {
    const char* header;
    bool adjust;
  } cases[] = {
      {"1 2000000000", true},            // would allocate 8 GB
      {"1 2147483647", true},
      {"2147483646 2147483647", true},   // two lines, but entry numbers near the top
      {"1 16777217", true},              // more than the short file holds
      {"1 30", true},                    // likewise: 18 bytes cannot hold 30 entries
      {"-2000000000 5", false},          // billions of lines to skip
      {"-2147483648 5", false},
      {"-2147483648 2147483647", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    testing::WriteFileBytes(path, std::string(c.header) + "\r\nFF\r\n");
    Make({9, 9, 9, 9, 9});
    EXPECT_FALSE(array.LoadFromFile(NameOf(path), c.adjust));
    EXPECT_EQ(Entries(), (std::vector<TColor>{9, 9, 9, 9, 9}));
    EXPECT_EQ(changes, 0);
  }
  // Without adjusting, a huge Last is simply above Size: refused after the
  // usual notification, nothing allocated or read.
  for (const char* header : {"1 2000000000", "-2147483648 2147483647"}) {
    SCOPED_TRACE(header);
    testing::WriteFileBytes(path, std::string(header) + "\r\nFF\r\n");
    Make({9});
    EXPECT_FALSE(array.LoadFromFile(NameOf(path), false));
    EXPECT_EQ(Entries(), (std::vector<TColor>{9}));
    EXPECT_EQ(changes, 1);
  }
}

// The bound follows the file, not a fixed count: a file large enough to
// hold more than 2^24 entries may ask for them. (The file is sparse: its
// size costs no disk, and its one long line of NUL bytes reads as one entry,
// the rest as missing lines, black.)
TEST_F(ColorArrayTest, FilesLargerThanAnyFixedCapLoad) {
  const auto path = dir.File("large.txt");
  const Integer last = (1 << 24) + 5;
  testing::WriteFileBytes(path, "1 " + std::to_string(last) + "\r\n0000FF\r\n");
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(last) + 100);
  Make({9, 9});
  ASSERT_TRUE(array.LoadFromFile(NameOf(path), true));
  EXPECT_EQ(array.Size(), last);
  EXPECT_EQ(array.ColorElem(last), TColor{0});
  // One byte less than entries to grow to: refused, nothing changed.
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(last) - 1);
  Make({9, 9});
  EXPECT_FALSE(array.LoadFromFile(NameOf(path), true));
  EXPECT_EQ(Entries(), (std::vector<TColor>{9, 9}));
}

TEST_F(ColorArrayTest, ReadAndWriteOnOpenFiles) {
  const auto path = dir.File("two.txt");
  TColorArray second;
  second.Resize(2);
  second.Fill(0xABCDEF);
  {
    // Two palettes one after the other in a file the caller owns.
    Make({1, 2, 3});
    TextFile f(NameOf(path));
    f.Rewrite();
    EXPECT_TRUE(array.WriteToOpenTextFile(f, 1, 3));
    EXPECT_TRUE(second.WriteToOpenTextFile(f, 2, 1));
    f.WriteLn("end");
    f.Close();
  }
  EXPECT_EQ(testing::ReadFileBytes(path), "1 3\r\n00000001\r\n00000002\r\n00000003\r\n1 2\r\n00ABCDEF\r\n00ABCDEF\r\nend\r\n");
  TextFile f(NameOf(path));
  f.Reset();
  TColorArray a, b;
  ASSERT_TRUE(a.ReadFromOpenTextFile(f, true));
  ASSERT_TRUE(b.ReadFromOpenTextFile(f, true));
  EXPECT_TRUE(a.IsEqual(array));
  EXPECT_TRUE(b.IsEqual(second));
  EXPECT_EQ(f.ReadLn(), u"end");
  f.Close();

  // A file that is not open gives false, not an exception.
  TextFile closed(NameOf(path));
  EXPECT_FALSE(array.WriteToOpenTextFile(closed, 1, 3));
  EXPECT_FALSE(array.ReadFromOpenTextFile(closed, true));
  TextFile forInput(NameOf(path));
  forInput.Reset();
  EXPECT_FALSE(array.WriteToOpenTextFile(forInput, 1, 3));
}

TEST_F(ColorArrayTest, WriteErrorsReportFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // More than one write block, so that the device's "disk full" shows while
  // the entries are written.
  TColorArray big;
  big.Resize(20000);
  TextFile f(u"/dev/full");
  f.Rewrite();
  EXPECT_FALSE(big.WriteToOpenTextFile(f, 1, 20000));
}

// Sets a file size limit for the process while it lives; writes beyond it
// fail (EFBIG) instead of raising a signal.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  bool Ok() const { return ok_; }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
  bool ok_ = false;
};

TEST_F(ColorArrayTest, AFailedStoreKeepsTheOldFile) {
  const auto path = dir.File("keep.txt");
  Make({0x11, 0x22});
  ASSERT_TRUE(array.StoreOnFile(1, 2, NameOf(path)));
  const std::string old = testing::ReadFileBytes(path);

  TColorArray big;  // 1000 entries: 10008 bytes
  {
    FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Ok());
    EXPECT_FALSE(big.StoreOnFile(1, 1000, NameOf(path)));
  }
  EXPECT_EQ(testing::ReadFileBytes(path), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);

  // A folder in place of the file: the rename fails; the temporary file
  // goes.
  const auto folder = dir.File("folder");
  std::filesystem::create_directory(folder);
  EXPECT_FALSE(array.StoreOnFile(1, 2, NameOf(folder)));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 2);

  // A missing folder: nothing to create the file in.
  EXPECT_FALSE(array.StoreOnFile(1, 2, NameOf(dir.File("no/such/folder.txt"))));
  EXPECT_FALSE(array.StoreOnFile(1, 2, u""));
}

}  // namespace
}  // namespace qmx

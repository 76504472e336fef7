/*
 * Checks the constant colour tables and ObtainColorName against fixed expectations: table sizes,
 * the leading basic and platform rows, the order and uniqueness of names, sample values against
 * the X.Org colour file, the web subset, the anchor palettes and naming by first match. The
 * helpers Lower and RowOf serve the name lookups. One test reads the installed rgb.txt and is
 * skipped where that file is absent, so the fixed samples also pin values without it.
 */
#include "qmx/testing/test_support.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "qmx/colors/color_math.h"
#include "qmx/colors/color_tables.h"

namespace qmx {
namespace {

// Lower-cases byte by byte; the cast to unsigned char keeps std::tolower defined for bytes above
// 127, which it leaves unchanged. Used so name comparisons ignore case.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The row of AllQMXColors named `name` (exact spelling), or -1.
int RowOf(std::u16string_view name) {
  // Linear search that returns the first matching row; the spelling must match exactly, case
  // included.
  const auto it = std::find(AllQMXColorNames.begin(), AllQMXColorNames.end(), name);
  return it == AllQMXColorNames.end() ? -1 : static_cast<int>(it - AllQMXColorNames.begin());
}

TEST(ColorTablesTest, TableSizes) {
  EXPECT_EQ(PredefinedColors.size(), 47u);
  EXPECT_EQ(X11Colors.size(), 145u);
  EXPECT_EQ(AllQMXColors.size(), 466u);
  EXPECT_EQ(AllQMXColorNames.size(), 466u);
  EXPECT_EQ(ColorArray_Geo1.size(), 11u);
  EXPECT_EQ(ColorArray_Geo2.size(), 11u);
  EXPECT_EQ(ColorArray_Geo3.size(), 11u);
  EXPECT_EQ(ColorArray_Rainbow.size(), 11u);
  EXPECT_EQ(ColorArray_Circle.size(), 7u);
  EXPECT_EQ(ColorArray_MorgenStemning.size(), 7u);
  EXPECT_EQ(ColorArray_Contrast.size(), 16u);
}

TEST(ColorTablesTest, PredefinedColoursStartWithTheBasicSixteen) {
  const TColor basic[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
                            0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(PredefinedColors[static_cast<std::size_t>(i)], basic[i]) << i;
    // The first sixteen rows of the named table are the same colours.
    EXPECT_EQ(AllQMXColors[static_cast<std::size_t>(i)], basic[i]) << i;
  }
  EXPECT_EQ(PredefinedColors[17], 0x00F0CAA6u);  // sky blue
  EXPECT_EQ(PredefinedColors[20], 0xFF00000Au);
  // clDefault (0x20000000) sits at row 29 and clNone (0x1FFFFFFF) at row 40, among the system
  // colours.
  EXPECT_EQ(PredefinedColors[29], clDefault);
  EXPECT_EQ(PredefinedColors[40], clNone);
  EXPECT_EQ(PredefinedColors[46], 0xFF000008u);
  // After the twenty RGB colours only special values follow.
  for (std::size_t i = 20; i < PredefinedColors.size(); ++i) {
    const TColor c = PredefinedColors[i];
    // Each value from row 20 on either carries the system-colour high byte or is one of the two
    // special values.
    EXPECT_TRUE((c & 0xFF000000u) == clSystemColorBase || c == clNone || c == clDefault) << i;
  }
}

TEST(ColorTablesTest, FirstNineteenRows) {
  const struct {
    const char16_t* name;
    TColor value;
  } rows[19] = {
      {u"Black", 0x000000},   {u"Maroon", 0x000080},     {u"Green", 0x008000},  {u"Olive", 0x008080},
      {u"Navy", 0x800000},    {u"Purple", 0x800080},     {u"Teal", 0x808000},   {u"Gray", 0x808080},
      {u"Silver", 0xC0C0C0},  {u"Red", 0x0000FF},        {u"Lime", 0x00FF00},   {u"Yellow", 0x00FFFF},
      {u"Blue", 0xFF0000},    {u"Fuchsia", 0xFF00FF},    {u"Aqua", 0xFFFF00},   {u"White", 0xFFFFFF},
      {u"MoneyGreen", 0xC0DCC0}, {u"Cream", 0xF0FBFF},   {u"MedGray", 0xA4A0A0},
  };
  // Rows 16 to 18 are MoneyGreen, Cream and MedGray, so the named table leaves out the sky blue of
  // PredefinedColors[17]; that value appears later, under SkyBlue.
  for (std::size_t i = 0; i < 19; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(AllQMXColorNames[i], rows[i].name);
    EXPECT_EQ(AllQMXColors[i], rows[i].value);
  }
}

TEST(ColorTablesTest, NamedRowsAreAlphabeticalAndUnique) {
  EXPECT_EQ(AllQMXColorNames[19], u"AliceBlue");
  EXPECT_EQ(AllQMXColorNames[465], u"YellowGreen");
  std::set<std::string> seen;
  for (std::size_t i = 0; i < AllQMXColorNames.size(); ++i) {
    const std::string name = ToUtf8(AllQMXColorNames[i]);
    // Uniqueness ignores case, so "Gray" and "gray" would count as a duplicate.
    EXPECT_TRUE(seen.insert(Lower(name)).second) << "duplicate " << name;
    // Order is checked only from row 20, comparing each name with the one before, so row 19 is
    // never compared with row 18, the last platform row. The comparison is strict and
    // case-insensitive.
    if (i > 19) {
      EXPECT_LT(Lower(ToUtf8(AllQMXColorNames[i - 1])), Lower(name)) << i;
    }
    EXPECT_EQ(AllQMXColors[i] >> 24, 0u) << name;
  }
}

// Values read off the X.Org rgb.txt (red green blue), and the rows that do
// not come from it.
TEST(ColorTablesTest, SampleRowsMatchTheX11ColourFile) {
  const struct {
    const char16_t* name;
    int r, g, b;
  } samples[] = {
      {u"AliceBlue", 240, 248, 255},       {u"LightGoldenRod", 238, 221, 130},
      {u"CornSilk", 255, 248, 220},        {u"SkyBlue4", 74, 112, 139},
      {u"DarkSlateGray", 47, 79, 79},      {u"NavyBlue", 0, 0, 128},
      {u"YellowGreen", 154, 205, 50},      {u"LightGoldenRodYellow", 250, 250, 210},
      {u"VioletRed", 208, 32, 144},        {u"MediumPurple3", 137, 104, 205},
      {u"PeachPuff2", 238, 203, 173},      {u"DarkGray", 169, 169, 169},
      {u"Cyan1", 0, 255, 255},
  };
  for (const auto& s : samples) {
    SCOPED_TRACE(ToUtf8(s.name));
    const int row = RowOf(s.name);
    // A row below 19 or a missing name (-1) fails, so each sample must come from the X11 part of
    // the table.
    ASSERT_GE(row, 19);
    EXPECT_EQ(AllQMXColors[static_cast<std::size_t>(row)], RGBToColor(s.r, s.g, s.b));
  }
  const struct {
    const char16_t* name;
    TColor value;
  } fixed[] = {
      {u"Bronze", 0x778899},    {u"Carbon", 0x222222},     {u"Crimson", 0x3C14DC},
      {u"Indigo", 0x82004B},    {u"RebeccaPurple", 0x993366}, {u"WebGray", 0x808080},
      {u"WebGreen", 0x008000},  {u"WebMaroon", 0x000080},  {u"WebPurple", 0x800080},
      {u"SkyBlue", 0xF0CAA6},   {u"SkyBlue1", 0xEBCE87},
  };
  for (const auto& f : fixed) {
    SCOPED_TRACE(ToUtf8(f.name));
    const int row = RowOf(f.name);
    ASSERT_GE(row, 19);
    EXPECT_EQ(AllQMXColors[static_cast<std::size_t>(row)], f.value);
  }
  // Fixed positions that tie the alphabetical layout to the expectations on X11Colors and
  // ObtainColorName.
  EXPECT_EQ(RowOf(u"Crimson"), 85);
  EXPECT_EQ(RowOf(u"SkyBlue"), 395);
  EXPECT_EQ(RowOf(u"WebGray"), 451);
}

// Every row from 19 on against the colour file itself, when it is
// installed (names compared without regard to case and blanks).
TEST(ColorTablesTest, EveryNamedRowMatchesTheInstalledColourFile) {
  const std::filesystem::path path = "/usr/share/X11/rgb.txt";
  std::ifstream in(path);
  if (!in) GTEST_SKIP() << path << " is not installed";
  std::map<std::string, TColor> file;
  std::string line;
  while (std::getline(in, line)) {
    // Lines starting with '!' are comments, and lines without three leading integers are skipped.
    if (line.empty() || line[0] == '!') continue;
    std::istringstream fields(line);
    int r, g, b;
    if (!(fields >> r >> g >> b)) continue;
    // The remaining words are joined without blanks ("sky blue" becomes "skyblue"); a later line
    // with the same key overwrites an earlier one.
    std::string name, word;
    while (fields >> word) name += word;
    file[Lower(name)] = RGBToColor(r, g, b);
  }
  const std::set<std::string> notInFile = {"bronze", "carbon", "crimson", "indigo", "rebeccapurple",
                                           "webgray", "webgreen", "webmaroon", "webpurple"};
  int compared = 0;
  for (std::size_t i = 19; i < AllQMXColors.size(); ++i) {
    const std::string name = Lower(ToUtf8(AllQMXColorNames[i]));
    // Skips the nine names not in the file plus SkyBlue, which holds the platform's sky blue, and
    // SkyBlue1, checked separately below.
    if (notInFile.count(name) || name == "skyblue" || name == "skyblue1") continue;
    const auto it = file.find(name);
    ASSERT_NE(it, file.end()) << name;
    EXPECT_EQ(AllQMXColors[i], it->second) << name;
    ++compared;
  }
  // Rows 19 to 465 are 447 rows, less the eleven skipped, so every other row must be found in the
  // file.
  EXPECT_EQ(compared, 447 - 11);
  // SkyBlue1 holds the file's "sky blue".
  EXPECT_EQ(AllQMXColors[static_cast<std::size_t>(RowOf(u"SkyBlue1"))], file["skyblue"]);
}

TEST(ColorTablesTest, X11ColoursAreTheNamedRowsValues) {
  const struct {
    std::size_t index;
    const char16_t* name;
  } picks[] = {
      {0, u"AliceBlue"}, {2, u"Aqua"},      {7, u"Black"},           {18, u"CornSilk"},
      {19, u"Crimson"},  {50, u"Gray"},     {66, u"LightGoldenRod"}, {125, u"SkyBlue"},
      {136, u"WebGray"}, {144, u"YellowGreen"},
  };
  for (const auto& p : picks) {
    SCOPED_TRACE(ToUtf8(p.name));
    const int row = RowOf(p.name);
    ASSERT_GE(row, 0);
    // X11Colors[index] must equal the AllQMXColors value of the named row, which pins both the
    // alphabetical position within the web set and the value.
    EXPECT_EQ(X11Colors[p.index], AllQMXColors[static_cast<std::size_t>(row)]);
  }
  EXPECT_EQ(X11Colors[0], 0x00FFF8F0u);
  EXPECT_EQ(X11Colors[50], 0x00808080u);
  EXPECT_EQ(X11Colors[125], 0x00F0CAA6u);
  for (TColor c : X11Colors) EXPECT_EQ(c >> 24, 0u);
}

TEST(ColorTablesTest, AnchorPalettes) {
  EXPECT_EQ(ColorArray_Rainbow.front(), 0x00400020u);
  EXPECT_EQ(ColorArray_Rainbow.back(), 0x00000040u);
  // Circle starts and ends on red, so interpolating through it wraps round.
  EXPECT_EQ(ColorArray_Circle.front(), ColorArray_Circle.back());  // closes the circle
  EXPECT_EQ(ColorArray_MorgenStemning.front(), 0x000000u);
  EXPECT_EQ(ColorArray_MorgenStemning.back(), 0xFFFFFFu);
  EXPECT_EQ(ColorArray_Geo1[5], 0x00CBF1F5u);
  EXPECT_EQ(ColorArray_Geo2[10], 0x0096ACC8u);
  EXPECT_EQ(ColorArray_Geo3[0], 0x00FF8A2Bu);
  EXPECT_EQ(ColorArray_Contrast[13], 0x0041E1EEu);
  // The contrast palette has no repeated colour.
  EXPECT_EQ(std::set<TColor>(ColorArray_Contrast.begin(), ColorArray_Contrast.end()).size(), 16u);
}

TEST(ColorTablesTest, ObtainColorName) {
  const struct {
    TColor color;
    const char16_t* name;
  } cases[] = {
      {0x00808080, u"Gray"},     // before WebGray
      {0x00FFFF00, u"Aqua"},     // before Cyan and Cyan1
      {0x00800000, u"Navy"},     // before NavyBlue
      {0x000000FF, u"Red"},
      {0x00F0CAA6, u"SkyBlue"},
      {0x00EBCE87, u"SkyBlue1"},
      {0x00FFF8F0, u"AliceBlue"},
      {0x003C14DC, u"Crimson"},
      {0x00ABCDEF, u"00ABCDEF"},
      {0xFF00000F, u"FF00000F"},  // system colours have no name
      {0xFF000000, u"FF000000"},  // not Black: all 32 bits are compared
      {clNone, u"1FFFFFFF"},
  };
  // Duplicated values expect the lowest row's name; unnamed values, including system colours and
  // clNone, expect the eight-digit hex text. 0xFF000000 does not name Black because the comparison
  // reads all 32 bits.
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(ColorToHexStr(c.color)));
    EXPECT_EQ(ObtainColorName(c.color), c.name);
  }
}

}  // namespace
}  // namespace qmx

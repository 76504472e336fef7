/*
 * Tests the text format that TFeatureMatrix writes with Save and SaveToOpenFile and reads back
 * with Load and LoadFromOpenFile. The format has a "#featdef <features> <version>" section of
 * property lines, a "#featvals <features> <objects>" section of "feature object value" lines and a
 * closing "#featend", all with CRLF line ends. Each test gets a fresh fixture holding a temporary
 * folder and a matrix named "FM" whose OnChange handler counts notifications. Load results are
 * checked as codes: 0 for a file read, -1 for a file not found or nothing left to read, -2 for no
 * section found, and -3 for malformed input. Platform failures and line breaks in saved text come
 * out as exceptions instead. Save is also checked to leave the old file and the folder unchanged
 * whenever it fails.
 */
#include "qmx/testing/test_support.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qmx/dstruct/feature_matrix.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/text_file.h"

namespace qmx {
namespace {

// Every Save and Load call takes its file name through this conversion of the path's narrow string
// into the library's String type.
String Name(const std::filesystem::path& path) { return FromUtf8(path.string()); }

// The example matrix: feature 1 an integer named Width, feature 2 a string
// named Label, two objects, object 2 without a label.
void MakeExample(TFeatureMatrix& fm) {
  // Features come first and objects second, so this gives two of each; cells never set stay empty,
  // which is why object 2 reads back with no label.
  fm.Resize(2, 2);
  // One TFeatProps is reused for both features with only name and kind changed, so the other
  // properties keep their defaults (FeatNum 0, empty comment and presets, not sorted), as
  // kExampleFile shows.
  TFeatProps p;
  p.FeatName = ShortString<20>("Width");
  p.FeatKind = fkInteger;
  fm.SetFeatProps(1, p);
  p.FeatName = ShortString<20>("Label");
  p.FeatKind = fkString;
  fm.SetFeatProps(2, p);
  // The arguments are feature first, then object, then value.
  fm.SetFeatValint(1, 1, 10);
  fm.SetFeatValStr(2, 1, u"left");
  fm.SetFeatValint(1, 2, 12);
}

// These are the exact bytes Save must produce for MakeExample. Each feature gets six property
// lines in a fixed order, and only cells that were set get a value line. Value lines go object by
// object, with features in order inside each object, which gives 1 1, 2 1, then 1 2.
constexpr std::string_view kExampleFile =
    "#featdef 2 1\r\n"
    "1 fplFeatNum 0\r\n"
    "1 fplFeatName Width\r\n"
    "1 fplFeatKind fkInteger\r\n"
    "1 fplComment \r\n"
    "1 fplPresets \r\n"
    "1 fplSorted FALSE\r\n"
    "2 fplFeatNum 0\r\n"
    "2 fplFeatName Label\r\n"
    "2 fplFeatKind fkString\r\n"
    "2 fplComment \r\n"
    "2 fplPresets \r\n"
    "2 fplSorted FALSE\r\n"
    "#featvals 2 2\r\n"
    "1 1 10\r\n"
    "2 1 left\r\n"
    "1 2 12\r\n"
    "#featend\r\n";

class FeatureMatrixFileTest : public ::testing::Test {
 protected:
  FeatureMatrixFileTest() {
    // Error messages quote this name, as in Component "FM", in the line-break test.
    fm.SetName(u"FM");
    // The counter lets tests check that a Load fires exactly two notifications, however many
    // values it reads.
    fm.OnChange = [this](TObject*) { ++changes; };
  }

  // Writes `bytes` to a file and loads it; returns Load's result.
  Integer LoadBytes(std::string_view bytes) {
    // The same file name is used every time, so each call overwrites the input of the previous
    // one.
    testing::WriteFileBytes(dir.File("in.fmx"), bytes);
    return fm.Load(Name(dir.File("in.fmx")));
  }

  std::vector<std::string> FilesInDir() const {
    std::vector<std::string> names;
    // The sort makes comparisons with expected lists independent of directory order; tests use
    // this list to prove that no temporary or partial file was left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir dir;
  TFeatureMatrix fm;
  int changes = 0;
};

TEST_F(FeatureMatrixFileTest, WritesTheExampleByteForByte) {
  MakeExample(fm);
  fm.Save(Name(dir.File("example.fmx")));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("example.fmx")), kExampleFile);
  // Only the target is left in the folder.
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"example.fmx"});
}

TEST_F(FeatureMatrixFileTest, ReadsTheExampleBack) {
  changes = 0;
  ASSERT_EQ(LoadBytes(kExampleFile), 0);
  EXPECT_EQ(changes, 2);  // Clear, and once at the end: not per value
  ASSERT_EQ(fm.NFeatures(), 2);
  ASSERT_EQ(fm.NObjects(), 2);
  EXPECT_EQ(fm.GetFeatProps(1).FeatName.ToString(), u"Width");
  EXPECT_EQ(fm.GetFeatProps(1).FeatKind, fkInteger);
  EXPECT_EQ(fm.GetFeatProps(2).FeatName.ToString(), u"Label");
  EXPECT_EQ(fm.GetFeatProps(2).FeatKind, fkString);
  EXPECT_EQ(fm.GetFeatValInt(1, 1), 10);
  EXPECT_EQ(fm.GetFeatValStr(2, 1), u"left");
  EXPECT_EQ(fm.GetFeatValInt(1, 2), 12);
  // Object 2's label was never set in the file, so it reads as an empty string, not as an error.
  EXPECT_EQ(fm.GetFeatValStr(2, 2), u"");
}

TEST_F(FeatureMatrixFileTest, LoadsUtf8TextPastItsByteOrderMark) {
  const std::string utf8 =
      "\xEF\xBB\xBF#featdef 1 1\r\n1 fplFeatNum 0\r\n1 fplFeatName Name\r\n1 fplFeatKind fkString\r\n"
      "1 fplComment \r\n1 fplPresets \r\n1 fplSorted FALSE\r\n"
      "#featvals 1 1\r\n1 1 gr\xC3\xBCn \xE4\xB8\xAD\r\n#featend\r\n";
  testing::WriteFileBytes(dir.File("u.fmx"), utf8);
  // teUtf8 makes Load skip the byte order mark and decode multi-byte sequences, here a two-byte
  // and a three-byte character.
  ASSERT_EQ(fm.Load(Name(dir.File("u.fmx")), teUtf8), 0);
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"gr\u00FCn \u4E2D");
  // Read as Windows-1252 (without the mark) every byte is a character.
  testing::WriteFileBytes(dir.File("c.fmx"), utf8.substr(3));
  // Without an encoding argument Load uses Windows-1252, so the mark has to be stripped or it
  // would become part of the first line.
  ASSERT_EQ(fm.Load(Name(dir.File("c.fmx"))), 0);
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"gr\u00C3\u00BCn \u00E4\u00B8\u00AD");
}

TEST_F(FeatureMatrixFileTest, NoFeaturesThreeObjects) {
  fm.SetNObjects(3);
  fm.Save(Name(dir.File("empty.fmx")));
  // The definition section is written even with zero features; the version stays 1 and the object
  // count 3 is kept only in the value header.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("empty.fmx")), "#featdef 0 1\r\n#featvals 0 3\r\n#featend\r\n");
  TFeatureMatrix back;
  EXPECT_EQ(back.Load(Name(dir.File("empty.fmx"))), 0);
  EXPECT_EQ(back.NFeatures(), 0);
  EXPECT_EQ(back.NObjects(), 3);
}

TEST_F(FeatureMatrixFileTest, RoundTripOfEveryKind) {
  // Six features (one per kind plus oddities) by three objects.
  fm.Resize(6, 3);
  struct Feature {
    Integer num;
    const char* name;
    TFeatKind kind;
    const char* comment;
    const char16_t* presets;
    bool sorted;
  };
  // The rows probe the limits: a negative FeatNum and the largest 32-bit one, a name given in
  // UTF-8 with non-ASCII letters, a comment of exactly 60 characters, a euro sign in the presets,
  // and kind 255, which is written as fkUnknown and must still read back as 255.
  const Feature features[] = {
      {-5, "Count", fkInteger, "pieces per box", u"1;2;3", true},
      {0, "Weight kg", fkDouble, "", u"", false},
      {2147483647, "Gr\xC3\xB6\xC3\x9F" "e", fkString, "12345678901234567890123456789012345678901234567890123456789X",
       u"\u20AC sign", false},
      {7, "Valid", fkTriState, "tri", u"true;false", true},
      {8, "Unused", fkUndefined, "nothing here", u"", false},
      {9, "Odd", static_cast<TFeatKind>(255), "unknown kind", u"", false},
  };
  int anchor = 0;
  for (Integer f = 1; f <= 6; ++f) {
    const Feature& d = features[f - 1];
    TFeatProps p;
    p.FeatNum = d.num;
    p.FeatName = ShortString<20>(d.name);
    p.FeatKind = d.kind;
    p.Comment = ShortString<60>(d.comment);
    p.PresetValues = d.presets;
    p.Sorted = d.sorted;
    p.GUIElem = &anchor;  // never saved
    fm.SetFeatProps(f, p);
  }
  fm.SetFeatValint(1, 1, -42);
  // Two to the fortieth does not fit in 32 bits, so integer values are held in 64 bits, unlike
  // FeatNum, which the malformed-file test limits to 32.
  fm.SetFeatValint(1, 3, std::int64_t{1} << 40);
  // One third has no exact short form; it comes back as the 15-digit string checked below, while
  // 1e20 and -1.5e-6 survive exactly at that precision.
  fm.SetFeatValDouble(2, 1, 1.0 / 3);
  fm.SetFeatValDouble(2, 2, 1e20);
  fm.SetFeatValDouble(2, 3, -1.5e-6);
  fm.SetFeatValStr(3, 1, u"caf\u00E9 \u20AC5");
  // A tab is ordinary text inside a value; only CR and LF are refused on save.
  fm.SetFeatValStr(3, 2, u"a\tb");
  fm.SetFeatValTriState(4, 1, tsTrue);
  // A string stored in a tri-state feature is kept as text and read back unchanged.
  fm.SetFeatValStr(4, 2, u"FALSE");
  // Feature 6 has the unnamed kind 255 but still keeps its value through the round trip.
  fm.SetFeatValStr(6, 2, u"whatever");
  fm.Save(Name(dir.File("kinds.fmx")));
  const std::string bytes = testing::ReadFileBytes(dir.File("kinds.fmx"));
  // Windows-1252 on disk: é is E9, € is 80, ö F6, ß DF.
  EXPECT_NE(bytes.find("3 1 caf\xE9 \x80" "5\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("3 fplFeatName Gr\xF6\xDF" "e\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("6 fplFeatKind fkUnknown\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("1 fplSorted TRUE\r\n"), std::string::npos);
  // GUIElem is not written even though a pointer was set above.
  EXPECT_EQ(bytes.find("GUIElem"), std::string::npos);

  TFeatureMatrix back;
  ASSERT_EQ(back.Load(Name(dir.File("kinds.fmx"))), 0);
  ASSERT_EQ(back.NFeatures(), 6);
  ASSERT_EQ(back.NObjects(), 3);
  for (Integer f = 1; f <= 6; ++f) {
    SCOPED_TRACE(f);
    const Feature& d = features[f - 1];
    const TFeatProps p = back.GetFeatProps(f);
    EXPECT_EQ(p.FeatNum, d.num);
    EXPECT_EQ(p.FeatName, ShortString<20>(d.name));
    EXPECT_EQ(p.FeatKind, d.kind);
    EXPECT_EQ(p.Comment, ShortString<60>(d.comment));
    EXPECT_EQ(p.PresetValues, d.presets);
    EXPECT_EQ(p.Sorted, d.sorted);
    // After loading, GUIElem is always null, whatever pointer the saved matrix held.
    EXPECT_EQ(p.GUIElem, nullptr);
  }
  EXPECT_EQ(back.GetFeatValInt(1, 1), -42);
  // Object 2 of feature 1 was never set, so no value line was written and the cell reads empty.
  EXPECT_EQ(back.GetFeatValStr(1, 2), u"");
  EXPECT_EQ(back.GetFeatValInt(1, 3), std::int64_t{1} << 40);
  EXPECT_EQ(back.GetFeatValStr(2, 1), u"0.333333333333333");
  EXPECT_EQ(back.GetFeatValDouble(2, 2), 1e20);
  EXPECT_EQ(back.GetFeatValDouble(2, 3), -1.5e-6);
  EXPECT_EQ(back.GetFeatValStr(3, 1), u"caf\u00E9 \u20AC5");
  EXPECT_EQ(back.GetFeatValStr(3, 2), u"a\tb");
  EXPECT_EQ(back.GetFeatValStr(3, 3), u"");
  EXPECT_EQ(back.GetFeatValTriState(4, 1), tsTrue);
  EXPECT_EQ(back.GetFeatValStr(4, 2), u"FALSE");
  EXPECT_EQ(back.GetFeatValStr(6, 2), u"whatever");
  // Saving what was read gives the same file again.
  back.Save(Name(dir.File("again.fmx")));
  // Matching bytes show that the reader keeps everything the writer wrote, including the double
  // formatting and the unnamed kind.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("again.fmx")), bytes);
}

TEST_F(FeatureMatrixFileTest, ReaderIsLenient) {
  // The definition section is read as exactly features times six non-blank lines, here twelve.
  // Which property each line names, and in what order, is free: fplGUIElem takes a slot, feature 2
  // never gets fplPresets, and keywords and property names match in any letter case.
  const std::string file =
      "A comment before the sections\r\n"
      "\r\n"
      "#FEATDEF 2 1\r\n"
      "2 FPLFEATNAME   Second  \r\n"
      "\r\n"
      "1   fplfeatkind   FKSTRING\r\n"
      "1 fplFeatName First\r\n"
      "1 fplGUIElem 12345\r\n"
      "2 fplSorted yes\r\n"
      "1 fplSorted TRUE\r\n"
      "1 fplFeatNum 3\r\n"
      "1 fplComment \r\n"
      "   \r\n"
      "1 fplPresets\r\n"
      "2 fplFeatNum  4 \r\n"
      "2 fplFeatKind fkUndefined\r\n"
      "2 fplComment two\r\n"
      "#other keyword is skipped\r\n"
      "#featend\r\n"
      "comment between the sections\r\n"
      "#FeatVals 2   2\r\n"
      "1   1   42   \r\n"
      "2 2 x y  z\r\n"
      "1 2\r\n";  // no value and no #featend: the file simply ends
  // Leading, trailing and repeated blanks between fields are skipped, while a value keeps its
  // inner spaces: "x y  z" stays as it is.
  ASSERT_EQ(LoadBytes(file), 0);
  EXPECT_EQ(fm.NFeatures(), 2);
  EXPECT_EQ(fm.NObjects(), 2);
  EXPECT_EQ(fm.GetFeatProps(1).FeatName.ToString(), u"First");
  EXPECT_EQ(fm.GetFeatProps(1).FeatKind, fkString);
  EXPECT_TRUE(fm.GetFeatProps(1).Sorted);
  // The fplGUIElem line is accepted but never sets the pointer.
  EXPECT_EQ(fm.GetFeatProps(1).GUIElem, nullptr);
  EXPECT_EQ(fm.GetFeatProps(1).FeatNum, 3);
  EXPECT_EQ(fm.GetFeatProps(2).FeatNum, 4);
  EXPECT_EQ(fm.GetFeatProps(2).Comment.ToString(), u"two");
  EXPECT_EQ(fm.GetFeatProps(2).FeatName.ToString(), u"Second");
  EXPECT_FALSE(fm.GetFeatProps(2).Sorted);  // "yes" is not "true"
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"42");
  EXPECT_EQ(fm.GetFeatValStr(1, 2), u"");
  // Feature 2 stayed undefined; its value is there all the same.
  TFeatProps p = fm.GetFeatProps(2);
  p.FeatKind = fkString;
  fm.SetFeatProps(2, p);
  // While feature 2 was undefined the raw text was still stored, so giving the feature a kind
  // afterwards shows it.
  EXPECT_EQ(fm.GetFeatValStr(2, 2), u"x y  z");
}

TEST_F(FeatureMatrixFileTest, LongNamesAndCommentsAreCut) {
  // Bare LF line ends are accepted as well as CRLF.
  const std::string file =
      "#featdef 1 1\n"
      "1 fplFeatName ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"
      "1 fplComment " + std::string(70, 'c') + "\n"
      "1 fplFeatNum +17\n"
      "1 fplFeatKind fkDouble\n"
      "1 fplPresets  a b \n"
      "1 fplSorted true\n";
  ASSERT_EQ(LoadBytes(file), 0);
  const TFeatProps p = fm.GetFeatProps(1);
  // Twenty-six letters are cut to the first 20, the capacity of ShortString<20>; the 70-character
  // comment is cut to 60 the same way.
  EXPECT_EQ(p.FeatName.ToString(), u"ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(p.Comment.ToString(), String(60, u'c'));
  // A leading plus sign is accepted in FeatNum.
  EXPECT_EQ(p.FeatNum, 17);
  EXPECT_EQ(p.FeatKind, fkDouble);
  // Presets lose their surrounding blanks but keep the inner one.
  EXPECT_EQ(p.PresetValues, u"a b");
  EXPECT_TRUE(p.Sorted);
  // No value section was read, so the object count stays 0.
  EXPECT_EQ(fm.NObjects(), 0);
}

TEST_F(FeatureMatrixFileTest, MissingFileAndFilesWithoutData) {
  MakeExample(fm);
  changes = 0;
  // A missing file, or a missing folder on the way to it, returns -1 before anything is cleared:
  // the matrix and the change count stay as they were.
  EXPECT_EQ(fm.Load(Name(dir.File("missing.fmx"))), -1);
  EXPECT_EQ(fm.Load(Name(dir.File("no-such-folder/missing.fmx"))), -1);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(fm.NFeatures(), 2);  // unchanged
  EXPECT_EQ(fm.GetFeatValStr(2, 1), u"left");

  EXPECT_EQ(LoadBytes("just a comment\r\nand another\r\n#featend\r\n"), -2);
  // A file that opens but has no section still clears the matrix and fires both notifications
  // before returning -2.
  EXPECT_EQ(fm.NFeatures(), 0);  // cleared
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(LoadBytes(""), -2);
  EXPECT_EQ(LoadBytes("#featdef\r\n#featvals\r\n"), -2);  // keywords without a blank are skipped

  // A folder is not a file that can be opened.
  std::filesystem::create_directory(dir.File("folder"));
  // Opening a folder is an error from the platform and is thrown, unlike a missing file.
  EXPECT_THROW(fm.Load(Name(dir.File("folder"))), EInOutError);
}

TEST_F(FeatureMatrixFileTest, VersionsAndCountsThatDisagree) {
  // Another format version: the count is taken, the property lines are
  // comment lines.
  ASSERT_EQ(LoadBytes("#featdef 2 7\r\n1 fplFeatName A\r\n#featvals 2 1\r\n1 1 v\r\n"), 0);
  EXPECT_EQ(fm.NFeatures(), 2);
  EXPECT_EQ(fm.GetFeatProps(1).FeatName.ToString(), u"");
  EXPECT_EQ(fm.GetFeatProps(1).FeatKind, fkUndefined);
  TFeatProps p = fm.GetFeatProps(1);
  p.FeatKind = fkString;
  fm.SetFeatProps(1, p);
  // Changing the kind after loading shows that the value "v" was stored anyway.
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"v");

  // The value section declares more features: new descriptions are zero.
  const std::string oneFeature =
      "#featdef 1 1\r\n1 fplFeatNum 4\r\n1 fplFeatName A\r\n1 fplFeatKind fkString\r\n"
      "1 fplComment \r\n1 fplPresets \r\n1 fplSorted FALSE\r\n";
  // The value header asks for 3 features while the definitions gave 1: feature 1 keeps its FeatNum
  // 4, and features 2 and 3 get zeroed properties.
  ASSERT_EQ(LoadBytes(oneFeature + "#featvals 3 1\r\n3 1 c\r\n"), 0);
  EXPECT_EQ(fm.NFeatures(), 3);
  EXPECT_EQ(fm.GetFeatProps(1).FeatNum, 4);
  EXPECT_EQ(fm.GetFeatProps(3).FeatName.ToString(), u"");
  EXPECT_EQ(fm.GetFeatProps(3).FeatKind, fkUndefined);

  // Fewer: the extra descriptions go.
  ASSERT_EQ(LoadBytes("#featdef 3 1\r\n" "#featvals 1 2\r\n1 2 b\r\n"), -3);  // definitions cut short
  // Here "#featvals 0 2" shrinks the matrix to no features while still setting two objects.
  ASSERT_EQ(LoadBytes(oneFeature + "#featvals 0 2\r\n"), 0);
  EXPECT_EQ(fm.NFeatures(), 0);
  EXPECT_EQ(fm.NObjects(), 2);

  // Only a value section.
  ASSERT_EQ(LoadBytes("#featvals 1 2\r\n1 2 b\r\n#featend\r\n"), 0);
  EXPECT_EQ(fm.NFeatures(), 1);
  EXPECT_EQ(fm.NObjects(), 2);
}

TEST_F(FeatureMatrixFileTest, MalformedFilesGiveTheReadErrorCode) {
  // Every case must return -3, fire both notifications even though reading stopped early, and
  // never leave more features than the file has bytes.
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::string def1 =
      "#featdef 1 1\r\n1 fplFeatNum 0\r\n1 fplFeatName A\r\n1 fplFeatKind fkString\r\n"
      "1 fplComment \r\n1 fplPresets \r\n1 fplSorted FALSE\r\n";
  const Case cases[] = {
      {"feature number not a number", "#featdef 1 1\r\nx fplFeatNum 1\r\n"},
      {"feature number with letters", "#featdef 1 1\r\n1x fplFeatNum 1\r\n"},
      {"FeatNum not a number", "#featdef 1 1\r\n1 fplFeatNum abc\r\n"},
      {"FeatNum with a fraction", "#featdef 1 1\r\n1 fplFeatNum 1.5\r\n"},
      {"FeatNum beyond 32 bits", "#featdef 1 1\r\n1 fplFeatNum 2147483648\r\n"},
      {"negative feature count", "#featdef -1 1\r\n"},
      {"absurd feature count", "#featdef 2000000000 1\r\n1 fplFeatNum 0\r\n"},
      {"definitions cut short", "#featdef 2 1\r\n1 fplFeatNum 1\r\n"},
      {"definitions end in blank lines", "#featdef 1 1\r\n1 fplFeatNum 1\r\n\r\n  \r\n"},
      {"property of feature 0", "#featdef 1 1\r\n0 fplFeatNum 1\r\n"},
      {"property of a feature beyond the count", "#featdef 1 1\r\n2 fplFeatNum 1\r\n"},
      {"property of a negative feature", "#featdef 1 1\r\n-1 fplFeatNum 1\r\n"},
      {"a section where a property belongs", "#featdef 1 1\r\n#featvals 1 1\r\n1 1 x\r\n"},
      {"value counts: one number", def1 + "#featvals 1\r\n"},
      {"value counts: not numbers", def1 + "#featvals x 1\r\n"},
      {"value counts: three numbers", def1 + "#featvals 1 1 1\r\n"},
      {"value counts: negative", def1 + "#featvals -1 3\r\n"},
      {"value counts: negative objects", def1 + "#featvals 1 -3\r\n"},
      {"value counts: beyond 32 bits", def1 + "#featvals 1 99999999999\r\n"},
      {"value counts: more features than the file has bytes", "#featvals 100000 0\r\n"},
      {"definition count: more features than the file has bytes", "#featdef 100000 1\r\n"},
      {"feature number beyond 32 bits", "#featvals 1 1\r\n4294967297 1 stray\r\n"},
      {"object number beyond 32 bits", "#featvals 1 1\r\n1 4294967297 stray\r\n"},
      {"object number far beyond 32 bits", "#featvals 1 1\r\n1 99999999999999999999999 stray\r\n"},
      {"value of feature 2 of 1", def1 + "#featvals 1 1\r\n2 1 x\r\n"},
      {"value of object 0", def1 + "#featvals 1 1\r\n1 0 x\r\n"},
      {"value of object 2 of 1", def1 + "#featvals 1 1\r\n1 2 x\r\n"},
      {"value line without numbers", def1 + "#featvals 1 1\r\ngarbage\r\n"},
      {"value line with one number", def1 + "#featvals 1 1\r\n1\r\n"},
      {"value line with a tab", def1 + "#featvals 1 1\r\n1\t1 x\r\n"},
      {"value line with a negative object", def1 + "#featvals 1 1\r\n1 -1 x\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    changes = 0;
    EXPECT_EQ(LoadBytes(c.bytes), -3);
    EXPECT_EQ(changes, 2);
    // The reader checks a declared feature count against the file's size, so a short file cannot
    // force a huge feature allocation.
    EXPECT_LE(fm.NFeatures(), static_cast<Integer>(c.bytes.size()));
  }
}

TEST_F(FeatureMatrixFileTest, AfterAReadErrorTheMatrixHoldsWhatWasRead) {
  // The fourth property line fails, yet the name and kind set by the lines before it stay in the
  // matrix.
  ASSERT_EQ(LoadBytes("#featdef 2 1\r\n1 fplFeatName A\r\n2 fplFeatKind fkInteger\r\n1 fplFeatNum zz\r\n"), -3);
  EXPECT_EQ(fm.NFeatures(), 2);
  EXPECT_EQ(fm.GetFeatProps(1).FeatName.ToString(), u"A");
  EXPECT_EQ(fm.GetFeatProps(2).FeatKind, fkInteger);

  const std::string def =
      "#featdef 1 1\r\n1 fplFeatNum 0\r\n1 fplFeatName A\r\n1 fplFeatKind fkString\r\n"
      "1 fplComment \r\n1 fplPresets \r\n1 fplSorted FALSE\r\n";
  // The header set 3 objects, and the value line for object 9 fails. The two values before it are
  // kept, and the line after it is never read.
  ASSERT_EQ(LoadBytes(def + "#featvals 1 3\r\n1 1 first\r\n1 2 second\r\n1 9 bad\r\n1 3 never\r\n"), -3);
  EXPECT_EQ(fm.NObjects(), 3);
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"first");
  EXPECT_EQ(fm.GetFeatValStr(1, 2), u"second");
  EXPECT_EQ(fm.GetFeatValStr(1, 3), u"");
}

// The counts of a header cost nothing until values arrive: a short file may
// declare a large matrix, and it loads with every value empty.
TEST_F(FeatureMatrixFileTest, LargeCountsInAShortFileLoad) {
  ASSERT_EQ(LoadBytes("#featvals 1 16777216\r\n"), 0);  // 22 bytes, 2^24 objects
  EXPECT_EQ(fm.NFeatures(), 1);
  EXPECT_EQ(fm.NObjects(), 16777216);
  TFeatProps p;
  p.FeatKind = fkString;
  fm.SetFeatProps(1, p);
  // Object 16777216 is the last valid index and reads as an empty value.
  EXPECT_EQ(fm.GetFeatValStr(1, 16777216), u"");
  // This header gives 20 features by 100 million objects in a 27-byte file. It passes the feature
  // bound because 20 is smaller than the byte count, and it shows the object count is not bounded
  // that way.
  ASSERT_EQ(LoadBytes("#featvals 20 100000000\r\n3 2 x\r\n"), 0);
  EXPECT_EQ(fm.NObjects(), 100000000);
  p.FeatKind = fkString;
  fm.SetFeatProps(3, p);
  EXPECT_EQ(fm.GetFeatValStr(3, 2), u"x");
  EXPECT_EQ(fm.GetFeatValStr(3, 99999999), u"");
}

// Every prefix of a valid file loads without harm: a definition section cut
// short is a read error (-3), a value section reads as far as it goes (0)
// unless its last line lost its object number.
TEST_F(FeatureMatrixFileTest, EveryPrefixOfAValidFileLoadsCleanly) {
  const std::string file(kExampleFile);
  // lastProperty is where the twelfth property line begins. A prefix ending there holds only
  // eleven lines, and any later cut counts even a partial twelfth line.
  const std::size_t lastProperty = file.find("2 fplSorted");
  const std::size_t values = file.find("#featvals");
  const std::size_t valuesBody = file.find("1 1 10");
  for (std::size_t n = 0; n <= file.size(); ++n) {
    SCOPED_TRACE(n);
    const Integer r = LoadBytes(std::string_view(file).substr(0, n));
    if (n < std::string_view("#featdef ").size()) {
      EXPECT_EQ(r, -2);  // no keyword followed by a blank yet
    } else if (n < std::string_view("#featdef 2 1").size()) {
      // "#featdef " and "#featdef 2" have no version 1: the count is taken
      // and no property lines are expected.
      EXPECT_EQ(r, 0);
    } else if (n <= lastProperty) {
      // Twelve property lines promised; the last one has not begun.
      EXPECT_EQ(r, -3);
    } else if (n < values) {
      // The definitions are complete, but no value header was read yet, so there are no objects.
      EXPECT_EQ(r, 0);
      EXPECT_EQ(fm.NObjects(), 0);
    } else if (n >= valuesBody) {
      // A value line cut before its object number is malformed; any other
      // cut reads as far as it goes.
      const std::size_t lineStart = file.rfind('\n', n - 1) + 1;
      std::string partial = file.substr(lineStart, n - lineStart);
      // A cut can fall between CR and LF, so the dangling CR is dropped before the line is
      // checked.
      if (!partial.empty() && partial.back() == '\r') partial.pop_back();
      const std::size_t blank = partial.find(' ');
      const bool hasObject = blank != std::string::npos && blank + 1 < partial.size();
      // For example, a cut giving "1 1" has an object number and loads (0), while "1" or "1 " has
      // none and gives -3. A cut of "#feat" from the closing keyword and an empty line after a
      // full line both load.
      const bool cutBeforeObject = !partial.empty() && partial[0] != '#' && !hasObject;
      EXPECT_EQ(r, cutBeforeObject ? -3 : 0) << partial;
      // The value header was already complete, so the matrix has its full size whatever the last
      // line did.
      EXPECT_EQ(fm.NFeatures(), 2);
      EXPECT_EQ(fm.NObjects(), 2);
    } else {
      // Inside the value header: "#featvals 2" has no object count.
      EXPECT_TRUE(r == 0 || r == -3) << r;
    }
  }
  // The complete file, once more.
  EXPECT_EQ(LoadBytes(file), 0);
  EXPECT_EQ(fm.GetFeatValStr(2, 1), u"left");
}

TEST_F(FeatureMatrixFileTest, GarbageNeverCrashes) {
  // The fixed seed makes every run produce the same 400 inputs, so a failure can be reproduced.
  std::mt19937 rng(99);
  // The alphabet mixes format keywords and digits with NUL, 0xFF, tab and line ends to reach the
  // parser's edge cases more often than random bytes would.
  const std::string alphabet = std::string("#featdvlsnpFKS0123456789 -+\r\n\t") + '\0' + '\xFF' + "fplFeatNum";
  int loaded = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const std::size_t len = rng() % 300;
    if (round % 2 == 0) {
      // Structured noise: header keywords with random numbers and lines.
      bytes = round % 4 == 0 ? "#featdef " : "#featvals ";
      // Feature counts run from -1 to 5 and object counts from 0 to 4, so negative and zero
      // headers are covered.
      bytes += std::to_string(static_cast<int>(rng() % 7) - 1) + " " + std::to_string(rng() % 5) + "\r\n";
    }
    for (std::size_t i = 0; i < len; ++i) {
      // Every third round uses raw bytes from the full 0 to 255 range instead of the alphabet.
      bytes += round % 3 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    }
    const Integer r = LoadBytes(bytes);
    ASSERT_TRUE(r == 0 || r == -2 || r == -3) << r;
    if (r == 0) ++loaded;
    ASSERT_LE(fm.NFeatures(), static_cast<Integer>(bytes.size()));
  }
  // At least one round must load, so the check is not passing only because every input is
  // rejected.
  EXPECT_GT(loaded, 0);
}

TEST_F(FeatureMatrixFileTest, EmbeddedInALargerTextFile) {
  MakeExample(fm);
  {
    TextFile out(Name(dir.File("report.txt")));
    out.Rewrite();
    out.WriteLn("Report header");
    // SaveToOpenFile writes the three sections at the file's current position, between the
    // caller's own lines, without opening or closing anything.
    fm.SaveToOpenFile(out);
    out.WriteLn("Report footer");
    out.Close();
  }
  const std::string bytes = testing::ReadFileBytes(dir.File("report.txt"));
  EXPECT_EQ(bytes, "Report header\r\n" + std::string(kExampleFile) + "Report footer\r\n");
  TextFile in(Name(dir.File("report.txt")));
  in.Reset();
  TFeatureMatrix back;
  int backChanges = 0;
  back.OnChange = [&](TObject*) { ++backChanges; };
  // The tag must survive loading, which shows that Load replaces only the matrix contents.
  back.SetTag(77);
  // The "Report header" line comes before any section and is skipped like a comment.
  EXPECT_EQ(back.LoadFromOpenFile(in), 0);
  EXPECT_EQ(backChanges, 2);
  EXPECT_EQ(back.Tag(), 77);
  EXPECT_EQ(back.GetFeatValStr(2, 1), u"left");
  // The reading stopped at the #featend line, which it consumed.
  EXPECT_EQ(in.ReadLn(), u"Report footer");
  EXPECT_EQ(back.LoadFromOpenFile(in), -1);  // nothing more to find
  in.Close();
  // A file that is not open for reading is a read error, not an exception.
  EXPECT_EQ(back.LoadFromOpenFile(in), -2);
}

TEST_F(FeatureMatrixFileTest, LineBreaksAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::function<void(TFeatureMatrix&)> spoil;
    const char16_t* message;
  };
  // Each case puts a line break into one kind of saved text. The expected message names the
  // component and the 1-based feature, plus the object where a value is at fault.
  const Case cases[] = {
      {"value with LF", [](TFeatureMatrix& m) { m.SetFeatValStr(2, 2, u"two\nlines"); },
       u"Component \"FM\": feature 2, object 2: the value holds a line break and cannot be saved"},
      {"value with CR", [](TFeatureMatrix& m) { m.SetFeatValStr(2, 1, u"cr\r"); },
       u"Component \"FM\": feature 2, object 1: the value holds a line break and cannot be saved"},
      {"name", [](TFeatureMatrix& m) {
         TFeatProps p = m.GetFeatProps(1);
         p.FeatName = ShortString<20>("Wi\ndth");
         m.SetFeatProps(1, p);
       },
       u"Component \"FM\": feature 1: the name holds a line break and cannot be saved"},
      {"comment", [](TFeatureMatrix& m) {
         TFeatProps p = m.GetFeatProps(2);
         p.Comment = ShortString<60>("a\r\nb");
         m.SetFeatProps(2, p);
       },
       u"Component \"FM\": feature 2: the comment holds a line break and cannot be saved"},
      {"presets", [](TFeatureMatrix& m) {
         TFeatProps p = m.GetFeatProps(1);
         p.PresetValues = u"1\n2";
         m.SetFeatProps(1, p);
       },
       u"Component \"FM\": feature 1: the preset values hold a line break and cannot be saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFeatureMatrix m;
    m.SetName(u"FM");
    MakeExample(m);
    // The spoiling happens after MakeExample, so everything else in the matrix is valid and only
    // this text can trigger the error.
    c.spoil(m);
    // Save: the existing file stays as it is, nothing else appears.
    testing::WriteFileBytes(dir.File("old.fmx"), "old contents");
    try {
      m.Save(Name(dir.File("old.fmx")));
      ADD_FAILURE() << "Save did not raise";
    } catch (const EQMXDStructError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(testing::ReadFileBytes(dir.File("old.fmx")), "old contents");
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"old.fmx"});
    // SaveToOpenFile: nothing is written into the open file.
    TextFile out(Name(dir.File("open.txt")));
    out.Rewrite();
    out.WriteLn("before");
    EXPECT_THROW(m.SaveToOpenFile(out), EQMXDStructError);
    out.Close();
    // Only the caller's own line is in the file, so the check runs before any section byte is
    // written.
    EXPECT_EQ(testing::ReadFileBytes(dir.File("open.txt")), "before\r\n");
    // Removing the file keeps the folder listing of the next case down to old.fmx.
    std::filesystem::remove(dir.File("open.txt"));
  }
}

// A write that fails halfway (here: the process may not write more than a
// few kilobytes) leaves the old file intact and removes the partial one.
TEST_F(FeatureMatrixFileTest, AFailedSaveKeepsTheOldFile) {
  MakeExample(fm);
  fm.Save(Name(dir.File("data.fmx")));
  const std::string before = testing::ReadFileBytes(dir.File("data.fmx"));
  TFeatureMatrix big;
  big.Resize(1, 20000);
  TFeatProps p;
  p.FeatKind = fkString;
  big.SetFeatProps(1, p);
  // At about 40 bytes a value, 20000 value lines need far more than the 4096-byte limit set below,
  // so the write fails partway.
  big.Fill(1, u"a value long enough to need many kilobytes");

  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // When the size limit is exceeded the process would otherwise be killed by SIGXFSZ; ignoring it
  // makes the write fail with an error that Save can report.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int code = 0;
  String message;
  try {
    big.Save(Name(dir.File("data.fmx")));
  } catch (const EInOutError& e) {
    code = e.ErrorCode;
    message = e.Message();
  }
  // The limit and the signal handler are put back before any check, so the final Save and later
  // tests run without them.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(code, 101);
  // The message names the user's file, not the temporary one.
  EXPECT_NE(message.find(u"\"" + Name(dir.File("data.fmx")) + u"\""), String::npos) << ToUtf8(message);
  // The message must not carry this marker, so no temporary file name reaches the user.
  EXPECT_EQ(message.find(u".~"), String::npos) << ToUtf8(message);
  // The old contents and a folder holding only data.fmx show that the partial output was removed
  // and never replaced the target.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("data.fmx")), before);
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"data.fmx"});
  // Without the limit the same Save replaces the file.
  big.Save(Name(dir.File("data.fmx")));
  TFeatureMatrix back;
  ASSERT_EQ(back.Load(Name(dir.File("data.fmx"))), 0);
  EXPECT_EQ(back.NObjects(), 20000);
}

TEST_F(FeatureMatrixFileTest, SaveErrorsComeFromThePlatform) {
  MakeExample(fm);
  try {
    // Saving into a folder that does not exist must throw, not create the folder.
    fm.Save(Name(dir.File("no-such-folder/x.fmx")));
    ADD_FAILURE() << "Save did not raise";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 3);
  }
  std::filesystem::create_directory(dir.File("folder"));
  try {
    // A folder cannot be replaced by a file, so Save throws and leaves the folder in place.
    fm.Save(Name(dir.File("folder")));
    ADD_FAILURE() << "Save did not raise";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 5);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
  // No temporary file is left beside the folder after either failure.
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"folder"});
}

// Saving over a link writes its target; saving over a file keeps its mode;
// a name as long as the host allows can be saved.
TEST_F(FeatureMatrixFileTest, SaveReplacesTheRightFileWithItsMode) {
  MakeExample(fm);
  std::filesystem::create_directory(dir.File("real"));
  testing::WriteFileBytes(dir.File("real/target.fmx"), "old");
  std::filesystem::permissions(dir.File("real/target.fmx"), std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_write);
  // The relative link target resolves inside dir, so link.fmx points at real/target.fmx.
  std::filesystem::create_symlink("real/target.fmx", dir.File("link.fmx"));
  // 250 characters is near the usual 255-byte limit for a single name on Linux file systems, so
  // the Save must succeed with almost no room to spare.
  const std::string longName(250, 'L');
  fm.Save(Name(dir.File("link.fmx")));
  fm.Save(Name(dir.File(longName)));
  // The link itself must still be a link: Save wrote through it instead of replacing it with a
  // regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.fmx")));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("real/target.fmx")), kExampleFile);
  EXPECT_EQ(std::filesystem::status(dir.File("real/target.fmx")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(testing::ReadFileBytes(dir.File(longName)), kExampleFile);
  // An uppercase 'L' sorts before lowercase letters in byte order, so the long name comes first.
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{longName, "link.fmx", "real"}));
}

TEST_F(FeatureMatrixFileTest, AReadOnlyFileIsNotReplaced) {
  // The superuser bypasses file permissions, so the read-only file would not stop the Save and the
  // test would prove nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
  testing::WriteFileBytes(dir.File("ro.fmx"), "keep me");
  std::filesystem::permissions(dir.File("ro.fmx"), std::filesystem::perms::owner_read);
  MakeExample(fm);
  try {
    // The folder itself stays writable, so Save is expected to refuse a read-only target rather
    // than replace it.
    fm.Save(Name(dir.File("ro.fmx")));
    ADD_FAILURE() << "Save did not raise";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 5);
  }
  EXPECT_EQ(testing::ReadFileBytes(dir.File("ro.fmx")), "keep me");
}

}  // namespace
}  // namespace qmx

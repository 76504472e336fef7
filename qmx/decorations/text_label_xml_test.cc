/*
 * Tests for the text label's XML writer and reader and for the helpers they use: the
 * twelve-character real-number form, the real, integer and hexadecimal scanners, the attribute
 * lookup and the tag-name table. The LabelXmlTest fixture writes labels to real files through
 * TextFile and reads the raw bytes back. It also turns byte strings into open TextFiles, so
 * ReadFromOpenXMLFile and ReadXMLElement run on exactly the given text. Writer tests compare
 * bytes. Reader tests start from fields set away from the written values, count OnChange calls,
 * and check which fields are stored, which are skipped, and how truncated, edited or random input
 * ends. Randomised cases use fixed seeds, so any failure can be reproduced.
 */
#include "qmx/testing/test_support.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "qmx/decorations/internal/label_xml.h"
#include "qmx/decorations/text_label.h"
#include "qmx/foundation/constants.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/text_file.h"

namespace qmx {
namespace {

using ::qmx::testing::TempDir;

// The magnitude at which the real scanner clamps: values written as infinite or read as larger
// come back as plus or minus kMax.
const double kMax = static_cast<double>(uc_MaxDouble);

// TextFile takes the library's String, so the filesystem path is converted through UTF-8.
String NameOf(const std::filesystem::path& path) { return FromUtf8(path.string()); }

// The label of the documented example: a new label captioned "Peak" with an
// Arial 10 pt black font.
void MakeExample(TCustomTextLabel& label) {
  // Every other field stays at its default, so the example element shows the default colours,
  // layer, alignment and mode.
  label.SetTxtLblCaption(u"Peak");
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(10);
  font.SetColor(0x000000);
  label.SetTxtLblFont(font);
}

// The example's element at indent 2 without header, line by line.
std::string ExampleElement(const std::string& id = "lbl1") {
  // Lines end in CR LF and the element starts with an empty line, as the writer lays it out. With
  // indent 2, the writer's prefix puts two blanks before the element lines and four before the tag
  // lines, because each tag line carries two blanks of its own. A positive position gets a leading
  // blank in place of the sign.
  return "\r\n"
         "  <!-- TCustomTextLabel / QMX Component Suite -->\r\n"
         "  <custtextlbl sig=\"QMXCSuite\" vers=\"1.0\" id=\"" + id + "\">\r\n"
         "    <posxy x= 1.000E+0002 y= 1.000E+0001 />\r\n"
         "    <caption>Peak</caption>\r\n"
         "    <colors brd=$000000 bg=$C0C0C0 shdw=$808080 />\r\n"
         "    <shadowofs dx=0 dy=0 />\r\n"
         "    <layer val=1 />\r\n"
         "    <transparent val=0 />\r\n"
         "    <visible val=1 />\r\n"
         "    <alignment horiz=taCenter vert=vaBottom />\r\n"
         "    <attachmode val=tlamNone />\r\n"
         "    <font name=\"Arial\" size=10 color=$000000 style=\"\" />\r\n"
         "    <style val=tlsimple />\r\n"
         "  </custtextlbl>\r\n";
}

// Files live under the fixture's TempDir; File() maps a bare name into it.
class LabelXmlTest : public ::testing::Test {
 protected:
  std::filesystem::path File(const std::string& name = "label.xml") const { return dir_.File(name); }

  // The bytes WriteToOpenXMLFile gives for `label`.
  std::string Written(const TCustomTextLabel& label, bool header, StringView id, Integer indent) {
    // Every call reuses written.xml and Rewrite, so each call replaces the previous output; the
    // bytes are returned before any later call.
    const auto path = File("written.xml");
    TextFile f(NameOf(path));
    f.Rewrite();
    label.WriteToOpenXMLFile(f, header, id, indent);
    // Closing first flushes the file's buffer, so ReadFileBytes sees the whole element.
    f.Close();
    return testing::ReadFileBytes(path);
  }

  // Opens a file holding `bytes` for reading.
  std::unique_ptr<TextFile> Open(const std::string& bytes, const std::string& name = "label.xml") {
    // Writes the bytes and reopens the file with Reset, so the reader starts at its first byte.
    testing::WriteFileBytes(File(name), bytes);
    auto f = std::make_unique<TextFile>(NameOf(File(name)));
    f->Reset();
    return f;
  }

  // Reads `bytes` into `label` with `id`; counts the label's events.
  bool Read(const std::string& bytes, TCustomTextLabel& label, StringView id = u"", int* events = nullptr) {
    auto f = Open(bytes);
    int count = 0;
    // The counting handler is installed only for the read and cleared afterwards, so the test's
    // own setter calls before and after are not counted.
    label.OnChange = [&](TObject*) { ++count; };
    const bool ok = label.ReadFromOpenXMLFile(*f, id);
    label.OnChange = nullptr;
    if (events != nullptr) *events = count;
    return ok;
  }

 private:
  // The temporary directory that holds every file the fixture writes.
  TempDir dir_;
};

// An element around the given tag lines, as the writer lays it out.
std::string Element(const std::string& tags, const std::string& id = "x") {
  // The start line carries the suite signature that the reader looks for. The leading blank before
  // the closing tag does no harm, because the tag reader searches for "<".
  return "\r\n <custtextlbl sig=\"QMXCSuite\" vers=\"1.0\" id=\"" + id + "\">\r\n" + tags + " </custtextlbl>\r\n";
}

// ---- The real-number form ----------------------------------------------------

TEST(LabelRealForm, TwelveCharactersRoundedToFourDigits) {
  // FormatLabelReal always gives exactly twelve characters: a sign or blank, one digit, a point,
  // three digits, E, the exponent's sign and four exponent digits (1+1+1+3+1+1+4). Rounding to
  // four significant digits can carry into the next power of ten, so 9.9996 becomes 1.000E+0001.
  // Infinities print as 9.999E+9999, while NaN and -0 print as zero with a blank sign.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char16_t* text;
  };
  const Case cases[] = {
      {100, u" 1.000E+0002"},
      {10, u" 1.000E+0001"},
      {-0.25, u"-2.500E-0001"},
      {0, u" 0.000E+0000"},
      {-0.0, u" 0.000E+0000"},
      {1, u" 1.000E+0000"},
      {9.9996, u" 1.000E+0001"},   // the rounding carries into the exponent
      {-9.9996, u"-1.000E+0001"},
      {9.9994, u" 9.999E+0000"},
      {999.96, u" 1.000E+0003"},
      {0.00099996, u" 1.000E-0003"},  // ... also towards a smaller exponent's neighbour
      {123456.789, u" 1.235E+0005"},
      {-0.000123456, u"-1.235E-0004"},
      {1e-300, u" 1.000E-0300"},
      {-1e300, u"-1.000E+0300"},
      {1.7e308, u" 1.700E+0308"},
      {DBL_MAX, u" 1.798E+0308"},
      {4.9406564584124654e-324, u" 4.941E-0324"},  // the smallest subnormal
      {-4.9406564584124654e-324, u"-4.941E-0324"},
      {inf, u" 9.999E+9999"},
      {-inf, u"-9.999E+9999"},
      {std::numeric_limits<double>::quiet_NaN(), u" 0.000E+0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value);
    const String text = detail::FormatLabelReal(c.value);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(text.size(), 12u);
  }
}

// Random bit patterns cover NaNs, infinities, subnormals and the full exponent range. Every output
// must be twelve characters long and must scan back to a finite value.
TEST(LabelRealForm, EveryWrittenValueReadsBackFiniteAndClose) {
  // The fixed seed keeps the 20000 patterns the same on every run.
  std::mt19937_64 rng(15);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int i = 0; i < 20000; ++i) {
    double v;
    const std::uint64_t b = bits(rng);
    // memcpy reinterprets the 64 random bits as a double without aliasing the integer.
    std::memcpy(&v, &b, sizeof v);
    const String text = detail::FormatLabelReal(v);
    ASSERT_EQ(text.size(), 12u);
    const double back = detail::ScanLabelReal(text);
    ASSERT_TRUE(std::isfinite(back)) << ToUtf8(text);
    if (!std::isfinite(v)) continue;
    // Anything at or beyond the clamp magnitude, including the 9.999E+9999 form, must come back as
    // exactly kMax with the value's sign.
    if (std::fabs(v) >= kMax) {
      ASSERT_EQ(std::fabs(back), kMax) << ToUtf8(text);
    } else if (std::fabs(v) >= 1e-300) {
      // Four significant digits: at most half a unit of the fourth digit.
      ASSERT_LE(std::fabs(back - v), 0.0005000001 * std::fabs(v)) << ToUtf8(text);
    }
  }
}

// ---- The reader's number and attribute parsers ---------------------------

TEST(LabelRealScan, FollowsTheScannerStates) {
  // The scanner skips blanks before the sign or digits, but not tabs. It accepts a point or a
  // comma as the separator and stops at the first character that cannot follow, keeping what it
  // has (so "5x" and "5-3" give 5). Some sequences reject the whole text as 0: a blank after the
  // sign, a second separator, or a blank, E, separator or second sign right after E. An E with no
  // digits counts as exponent 0. Results beyond kMax clamp to plus or minus kMax, and underflow
  // gives 0.
  struct Case {
    const char16_t* text;
    double value;
  };
  const Case cases[] = {
      {u" 1.000E+0002", 100},
      {u"-2.500E-0001", -0.25},
      {u"1,5", 1.5},
      {u"abc", 0},
      {u"", 0},
      {u"   ", 0},
      {u"12.5", 12.5},
      {u"-3", -3},
      {u"+3", 3},
      {u"  7", 7},
      {u".5", 0.5},
      {u"5.", 5},
      {u",25", 0.25},
      {u".", 0},
      {u"-", 0},
      {u"- 5", 0},       // no blank after the sign
      {u"+-5", 0},
      {u"1..2", 0},      // a second separator right away rejects
      {u"1.5.3", 0},     // ... and after fraction digits too
      {u"5 x", 5},
      {u"5x", 5},
      {u"5-3", 5},
      {u"5\t", 5},
      {u"\t5", 0},
      {u"2e5", 200000},
      {u"2E-2", 0.02},
      {u"2E+3Q", 2000},
      {u"1E5E", 1e5},
      {u"1E5.3", 1e5},
      {u"1E5,3", 1e5},
      {u"2E", 2},        // an exponent without digits counts as 0
      {u"2E+", 2},
      {u"2Ex", 2},
      {u"1E 5", 0},
      {u"1EE", 0},
      {u"1E.", 0},
      {u"1E+-5", 0},
      {u"1E+ 5", 0},
      {u"E5", 0},
      {u"-.5", -0.5},
      {u"x= 1.5E+9999", 0},  // the attribute lookup gives only the value
      {u" 1.5E+9999", kMax},
      {u"-1.5E+9999", -kMax},
      {u"1.75e308", kMax},   // finite, but above the allowed magnitude
      {u"1.8e308", kMax},
      {u"1e-9999", 0},
      {u"1.7E+0308", 1.7e308},
      {u"000000000000000000000000000012", 12},
  };
  // Exact comparison is intended here: every expected value in the table can be written exactly in
  // the literal form used.
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(detail::ScanLabelReal(c.text), c.value);
  }
}

// The mantissa 0.<4300 zeros>1 is 1e-4301. Adding exponent digits stops before the exponent passes
// 4200, so "4301" is kept only as 430, and 1e-4301 times 1e430 underflows to 0. With 4199 zeros
// the mantissa is 1e-4200, and the exponent's digits 4, 42, 420, 4200 are all kept, giving 1.
// Leading zeros add nothing, so 3E<5000 zeros>2 is 3e2 = 300.
TEST(LabelRealScan, ExponentDigitsStopAt4200) {
  // With the mantissa's 4300 leading zeros the exact value would be 1, but
  // the exponent's last digit would make it 4301 and is dropped.
  const String zeros4300(4300, u'0');
  EXPECT_EQ(detail::ScanLabelReal(u"0." + zeros4300 + u"1E4301"), 0);
  // 4200 itself is kept.
  const String zeros4199(4199, u'0');
  EXPECT_DOUBLE_EQ(detail::ScanLabelReal(u"0." + zeros4199 + u"1E4200"), 1);
  // Digits dropped after the limit do not end the number.
  EXPECT_EQ(detail::ScanLabelReal(u"1E99999999999999999999"), kMax);
  EXPECT_EQ(detail::ScanLabelReal(u"-1E-99999999999999999999"), 0);
  // Leading zeros of the exponent are digits of value 0.
  EXPECT_EQ(detail::ScanLabelReal(u"3E" + String(5000, u'0') + u"2"), 300);
}

// ScanLabelInteger skips blanks but not tabs, takes one optional sign and stops at the first
// non-digit. The value wraps modulo 2^32 into a signed 32-bit integer: 2147483648 gives
// -2147483648, 4294967297 gives 1, and -2147483649 gives 2147483647.
TEST(LabelIntegerScan, SignDigitsAndWrapAround) {
  struct Case {
    const char16_t* text;
    Integer value;
  };
  const Case cases[] = {
      {u"12", 12},          {u"-12", -12},       {u"+7", 7},         {u"  42 ", 42},
      {u"12abc", 12},       {u"1 2", 1},         {u"abc", 0},        {u"", 0},
      {u" ", 0},            {u"-", 0},           {u"- 5", 0},        {u"--5", 0},
      {u"2147483647", 2147483647},               {u"2147483648", -2147483647 - 1},
      {u"4294967297", 1},   {u"-2147483649", 2147483647},            {u"007", 7},
      {u"\t5", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(detail::ScanLabelInteger(c.text), c.value);
  }
}

// Leading blanks are skipped, and "$" is accepted only as the very first character, so " $FF"
// gives 0. Digits are read in either case until the first non-hex character: "12G4" gives 0x12,
// and "0x10" stops at x with 0. Only the last eight digits survive, because earlier ones are
// shifted out of 32 bits.
TEST(LabelHexScan, DollarOnlyFirstDigitsIn32Bits) {
  struct Case {
    const char16_t* text;
    TColor value;
  };
  const Case cases[] = {
      {u"$C0C0C0", 0xC0C0C0},   {u"c0c0c0", 0xC0C0C0},  {u"$00000F", 0x00000F},
      {u"  ab", 0xAB},          {u" $FF", 0},           {u"$", 0},
      {u"$$1", 0},              {u"", 0},               {u"0x10", 0},
      {u"123456789", 0x23456789},                       {u"FF00000F", 0xFF00000F},
      {u"12G4", 0x12},          {u"-5", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(detail::ScanLabelHex(c.text), c.value);
  }
}

// Names match regardless of letter case, and blanks around "=" are skipped. A quoted value may
// hold blanks and "="; an unquoted one ends at a blank or a double quote. A name may contain
// blanks. A malformed attribute ends the search, but attributes before it are still found. A
// missing name yields an empty value, and when a name repeats the first one wins.
TEST(LabelAttribute, LooksUpByNameThroughTheStates) {
  struct Case {
    const char16_t* attributes;
    const char16_t* name;
    const char16_t* value;
  };
  const Case cases[] = {
      {u"x=1 y=2", u"x", u"1"},
      {u"x=1 y=2", u"y", u"2"},
      {u"x=1 y=2", u"Y", u"2"},
      {u"X=7", u"x", u"7"},
      {u"x=1 y=2", u"z", u""},
      {u"x=\"12.5\" y=\"-3\"", u"y", u"-3"},
      {u"name=\"Arial Black\" size=10", u"name", u"Arial Black"},
      {u"name=\"Arial Black\" size=10", u"size", u"10"},
      {u"x=\"a=b c\"", u"x", u"a=b c"},
      {u"a   =   5", u"a", u"5"},
      {u"x=1    y=2", u"y", u"2"},
      {u"x=\"unterminated", u"x", u"unterminated"},
      {u"x=", u"x", u""},
      {u"x", u"x", u""},
      {u"flag x=3", u"x", u""},      // the blank belongs to the name "flag x"
      {u"flag x=3", u"flag x", u"3"},
      {u"x=1\"y=2", u"y", u"2"},     // a double quote ends an unquoted value
      {u"\"x=1", u"x", u""},         // a double quote in a name fails
      {u"x=1 \"y=2", u"x", u"1"},    // ... but earlier attributes are found
      {u"x=1 \"y=2", u"y", u""},
      {u"x==1", u"x", u""},
      {u"x=1=2 y=3", u"y", u""},     // "=" inside an unquoted value fails
      {u"x=\"\" y=4", u"y", u"4"},
      {u"x=1 x=2", u"x", u"1"},      // the first one wins
      {u"", u"x", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.attributes) + " / " + ToUtf8(c.name));
    EXPECT_EQ(detail::LabelXmlAttribute(c.attributes, c.name), c.value);
  }
}

// Names map to numbers regardless of case, and 11 is the element's own closing tag. Anything not
// in the table, including "/caption", a name with "/>" still attached, or an empty name, gives 12.
TEST(LabelTagTable, NamesInAnyCase) {
  EXPECT_EQ(detail::LabelTagNumber(u"posxy"), 0);
  EXPECT_EQ(detail::LabelTagNumber(u"COLORS"), 1);
  EXPECT_EQ(detail::LabelTagNumber(u"Caption"), 10);
  EXPECT_EQ(detail::LabelTagNumber(u"/CustTextLbl"), 11);
  EXPECT_EQ(detail::LabelTagNumber(u"style"), 9);
  EXPECT_EQ(detail::LabelTagNumber(u"posxy/>"), 12);
  EXPECT_EQ(detail::LabelTagNumber(u"/caption"), 12);
  EXPECT_EQ(detail::LabelTagNumber(u""), 12);
}

// ---- The writer ----------------------------------------------------------

TEST_F(LabelXmlTest, WritesTheDocumentedExampleByteForByte) {
  // indent 2, no header and id lbl1 must reproduce ExampleElement byte for byte.
  TCustomTextLabel label;
  MakeExample(label);
  EXPECT_EQ(Written(label, false, u"lbl1", 2), ExampleElement());
}

// The indent is clamped to 1..255, so 0 and -7 give one blank and 256 and 300 give 255. With a
// header the output has 16 lines: the header, the empty line and the 14 lines of the element.
TEST_F(LabelXmlTest, IndentIsLimitedAndTheEmptyLineHasNone) {
  TCustomTextLabel label;
  MakeExample(label);
  struct Case {
    Integer indent;
    std::size_t blanks;
  };
  const Case cases[] = {{0, 1}, {-7, 1}, {1, 1}, {2, 2}, {255, 255}, {256, 255}, {300, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indent);
    const std::string text = Written(label, true, u"lbl1", c.indent);
    // Every line but the second (the empty one) starts with exactly the
    // limited indentation before its own text.
    std::vector<std::string> lines;
    // Splitting on CR LF also asserts that no line ends without one.
    for (std::size_t from = 0; from < text.size();) {
      const std::size_t end = text.find("\r\n", from);
      ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
      lines.push_back(text.substr(from, end - from));
      from = end + 2;
    }
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], std::string(c.blanks, ' ') + "<?xml version=\"1.0\"?>");
    EXPECT_EQ(lines[1], "");
    // The example's lines, re-indented.
    std::string expected = ExampleElement();
    std::vector<std::string> exampleLines;
    // Starting at 2 skips the example's empty first line. Cutting two characters from each line
    // removes the example's own indent of 2 so each line can be rebuilt with c.blanks.
    for (std::size_t from = 2; from < expected.size();) {
      const std::size_t end = expected.find("\r\n", from);
      exampleLines.push_back(expected.substr(from + 2, end - from - 2));
      from = end + 2;
    }
    ASSERT_EQ(exampleLines.size(), 14u);
    for (std::size_t i = 0; i < exampleLines.size(); ++i) {
      EXPECT_EQ(lines[i + 2], std::string(c.blanks, ' ') + exampleLines[i]);
    }
  }
}

// With no header the output begins with the empty line, indent 0 still gives one blank, and an
// empty id is written as id="".
TEST_F(LabelXmlTest, HeaderOffStartsWithTheEmptyLine) {
  TCustomTextLabel label;
  const std::string text = Written(label, false, u"", 0);
  EXPECT_EQ(text.substr(0, 2), "\r\n");
  EXPECT_EQ(text.find("<?xml"), std::string::npos);
  EXPECT_NE(text.find(" <custtextlbl sig=\"QMXCSuite\" vers=\"1.0\" id=\"\">\r\n"), std::string::npos);
}

// The caption and the id are written exactly as given, with no escaping of "<", "&" or quotes.
// Colours keep only their low 24 bits: 0x12ABCDEF becomes ABCDEF. Integers use their full range,
// and a negative font size is written as such. Style names follow the table's order, not the order
// in which they were set. A y of 9.9996 rounds up to 1.000E+0001.
TEST_F(LabelXmlTest, WritesEveryFieldInItsForm) {
  TCustomTextLabel label;
  label.SetTxtLblPosX(-0.25);
  label.SetTxtLblPosY(9.9996);
  label.SetTxtLblCaption(u"a<b>&c \"q\"\nnext");
  label.SetTxtLblColorBrd(0x0000FF);
  label.SetTxtLblColorBkg(0xFF00000F);  // a system colour keeps its low 24 bits
  label.SetTxtLblColorShadow(0x12ABCDEF);
  label.SetTxtLblShadowDx(-2147483647 - 1);
  label.SetTxtLblShadowDy(17);
  label.SetTxtLblLayer(16);
  label.SetTxtLblTranspar(true);
  label.SetTxtLblVisible(false);
  label.SetTxtLblAlignment(taRightJustify);
  label.SetTxtLblVertAlignment(vaTop);
  label.SetTxtLblScreenPos(tlamXOnly);
  TFont font;
  font.SetName(u"DejaVu Sans Mono");
  font.SetSize(-12);
  font.SetColor(0xFF000008);
  font.SetStyle({fsStrikeOut, fsBold, fsUnderline});
  label.SetTxtLblFont(font);
  label.SetTxtLblMode(tlUnderline);
  const std::string expected =
      "\r\n"
      " <!-- TCustomTextLabel / QMX Component Suite -->\r\n"
      " <custtextlbl sig=\"QMXCSuite\" vers=\"1.0\" id=\"Chart 1 <&>\">\r\n"
      "   <posxy x=-2.500E-0001 y= 1.000E+0001 />\r\n"
      "   <caption>a<b>&c \"q\"\nnext</caption>\r\n"
      "   <colors brd=$0000FF bg=$00000F shdw=$ABCDEF />\r\n"
      "   <shadowofs dx=-2147483648 dy=17 />\r\n"
      "   <layer val=16 />\r\n"
      "   <transparent val=1 />\r\n"
      "   <visible val=0 />\r\n"
      "   <alignment horiz=taRightJustify vert=vaTop />\r\n"
      "   <attachmode val=tlamXOnly />\r\n"
      "   <font name=\"DejaVu Sans Mono\" size=-12 color=$000008 style=\"fsBold fsUnderline fsStrikeOut\" />\r\n"
      "   <style val=tlUnderline />\r\n"
      " </custtextlbl>\r\n";
  EXPECT_EQ(Written(label, false, u"Chart 1 <&>", 1), expected);
}

// Writing to a TextFile that was never opened raises EInOutError. On /dev/full the
// 200000-character caption overflows the file's buffer during the write, so the error comes from
// WriteToOpenXMLFile itself and not from a later close.
TEST_F(LabelXmlTest, WriteErrorsRaiseTheFilesError) {
  TCustomTextLabel label;
  TextFile notOpen(NameOf(File()));
  EXPECT_THROW(label.WriteToOpenXMLFile(notOpen, false, u"a", 2), EInOutError);
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A caption larger than the file's buffer makes the writer itself hit
  // the full device.
  label.SetTxtLblCaption(String(200000, u'x'));
  // The test expects the error code that the file's failed write reports.
  TextFile full(u"/dev/full");
  full.Rewrite();
  try {
    label.WriteToOpenXMLFile(full, false, u"a", 2);
    ADD_FAILURE() << "the full device was reported as written";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 101);
  }
}

// ---- The reader ----------------------------------------------------------

TEST_F(LabelXmlTest, ReadsTheExampleIntoAnotherLabel) {
  // The label starts with values different from the example's, so every stored field must visibly
  // change. Exactly one event is expected for the whole read. The id LBL1 matches lbl1 because
  // both sides are compared in lower case.
  TCustomTextLabel label;
  label.SetTxtLblPosX(1);
  label.SetTxtLblPosY(2);
  label.SetTxtLblCaption(u"old");
  label.SetTxtLblColorBkg(0x111111);
  label.SetTxtLblLayer(5);
  label.SetTxtLblTranspar(true);
  label.SetTxtLblVisible(false);
  label.SetTxtLblAlignment(taLeftJustify);
  label.SetTxtLblVertAlignment(vaTop);
  label.SetTxtLblScreenPos(tlamBoth);
  label.SetTxtLblMode(tlBox);
  TFont font;
  font.SetName(u"Courier");
  label.SetTxtLblFont(font);
  int events = -1;
  ASSERT_TRUE(Read(ExampleElement(), label, u"LBL1", &events));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(label.PosX(), 100);
  EXPECT_EQ(label.PosY(), 10);
  EXPECT_EQ(label.Caption(), u"Peak");
  EXPECT_EQ(label.ColorBrd(), 0x000000u);
  EXPECT_EQ(label.ColorBkg(), 0xC0C0C0u);
  EXPECT_EQ(label.ColorShadow(), 0x808080u);
  EXPECT_EQ(label.Layer(), 1);
  EXPECT_FALSE(label.Transparent());
  EXPECT_TRUE(label.Visible());
  EXPECT_EQ(label.Alignment(), taCenter);
  EXPECT_EQ(label.VertAlignment(), vaBottom);
  // Attach mode, font and mode are not read.
  EXPECT_EQ(label.AttachDat(), tlamBoth);
  EXPECT_EQ(label.Mode(), tlBox);
  EXPECT_EQ(label.Font().Name(), u"Courier");
}

// None of these files has a start line matching id a: an empty file, blank lines only, no suite
// signature, another id, an id without quotes, or an id quote that never closes on its line. The
// read returns false, fires no event and leaves Layer at 1.
TEST_F(LabelXmlTest, NoStartLineLeavesTheLabelAlone) {
  const std::string withoutSuite = "<custtextlbl sig=\"other\" id=\"a\">\r\n<layer val=3 />\r\n</custtextlbl>\r\n";
  const std::string otherId = Element("  <layer val=3 />\r\n", "b");
  const std::string noIdQuote = "<custtextlbl sig=\"QMXCSuite\" id=a>\r\n<layer val=3 />\r\n</custtextlbl>\r\n";
  const std::string unclosedId = "<custtextlbl sig=\"QMXCSuite\" id=\"a\r\n<layer val=3 />\r\n</custtextlbl>\r\n";
  for (const std::string& file : {std::string(), std::string("\r\n\r\n"), withoutSuite, otherId, noIdQuote, unclosedId}) {
    SCOPED_TRACE(file);
    TCustomTextLabel label;
    int events = -1;
    EXPECT_FALSE(Read(file, label, u"a", &events));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(label.Layer(), 1);
  }
}

// The id in the line is trimmed and compared regardless of case, but the given id is not trimmed.
// An empty id accepts any start line. The test for "id=" is a plain search, so "valid=" also
// matches it.
TEST_F(LabelXmlTest, StartLineIdRules) {
  struct Case {
    std::string line;
    const char16_t* id;
    bool found;
  };
  const Case cases[] = {
      {"<CUSTTEXTLBL SIG=\"QMXCSUITE\" ID=\"Abc\">", u"aBC", true},
      {"<custtextlbl sig=\"QMXCSuite\" id=\"  b  \">", u"b", true},
      {"<custtextlbl sig=\"QMXCSuite\" id=\"b\">", u" b", false},  // the given id is not trimmed
      {"<custtextlbl sig=\"QMXCSuite\">", u"", true},               // an empty id takes any element
      {"<custtextlbl sig=\"QMXCSuite\" id=\"z\">", u"", true},
      {"<custtextlbl sig=\"QMXCSuite\">", u"b", false},
      {"<custtextlbl sig=\"QMXCSuite\" id=\"\">", u"b", false},
      {"qmxcsuite <custtextlbl", u"", true},                          // order does not matter
      {"<custtextlbl sig=\"QMXCSuit\" id=\"b\">", u"b", false},
      {"<custtextlb sig=\"QMXCSuite\" id=\"b\">", u"b", false},
      {"<custtextlbl sig=\"QMXCSuite\" valid=\"b\">", u"b", true},   // "valid=" holds "id="
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TCustomTextLabel label;
    // Each case appends a layer 7 tag and the closing tag, so a found element shows up as Layer 7.
    EXPECT_EQ(Read(c.line + "\r\n <layer val=7 />\r\n </custtextlbl>\r\n", label, c.id), c.found);
    EXPECT_EQ(label.Layer(), c.found ? 7 : 1);
  }
}

// Hand-edited tags show the reader's rules. Layer takes any integer, and only the value 1 turns
// transparent or visible on. Alignment names must match exactly, or the field is left alone. Tags
// split across lines, or written without a blank before "/>", are not recognised. Font, style and
// attach mode are skipped. A caption ends at its first ">" or "</" and is stored without the
// setter's character replacement.
TEST_F(LabelXmlTest, EditedValuesFollowTheReadersRules) {
  struct Case {
    const char* what;
    std::string tags;
    std::function<bool(const TCustomTextLabel&)> holds;
  };
  const std::vector<Case> cases = {
      {"layer without range check", "<layer val=40 />",
       [](const TCustomTextLabel& l) { return l.Layer() == 40; }},
      {"negative layer", "<layer val=-3 />", [](const TCustomTextLabel& l) { return l.Layer() == -3; }},
      {"transparent 2 is false", "<transparent val=2 />", [](const TCustomTextLabel& l) { return !l.Transparent(); }},
      {"transparent 1 is true", "<transparent val=1 />", [](const TCustomTextLabel& l) { return l.Transparent(); }},
      {"visible 1 is true", "<visible val=1 />", [](const TCustomTextLabel& l) { return l.Visible(); }},
      {"visible missing is false", "<visible />", [](const TCustomTextLabel& l) { return !l.Visible(); }},
      {"alignment names are exact", "<alignment horiz=TACENTER vert=vaTop />",
       [](const TCustomTextLabel& l) { return l.Alignment() == taRightJustify && l.VertAlignment() == vaTop; }},
      {"alignment quoted", "<alignment horiz=\"taLeftJustify\" />",
       [](const TCustomTextLabel& l) { return l.Alignment() == taLeftJustify && l.VertAlignment() == vaCenter; }},
      {"quoted positions", "<posxy x=\"12.5\" y=\"-3\" />",
       [](const TCustomTextLabel& l) { return l.PosX() == 12.5 && l.PosY() == -3; }},
      {"huge position", "<posxy x= 1.5E+9999 y=-1.5E+9999 />",
       [](const TCustomTextLabel& l) { return l.PosX() == kMax && l.PosY() == -kMax; }},
      {"comma decimals, missing y", "<posxy x=1,5 />",
       [](const TCustomTextLabel& l) { return l.PosX() == 1.5 && l.PosY() == 0; }},
      {"bad colours are 0", "<colors brd=red bg=$12345678 />",
       [](const TCustomTextLabel& l) { return l.ColorBrd() == 0 && l.ColorBkg() == 0x12345678u && l.ColorShadow() == 0; }},
      {"shadow offsets wrap", "<shadowofs dx=4294967295 dy=+12x />",
       [](const TCustomTextLabel& l) { return l.ShadowDx() == -1 && l.ShadowDy() == 12; }},
      {"tag names in any case", "<LAYER VAL=3 />", [](const TCustomTextLabel& l) { return l.Layer() == 3; }},
      {"tags spread over lines", "<layer\r\nval=3 /><visible val=0\r\n/>",
       // "layer\r\nval=3" is no known name; the visible tag's attributes end
       // with the line break, which is no blank.
       [](const TCustomTextLabel& l) { return l.Layer() == 2 && !l.Visible(); }},
      {"tag without blank before />", "<layer/>", [](const TCustomTextLabel& l) { return l.Layer() == 2; }},
      {"unknown and ignored tags", "<font name=\"x\" size=99 /><style val=tlOff /><attachmode val=tlamBoth /><extra a=1 />",
       [](const TCustomTextLabel& l) {
         // The font tag is skipped, so the size stays the default font's 10, and mode and attach
         // mode keep their values from before the read.
         return l.Font().Size() == 10 && l.Mode() == tlShadow && l.AttachDat() == tlamNone;
       }},
      {"caption with a tab is kept as read", "<caption>a\tb</caption>",
       [](const TCustomTextLabel& l) { return l.Caption() == u"a\tb"; }},
      {"caption with a line feed", "<caption>a\nb</caption>",
       [](const TCustomTextLabel& l) { return l.Caption() == u"a\nb"; }},
      {"caption cut at >", "<caption>a>b</caption>", [](const TCustomTextLabel& l) { return l.Caption() == u"a"; }},
      {"caption cut before </", "<caption>a</b</caption>", [](const TCustomTextLabel& l) { return l.Caption() == u"a"; }},
      {"caption with attributes", "<caption lang=en>hi</caption>",
       [](const TCustomTextLabel& l) { return l.Caption() == u"hi"; }},
      {"empty caption", "<caption></caption>", [](const TCustomTextLabel& l) { return l.Caption().empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCustomTextLabel label;
    // The baseline values differ from the defaults, so a field the reader skips can be told apart
    // from one it stores.
    label.SetTxtLblLayer(2);
    label.SetTxtLblAlignment(taRightJustify);
    label.SetTxtLblVertAlignment(vaCenter);
    label.SetTxtLblMode(tlShadow);
    label.SetTxtLblCaption(u"before");
    int events = -1;
    // An empty id accepts the single element; each case expects exactly one event.
    ASSERT_TRUE(Read(Element("  " + c.tags + "\r\n"), label, u"", &events));
    EXPECT_TRUE(c.holds(label));
    EXPECT_EQ(events, 1);
  }
}

// The caption's content ends at the ">" inside "x > 0", which leaves "x ". The next tag read skips
// " 0", and "/caption" is a closing tag that is not the element's own, so no content is read after
// it. The colors tag therefore comes next.
TEST_F(LabelXmlTest, ACaptionHoldingGreaterThanDoesNotSwallowTheNextTag) {
  // The caption stops at its ">"; the stray "</caption>" that follows must
  // not take the colors tag with it.
  TCustomTextLabel written;
  written.SetTxtLblCaption(u"x > 0");
  written.SetTxtLblColorBrd(0x0000FF);
  written.SetTxtLblColorBkg(0x00FF00);
  written.SetTxtLblShadowDx(6);
  const std::string text = Written(written, false, u"g", 2);
  TCustomTextLabel label;
  ASSERT_TRUE(Read(text, label, u"g"));
  EXPECT_EQ(label.Caption(), u"x ");
  EXPECT_EQ(label.ColorBrd(), 0x0000FFu);
  EXPECT_EQ(label.ColorBkg(), 0x00FF00u);
  EXPECT_EQ(label.ShadowDx(), 6);
}

// The reader stores the tab and the CR as read, and Assign copies them unchanged without the
// setter's replacement.
TEST_F(LabelXmlTest, AssignAfterReadingKeepsTheCaptionAsRead) {
  TCustomTextLabel read;
  ASSERT_TRUE(Read(Element("  <caption>a\tb\rc</caption>\r\n"), read));
  TCustomTextLabel target;
  target.Assign(read);
  EXPECT_EQ(target.Caption(), u"a\tb\rc");
}

// Two elements are concatenated in one file. Each read continues from where the previous one
// stopped, because the element's closing tag leaves the file after its ">".
TEST_F(LabelXmlTest, ElementsReadOneAfterAnother) {
  for (const bool header : {false, true}) {
    SCOPED_TRACE(header ? "with header" : "without header");
    TCustomTextLabel a, b;
    a.SetTxtLblCaption(u"first");
    a.SetTxtLblLayer(3);
    b.SetTxtLblCaption(u"second");
    b.SetTxtLblLayer(4);
    const std::string file = Written(a, header, u"a", 2) + Written(b, header, u"b", 4);

    // By id, in any letter case: the second one; after it nothing remains.
    {
      auto f = Open(file);
      TCustomTextLabel label;
      // Searching for B skips the element with id a and reads the second element.
      EXPECT_TRUE(label.ReadFromOpenXMLFile(*f, u"B"));
      EXPECT_EQ(label.Caption(), u"second");
      EXPECT_EQ(label.Layer(), 4);
      EXPECT_FALSE(label.ReadFromOpenXMLFile(*f, u""));
      EXPECT_EQ(label.Caption(), u"second");
    }
    // Without id: one after the other, then nothing.
    {
      auto f = Open(file);
      TCustomTextLabel first, second, third;
      EXPECT_TRUE(first.ReadFromOpenXMLFile(*f, u""));
      EXPECT_TRUE(second.ReadFromOpenXMLFile(*f, u""));
      EXPECT_FALSE(third.ReadFromOpenXMLFile(*f, u""));
      EXPECT_EQ(first.Caption(), u"first");
      EXPECT_EQ(second.Caption(), u"second");
      EXPECT_EQ(third.Caption(), u"");
    }
    // The first by id, then the second by id from where the first ended.
    {
      auto f = Open(file);
      TCustomTextLabel first, second;
      EXPECT_TRUE(first.ReadFromOpenXMLFile(*f, u"a"));
      EXPECT_TRUE(second.ReadFromOpenXMLFile(*f, u"b"));
      EXPECT_EQ(second.Layer(), 4);
    }
  }
}

// The file is cut at every length from 0 to its full size, and each cut is read in two ways.
TEST_F(LabelXmlTest, EveryTruncationEndsCleanly) {
  TCustomTextLabel source;
  MakeExample(source);
  source.SetTxtLblLayer(7);
  const std::string file = Written(source, true, u"t", 3);
  // The closing tag counts once its ">" has been read.
  const std::size_t complete = file.find("</custtextlbl>") + std::string("</custtextlbl>").size();
  const std::size_t startLineEnd = file.find("id=\"t\">") + 7;
  // The start line is known as such once its id's closing quote is there.
  const std::size_t idComplete = startLineEnd - 1;
  // Each label starts with PosX -1, so whether the posxy tag was stored is visible.
  for (std::size_t n = 0; n <= file.size(); ++n) {
    SCOPED_TRACE(n);
    TCustomTextLabel label;
    label.SetTxtLblPosX(-1);
    int events = -1;
    const bool ok = Read(file.substr(0, n), label, u"t", &events);
    EXPECT_EQ(ok, n >= complete);
    TCustomTextLabel again;
    auto f = Open(file.substr(0, n), "again.xml");
    // Before the id's closing quote there is no start line; from that point up to the closing
    // tag's ">" the element is cut short; from there on it is read in full.
    EXPECT_EQ(again.ReadXMLElement(*f, u"t"), n >= complete ? trrRead : n >= idComplete ? trrCutShort : trrNoElement);
    if (ok) {
      EXPECT_EQ(events, 1);
      EXPECT_EQ(label.Layer(), 7);
    } else if (n < startLineEnd) {
      EXPECT_EQ(events, 0);
    } else {
      // Cut inside the element: one event once a tag has been stored
      // (posxy is the first one).
      EXPECT_LE(events, 1);
      // posxy is the first tag, so PosX becomes 100 exactly when a tag was stored, and that is
      // exactly when one event fired.
      EXPECT_EQ(events == 1, label.PosX() == 100);
    }
  }
}

// The layer tag is stored, so the read notifies once even though it returns false. The caption tag
// itself is complete, but its content ends with the file, so FCaption is never set. In the second
// file the font tag is skipped and "<lay" never completes, so nothing is stored and no event
// fires.
TEST_F(LabelXmlTest, ACutShortElementReturnsFalseButNotifiesItsChanges) {
  TCustomTextLabel label;
  int events = -1;
  EXPECT_FALSE(Read("<custtextlbl sig=\"QMXCSuite\">\r\n <layer val=9 />\r\n <caption>unfinished", label, u"", &events));
  EXPECT_EQ(label.Layer(), 9);
  EXPECT_EQ(label.Caption(), u"");  // the caption's end never came
  EXPECT_EQ(events, 1);

  TCustomTextLabel untouched;
  EXPECT_FALSE(Read("<custtextlbl sig=\"QMXCSuite\">\r\n <font size=3 />\r\n <lay", untouched, u"", &events));
  EXPECT_EQ(events, 0);
}

// Even rounds begin with a start line. Every third round uses arbitrary bytes, and the others draw
// from characters that make up tags and numbers. Whatever the bytes, the read must end, fire at
// most one event and leave finite positions, since the scanner clamps huge values.
TEST_F(LabelXmlTest, GarbageNeverHangsOrCrashes) {
  std::mt19937 rng(1515);
  const std::string alphabet = "<>/= \"$-+.,0123456789Eexyz\r\n\tcaption";
  for (int round = 0; round < 200; ++round) {
    std::string bytes = round % 2 == 0 ? "<custtextlbl qmxcsuite>\r\n" : "";
    const std::size_t n = rng() % 400;
    for (std::size_t i = 0; i < n; ++i) {
      bytes += round % 3 == 0 ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % alphabet.size()];
    }
    TCustomTextLabel label;
    int events = -1;
    const bool ok = Read(bytes, label, u"", &events);
    // No element closes without its closing tag, and only a found element
    // can notify.
    if (ok) {
      EXPECT_NE(bytes.find("</"), std::string::npos);
      EXPECT_EQ(events, 1);
    }
    EXPECT_LE(events, 1);
    EXPECT_TRUE(std::isfinite(label.PosX()) && std::isfinite(label.PosY()));
  }
}

// Random labels go through the writer and the reader. Every field the reader stores must come back
// unchanged, except the positions, which are held to four significant digits.
TEST_F(LabelXmlTest, RandomLabelsSurviveTheRoundTrip) {
  std::mt19937_64 rng(2026);
  const std::u16string captionChars = u"abcXYZ 019<&\"'=$;:\n\u00E4\u00E9\u20AC";
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    TCustomTextLabel source;
    const auto randomPos = [&] {
      const double mantissa = std::uniform_real_distribution<double>(-10, 10)(rng);
      // Exponents from -300 to 300 keep the positions inside the range checked by the precision
      // bound. Every tenth round uses 0 to cover the zero form.
      const int exponent = static_cast<int>(rng() % 601) - 300;
      return round % 10 == 0 ? 0.0 : mantissa * std::pow(10.0, exponent);
    };
    source.SetTxtLblPosX(randomPos());
    source.SetTxtLblPosY(randomPos());
    source.SetTxtLblLayer(static_cast<Integer>(rng() % 16) + 1);
    // Arbitrary 32-bit shadow offsets show that the integer writer and scanner keep the full
    // signed range.
    source.SetTxtLblShadowDx(static_cast<Integer>(static_cast<std::uint32_t>(rng())));
    source.SetTxtLblShadowDy(static_cast<Integer>(rng() % 21) - 10);
    source.SetTxtLblColorShadow(static_cast<TColor>(rng() & 0xFFFFFF));
    source.SetTxtLblColorBkg(static_cast<TColor>(rng() & 0xFFFFFF));
    source.SetTxtLblColorBrd(static_cast<TColor>(rng() & 0xFFFFFF));
    source.SetTxtLblTranspar(rng() % 2 == 0);
    source.SetTxtLblVisible(rng() % 2 == 0);
    source.SetTxtLblAlignment(static_cast<TAlignment>(rng() % 3));
    source.SetTxtLblVertAlignment(static_cast<TVerticalAlignment>(rng() % 3));
    source.SetTxtLblScreenPos(static_cast<TTxtLblAttachMode>(rng() % 4));
    source.SetTxtLblMode(static_cast<TTxtLblMode>(rng() % 5));
    String caption;
    // The caption alphabet has no ">", no "/" and no tab, so the caption cannot be cut short or
    // changed by the setter. It still includes "<", quotes, a line feed and non-ASCII characters.
    for (std::size_t i = rng() % 30; i > 0; --i) caption += captionChars[rng() % captionChars.size()];
    source.SetTxtLblCaption(caption);
    const String id = u"id" + FromUtf8(std::to_string(round));
    // The header choice and the indent are random, so the reader must find the element under
    // either layout.
    const std::string text = Written(source, rng() % 2 == 0, id, static_cast<Integer>(rng() % 300));

    TCustomTextLabel back;
    // The target starts with non-default attach mode, mode and font, to show that the reader
    // leaves these untouched.
    back.SetTxtLblScreenPos(tlamYOnly);
    back.SetTxtLblMode(tlOff);
    TFont font;
    font.SetName(u"kept");
    back.SetTxtLblFont(font);
    ASSERT_TRUE(Read(text, back, id));
    for (const auto& [in, out] : {std::pair{source.PosX(), back.PosX()}, std::pair{source.PosY(), back.PosY()}}) {
      // Zero comes back as zero, because the bound is then 0. signbit requires a negative value to
      // stay negative and a zero or positive value to come back without a sign.
      EXPECT_LE(std::fabs(out - in), 0.0005000001 * std::fabs(in)) << in << " came back as " << out;
      EXPECT_EQ(std::signbit(out), in < 0);
    }
    EXPECT_EQ(back.Layer(), source.Layer());
    EXPECT_EQ(back.ShadowDx(), source.ShadowDx());
    EXPECT_EQ(back.ShadowDy(), source.ShadowDy());
    EXPECT_EQ(back.ColorShadow(), source.ColorShadow());
    EXPECT_EQ(back.ColorBkg(), source.ColorBkg());
    EXPECT_EQ(back.ColorBrd(), source.ColorBrd());
    EXPECT_EQ(back.Transparent(), source.Transparent());
    EXPECT_EQ(back.Visible(), source.Visible());
    EXPECT_EQ(back.Alignment(), source.Alignment());
    EXPECT_EQ(back.VertAlignment(), source.VertAlignment());
    EXPECT_EQ(back.Caption(), source.Caption());
    EXPECT_EQ(back.AttachDat(), tlamYOnly);
    EXPECT_EQ(back.Mode(), tlOff);
    EXPECT_EQ(back.Font().Name(), u"kept");
  }
}

}  // namespace
}  // namespace qmx

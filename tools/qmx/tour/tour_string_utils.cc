// Tour step: the string utilities on a few sample texts.
#include <string>

#include "qmx/strings/string_utils.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// "Name(args) = result" as one UTF-8 line; texts are shown in brackets so
// that blanks at either end stay visible.
std::string Shown(std::string_view call, StringView result) {
  // The result is placed in brackets so that blanks at its ends stay visible.
  return std::string(call) + " = [" + ToUtf8(result) + "]";
}

std::string Shown(std::string_view call, Integer result) {
  return std::string(call) + " = " + std::to_string(result);
}

std::string Shown(std::string_view call, bool result) {
  return std::string(call) + " = " + (result ? "true" : "false");
}

void RunStringUtilsStep(TourContext& tour) {
  std::string report = "String utilities on sample texts\n\n";
  // Each note is echoed to the tour and collected in report, which is written to string_utils.txt.
  auto note = [&](const std::string& line) {
    tour.Line(line);
    report += line + "\n";
  };

  // Trimming and fixed width.
  const String padded = u"   measured value   ";
  const String trimmed = StripLTBlanks(padded);
  note(Shown("StripLTBlanks(\"   measured value   \")", trimmed));
  tour.Check(trimmed == u"measured value", "StripLTBlanks removes blanks at both ends");
  // Four blanks come back as a single blank rather than an empty text; tab characters are not
  // stripped.
  tour.Check(StripLeadingBlanks(u"    ") == u" " && StripLTBlanks(u"\tx\t") == u"\tx\t",
             "a text of blanks keeps one blank; tabs are not blanks");

  // Width 5 leaves 3 blanks around "ab": one goes on the left and two on the right.
  const String centred = CenterString(u"ab", 5);
  note(Shown("CenterString(\"ab\", 5)", centred));
  tour.Check(centred == u" ab  ", "CenterString puts the odd blank on the right");
  // Width 3 keeps the left part "abc"; width 4 pads "ab" on the left to "  ab".
  const String right = RightString(u"abcdef", 3);
  note(Shown("RightString(\"abcdef\", 3)", right));
  tour.Check(right == u"abc" && RightString(u"ab", 4) == u"  ab", "RightString pads left, cuts keeping the left part");
  // 1000 characters are requested, but the check expects exactly 255.
  const String dashes = MultiChar(u'-', 1000);
  note(Shown("length of MultiChar('-', 1000)", static_cast<Integer>(dashes.size())));
  tour.Check(dashes == String(255, u'-'), "MultiChar clamps to 255 characters");
  // The check expects a 5-character result: three characters of the text followed by "..".
  const String abbrev = AbbrevString(u"abcdefgh", 5);
  note(Shown("AbbrevString(\"abcdefgh\", 5)", abbrev));
  tour.Check(abbrev == u"abc..", "AbbrevString ends a shortened text with two points");

  // Searching and counting.
  const Integer second = NumberedPos(u"ab", u"xabyabzab", 1, 2, false);
  note(Shown("NumberedPos(\"ab\", \"xabyabzab\", 1, 2, false)", second));
  tour.Check(second == 5 && NumberedPos(u"ab", u"xabyabzab", 3, 2, false) == 8, "NumberedPos finds the n-th occurrence");
  // ".." occurs at positions 3 and 7; the later one is returned.
  const Integer last = PosLast(u"..", u"ab..cd..ef");
  note(Shown("PosLast(\"..\", \"ab..cd..ef\")", last));
  tour.Check(last == 7, "PosLast finds the last occurrence");
  // Counting with overlap would find "aa" 3 times in "aaaa"; the expected 2 shows each match
  // resumes after the previous one.
  const Integer pairs = CountStringInString(u"aa", u"aaaa", true);
  note(Shown("CountStringInString(\"aa\", \"aaaa\", true)", pairs));
  tour.Check(pairs == 2, "occurrences are counted without overlap");
  const TStrArray units = {u"mm", u"cm", u"M"};
  // With false, "m" matches "M" at 1-based index 3. The two-argument call finds no match and
  // returns 0.
  const Integer ix = StringIx(u"m", false, units);
  note(Shown("StringIx(\"m\", false, [mm, cm, M])", ix));
  tour.Check(ix == 3 && StringIx(u"m", units) == 0, "StringIx compares with or without ASCII case");

  // Rewriting.
  const String doubled = ReplaceStringInString(u"aXa", u"a", u"aa", false);
  note(Shown("ReplaceStringInString(\"aXa\", \"a\", \"aa\", false)", doubled));
  tour.Check(doubled == u"aaXaa", "the inserted text is not searched again");
  // The runs ",,," and ",," both shrink to one comma.
  const String csv = RemoveMultiChars(u"a,,,b,,c", u',');
  note(Shown("RemoveMultiChars(\"a,,,b,,c\", ',')", csv));
  tour.Check(csv == u"a,b,c", "RemoveMultiChars reduces runs to one character");

  // Character sets.
  const bool numeric = !StringContainsOtherThan(u"-12.5e+3", u"//dig.,+-eE");
  note(Shown("\"-12.5e+3\" holds only //dig.,+-eE", numeric));
  tour.Check(numeric, "StringContainsOtherThan with the digit macro");
  const bool hasDigit = StringContains(u"abc", u"//dig");
  note(Shown("StringContains(\"abc\", \"//dig\")", hasDigit));
  // "abc" has no digit; é (code E9) falls under the "//128up" macro.
  tour.Check(!hasDigit && StringContains(u"\u00E9", u"//128up"), "StringContains with the digit and high-code macros");
  tour.Check(EqualAnsiStrings(u"\u00C4rger", u"\u00E4RGER"), "EqualAnsiStrings folds case under the locale");

  // The collected report is written once, after all the notes.
  tour.WriteFile("string_utils.txt", report);
}

}  // namespace

QMX_TOUR_STEP(30, "String utilities", &RunStringUtilsStep);

}  // namespace qmx::tool

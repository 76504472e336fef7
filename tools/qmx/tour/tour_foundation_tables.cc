// Tour step: the universal constants and the reference tables.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "qmx/foundation/constants.h"
#include "qmx/foundation/tables.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// "%.19Le" writes one digit before the point and 19 after it, that is, 20 significant digits of a
// long double.
std::string Extended20(long double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.19Le", v);
  return buf;
}

std::string Utf8(const String& text) { return ToUtf8(text); }

void ShowConstants(TourContext& tour) {
  tour.Line("uc_ln10        = " + Extended20(uc_ln10));
  tour.Line("uc_sqrt2pitom1 = " + Extended20(uc_sqrt2pitom1));
  tour.Line("uc_MaxDouble   = " + Extended20(uc_MaxDouble));
  tour.Line("uc_MinExtended = " + Extended20(uc_MinExtended));
  char lnf[40];
  std::snprintf(lnf, sizeof lnf, "%.15g", uc_LnFactorial[10]);
  tour.Line(std::string("uc_LnFactorial[10] = ") + lnf + " (ln 10!)");

  // The tolerance is relative: two LDBL_EPSILON of the value itself.
  tour.Check(std::fabs(uc_ln10 - std::log(10.0L)) <= 2 * LDBL_EPSILON * uc_ln10,
             "uc_ln10 agrees with ln 10 computed at run time");
  // volatile makes the halving happen on a stored long double at run time, and the check expects
  // that half to underflow to 0.
  volatile long double half = uc_MinExtended;
  half = half / 2;
  tour.Check(uc_MinExtended > 0 && half == 0, "uc_MinExtended > 0 and its half is 0");
  // An exact comparison with the 15-digit literal for ln 3! = ln 6.
  tour.Check(uc_LnFactorial[3] == 1.79175946922806,
             "uc_LnFactorial[3] is the 15-digit value 1.79175946922806");
  // exp of ln 10! must give back 3628800 within 1e-6.
  tour.Check(std::fabs(std::exp(uc_LnFactorial[10]) - 3628800.0) < 1e-6,
             "exp(uc_LnFactorial[10]) gives back 10! = 3628800");
}

void ShowCsvDelimiters(TourContext& tour) {
  const struct {
    Char delim;
    const char* shown;
    TCSVDelimiters expected;
  } cases[] = {{u';', "';'", csvSemicolon}, {u',', "','", csvComma}, {u':', "':'", csvColon},
               {u'\t', "tab", csvTab},      {u'|', "'|'", csvUnknown}, {u'\0', "NUL", csvUnknown}};
  // kindNames is indexed by the enum value, so its order must follow the enum from csvUnknown to
  // csvTab. Values above csvTab print as numbers.
  const char* const kindNames[] = {"csvUnknown", "csvSemicolon", "csvComma", "csvColon",
                                   "csvTab"};
  auto kindName = [&](TCSVDelimiters kind) {
    return kind <= csvTab ? std::string(kindNames[kind]) : std::to_string(static_cast<int>(kind));
  };
  for (const auto& c : cases) {
    const TCSVDelimiters got = ResolveCSVDelimiter(c.delim);
    tour.Check(got == c.expected, std::string("ResolveCSVDelimiter(") + c.shown + ") = " +
                                      kindName(got) + " (expected " + kindName(c.expected) + ")");
  }
}

void ShowLanguages(TourContext& tour) {
  // For each language from lgUnknown to lgSpanish: its English name, its own name, month 3,
  // weekday 3, the word for 12, and its two- and three-letter codes.
  for (int lang = lgUnknown; lang <= lgSpanish; ++lang) {
    tour.Line(Utf8(String(XmlName(xmlLanguage, lang))) + ": " +
              Utf8(LanguageID[lgEnglish][lang]) + " / " + Utf8(LanguageID[lang][lang]) +
              ", month 3 " + Utf8(MonthShort[lang][3]) + " " + Utf8(MonthLong[lang][3]) +
              ", day 3 " + Utf8(WeekDayShort[lang][3]) + " " + Utf8(WeekDayLong[lang][3]) +
              ", 12 = " + Utf8(NumWords[lang][12]) + ", code " + Utf8(ISO639_2Char[lang]) + "/" +
              Utf8(ISO639_3Char[lang]));
  }
  // Bytes gives the stored bytes, so the comparison is against the single-byte text, not UTF-8.
  tour.Check(MonthShort[lgGerman][1].Bytes() == "J\xE4n",
             "German January is \"J\xC3\xA4n\", the Windows-1252 bytes 4A E4 6E");
  tour.Check(MonthLong[lgFrench][2].Length() == 8,
             "French February keeps its trailing blank (8 characters)");
  // Month 13 lies past the months and language 7 past the table, and both must read empty.
  tour.Check(MonthShort[lgEnglish][13].Empty() && WeekDayLong[7][1].Empty(),
             "out-of-range indices read the empty text");
}

void WriteEntityTable(TourContext& tour) {
  // One line per Latin-1 character: code, the character (UTF-8), its entity.
  std::string text;
  int lines = 0;
  // Entry k belongs to code 160 + k, so 96 entries cover 160 to 255, with 95 as the last index.
  for (int k = 0; k < static_cast<int>(HTMLLat1Entities.size()); ++k) {
    const int code = 160 + k;
    // String(1, code) makes a one-character text from the code value, which is then written as
    // UTF-8.
    text += std::to_string(code) + "\t" + ToUtf8(String(1, static_cast<Char>(code))) + "\t" +
            std::string(HTMLLat1Entities[k].Bytes()) + "\n";
    ++lines;
  }
  tour.WriteFile("html_latin1_entities.txt", text);
  tour.Line("html_latin1_entities.txt: " + std::to_string(lines) + " entities, " +
            std::string(HTMLLat1Entities[0].Bytes()) + " ... " +
            std::string(HTMLLat1Entities[95].Bytes()));
  // 215 is entry 55, and its line must show the character in UTF-8 and &times;.
  tour.Check(lines == 96 && text.find("215\t\xC3\x97\t&times;\n") != std::string::npos,
             "the entity file lists 96 characters, 215 as &times;");
}

void Run(TourContext& tour) {
  // The four parts share no state and report in this order.
  ShowConstants(tour);
  ShowCsvDelimiters(tour);
  ShowLanguages(tour);
  WriteEntityTable(tour);
}

}  // namespace

// Registers Run under the number 20 with its title.
QMX_TOUR_STEP(20, "Constants and reference tables", &Run);

}  // namespace qmx::tool

/*
 * Checks the library's constant lookup tables and the TRangeArray they are built from. Each
 * language table is indexed first by TLanguage and then by a month, day, number or language, and
 * each entry is read three ways: as Windows-1252 bytes, as a String, and by its length. The HTML
 * Latin-1 entity, CSV delimiter and XML enumeration-name tables are checked against their expected
 * contents, along with the lookups that map a character or name back to its value. Every index
 * outside a table's range, at either level of a nested table, must read an empty or zero value.
 */
#include "qmx/testing/test_support.h"

#include "qmx/foundation/tables.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qmx/foundation/range_array.h"

namespace qmx {
namespace {

// The Windows-1252 bytes of UTF-8 text, through the run-time converter (the
// tables are converted by the compile-time one).
std::string Cp1252Of(std::string_view utf8) { return ToCp1252(FromUtf8(utf8)); }

// Compares a whole table [language][Lo..Hi] with the expected UTF-8 texts,
// one row per language in TLanguage order.
template <class Table>
void ExpectLanguageTable(const Table& table, int lo,
                         const std::vector<std::vector<const char*>>& expected) {
  // One row is needed per language from lgUnknown to lgSpanish, which are 0..4. ASSERT stops the
  // test before the loop could index past the end of `expected`.
  ASSERT_EQ(expected.size(), 5u);
  // TLanguage numbers its values from 0, so `lang` serves both as the table's language index and
  // as the position of its row in `expected`.
  for (int lang = lgUnknown; lang <= lgSpanish; ++lang) {
    const auto& row = expected[static_cast<std::size_t>(lang)];
    for (std::size_t k = 0; k < row.size(); ++k) {
      // Table indices start at `lo`, not 0. For MonthShort, lo is 1, so k = 0 checks month 1 and k
      // = 11 checks month 12.
      const int index = lo + static_cast<int>(k);
      // Names the language and index in any failure message, because a single call checks dozens
      // of entries.
      SCOPED_TRACE(::testing::Message() << "language " << lang << ", index " << index);
      const auto& entry = table[lang][index];
      // Each non-ASCII letter is one byte here. "Jän" gives 3 bytes, while its UTF-8 source holds
      // 4.
      EXPECT_EQ(entry.Bytes(), Cp1252Of(row[k]));
      EXPECT_EQ(entry.ToString(), FromUtf8(row[k]));
      // Length counts characters, which matches the single-byte width of the stored text. For
      // "Jän" it is 3.
      EXPECT_EQ(entry.Length(), FromUtf8(row[k]).size());
    }
    // The row has exactly the expected number of entries.
    EXPECT_EQ(std::remove_cvref_t<decltype(table[lang])>::size(), row.size());
  }
}

// Takes an entry by value only to deduce its type, so a test can read that type's static
// kMaxLength without spelling out the nested table type.
template <class Entry>
constexpr std::size_t CapacityOf(const Entry&) {
  // The fixed capacity of the entry type, not the length of the text it holds.
  return Entry::kMaxLength;
}

// Months run from 1 to 12. The lgUnknown row holds placeholders of the form M01..M12 instead of
// names.
TEST(LanguageTablesTest, MonthShort) {
  ExpectLanguageTable(
      MonthShort, 1,
      {{"M01", "M02", "M03", "M04", "M05", "M06", "M07", "M08", "M09", "M10", "M11", "M12"},
       {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
       {"Jän", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
       {"jan", "fév", "mar", "avr", "mai", "juin", "jul", "aoû", "sep", "oct", "nov", "déc"},
       {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"}});
}

// The expected texts are listed exactly as the table holds them, including the French February
// with its trailing blank.
TEST(LanguageTablesTest, MonthLong) {
  ExpectLanguageTable(
      MonthLong, 1,
      {{"M01", "M02", "M03", "M04", "M05", "M06", "M07", "M08", "M09", "M10", "M11", "M12"},
       {"January", "February", "March", "April", "May", "June", "July", "August", "September",
        "October", "November", "December"},
       {"Jänner", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September",
        "Oktober", "November", "Dezember"},
       {"janvier", "février ", "mars", "avril", "mai", "juin", "juillet", "août", "septembre",
        "octobre", "novembre", "décembre"},
       {"enero", "febrero", "marzo", "abril", "mai", "junio", "julio", "agosto", "septiembre",
        "octubre", "noviembre", "diciembre"}});
}

// Week days run from 1 to 7, starting with Monday.
TEST(LanguageTablesTest, WeekDayShort) {
  ExpectLanguageTable(WeekDayShort, 1,
                      {{"D01", "D02", "D03", "D04", "D05", "D06", "D07"},
                       {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
                       {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"},
                       {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"},
                       {"lun", "mar", "mie", "jue", "vie", "sab", "dom"}});
}

TEST(LanguageTablesTest, WeekDayLong) {
  ExpectLanguageTable(
      WeekDayLong, 1,
      {{"D01", "D02", "D03", "D04", "D05", "D06", "D07"},
       {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
       {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
       {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
       {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"}});
}

// The only language table whose positions start at 0, covering the numbers 0..12.
TEST(LanguageTablesTest, NumWords) {
  ExpectLanguageTable(
      NumWords, 0,
      {{"N00", "N01", "N02", "N03", "N04", "N05", "N06", "N07", "N08", "N09", "N10", "N11",
        "N12"},
       {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
        "eleven", "twelve"},
       {"null", "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun", "zehn",
        "elf", "zwölf"},
       {"zéro", "celui", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf", "dix",
        "onze", "douze"},
       {"cero", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve", "diez",
        "once", "doce"}});
}

TEST(LanguageTablesTest, LanguageID) {
  ExpectLanguageTable(LanguageID, lgUnknown,
                      {{"???", "???", "???", "???", "???"},
                       {"???", "English", "German", "French", "Spanish"},
                       {"???", "englisch", "deutsch", "französisch", "spanisch"},
                       {"???", "anglais", "allemand", "français", "espagnol"},
                       {"???", "inglés", "alemán", "francés", "español"}});
}

// Both arrays are indexed by `lang` directly, which works because lgUnknown is 0.
TEST(LanguageTablesTest, IsoCodes) {
  const char* two[] = {"??", "en", "de", "fr", "es"};
  const char* three[] = {"???", "eng", "ger", "fre", "spa"};
  for (int lang = lgUnknown; lang <= lgSpanish; ++lang) {
    SCOPED_TRACE(lang);
    EXPECT_EQ(ISO639_2Char[lang].Bytes(), two[lang]);
    EXPECT_EQ(ISO639_3Char[lang].Bytes(), three[lang]);
  }
  EXPECT_EQ(ISO639_2Char.size(), 5u);
  EXPECT_EQ(ISO639_3Char.size(), 5u);
}

// The letters outside ASCII are single Windows-1252 bytes, spelled out here
// byte by byte.
TEST(LanguageTablesTest, NonAsciiLettersAreWindows1252Bytes) {
  // Each case pairs a table entry with its bytes spelled by hex escapes. A literal such as "d\xE9"
  // "c" is split because a hex escape would otherwise go on to absorb the following letter c as a
  // further digit.
  struct Case {
    std::string_view table;
    std::string_view held;  // the bytes the table holds
    std::string bytes;
  } cases[] = {
      {"MonthShort de 1", MonthShort[lgGerman][1].Bytes(), "\x4A\xE4\x6E"},
      {"MonthShort de 3", MonthShort[lgGerman][3].Bytes(), "M\xE4r"},
      {"MonthShort fr 2", MonthShort[lgFrench][2].Bytes(), "f\xE9v"},
      {"MonthShort fr 8", MonthShort[lgFrench][8].Bytes(), "ao\xFB"},
      {"MonthShort fr 12", MonthShort[lgFrench][12].Bytes(), "d\xE9" "c"},
      {"MonthLong de 1", MonthLong[lgGerman][1].Bytes(), "J\xE4nner"},
      {"MonthLong de 3", MonthLong[lgGerman][3].Bytes(), "M\xE4rz"},
      {"MonthLong fr 2", MonthLong[lgFrench][2].Bytes(), "f\xE9vrier "},
      {"MonthLong fr 8", MonthLong[lgFrench][8].Bytes(), "ao\xFBt"},
      {"MonthLong fr 12", MonthLong[lgFrench][12].Bytes(), "d\xE9" "cembre"},
      {"WeekDayLong es 3", WeekDayLong[lgSpanish][3].Bytes(), "mi\xE9rcoles"},
      {"WeekDayLong es 6", WeekDayLong[lgSpanish][6].Bytes(), "s\xE1" "bado"},
      {"NumWords de 5", NumWords[lgGerman][5].Bytes(), "f\xFCnf"},
      {"NumWords de 12", NumWords[lgGerman][12].Bytes(), "zw\xF6lf"},
      {"NumWords fr 0", NumWords[lgFrench][0].Bytes(), "z\xE9ro"},
      {"LanguageID de fr", LanguageID[lgGerman][lgFrench].Bytes(), "franz\xF6sisch"},
      {"LanguageID fr fr", LanguageID[lgFrench][lgFrench].Bytes(), "fran\xE7" "ais"},
      {"LanguageID es en", LanguageID[lgSpanish][lgEnglish].Bytes(), "ingl\xE9s"},
      {"LanguageID es de", LanguageID[lgSpanish][lgGerman].Bytes(), "alem\xE1n"},
      {"LanguageID es fr", LanguageID[lgSpanish][lgFrench].Bytes(), "franc\xE9s"},
      {"LanguageID es es", LanguageID[lgSpanish][lgSpanish].Bytes(), "espa\xF1ol"},
  };
  // Compares the view the table holds with the spelled-out bytes. The label on each case tells
  // which entry failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table));
    EXPECT_EQ(c.held, c.bytes);
  }
  // Byte is 1-based, so Byte(2) is the second letter of "Jän".
  EXPECT_EQ(MonthShort[lgGerman][1].Byte(2), 0xE4);
  // ToString widens each Windows-1252 byte to its UTF-16 character.
  EXPECT_EQ(MonthShort[lgGerman][1].ToString(), u"J\u00E4n");
}

TEST(LanguageTablesTest, FrenchFebruaryKeepsItsTrailingBlank) {
  // "février " has 8 characters, the last being a blank. The stored entry keeps it rather than
  // trimming it.
  EXPECT_EQ(MonthLong[lgFrench][2].Length(), 8u);
  // With 1-based Byte, position 8 is the final character.
  EXPECT_EQ(MonthLong[lgFrench][2].Byte(8), ' ');
  EXPECT_EQ(MonthLong[lgFrench][2].ToString(), u"f\u00E9vrier ");
}

// Each table has its own fixed entry capacity, read from the entry type. Short months hold 4
// characters, long months 10, and so on.
TEST(LanguageTablesTest, CapacitiesAndLongestEntries) {
  EXPECT_EQ(CapacityOf(MonthShort[lgEnglish][1]), 4u);
  EXPECT_EQ(CapacityOf(MonthLong[lgEnglish][1]), 10u);
  EXPECT_EQ(CapacityOf(WeekDayShort[lgEnglish][1]), 3u);
  EXPECT_EQ(CapacityOf(WeekDayLong[lgEnglish][1]), 10u);
  EXPECT_EQ(CapacityOf(NumWords[lgEnglish][0]), 6u);
  EXPECT_EQ(CapacityOf(LanguageID[lgEnglish][lgEnglish]), 15u);
  EXPECT_EQ(CapacityOf(ISO639_2Char[lgEnglish]), 2u);
  EXPECT_EQ(CapacityOf(ISO639_3Char[lgEnglish]), 3u);
  // The entity table's capacity of 8 must fit its longest entry, "&frac14;".
  EXPECT_EQ(CapacityOf(HTMLLat1Entities[0]), 8u);
  // The longest entries fill their tables' capacity, so nothing was cut.
  EXPECT_EQ(MonthShort[lgFrench][6].Bytes(), "juin");
  // "septiembre" has 10 letters, exactly MonthLong's capacity of 10.
  EXPECT_EQ(MonthLong[lgSpanish][9].Bytes(), "septiembre");
  EXPECT_EQ(WeekDayLong[lgGerman][4].Bytes(), "Donnerstag");
  EXPECT_EQ(NumWords[lgEnglish][11].Bytes(), "eleven");
  // Index 28 is code point 188, because the entity table starts at 160.
  EXPECT_EQ(HTMLLat1Entities[28].Bytes(), "&frac14;");
}

TEST(LanguageTablesTest, OutOfRangeIndicesGiveTheEmptyText) {
  // The bad languages lie on both sides of the range. 256 would land on lgUnknown, which is not
  // empty, if the index were cut to a byte, and int's minimum is the far negative end.
  const int badLanguages[] = {-1, lgSpanish + 1, 255, 256, std::numeric_limits<int>::min()};
  for (int lang : badLanguages) {
    SCOPED_TRACE(lang);
    // A bad outer index reads an empty row, and any index into that row reads the empty text, so
    // no chained read fails.
    EXPECT_TRUE(MonthShort[lang][1].Empty());
    EXPECT_TRUE(MonthLong[lang][2].Empty());
    EXPECT_TRUE(WeekDayShort[lang][1].Empty());
    EXPECT_TRUE(WeekDayLong[lang][1].Empty());
    EXPECT_TRUE(NumWords[lang][0].Empty());
    EXPECT_TRUE(LanguageID[lang][lgEnglish].Empty());
    // The same bad language used as the inner index of LanguageID must also read empty.
    EXPECT_TRUE(LanguageID[lgEnglish][lang].Empty());
    EXPECT_TRUE(ISO639_2Char[lang].Empty());
    EXPECT_TRUE(ISO639_3Char[lang].Empty());
  }
  // A TLanguage holding a value outside the enumeration reads nothing either.
  EXPECT_TRUE(MonthShort[static_cast<TLanguage>(7)][1].Empty());
  // 0 and 13 lie just outside months 1..12, while -1 and 1000 lie farther out.
  for (int month : {0, 13, -1, 1000}) {
    SCOPED_TRACE(month);
    EXPECT_TRUE(MonthShort[lgEnglish][month].Empty());
    EXPECT_TRUE(MonthLong[lgGerman][month].Empty());
  }
  // 0 and 8 lie just outside days 1..7.
  for (int day : {0, 8, -7}) {
    SCOPED_TRACE(day);
    EXPECT_TRUE(WeekDayShort[lgFrench][day].Empty());
    EXPECT_TRUE(WeekDayLong[lgSpanish][day].Empty());
  }
  EXPECT_TRUE(NumWords[lgEnglish][-1].Empty());
  // NumWords covers 0..12, so 13 is the first index past its end.
  EXPECT_TRUE(NumWords[lgEnglish][13].Empty());
  EXPECT_TRUE(HTMLLat1Entities[-1].Empty());
  // The entity table has 96 entries, indices 0..95.
  EXPECT_TRUE(HTMLLat1Entities[96].Empty());
  // Converting an out-of-range entry to String gives the empty text as well.
  EXPECT_EQ(String(MonthLong[lgEnglish][0]), u"");
}

// ---- HTML Latin-1 entities --------------------------------------------------

TEST(HtmlLatin1EntitiesTest, PublishedRows) {
  // An entry's index is its code point minus 160. Index 0 is 160, 55 is 215 and 95 is 255.
  EXPECT_EQ(HTMLLat1Entities[0].Bytes(), "&nbsp;");
  EXPECT_EQ(HTMLLat1Entities[13].Bytes(), "&shy;");
  EXPECT_EQ(HTMLLat1Entities[55].Bytes(), "&times;");
  EXPECT_EQ(HTMLLat1Entities[87].Bytes(), "&divide;");
  EXPECT_EQ(HTMLLat1Entities[95].Bytes(), "&yuml;");
}

// Compares every entry against the full list of names, so any entry out of place is caught, not
// only the sampled rows.
TEST(HtmlLatin1EntitiesTest, EveryEntryIsTheEntityOfItsCode) {
  // The HTML 4 entity names of the Latin-1 characters 160..255, listed by
  // code point.
  const struct {
    int code;
    const char* name;
  } kNames[] = {
      {160, "nbsp"},   {161, "iexcl"},  {162, "cent"},   {163, "pound"},  {164, "curren"},
      {165, "yen"},    {166, "brvbar"}, {167, "sect"},   {168, "uml"},    {169, "copy"},
      {170, "ordf"},   {171, "laquo"},  {172, "not"},    {173, "shy"},    {174, "reg"},
      {175, "macr"},   {176, "deg"},    {177, "plusmn"}, {178, "sup2"},   {179, "sup3"},
      {180, "acute"},  {181, "micro"},  {182, "para"},   {183, "middot"}, {184, "cedil"},
      {185, "sup1"},   {186, "ordm"},   {187, "raquo"},  {188, "frac14"}, {189, "frac12"},
      {190, "frac34"}, {191, "iquest"}, {192, "Agrave"}, {193, "Aacute"}, {194, "Acirc"},
      {195, "Atilde"}, {196, "Auml"},   {197, "Aring"},  {198, "AElig"},  {199, "Ccedil"},
      {200, "Egrave"}, {201, "Eacute"}, {202, "Ecirc"},  {203, "Euml"},   {204, "Igrave"},
      {205, "Iacute"}, {206, "Icirc"},  {207, "Iuml"},   {208, "ETH"},    {209, "Ntilde"},
      {210, "Ograve"}, {211, "Oacute"}, {212, "Ocirc"},  {213, "Otilde"}, {214, "Ouml"},
      {215, "times"},  {216, "Oslash"}, {217, "Ugrave"}, {218, "Uacute"}, {219, "Ucirc"},
      {220, "Uuml"},   {221, "Yacute"}, {222, "THORN"},  {223, "szlig"},  {224, "agrave"},
      {225, "aacute"}, {226, "acirc"},  {227, "atilde"}, {228, "auml"},   {229, "aring"},
      {230, "aelig"},  {231, "ccedil"}, {232, "egrave"}, {233, "eacute"}, {234, "ecirc"},
      {235, "euml"},   {236, "igrave"}, {237, "iacute"}, {238, "icirc"},  {239, "iuml"},
      {240, "eth"},    {241, "ntilde"}, {242, "ograve"}, {243, "oacute"}, {244, "ocirc"},
      {245, "otilde"}, {246, "ouml"},   {247, "divide"}, {248, "oslash"}, {249, "ugrave"},
      {250, "uacute"}, {251, "ucirc"},  {252, "uuml"},   {253, "yacute"}, {254, "thorn"},
      {255, "yuml"},
  };
  // 160..255 is 96 codes, and both the list and the table must have that many entries before the
  // loop indexes the table.
  ASSERT_EQ(std::size(kNames), 96u);
  ASSERT_EQ(HTMLLat1Entities.size(), 96u);
  for (const auto& n : kNames) {
    SCOPED_TRACE(n.code);
    // For example, code 215 reads index 55 and expects "&times;".
    EXPECT_EQ(HTMLLat1Entities[n.code - 160].Bytes(), "&" + std::string(n.name) + ";");
  }
}

// ---- CSV delimiters -----------------------------------------------------------

TEST(CsvDelimitersTest, OneCharacterPerKind) {
  // One character for each TCSVDelimiters value, 0..4, so csvTab + 1 is 5.
  ASSERT_EQ(CSVDelimiters.size(), static_cast<std::size_t>(csvTab + 1));
  // csvUnknown has NUL as its character.
  EXPECT_EQ(CSVDelimiters[csvUnknown], u'\0');
  EXPECT_EQ(CSVDelimiters[csvSemicolon], u';');
  EXPECT_EQ(CSVDelimiters[csvComma], u',');
  EXPECT_EQ(CSVDelimiters[csvColon], u':');
  // Char{9} is the tab character.
  EXPECT_EQ(CSVDelimiters[csvTab], Char{9});
  // Indices past either end give NUL, the same character as csvUnknown.
  EXPECT_EQ(CSVDelimiters[csvTab + 1], u'\0');
  EXPECT_EQ(CSVDelimiters[-1], u'\0');
}

// ResolveCSVDelimiter maps a character back to its kind. Every character without a kind gives
// csvUnknown, and NUL does too, although it is csvUnknown's own character.
TEST(CsvDelimitersTest, ResolveCSVDelimiter) {
  const struct {
    Char delim;
    TCSVDelimiters expected;
  } cases[] = {
      {u';', csvSemicolon},
      {u',', csvComma},
      {u':', csvColon},
      {u'\t', csvTab},
      {u'|', csvUnknown},
      {u'\0', csvUnknown},  // the character of csvUnknown itself
      {u' ', csvUnknown},
      {u'.', csvUnknown},
      {u'\n', csvUnknown},
      {static_cast<Char>(0x0100 + u';'), csvUnknown},  // no cut to the low byte
      {u'\uFF1B', csvUnknown},                         // fullwidth semicolon
  };
  // The trace prints the character as a number so that control characters show up readably.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.delim));
    EXPECT_EQ(ResolveCSVDelimiter(c.delim), c.expected);
  }
  // Each known kind resolves back from its own character.
  for (int kind = csvSemicolon; kind <= csvTab; ++kind) {
    SCOPED_TRACE(kind);
    // Round trip: CSVDelimiters[kind] resolves back to the same kind, for each kind from
    // csvSemicolon to csvTab.
    EXPECT_EQ(ResolveCSVDelimiter(CSVDelimiters[kind]), kind);
  }
}

// ---- XML name tables -----------------------------------------------------------

TEST(XmlNameTablesTest, EveryTableNamesEachValueInOrder) {
  // Since enumerations count from 0, the number of values is the last enumerator plus 1. The
  // `names` span must have exactly that length.
  const struct {
    const char* table;
    std::span<const std::u16string_view> names;
    std::size_t valueCount;  // values of the enumeration
    std::vector<std::u16string_view> expected;
  } cases[] = {
      {"xmlVerticalAlignment", xmlVerticalAlignment, vaBottom + 1,
       {u"vaTop", u"vaCenter", u"vaBottom"}},
      {"xmlAlignment", xmlAlignment, taCenter + 1,
       {u"taLeftJustify", u"taRightJustify", u"taCenter"}},
      {"xmlBkgFill", xmlBkgFill, bfTile + 1, {u"bfSimple", u"bfStretch", u"bfTile"}},
      {"xmlBoundingBox", xmlBoundingBox, bbFaces + 1, {u"bbNone", u"bbFrame", u"bbFaces"}},
      {"xmlColorScheme", xmlColorScheme, csSystem + 1, {u"csBWG", u"csSystem"}},
      {"xmlFigType", xmlFigType, ftUserText + 1,
       {u"ftNoFigs", u"ftNum", u"ftTime", u"ftDateTime", u"ftUserText"}},
      {"xmlScaleType", xmlScaleType, sctYR + 1, {u"sctXB", u"sctXT", u"sctYL", u"sctYR"}},
      {"xmlYearLength", xmlYearLength, ylYYYY + 1, {u"ylNone", u"ylYY", u"ylYYYY"}},
      {"xmlDateOrder", xmlDateOrder, doYYMMDD + 1, {u"doMMDDYY", u"doDDMMYY", u"doYYMMDD"}},
      {"xmlDateForTime", xmlDateForTime, dtAllTicks + 1,
       {u"dtNone", u"dtOnePerChart", u"dtOnePerDay", u"dtAllTicks"}},
      {"xmlShadowStyle", xmlShadowStyle, ssBox + 1, {u"ssFlying", u"ssBox"}},
      {"xmlFrameStyle", xmlFrameStyle, fsEngraved + 1,
       {u"fsNone", u"fsSimple", u"fsLowered", u"fsRaised", u"fsEmbossed", u"fsEngraved"}},
      {"xmlTimeFormat", xmlTimeFormat, tfAMPM + 1, {u"tfHHMMSS", u"tfHHhMM", u"tfAMPM"}},
      {"xmlDirection", xmlDirection, dirRightward + 1,
       {u"dirUpward", u"dirDownward", u"dirLeftward", u"dirRightward"}},
      {"xmlLanguage", xmlLanguage, lgSpanish + 1,
       {u"lgUnknown", u"lgEnglish", u"lgGerman", u"lgFrench", u"lgSpanish"}},
      {"xmlVarKind", xmlVarKind, strg + 1,
       {u"rnum", u"dnum", u"snum", u"inum", u"lnum", u"bool", u"strg"}},
      {"xmlMouseBoxState", xmlMouseBoxState, msFinished + 1,
       {u"msNormal", u"msFirstCorner", u"msRectDraw", u"msFinished"}},
      {"xmlMouseActMode", xmlMouseActMode, maZoomPanColors + 1,
       {u"maNone", u"maPan", u"maPanHoriz", u"maPanVert", u"maPanGrid", u"maRubberBand",
        u"maZoom", u"maZoomWind", u"maZoomWindPos", u"maZoomDrag", u"maDragCrossH",
        u"maDragLabel", u"maRotate", u"maRotAndZoom", u"maRotXOnly", u"maRotZOnly",
        u"maSelectRect", u"maDrawMTrace", u"maZoomPanColors"}},
      {"xmlZoomState", xmlZoomState, zsDrawWin + 1, {u"zsNormal", u"zsDrawWin"}},
      {"xmlCrossHMode", xmlCrossHMode, chBox + 1,
       {u"chOff", u"chHoriz", u"chVert", u"chBoth", u"chCrossBox", u"chBox"}},
      {"xmlTxtLblMode", xmlTxtLblMode, tlShadow + 1,
       {u"tlOff", u"tlsimple", u"tlBox", u"tlUnderline", u"tlShadow"}},
      {"xmlTxtLblAttachMode", xmlTxtLblAttachMode, tlamBoth + 1,
       {u"tlamNone", u"tlamXOnly", u"tlamYOnly", u"tlamBoth"}},
      {"xmlFontStyle", xmlFontStyle, fsStrikeOut + 1,
       {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    // The table has one name for each enumeration value, so indexing it by any valid value stays
    // in range.
    EXPECT_EQ(c.names.size(), c.valueCount);
    // ASSERT rather than EXPECT, so the loop below never indexes `expected` past its end.
    ASSERT_EQ(c.names.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(String(c.names[i]), String(c.expected[i]));
    }
  }
}

TEST(XmlNameTablesTest, NamesIndexedByEnumerationValues) {
  // The name can differ from the enumerator: Bool (value 5) is written as "bool".
  EXPECT_EQ(xmlVarKind[Bool], u"bool");
  EXPECT_EQ(xmlTxtLblMode[tlsimple], u"tlsimple");
  EXPECT_EQ(xmlAlignment[taRightJustify], u"taRightJustify");
  EXPECT_EQ(xmlFontStyle[fsStrikeOut], u"fsStrikeOut");
  // maZoomPanColors is the last of 19 values, at index 18.
  EXPECT_EQ(xmlMouseActMode[maZoomPanColors], u"maZoomPanColors");
}

TEST(XmlNameTablesTest, XmlNameAndXmlValueOf) {
  EXPECT_EQ(XmlName(xmlVarKind, Bool), u"bool");
  EXPECT_EQ(XmlName(xmlVerticalAlignment, vaBottom), u"vaBottom");
  // XmlName gives an empty view for any value outside the table. vaBottom is 2, so 3 is the first
  // value past the end.
  EXPECT_TRUE(XmlName(xmlVerticalAlignment, 3).empty());
  EXPECT_TRUE(XmlName(xmlVerticalAlignment, -1).empty());
  // A TAlignment holding a value not in the enumeration also finds no name.
  EXPECT_TRUE(XmlName(xmlAlignment, static_cast<TAlignment>(200)).empty());

  // XmlValueOf returns the position of the name that matches.
  EXPECT_EQ(XmlValueOf(xmlAlignment, u"taCenter"), taCenter);
  EXPECT_EQ(XmlValueOf(xmlAlignment, u"taLeftJustify"), taLeftJustify);
  EXPECT_EQ(XmlValueOf(xmlVarKind, u"bool"), Bool);
  // Names compare exactly, letter case included.
  EXPECT_EQ(XmlValueOf(xmlAlignment, u"tacenter"), -1);
  EXPECT_EQ(XmlValueOf(xmlVarKind, u"Bool"), -1);
  // When no name matches, XmlValueOf returns -1, and this includes the empty text.
  EXPECT_EQ(XmlValueOf(xmlVerticalAlignment, u""), -1);
  // A trailing blank is not stripped, so "vaTop " does not match "vaTop".
  EXPECT_EQ(XmlValueOf(xmlVerticalAlignment, u"vaTop "), -1);
  // Every name maps back to its own value.
  for (std::size_t i = 0; i < xmlMouseActMode.size(); ++i) {
    // All 19 xmlMouseActMode names must resolve back to their own index.
    EXPECT_EQ(XmlValueOf(xmlMouseActMode, xmlMouseActMode[i]), static_cast<int>(i));
  }
}

// ---- The range array itself -----------------------------------------------------

TEST(RangeArrayTest, ReadsInsideTheRangeAndNeutralOutside) {
  // Five values indexed from -2 to 2. The constexpr table lets the static_asserts below check
  // reads at compile time.
  static constexpr TRangeArray<int, -2, 2> kTable{{10, 20, 30, 40, 50}};
  static_assert(kTable[-2] == 10 && kTable[0] == 30 && kTable[2] == 50);
  // Reads just outside the range give a value-initialized int, 0.
  static_assert(kTable[-3] == 0 && kTable[3] == 0);
  static_assert(kTable.size() == 5 && kTable.Low() == -2 && kTable.High() == 2);
  // 64-bit indices at both extremes, and just past each end, must read 0 and must not be reported
  // as contained.
  const std::int64_t probes[] = {std::numeric_limits<std::int64_t>::min(), -3, 3,
                                 std::numeric_limits<std::int64_t>::max()};
  for (std::int64_t i : probes) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kTable[i], 0);
    EXPECT_FALSE(kTable.Contains(i));
  }
  EXPECT_TRUE(kTable.Contains(-2));
  // Iteration covers the five stored values from Low to High in order, never the neutral value.
  std::vector<int> seen(kTable.begin(), kTable.end());
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 40, 50}));
}

TEST(RangeArrayTest, NestedTablesAnswerABadIndexAtEitherLevel) {
  using Row = TRangeArray<ShortString<3>, 1, 2>;
  // An outer range 0..1 of rows, each indexed 1..2, holding ShortString<3>.
  static constexpr TRangeArray<Row, 0, 1> kNested{{Row{{"a", "b"}}, Row{{"c", "d"}}}};
  EXPECT_EQ(kNested[1][2].Bytes(), "d");
  // An outer index past High reads an empty row, and that row's entry 1 is empty.
  EXPECT_TRUE(kNested[2][1].Empty());
  // Inner index 0 is below the row's Low of 1.
  EXPECT_TRUE(kNested[0][0].Empty());
  // Both indices bad still reads the empty text.
  EXPECT_TRUE(kNested[-1][-1].Empty());
}

}  // namespace
}  // namespace qmx

// Reference tables: month and weekday names, number words and language names
// in four languages, ISO 639 language codes, HTML Latin-1 entity names, the
// CSV delimiter characters, and the names under which enumeration values are
// written to XML.
//
// The language tables are short strings (Windows-1252 bytes) indexed first
// by TLanguage, then by month 1..12, weekday 1 (Monday) ..7 (Sunday) or
// number 0..12. The lgUnknown row holds placeholders ("M01", "D07", "N12")
// that show the numbering. Texts are kept exactly as they are published,
// oddities included (the French February carries a trailing blank, the French
// word for one is "celui", the long Spanish May is "mai"). Every table
// answers an out-of-range index at any level with the empty text (see
// range_array.h). The tables are constexpr data: no start-up work and no
// shutdown.
//
// The XML name tables hold one name per enumeration value, in the
// enumeration's order, spelled like the value (xmlVarKind says "bool" for
// Bool). The decoration objects write and read enumeration values under
// these names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qmx/foundation/range_array.h"
#include "qmx/foundation/types.h"
#include "qmx/platform/graphics_types.h"
#include "qmx/platform/short_string.h"
#include "qmx/platform/string.h"

namespace qmx {

// A table with one entry per TLanguage value.
template <class T>
using TByLanguage = TRangeArray<T, lgUnknown, lgSpanish>;

// ---- Months, weekdays and number words -------------------------------------

using TMonthShortNames = TRangeArray<ShortString<4>, 1, 12>;
using TMonthLongNames = TRangeArray<ShortString<10>, 1, 12>;
using TWeekDayShortNames = TRangeArray<ShortString<3>, 1, 7>;
using TWeekDayLongNames = TRangeArray<ShortString<10>, 1, 7>;
using TNumberWords = TRangeArray<ShortString<6>, 0, 12>;

// Abbreviated month names, [language][month 1..12], at most 4 characters.
inline constexpr TByLanguage<TMonthShortNames> MonthShort{{{
    TMonthShortNames{{"M01", "M02", "M03", "M04", "M05", "M06",
                      "M07", "M08", "M09", "M10", "M11", "M12"}},
    TMonthShortNames{{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
    TMonthShortNames{{"Jän", "Feb", "Mär", "Apr", "Mai", "Jun",
                      "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"}},
    TMonthShortNames{{"jan", "fév", "mar", "avr", "mai", "juin",
                      "jul", "aoû", "sep", "oct", "nov", "déc"}},
    TMonthShortNames{{"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                      "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"}},
}}};

// Full month names, [language][month 1..12], at most 10 characters.
inline constexpr TByLanguage<TMonthLongNames> MonthLong{{{
    TMonthLongNames{{"M01", "M02", "M03", "M04", "M05", "M06",
                     "M07", "M08", "M09", "M10", "M11", "M12"}},
    TMonthLongNames{{"January", "February", "March", "April", "May", "June",
                     "July", "August", "September", "October", "November", "December"}},
    TMonthLongNames{{"Jänner", "Februar", "März", "April", "Mai", "Juni",
                     "Juli", "August", "September", "Oktober", "November", "Dezember"}},
    TMonthLongNames{{"janvier", "février ", "mars", "avril", "mai", "juin",
                     "juillet", "août", "septembre", "octobre", "novembre", "décembre"}},
    TMonthLongNames{{"enero", "febrero", "marzo", "abril", "mai", "junio",
                     "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre"}},
}}};

// Abbreviated weekday names, [language][day 1 = Monday .. 7 = Sunday], at
// most 3 characters.
inline constexpr TByLanguage<TWeekDayShortNames> WeekDayShort{{{
    TWeekDayShortNames{{"D01", "D02", "D03", "D04", "D05", "D06", "D07"}},
    TWeekDayShortNames{{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}},
    TWeekDayShortNames{{"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"}},
    TWeekDayShortNames{{"lun", "mar", "mer", "jeu", "ven", "sam", "dim"}},
    TWeekDayShortNames{{"lun", "mar", "mie", "jue", "vie", "sab", "dom"}},
}}};

// Full weekday names, [language][day 1 = Monday .. 7 = Sunday], at most 10
// characters.
inline constexpr TByLanguage<TWeekDayLongNames> WeekDayLong{{{
    TWeekDayLongNames{{"D01", "D02", "D03", "D04", "D05", "D06", "D07"}},
    TWeekDayLongNames{{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
                       "Sunday"}},
    TWeekDayLongNames{{"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag",
                       "Sonntag"}},
    TWeekDayLongNames{{"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi",
                       "dimanche"}},
    TWeekDayLongNames{{"lunes", "martes", "miércoles", "jueves", "viernes", "sábado",
                       "domingo"}},
}}};

// Number words, [language][number 0..12], at most 6 characters.
inline constexpr TByLanguage<TNumberWords> NumWords{{{
    TNumberWords{{"N00", "N01", "N02", "N03", "N04", "N05", "N06",
                  "N07", "N08", "N09", "N10", "N11", "N12"}},
    TNumberWords{{"zero", "one", "two", "three", "four", "five", "six",
                  "seven", "eight", "nine", "ten", "eleven", "twelve"}},
    TNumberWords{{"null", "eins", "zwei", "drei", "vier", "fünf", "sechs",
                  "sieben", "acht", "neun", "zehn", "elf", "zwölf"}},
    TNumberWords{{"zéro", "celui", "deux", "trois", "quatre", "cinq", "six",
                  "sept", "huit", "neuf", "dix", "onze", "douze"}},
    TNumberWords{{"cero", "uno", "dos", "tres", "cuatro", "cinco", "seis",
                  "siete", "ocho", "nueve", "diez", "once", "doce"}},
}}};

// ---- Languages --------------------------------------------------------------

using TLanguageNames = TByLanguage<ShortString<15>>;

// Language names, [language written in][language named], at most 15
// characters; "???" wherever either language is lgUnknown.
inline constexpr TByLanguage<TLanguageNames> LanguageID{{{
    TLanguageNames{{"???", "???", "???", "???", "???"}},
    TLanguageNames{{"???", "English", "German", "French", "Spanish"}},
    TLanguageNames{{"???", "englisch", "deutsch", "französisch", "spanisch"}},
    TLanguageNames{{"???", "anglais", "allemand", "français", "espagnol"}},
    TLanguageNames{{"???", "inglés", "alemán", "francés", "español"}},
}}};

// Two-letter language codes (ISO 639-1) by language; "??" for lgUnknown.
inline constexpr TByLanguage<ShortString<2>> ISO639_2Char{{"??", "en", "de", "fr", "es"}};

// Three-letter language codes (ISO 639-2, bibliographic) by language; "???"
// for lgUnknown.
inline constexpr TByLanguage<ShortString<3>> ISO639_3Char{{"???", "eng", "ger", "fre", "spa"}};

// ---- HTML ------------------------------------------------------------------

// The HTML 4 character entity reference of the Latin-1 character 160 + k,
// for k = 0..95, complete with '&' and ';' ("&nbsp;" ... "&yuml;"); at most 8
// characters.
inline constexpr TRangeArray<ShortString<8>, 0, 95> HTMLLat1Entities{{
    "&nbsp;",   "&iexcl;",  "&cent;",   "&pound;",  "&curren;", "&yen;",    // 160
    "&brvbar;", "&sect;",   "&uml;",    "&copy;",   "&ordf;",   "&laquo;",  // 166
    "&not;",    "&shy;",    "&reg;",    "&macr;",   "&deg;",    "&plusmn;", // 172
    "&sup2;",   "&sup3;",   "&acute;",  "&micro;",  "&para;",   "&middot;", // 178
    "&cedil;",  "&sup1;",   "&ordm;",   "&raquo;",  "&frac14;", "&frac12;", // 184
    "&frac34;", "&iquest;", "&Agrave;", "&Aacute;", "&Acirc;",  "&Atilde;", // 190
    "&Auml;",   "&Aring;",  "&AElig;",  "&Ccedil;", "&Egrave;", "&Eacute;", // 196
    "&Ecirc;",  "&Euml;",   "&Igrave;", "&Iacute;", "&Icirc;",  "&Iuml;",   // 202
    "&ETH;",    "&Ntilde;", "&Ograve;", "&Oacute;", "&Ocirc;",  "&Otilde;", // 208
    "&Ouml;",   "&times;",  "&Oslash;", "&Ugrave;", "&Uacute;", "&Ucirc;",  // 214
    "&Uuml;",   "&Yacute;", "&THORN;",  "&szlig;",  "&agrave;", "&aacute;", // 220
    "&acirc;",  "&atilde;", "&auml;",   "&aring;",  "&aelig;",  "&ccedil;", // 226
    "&egrave;", "&eacute;", "&ecirc;",  "&euml;",   "&igrave;", "&iacute;", // 232
    "&icirc;",  "&iuml;",   "&eth;",    "&ntilde;", "&ograve;", "&oacute;", // 238
    "&ocirc;",  "&otilde;", "&ouml;",   "&divide;", "&oslash;", "&ugrave;", // 244
    "&uacute;", "&ucirc;",  "&uuml;",   "&yacute;", "&thorn;",  "&yuml;",   // 250
}};

// ---- CSV delimiters ----------------------------------------------------------

// The delimiter character of each TCSVDelimiters value: csvUnknown has the
// character with code 0, then ';', ',', ':' and the tab (code 9). An index
// outside the enumeration reads code 0.
inline constexpr TRangeArray<Char, csvUnknown, csvTab> CSVDelimiters{
    {u'\0', u';', u',', u':', u'\t'}};

// The delimiter kind of a character: csvSemicolon, csvComma, csvColon or
// csvTab when `Delim` is that delimiter (checked in this order); csvUnknown
// for any other character, the character with code 0 included.
TCSVDelimiters ResolveCSVDelimiter(Char Delim);

// ---- XML names of enumeration values ------------------------------------------

inline constexpr std::array<std::u16string_view, 3> xmlVerticalAlignment = {
    u"vaTop", u"vaCenter", u"vaBottom"};
inline constexpr std::array<std::u16string_view, 3> xmlAlignment = {
    u"taLeftJustify", u"taRightJustify", u"taCenter"};
inline constexpr std::array<std::u16string_view, 3> xmlBkgFill = {
    u"bfSimple", u"bfStretch", u"bfTile"};
inline constexpr std::array<std::u16string_view, 3> xmlBoundingBox = {
    u"bbNone", u"bbFrame", u"bbFaces"};
inline constexpr std::array<std::u16string_view, 2> xmlColorScheme = {
    u"csBWG", u"csSystem"};
inline constexpr std::array<std::u16string_view, 5> xmlFigType = {
    u"ftNoFigs", u"ftNum", u"ftTime", u"ftDateTime", u"ftUserText"};
inline constexpr std::array<std::u16string_view, 4> xmlScaleType = {
    u"sctXB", u"sctXT", u"sctYL", u"sctYR"};
inline constexpr std::array<std::u16string_view, 3> xmlYearLength = {
    u"ylNone", u"ylYY", u"ylYYYY"};
inline constexpr std::array<std::u16string_view, 3> xmlDateOrder = {
    u"doMMDDYY", u"doDDMMYY", u"doYYMMDD"};
inline constexpr std::array<std::u16string_view, 4> xmlDateForTime = {
    u"dtNone", u"dtOnePerChart", u"dtOnePerDay", u"dtAllTicks"};
inline constexpr std::array<std::u16string_view, 2> xmlShadowStyle = {
    u"ssFlying", u"ssBox"};
inline constexpr std::array<std::u16string_view, 6> xmlFrameStyle = {
    u"fsNone", u"fsSimple", u"fsLowered", u"fsRaised", u"fsEmbossed", u"fsEngraved"};
inline constexpr std::array<std::u16string_view, 3> xmlTimeFormat = {
    u"tfHHMMSS", u"tfHHhMM", u"tfAMPM"};
inline constexpr std::array<std::u16string_view, 4> xmlDirection = {
    u"dirUpward", u"dirDownward", u"dirLeftward", u"dirRightward"};
inline constexpr std::array<std::u16string_view, 5> xmlLanguage = {
    u"lgUnknown", u"lgEnglish", u"lgGerman", u"lgFrench", u"lgSpanish"};
// "bool" is lower case, unlike the enumeration value Bool.
inline constexpr std::array<std::u16string_view, 7> xmlVarKind = {
    u"rnum", u"dnum", u"snum", u"inum", u"lnum", u"bool", u"strg"};
inline constexpr std::array<std::u16string_view, 4> xmlMouseBoxState = {
    u"msNormal", u"msFirstCorner", u"msRectDraw", u"msFinished"};
inline constexpr std::array<std::u16string_view, 19> xmlMouseActMode = {
    u"maNone",        u"maPan",         u"maPanHoriz",   u"maPanVert",
    u"maPanGrid",     u"maRubberBand",  u"maZoom",       u"maZoomWind",
    u"maZoomWindPos", u"maZoomDrag",    u"maDragCrossH", u"maDragLabel",
    u"maRotate",      u"maRotAndZoom",  u"maRotXOnly",   u"maRotZOnly",
    u"maSelectRect",  u"maDrawMTrace",  u"maZoomPanColors"};
inline constexpr std::array<std::u16string_view, 2> xmlZoomState = {
    u"zsNormal", u"zsDrawWin"};
inline constexpr std::array<std::u16string_view, 6> xmlCrossHMode = {
    u"chOff", u"chHoriz", u"chVert", u"chBoth", u"chCrossBox", u"chBox"};
inline constexpr std::array<std::u16string_view, 5> xmlTxtLblMode = {
    u"tlOff", u"tlsimple", u"tlBox", u"tlUnderline", u"tlShadow"};
inline constexpr std::array<std::u16string_view, 4> xmlTxtLblAttachMode = {
    u"tlamNone", u"tlamXOnly", u"tlamYOnly", u"tlamBoth"};
inline constexpr std::array<std::u16string_view, 4> xmlFontStyle = {
    u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"};

// The XML name of enumeration value `value` in `table`; the empty view when
// the value lies outside the table (a corrupted or foreign value), so that a
// bad value never reads past the table.
template <std::size_t K>
constexpr std::u16string_view XmlName(const std::array<std::u16string_view, K>& table,
                                      std::int64_t value) {
  return (value >= 0 && static_cast<std::size_t>(value) < K)
             ? table[static_cast<std::size_t>(value)]
             : std::u16string_view();
}

// The enumeration value whose XML name is `name` (compared exactly, letter
// case included), or -1 when the table has no such name.
template <std::size_t K>
constexpr int XmlValueOf(const std::array<std::u16string_view, K>& table,
                         std::u16string_view name) {
  for (std::size_t i = 0; i < K; ++i) {
    if (table[i] == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace qmx

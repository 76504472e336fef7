#include "qmx/foundation/tables.h"

namespace qmx {

// Each XML name table has exactly one name per value of its enumeration.
static_assert(xmlVerticalAlignment.size() == vaBottom + 1);
static_assert(xmlAlignment.size() == taCenter + 1);
static_assert(xmlBkgFill.size() == bfTile + 1);
static_assert(xmlBoundingBox.size() == bbFaces + 1);
static_assert(xmlColorScheme.size() == csSystem + 1);
static_assert(xmlFigType.size() == ftUserText + 1);
static_assert(xmlScaleType.size() == sctYR + 1);
static_assert(xmlYearLength.size() == ylYYYY + 1);
static_assert(xmlDateOrder.size() == doYYMMDD + 1);
static_assert(xmlDateForTime.size() == dtAllTicks + 1);
static_assert(xmlShadowStyle.size() == ssBox + 1);
static_assert(xmlFrameStyle.size() == fsEngraved + 1);
static_assert(xmlTimeFormat.size() == tfAMPM + 1);
static_assert(xmlDirection.size() == dirRightward + 1);
static_assert(xmlLanguage.size() == lgSpanish + 1);
static_assert(xmlVarKind.size() == strg + 1);
static_assert(xmlMouseBoxState.size() == msFinished + 1);
static_assert(xmlMouseActMode.size() == maZoomPanColors + 1);
static_assert(xmlZoomState.size() == zsDrawWin + 1);
static_assert(xmlCrossHMode.size() == chBox + 1);
static_assert(xmlTxtLblMode.size() == tlShadow + 1);
static_assert(xmlTxtLblAttachMode.size() == tlamBoth + 1);
static_assert(xmlFontStyle.size() == fsStrikeOut + 1);

TCSVDelimiters ResolveCSVDelimiter(Char Delim) {
  // The order matters only if two kinds ever shared a character: the first
  // match wins. csvUnknown is never matched, so code 0 is "unknown" as well.
  for (TCSVDelimiters kind : {csvSemicolon, csvComma, csvColon, csvTab}) {
    if (CSVDelimiters[kind] == Delim) return kind;
  }
  return csvUnknown;
}

}  // namespace qmx

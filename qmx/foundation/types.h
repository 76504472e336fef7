// The shared vocabulary of the library: scalar types, records, dynamic
// arrays, fixed buffers, enumerations and callback types.
//
// Enumerations are numbered from 0 in the order declared; their value names
// are part of the interface because several are written to files under these
// names (see the XML name tables in tables.h). Dynamic arrays are 0-based
// std::vectors; multi-dimensional ones are vectors of vectors whose rows may
// differ in length. An array the library fills or returns belongs to the
// caller.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "qmx/platform/component.h"
#include "qmx/platform/events.h"
#include "qmx/platform/graphics_types.h"
#include "qmx/platform/scalar_types.h"
#include "qmx/platform/string.h"
#include "qmx/platform/variant.h"  // TVariantArray

namespace qmx {

// ---- Scalars --------------------------------------------------------------

// Integer, Word, Byte, Boolean, Single, Double, Extended and TBytes: the
// platform's (qmx/platform/scalar_types.h), offered here under the same
// names. TColor, TPoint, TRect, TAlignment, TFontStyle and TPenStyle come
// from qmx/platform/graphics_types.h likewise.

// ---- Records --------------------------------------------------------------

struct TPointDouble {
  Double X = 0;
  Double Y = 0;
  friend constexpr bool operator==(const TPointDouble&, const TPointDouble&) = default;
};

// Left, Top, Right, Bottom; the same four values read as the two corners
// TopLeft (Left, Top) and BottomRight (Right, Bottom).
struct TRectDouble {
  Double Left = 0;
  Double Top = 0;
  Double Right = 0;
  Double Bottom = 0;

  constexpr TPointDouble TopLeft() const { return {Left, Top}; }
  constexpr TPointDouble BottomRight() const { return {Right, Bottom}; }
  constexpr void SetTopLeft(TPointDouble p) { Left = p.X; Top = p.Y; }
  constexpr void SetBottomRight(TPointDouble p) { Right = p.X; Bottom = p.Y; }
  friend constexpr bool operator==(const TRectDouble&, const TRectDouble&) = default;
};

struct TColoredPoint {
  Double X = 0;
  Double Y = 0;
  Word Flag = 0;
  TColor Color = 0;
  friend constexpr bool operator==(const TColoredPoint&, const TColoredPoint&) = default;
};

struct TCellPosition4D {
  Integer X = 0;
  Integer Y = 0;
  Integer L = 0;
  Integer T = 0;
  friend constexpr bool operator==(const TCellPosition4D&, const TCellPosition4D&) = default;
};

using TQuad = std::array<TPoint, 4>;

// ---- Dynamic arrays -------------------------------------------------------

using TIntArray = std::vector<Integer>;
using TInt2DArray = std::vector<TIntArray>;
using TInt3DArray = std::vector<TInt2DArray>;
using TInt4DArray = std::vector<TInt3DArray>;
using TSingleArray = std::vector<Single>;
using TDoubleArray = std::vector<Double>;
using TDouble2DArray = std::vector<TDoubleArray>;
using TDouble3DArray = std::vector<TDouble2DArray>;
using TDouble4DArray = std::vector<TDouble3DArray>;
using TBoolArray = std::vector<Boolean>;
using TBool2DArray = std::vector<TBoolArray>;
using TStrArray = std::vector<String>;
using TPDblArray = std::vector<TPointDouble>;
// TVariantArray (std::vector<Variant>) is declared with the variant value.

// ---- Fixed buffers --------------------------------------------------------

using TBuf4096 = std::array<Byte, 4096>;
using TBuf16K = std::array<Byte, 16384>;
// A view of raw bytes; it never owns them.
using TDataBuffer = std::span<Byte>;

// ---- Enumerations ---------------------------------------------------------

enum TTriState : Byte { tsFalse, tsTrue, tsUndefined };
enum TBkgFill : Byte { bfSimple, bfStretch, bfTile };
enum TBoundingBox : Byte { bbNone, bbFrame, bbFaces };
enum TColorScheme : Byte { csBWG, csSystem };
// Decimal-separator codes of the number scanners: 0 system, 1 point,
// 2 comma, 3 both.
enum TDecPSep : Byte { dsSystem, dsDot, dsComma, dsBoth };
enum TFigType : Byte { ftNoFigs, ftNum, ftTime, ftDateTime, ftUserText };
enum TScaleType : Byte { sctXB, sctXT, sctYL, sctYR };
enum TVerticalAlignment : Byte { vaTop, vaCenter, vaBottom };
enum TYearLength : Byte { ylNone, ylYY, ylYYYY };
enum TDateOrder : Byte { doMMDDYY, doDDMMYY, doYYMMDD };
enum TDateForTime : Byte { dtNone, dtOnePerChart, dtOnePerDay, dtAllTicks };
enum TShadowStyle : Byte { ssFlying, ssBox };
enum TFrameStyle : Byte { fsNone, fsSimple, fsLowered, fsRaised, fsEmbossed, fsEngraved };
enum TTimeFormat : Byte { tfHHMMSS, tfHHhMM, tfAMPM };
enum TDirection : Byte { dirUpward, dirDownward, dirLeftward, dirRightward };
enum TOrientation : Byte { orVert, orHoriz };
enum TAxis : Byte { atXAxis, atYAxis, atZAxis };
enum TDims : Byte { dimX, dimY, dimL, dimT };
enum TCrossHMode : Byte { chOff, chHoriz, chVert, chBoth, chCrossBox, chBox };
enum TTxtLblAttachMode : Byte { tlamNone, tlamXOnly, tlamYOnly, tlamBoth };
enum TTxtLblMode : Byte { tlOff, tlsimple, tlBox, tlUnderline, tlShadow };
enum TDegreeFormat : Byte { dfDeg, dfDegMin, dfDegMinSec, dfNumeric };
enum TCSVDelimiters : Byte { csvUnknown, csvSemicolon, csvComma, csvColon, csvTab };
enum TZoomPanMode : Byte { zpmPan, zpmColZoomLeft, zpmColZoomRight };
enum TLanguage : Byte { lgUnknown, lgEnglish, lgGerman, lgFrench, lgSpanish };
enum TVarKind : Byte { rnum, dnum, snum, inum, lnum, Bool, strg };
enum TMouseBoxState : Byte { msNormal, msFirstCorner, msRectDraw, msFinished };
enum TMouseActMode : Byte {
  maNone, maPan, maPanHoriz, maPanVert, maPanGrid, maRubberBand, maZoom,
  maZoomWind, maZoomWindPos, maZoomDrag, maDragCrossH, maDragLabel, maRotate,
  maRotAndZoom, maRotXOnly, maRotZOnly, maSelectRect, maDrawMTrace,
  maZoomPanColors
};
enum TZoomState : Byte { zsNormal, zsDrawWin };

// ---- Callback types -------------------------------------------------------
// Method callbacks are std::function values that may be empty (FireEvent
// does nothing then); bind an object with a capturing lambda or MethodEvent.
// TNotifyEvent is declared with the object model (platform/events.h).

using TOnPercentDoneEvent = std::function<void(TObject* Sender, Integer PercentDone)>;
// The handler sets Abort to true to request an abort.
using TOnCheckAbortEvent = std::function<void(TObject* Sender, Boolean& Abort)>;
using TSortExchgEvent = std::function<void(TObject* Sender, Byte ExchgWhat, Integer index1,
                                           Integer index2, Integer first, Integer last)>;
using TZoomPanEvent = std::function<void(TObject* Sender)>;
using TSelectRectEvent = std::function<void(TObject* Sender, Integer Layer, Double LoX,
                                            Double LoY, Double HiX, Double HiY)>;
using TOnRubberBandActionEvent = std::function<void(TObject* Sender, TPoint APoint)>;

// Procedure pointers; plain functions convert to them.
using FeedBackProcType = std::function<void(Double StateCnt)>;
using TFeedbackProc = std::function<void(TObject* Sender, Double StateCnt, Double PercentDone)>;

}  // namespace qmx

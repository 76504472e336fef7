// TFeatureMatrix: a table of objects described by typed features, and its
// text file.
//
// Each feature (a column) has a description, `TFeatProps`: a number of the
// caller's choosing, a name, a kind, a comment, preset values, a sorted
// flag and a reference the caller may attach. Each object (a row) has one
// value per feature. Every value is kept as text; the feature's kind decides
// which texts a write accepts and how the typed accessors read them:
//
//   kind          accepted text                             default text
//   fkUndefined   none (reading or writing text raises)     empty
//   fkInteger     a decimal integer (IsIntText) or empty    "0"
//   fkDouble      text beginning with a number or empty     "0"
//   fkString      any text                                  empty
//   fkTriState    "true", "false" or empty, any case        empty
//
// Features and objects are numbered from 1. Reads outside the counts give a
// neutral value (empty text, 0, tsUndefined) and writes outside them are
// ignored, without error and without notification. Errors raise
// EQMXDStructError with the text 'Component "<Name>": <what>', and nothing
// is stored when one is raised. `OnChange` fires after each change that
// stores something (see each operation for how often).
//
// The file (Save, Load and the open-file forms) is line-oriented 8-bit text
// with CR LF line ends:
//   #featdef N 1                 N features, format version 1
//   i fplFeatNum <number>        six lines per feature i = 1..N:
//   i fplFeatName <name>           fplFeatNum, fplFeatName, fplFeatKind,
//   i fplFeatKind fkInteger        fplComment, fplPresets, fplSorted
//   ...                            (TRUE or FALSE)
//   #featvals N M                N features, M objects
//   f o <value>                  one line per non-empty value, object by object
//   #featend
// The reader accepts keywords in any letter case, lines not starting with
// '#' as comments outside the sections, property lines in any order and
// extra blanks; values lose leading and trailing blanks.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/events.h"
#include "qmx/platform/short_string.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"

namespace qmx {

// The kind of a feature. A kind byte outside 0..4 arises only from a file
// whose kind name is unknown (the reader stores 255); such a feature takes
// any text, like a string feature, but has no default text.
enum TFeatKind : Byte { fkUndefined, fkInteger, fkDouble, fkString, fkTriState };

// The names of the kinds, indexed by TFeatKind.
inline constexpr std::array<StringView, 5> FEATKINDIDS = {u"undefined", u"integer", u"double", u"string",
                                                          u"tristate"};

// The description of one feature.
struct TFeatProps {
  Integer FeatNum = 0;            // a number chosen by the caller
  ShortString<20> FeatName;       // the feature's name
  TFeatKind FeatKind = fkUndefined;
  ShortString<60> Comment;        // free comment
  String PresetValues;            // free text kept with the feature
  Boolean Sorted = false;         // free flag
  void* GUIElem = nullptr;        // the caller's reference; never used or saved here
};

// Sets `FeatProps` to number 0, name "undefined", kind fkUndefined, empty
// comment and presets, Sorted False and no GUIElem.
void ClearFeatProps(TFeatProps& FeatProps);

class TFeatureMatrix : public TComponent {
 public:
  // No features, no objects, OnChange unassigned.
  explicit TFeatureMatrix(TComponent* owner = nullptr);
  ~TFeatureMatrix() override;

  // Copies another TFeatureMatrix: both counts, every description (presets
  // and GUIElem included), every value and the OnChange handler, without
  // notifying. Other sources go to the inherited protocol (EConvertError).
  void Assign(const TPersistent& source) override;
  // Fills `dest` when it is a TFeatureMatrix; otherwise the inherited protocol.
  void AssignTo(TPersistent& dest) const override;

  // Calls OnChange with this matrix as sender when it is set.
  void Changed();

  // Fired after changes; see each operation.
  TNotifyEvent OnChange;

  // ---- Counts -------------------------------------------------------------

  Integer NFeatures() const { return FNFeats; }
  // Sets the number of features: new features get all-zero descriptions
  // (number 0, empty name, fkUndefined) and empty values; features beyond n
  // are dropped. Notifies. A negative n is ignored (nothing changes, no
  // notification). Raises EQMXDStructError ("Component "<Name>": out of
  // memory") and keeps everything when the storage cannot be obtained.
  void SetNFeatures(Integer n);
  Integer NObjects() const { return FNObjs; }
  // Sets the number of objects: new objects have empty values, objects
  // beyond n are dropped. Notifies; negative n and storage as SetNFeatures.
  void SetNObjects(Integer n);
  // Sets both counts; True and one notification on success. False without
  // notification, everything kept, for a negative count or when the storage
  // cannot be obtained.
  Boolean Resize(Integer NFeats, Integer NObjs);

  // No features and no objects; notifies.
  void Clear();

  // ---- Descriptions -------------------------------------------------------

  // A copy of the description of feature fix; outside 1..NFeatures a record
  // prepared by ClearFeatProps (name "undefined").
  TFeatProps GetFeatProps(Integer fix) const;
  // Stores a copy of `props` and notifies; ignored outside 1..NFeatures.
  // Changing the kind neither checks nor converts the stored values.
  void SetFeatProps(Integer fix, const TFeatProps& props);

  // The first feature whose name equals `Name` with A-Z folded, or -1.
  Integer FindFeatName(StringView Name) const;
  // The first feature whose FeatNum is `Num`, or -1.
  Integer FindFeatNum(Integer Num) const;

  // ---- Values -------------------------------------------------------------

  // The stored text. Raises 'feature <fix> is undefined' for an fkUndefined
  // feature; "" outside the counts.
  String GetFeatValStr(Integer fix, Integer obj) const;
  // Stores `text` after checking it against the kind, then notifies:
  // fkUndefined raises 'feature <fix> is undefined'; fkInteger takes "" or
  // an IsIntText text ('feature value "<text>" is not a valid integer
  // number' otherwise); fkDouble takes "" or an IsNumText text ('... is not
  // a valid floating point number'); fkTriState takes "true", "false" or ""
  // in any letter case ('... is not a valid tri-state value'); fkString and
  // a kind byte outside 0..4 take any text. Ignored outside the counts.
  void SetFeatValStr(Integer fix, Integer obj, StringView text);

  // The stored text as a 64-bit integer, whatever the kind. Raises 'feature
  // is not an integer' unless the text passes IsIntText (so also for ""),
  // and EConvertError from StrToInt64 beyond the 64-bit range. 0 outside.
  std::int64_t GetFeatValInt(Integer fix, Integer obj) const;
  // Stores the decimal text of `value` and notifies. Raises 'feature is not
  // of numeric or string type' for fkUndefined and fkTriState.
  void SetFeatValint(Integer fix, Integer obj, std::int64_t value);

  // The stored text as a Double, whatever the kind. Raises 'feature is not a
  // floating point number' unless the text passes IsNumText, and the
  // EConvertError of StrToFloat when it is not a number for that conversion
  // ("12abc", or "1.5" while FormatSettings' separator is ','). 0 outside.
  Double GetFeatValDouble(Integer fix, Integer obj) const;
  // Stores FloatToStr(value) and notifies. Raises 'feature is not a floating
  // point or string type' unless the kind is fkDouble or fkString.
  void SetFeatValDouble(Integer fix, Integer obj, Double value);

  // The stored text as a tri-state, whatever the kind: "true" tsTrue,
  // "false" tsFalse, "" tsUndefined (any letter case). Raises 'feature is not
  // a tri-state value' for any other text. tsUndefined outside.
  TTriState GetFeatValTriState(Integer fix, Integer obj) const;
  // Stores "true", "false" or "" and notifies. Raises 'feature is not a
  // tri-state or string type' unless the kind is fkTriState or fkString.
  void SetFeatValTriState(Integer fix, Integer obj, TTriState value);

  // The default indexed property: GetFeatValStr / SetFeatValStr.
  String FeatVal(Integer fix, Integer obj) const { return GetFeatValStr(fix, obj); }

  // Writes one value into every object of feature fix and notifies once;
  // returns True, also when there are no objects. Returns False and does
  // nothing when fix is outside 1..NFeatures.
  //   text:      the checks of SetFeatValStr, except that fkInteger and
  //              fkDouble refuse "" too;
  //   integer:   raises 'feature <fix> is not an integer number' unless fkInteger;
  //   Double:    raises 'feature <fix> is not floating point number' unless fkDouble;
  //   tri-state: raises 'feature <fix> is not a tri-state value' unless fkTriState.
  Boolean Fill(Integer fix, StringView FeatVal);
  Boolean Fill(Integer fix, const Char* FeatVal) { return Fill(fix, StringView(FeatVal)); }
  Boolean Fill(Integer fix, std::int64_t FeatVal);
  Boolean Fill(Integer fix, Double FeatVal);
  Boolean Fill(Integer fix, TTriState FeatVal);
  // Other integer types are integers (Fill(1, 5) is not ambiguous).
  template <class T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, bool>) && (!std::is_same_v<T, std::int64_t>) &&
             (!std::is_same_v<T, Char>) && (!std::is_same_v<T, char>)
  Boolean Fill(Integer fix, T FeatVal) {
    return Fill(fix, static_cast<std::int64_t>(FeatVal));
  }

  // ---- Structure ----------------------------------------------------------

  // Every value := its kind's default text ("0" for fkInteger and fkDouble,
  // empty otherwise; a kind byte outside 0..4 keeps its values), object by
  // object, notifying after each object.
  void ResetToDefault();
  // The default texts for object obj / feature feat; one notification.
  // Ignored outside the counts.
  void ClearObject(Integer obj);
  void ClearFeature(Integer feat);
  // Inserts an object before obj (1..NObjects): NObjects grows (notifies),
  // the following objects move up, the new object gets the default texts
  // (ClearObject, notifies; empty for a kind byte outside 0..4), then one
  // more notification. Ignored otherwise: append with SetNObjects.
  void InsertObject(Integer obj);
  // Deletes object obj (1..NObjects); the following objects move down;
  // notifies once. Ignored otherwise.
  void RemoveObject(Integer obj);
  // Copies every value of object Source to object Target and notifies;
  // ignored unless both are in 1..NObjects.
  void CopyObject(Integer Source, Integer Target);
  // Inserts an undefined feature (ClearFeatProps, empty values) before feat
  // (1..NFeatures + 1): NFeatures grows (notifies), the following features
  // move up, then one more notification. Ignored otherwise.
  void InsertFeature(Integer feat);

  // ---- File ---------------------------------------------------------------

  // Writes the matrix into `f`, open for writing, at its current position
  // (the file stays open). Before writing anything, raises EQMXDStructError
  // when a value, name, comment or preset holds a CR or LF (such a text
  // would split its line and corrupt the file). A kind byte outside 0..4 is
  // written as "fkUnknown", which reads back as 255. I/O errors raise the
  // TextFile's EInOutError.
  void SaveToOpenFile(TextFile& f) const;
  // Creates or replaces the file `FName` with the matrix. The text goes to a
  // new file beside it first, which is flushed to disk and then renamed over
  // `FName` in one step, so a failure halfway never damages an existing
  // file; the new file is removed again. Raises as SaveToOpenFile (nothing
  // is created then), and EInOutError on I/O errors, among them 5 when an
  // existing `FName` cannot be written.
  void Save(StringView FName) const;

  // Clears the matrix (notifies) and reads it from `f`, open for reading,
  // from its current position up to the end of the value section or the
  // end of the file; notifies once more at the end. Returns 0 when a
  // definition or value section was read, -1 when none was found, -2 on a
  // read error: a malformed number, a negative or oversized count, a
  // feature or object number outside the declared counts, a definition
  // section that ends early, or an I/O error. The matrix then holds what was
  // read before the error.
  Integer LoadFromOpenFile(TextFile& f);
  // Reads the file `FName`: 0 success, -1 the file does not exist (the
  // matrix is left unchanged, no notification), -2 no feature data in the
  // file, -3 error while reading (see LoadFromOpenFile). Raises EInOutError
  // when the file exists but cannot be opened. The file's text is
  // Windows-1252 unless `encoding` says UTF-8 (whose byte-order mark at the
  // start is skipped).
  Integer Load(StringView FName, TTextEncoding encoding = teCp1252);

 private:
  // Resizes storage without notifying; false (and nothing changed) when
  // the storage cannot be obtained.
  bool ResizeStorage(Integer nFeats, Integer nObjs);
  bool InRange(Integer fix, Integer obj) const {
    return fix >= 1 && fix <= FNFeats && obj >= 1 && obj <= FNObjs;
  }
  std::size_t CellIndex(Integer fix, Integer obj) const {
    return static_cast<std::size_t>(obj - 1) * static_cast<std::size_t>(FNFeats) + static_cast<std::size_t>(fix - 1);
  }
  // The objects that have value slots (see FFeatVals).
  Integer StoredObjects() const {
    return FNFeats == 0 ? 0 : static_cast<Integer>(FFeatVals.size() / static_cast<std::size_t>(FNFeats));
  }
  // Gives objects 1..obj their value slots; false when the storage cannot
  // be obtained (nothing changed then).
  bool StoreObjects(Integer obj);
  // A value to write: the object gets its slots first (raises the out-of-
  // memory error when it cannot).
  String& Cell(Integer fix, Integer obj) {
    if (obj > StoredObjects() && !StoreObjects(obj)) RaiseOutOfMemory();
    return FFeatVals[CellIndex(fix, obj)];
  }
  // A value to read: an object without slots has only empty values.
  const String& Cell(Integer fix, Integer obj) const {
    const std::size_t ix = CellIndex(fix, obj);
    return ix < FFeatVals.size() ? FFeatVals[ix] : EmptyValue();
  }
  static const String& EmptyValue();
  // Calls `action` with every value of feature fix, object by object.
  template <class Action>
  void ForFeature(Integer fix, Action action) {
    for (Integer o = 1; o <= FNObjs; ++o) action(Cell(fix, o));
  }
  TFeatKind KindOf(Integer fix) const { return FFeatProps[static_cast<std::size_t>(fix - 1)].FeatKind; }
  // Raises the matching error when `text` may not be stored in feature fix;
  // `fillRules` applies the stricter checks of Fill.
  void CheckText(Integer fix, StringView text, bool fillRules) const;
  // Sets the default text of every feature for object obj (no notification).
  void SetDefaults(Integer obj);
  // Raises when a text of the matrix holds a line break (see SaveToOpenFile).
  void CheckSavable() const;
  // Writes the file layout; the texts have been checked.
  void WriteTo(TextFile& f) const;
  // The definition and value sections of LoadFromOpenFile; false on a read
  // error.
  bool ReadDefinitions(TextFile& f, StringView header);
  bool ReadValues(TextFile& f, StringView header);
  [[noreturn]] void RaiseOutOfMemory() const;

  Integer FNFeats = 0;
  Integer FNObjs = 0;
  std::vector<TFeatProps> FFeatProps;
  // The values object by object: those of object o are the FNFeats entries
  // from (o - 1) * FNFeats on. Whole objects move at once (insert, remove),
  // and the file is written and read in memory order. Only objects 1 up to
  // the last one ever written have slots; the rest of the FNObjs objects
  // hold empty values without storage, so that a large matrix costs memory
  // only for the objects that were given values, and a file's header alone
  // (its counts) costs nothing.
  std::vector<String> FFeatVals;
};

}  // namespace qmx

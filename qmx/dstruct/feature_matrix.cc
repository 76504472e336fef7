/*
 * Keeps a table of text values, one for each feature of each object, together with one description
 * (TFeatProps) per feature and a change event. Values live in one flat vector, FNFeats slots per
 * object and object after object. Only the leading objects that have been written have slots, and
 * ResizeStorage and StoreObjects keep that layout. Setters check text against the feature's kind
 * through CheckText and call Changed, which raises OnChange. Feature and object indices are
 * 1-based, out-of-range indices are ignored, and errors go through RaiseError with
 * EQMXDStructError.
 */
#include "qmx/dstruct/feature_matrix.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "qmx/dstruct/internal/numeric_text.h"
#include "qmx/platform/conversions.h"
#include "qmx/platform/exceptions.h"
#include "qmx/strings/format.h"

namespace qmx {

namespace {

// Builds messages of the form "feature <fix> <what>".
String FeatureText(Integer fix, StringView what) {
  String s = u"feature ";
  s += IntToStr(fix);
  s += u' ';
  s += what;
  return s;
}

// Builds a message that quotes the rejected value.
String ValueText(StringView value, StringView what) {
  String s = u"feature value \"";
  s += value;
  s += u"\" ";
  s += what;
  return s;
}

// Empty text passes as well as "true" and "false" in any ASCII case.
bool IsTriStateText(StringView text) {
  const String folded = AsciiLowerCase(text);
  return folded.empty() || folded == u"true" || folded == u"false";
}

// The text ResetToDefault and its relatives store for a kind; nullptr for a
// kind byte outside 0..4, whose values are left alone.
const String* DefaultTextOf(TFeatKind kind) {
  // Static locals, so the returned pointers stay valid after the call.
  static const String kZero(u"0");
  static const String kEmpty;
  switch (kind) {
    case fkInteger:
    case fkDouble: return &kZero;
    case fkUndefined:
    case fkString:
    case fkTriState: return &kEmpty;
  }
  return nullptr;
}

}  // namespace

// Gives a blank description: no number, name "undefined", kind undefined, no preset values and no
// GUI element.
void ClearFeatProps(TFeatProps& FeatProps) {
  FeatProps.FeatNum = 0;
  FeatProps.FeatName = ShortString<20>("undefined");
  FeatProps.FeatKind = fkUndefined;
  FeatProps.Comment = ShortString<60>();
  FeatProps.PresetValues.clear();
  FeatProps.Sorted = false;
  FeatProps.GUIElem = nullptr;
}

TFeatureMatrix::TFeatureMatrix(TComponent* owner) : TComponent(owner) {}

TFeatureMatrix::~TFeatureMatrix() = default;

// Takes descriptions, values, both counts and the OnChange handler from another matrix, and does
// not raise OnChange itself; any other source goes to TPersistent.
void TFeatureMatrix::Assign(const TPersistent& source) {
  const auto* src = dynamic_cast<const TFeatureMatrix*>(&source);
  if (src == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  if (src == this) return;
  // Copies first, so that a failure leaves this matrix as it was.
  std::vector<TFeatProps> props = src->FFeatProps;
  std::vector<String> values = src->FFeatVals;
  TNotifyEvent handler = src->OnChange;
  // The copies are all made by now, and swapping vectors does not throw, so the matrix is either
  // fully replaced or left as it was.
  FFeatProps.swap(props);
  FFeatVals.swap(values);
  OnChange.swap(handler);
  FNFeats = src->FNFeats;
  FNObjs = src->FNObjs;
}

// Another matrix takes the copy through its own Assign; other targets go to TPersistent.
void TFeatureMatrix::AssignTo(TPersistent& dest) const {
  if (auto* target = dynamic_cast<TFeatureMatrix*>(&dest)) {
    target->Assign(*this);
    return;
  }
  TPersistent::AssignTo(dest);
}

void TFeatureMatrix::Changed() { FireEvent(OnChange, static_cast<TObject*>(this)); }

void TFeatureMatrix::RaiseOutOfMemory() const { RaiseError<EQMXDStructError>(u"out of memory"); }

// ---- Counts ------------------------------------------------------------------

const String& TFeatureMatrix::EmptyValue() {
  // One static empty string returned by reference, so the reference outlives every call.
  static const String empty;
  return empty;
}

// Grows the flat vector so objects 1..obj have slots, and never shrinks it; with FNFeats = 3 and
// obj = 4 there are 12 slots. Allocation failure or an oversized length returns false instead of
// throwing.
bool TFeatureMatrix::StoreObjects(Integer obj) {
  if (obj <= StoredObjects()) return true;
  try {
    FFeatVals.resize(static_cast<std::size_t>(obj) * static_cast<std::size_t>(FNFeats));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Rebuilds the layout for new counts and returns false on negative counts or failed allocation,
// with nothing changed. Example: 2 features, 2 stored objects [a1 b1 a2 b2], grown to 3 features,
// becomes [a1 b1 "" a2 b2 ""]; shrinking to 1 gives [a1 a2].
bool TFeatureMatrix::ResizeStorage(Integer nFeats, Integer nObjs) {
  if (nFeats < 0 || nObjs < 0) return false;
  const auto oldF = static_cast<std::size_t>(FNFeats);
  const auto newF = static_cast<std::size_t>(nFeats);
  const auto newO = static_cast<std::size_t>(nObjs);
  // Only objects that have slots keep them; the others stay without.
  const std::size_t keptO = std::min(static_cast<std::size_t>(StoredObjects()), newO);
  // Everything that needs new storage is obtained before anything moves,
  // so a failure leaves the matrix as it was.
  try {
    std::vector<TFeatProps> props;
    // Only growing the descriptions allocates, so only then is the new vector built up front;
    // shrinking later by resize needs no memory.
    if (newF > oldF) {
      props.reserve(newF);
      props = FFeatProps;
      props.resize(newF);
    }
    if (newF == oldF) {
      // Objects are dropped at the end; added ones get slots when written.
      FFeatVals.resize(std::min(FFeatVals.size(), newF * newO));
    } else {
      std::vector<String> values(newF * keptO);
      const std::size_t keptF = std::min(oldF, newF);
      for (std::size_t o = 0; o < keptO; ++o) {
        // Moves the first keptF values of each kept object into its new row; new slots stay empty.
        std::move(FFeatVals.begin() + static_cast<std::ptrdiff_t>(o * oldF),
                  FFeatVals.begin() + static_cast<std::ptrdiff_t>(o * oldF + keptF),
                  values.begin() + static_cast<std::ptrdiff_t>(o * newF));
      }
      FFeatVals.swap(values);
      if (newF > oldF) {
        FFeatProps.swap(props);
      } else {
        FFeatProps.resize(newF);
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  // The counts change only after the storage has been rebuilt.
  FNFeats = nFeats;
  FNObjs = nObjs;
  return true;
}

// A negative count is ignored, and a failed resize raises an error with nothing changed; OnChange
// fires even when the count stays the same.
void TFeatureMatrix::SetNFeatures(Integer n) {
  if (n < 0) return;
  if (!ResizeStorage(n, FNObjs)) RaiseOutOfMemory();
  Changed();
}

void TFeatureMatrix::SetNObjects(Integer n) {
  if (n < 0) return;
  if (!ResizeStorage(FNFeats, n)) RaiseOutOfMemory();
  Changed();
}

// The same resize, but failure, including negative counts, is returned as false instead of raised.
Boolean TFeatureMatrix::Resize(Integer NFeats, Integer NObjs) {
  if (!ResizeStorage(NFeats, NObjs)) return false;
  Changed();
  return true;
}

// Swapping with empty vectors frees the capacity as well as the elements.
void TFeatureMatrix::Clear() {
  std::vector<TFeatProps>().swap(FFeatProps);
  std::vector<String>().swap(FFeatVals);
  FNFeats = 0;
  FNObjs = 0;
  Changed();
}

// ---- Descriptions ------------------------------------------------------------

TFeatProps TFeatureMatrix::GetFeatProps(Integer fix) const {
  // An index out of range gives a blank description instead of an error.
  if (fix < 1 || fix > FNFeats) {
    TFeatProps cleared;
    ClearFeatProps(cleared);
    return cleared;
  }
  return FFeatProps[static_cast<std::size_t>(fix - 1)];
}

void TFeatureMatrix::SetFeatProps(Integer fix, const TFeatProps& props) {
  if (fix < 1 || fix > FNFeats) return;
  FFeatProps[static_cast<std::size_t>(fix - 1)] = props;
  Changed();
}

// Compares names in ASCII lower case and returns the 1-based index of the first match, or -1 when
// none matches.
Integer TFeatureMatrix::FindFeatName(StringView Name) const {
  const String sought = AsciiLowerCase(Name);
  for (Integer f = 1; f <= FNFeats; ++f) {
    if (AsciiLowerCase(FFeatProps[static_cast<std::size_t>(f - 1)].FeatName.ToString()) == sought) return f;
  }
  return -1;
}

// The first feature with this number, 1-based, or -1.
Integer TFeatureMatrix::FindFeatNum(Integer Num) const {
  for (Integer f = 1; f <= FNFeats; ++f) {
    if (FFeatProps[static_cast<std::size_t>(f - 1)].FeatNum == Num) return f;
  }
  return -1;
}

// ---- Values ------------------------------------------------------------------

void TFeatureMatrix::CheckText(Integer fix, StringView text, bool fillRules) const {
  switch (KindOf(fix)) {
    case fkUndefined: RaiseError<EQMXDStructError>(FeatureText(fix, u"is undefined"));
    case fkInteger:
      if ((fillRules || !text.empty()) && !detail::IsIntText(text)) {
        RaiseError<EQMXDStructError>(ValueText(text, u"is not a valid integer number"));
      }
      return;
    case fkDouble:
      if ((fillRules || !text.empty()) && !detail::IsNumText(text)) {
        RaiseError<EQMXDStructError>(ValueText(text, u"is not a valid floating point number"));
      }
      return;
    case fkTriState:
      if (!IsTriStateText(text)) RaiseError<EQMXDStructError>(ValueText(text, u"is not a valid tri-state value"));
      return;
    case fkString: return;
  }
  // A kind byte outside 0..4 (from a file with an unknown kind name) takes
  // any text, as a string feature does, so that what is written is kept.
}

// An index out of range gives empty text; an undefined feature raises an error instead of giving
// its text.
String TFeatureMatrix::GetFeatValStr(Integer fix, Integer obj) const {
  if (!InRange(fix, obj)) return String();
  if (KindOf(fix) == fkUndefined) RaiseError<EQMXDStructError>(FeatureText(fix, u"is undefined"));
  return Cell(fix, obj);
}

void TFeatureMatrix::SetFeatValStr(Integer fix, Integer obj, StringView text) {
  if (!InRange(fix, obj)) return;
  CheckText(fix, text, false);
  Cell(fix, obj).assign(text);
  Changed();
}

// Checks the stored text, not the feature's kind, so any feature whose text reads as an integer
// gives its value.
std::int64_t TFeatureMatrix::GetFeatValInt(Integer fix, Integer obj) const {
  if (!InRange(fix, obj)) return 0;
  const String& text = Cell(fix, obj);
  if (!detail::IsIntText(text)) RaiseError<EQMXDStructError>(u"feature is not an integer");
  return StrToInt64(text);
}

// Only undefined and tri-state features are refused, so integer, double and string features, and
// unknown kind bytes, take the integer text.
void TFeatureMatrix::SetFeatValint(Integer fix, Integer obj, std::int64_t value) {
  if (!InRange(fix, obj)) return;
  const TFeatKind kind = KindOf(fix);
  if (kind == fkUndefined || kind == fkTriState) {
    RaiseError<EQMXDStructError>(u"feature is not of numeric or string type");
  }
  Cell(fix, obj) = IntToStr(value);
  Changed();
}

Double TFeatureMatrix::GetFeatValDouble(Integer fix, Integer obj) const {
  if (!InRange(fix, obj)) return 0;
  const String& text = Cell(fix, obj);
  if (!detail::IsNumText(text)) RaiseError<EQMXDStructError>(u"feature is not a floating point number");
  return StrToFloat(text);
}

// Only double and string features take the value.
void TFeatureMatrix::SetFeatValDouble(Integer fix, Integer obj, Double value) {
  if (!InRange(fix, obj)) return;
  const TFeatKind kind = KindOf(fix);
  if (kind != fkDouble && kind != fkString) {
    RaiseError<EQMXDStructError>(u"feature is not a floating point or string type");
  }
  Cell(fix, obj) = FloatToStr(value);
  Changed();
}

// Folds the text to lower case first, so any ASCII case of true or false reads as that state.
TTriState TFeatureMatrix::GetFeatValTriState(Integer fix, Integer obj) const {
  if (!InRange(fix, obj)) return tsUndefined;
  const String folded = AsciiLowerCase(Cell(fix, obj));
  if (!folded.empty() && folded != u"true" && folded != u"false") {
    RaiseError<EQMXDStructError>(u"feature is not a tri-state value");
  }
  return StrToTriState(folded);
}

void TFeatureMatrix::SetFeatValTriState(Integer fix, Integer obj, TTriState value) {
  if (!InRange(fix, obj)) return;
  const TFeatKind kind = KindOf(fix);
  if (kind != fkTriState && kind != fkString) {
    RaiseError<EQMXDStructError>(u"feature is not a tri-state or string type");
  }
  Cell(fix, obj) = TriStateToStr(value, 0);
  Changed();
}

// ---- Filling -----------------------------------------------------------------

Boolean TFeatureMatrix::Fill(Integer fix, StringView FeatVal) {
  if (fix < 1 || fix > FNFeats) return false;
  CheckText(fix, FeatVal, true);
  ForFeature(fix, [&](String& v) { v.assign(FeatVal); });
  Changed();
  return true;
}

// Unlike SetFeatValint, only an integer feature accepts this fill.
Boolean TFeatureMatrix::Fill(Integer fix, std::int64_t FeatVal) {
  if (fix < 1 || fix > FNFeats) return false;
  if (KindOf(fix) != fkInteger) RaiseError<EQMXDStructError>(FeatureText(fix, u"is not an integer number"));
  const String text = IntToStr(FeatVal);
  ForFeature(fix, [&](String& v) { v = text; });
  Changed();
  return true;
}

Boolean TFeatureMatrix::Fill(Integer fix, Double FeatVal) {
  if (fix < 1 || fix > FNFeats) return false;
  if (KindOf(fix) != fkDouble) RaiseError<EQMXDStructError>(FeatureText(fix, u"is not floating point number"));
  const String text = FloatToStr(FeatVal);
  ForFeature(fix, [&](String& v) { v = text; });
  Changed();
  return true;
}

Boolean TFeatureMatrix::Fill(Integer fix, TTriState FeatVal) {
  if (fix < 1 || fix > FNFeats) return false;
  if (KindOf(fix) != fkTriState) RaiseError<EQMXDStructError>(FeatureText(fix, u"is not a tri-state value"));
  const String text = TriStateToStr(FeatVal, 0);
  ForFeature(fix, [&](String& v) { v = text; });
  Changed();
  return true;
}

// ---- Structure ---------------------------------------------------------------

void TFeatureMatrix::SetDefaults(Integer obj) {
  for (Integer f = 1; f <= FNFeats; ++f) {
    if (const String* text = DefaultTextOf(KindOf(f))) Cell(f, obj) = *text;
  }
}

// OnChange fires once for each object, not once for the whole reset.
void TFeatureMatrix::ResetToDefault() {
  for (Integer o = 1; o <= FNObjs; ++o) {
    SetDefaults(o);
    Changed();
  }
}

void TFeatureMatrix::ClearObject(Integer obj) {
  if (obj < 1 || obj > FNObjs) return;
  SetDefaults(obj);
  Changed();
}

// Unknown kinds keep their values, but OnChange still fires.
void TFeatureMatrix::ClearFeature(Integer feat) {
  if (feat < 1 || feat > FNFeats) return;
  if (const String* text = DefaultTextOf(KindOf(feat))) {
    ForFeature(feat, [&](String& v) { v = *text; });
  }
  Changed();
}

// obj must already exist, so this cannot append. Example: 2 features and stored objects [A B C],
// inserting at 2: the count becomes 4, StoreObjects adds an empty D, the rotate gives [A D B C],
// and ClearObject writes the defaults.
void TFeatureMatrix::InsertObject(Integer obj) {
  if (obj < 1 || obj > FNObjs) return;
  SetNObjects(FNObjs + 1);
  // The new, empty object after the stored ones moves in front of object
  // obj, so a feature whose kind has no default text starts empty there.
  // Past the stored objects every value is empty already.
  const Integer stored = StoredObjects();
  if (obj <= stored) {
    if (!StoreObjects(stored + 1)) RaiseOutOfMemory();
    const auto nf = static_cast<std::ptrdiff_t>(FNFeats);
    // Moves the new last row, FNFeats slots long, to the front of object obj's row.
    std::rotate(FFeatVals.begin() + (obj - 1) * nf, FFeatVals.end() - nf, FFeatVals.end());
  }
  ClearObject(obj);
  Changed();
}

void TFeatureMatrix::RemoveObject(Integer obj) {
  if (obj < 1 || obj > FNObjs) return;
  const auto nf = static_cast<std::ptrdiff_t>(FNFeats);
  // An object without slots has nothing to erase, so only the count drops.
  if (obj <= StoredObjects()) FFeatVals.erase(FFeatVals.begin() + (obj - 1) * nf, FFeatVals.begin() + obj * nf);
  --FNObjs;
  Changed();
}

// Source equal to Target copies nothing but still raises OnChange.
void TFeatureMatrix::CopyObject(Integer Source, Integer Target) {
  if (Source < 1 || Source > FNObjs || Target < 1 || Target > FNObjs) return;
  for (Integer f = 1; f <= FNFeats; ++f) {
    if (Source == Target) continue;
    // A copy first: giving the target its slots may move the source's.
    String value = std::as_const(*this).Cell(f, Source);
    Cell(f, Target) = std::move(value);
  }
  Changed();
}

// feat may be FNFeats + 1, which appends. SetNFeatures leaves the new description and each stored
// object's new value last, and the rotates move them to place feat: the row [a b] with feat = 1
// goes to [a b ""] and then ["" a b].
void TFeatureMatrix::InsertFeature(Integer feat) {
  if (feat < 1 || feat > FNFeats + 1) return;
  SetNFeatures(FNFeats + 1);
  std::rotate(FFeatProps.begin() + (feat - 1), FFeatProps.end() - 1, FFeatProps.end());
  // In every object the new, empty last value moves to place feat.
  const auto nf = static_cast<std::ptrdiff_t>(FNFeats);
  for (std::ptrdiff_t o = 0; o < StoredObjects(); ++o) {
    const auto row = FFeatVals.begin() + o * nf;
    std::rotate(row + (feat - 1), row + nf - 1, row + nf);
  }
  // The new description starts blank, with kind undefined, as ClearFeatProps sets it.
  ClearFeatProps(FFeatProps[static_cast<std::size_t>(feat - 1)]);
  Changed();
}

}  // namespace qmx

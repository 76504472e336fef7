// TColorArray: a numbered list of colours (a palette), for example for
// mapping data values to colours.
//
// The entries are numbered 1..Size and hold full 32-bit `TColor` values
// (special values included). An array can be filled with one colour or by
// interpolating between anchor colours (optionally in a fixed number of
// bands of constant colour), searched for the entry nearest to a colour,
// copied in ranges from another array, mirrored and inverted, and stored in
// and read from a small text file:
//
//   line 1:   First and Last entry numbers in decimal, one blank between
//             ("1 1000")
//   then:     one line per entry First..Last, eight upper-case hexadecimal
//             digits of its 32-bit value ("00FF0000")
//
// Lines end with CR LF and hold ASCII characters only. Index errors never
// raise (reads clamp to 1..Size, writes outside are ignored) and file errors
// never raise out of the file operations: they answer with false. Every
// change fires `OnChange`.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/events.h"
#include "qmx/platform/graphics_types.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"

namespace qmx {

class TColorArray : public TComponent {
 public:
  // What a file may ask for is bounded by what it holds: every entry line
  // takes at least one byte, so a file of B bytes may ask to read at most B
  // entries (the count First..Last) and to grow the array to at most B
  // entries (Last, when the size is adjusted to the file). A damaged or
  // hostile header thus cannot make the array allocate gigabytes or loop
  // for billions of entries, while every file StoreOnFile writes from entry
  // 1 on loads, however large. Input of unknown size (a pipe) is bounded by
  // kMaxFileEntries instead, one entry per RGB colour.
  static constexpr Integer kMaxFileEntries = 1 << 24;

  // 1000 entries filled from ColorArray_Rainbow. Raises EQMXColArrayError
  // ("not enough memory on heap") when the storage cannot be obtained.
  explicit TColorArray(TComponent* owner = nullptr);

  // The number of entries, always at least 1.
  Integer Size() const { return FNColors; }
  // Resize(value) when value > 0 and differs from Size; otherwise nothing.
  void SetSize(Integer value);
  // Changes the number of entries, keeping entries 1..min(old, new) and
  // making new entries black; then Changed. Returns true without change or
  // event when newSize = Size, false without change when newSize < 1.
  // Raises EQMXColArrayError ("not enough memory") when the storage cannot
  // be obtained; the array keeps its entries then.
  bool Resize(Integer newSize);

  // Entry ix; ix < 1 reads entry 1, ix > Size reads entry Size.
  TColor ColorElem(Integer ix) const;
  TColor GetColorElem(Integer ix) const { return ColorElem(ix); }
  // Stores entry ix and calls Changed; ignored (no event) outside 1..Size.
  void SetColorElem(Integer ix, TColor value);

  // From another TColorArray: copies Size and every entry, without an event;
  // OnChange is not copied. Other sources go to TPersistent (EConvertError).
  void Assign(const TPersistent& source) override;
  // Puts Size and entries into a TColorArray; otherwise EConvertError.
  void AssignTo(TPersistent& dest) const override;

  // Calls OnChange(this) when it is set.
  void Changed();

  // Every entry := color; Changed.
  void Fill(TColor color);

  // Spreads the anchor colours over the entries, blending between
  // neighbours (InterpolateColor), so that entry 1 lies just after the first
  // anchor and entry Size is the last one. With discreteLevels > 0 the
  // entries form that many bands of constant colour. One anchor fills every
  // entry with its RGB part. Then Changed once. An empty list of anchors
  // changes nothing and fires no event.
  void FillByInterpolation(Integer discreteLevels, std::span<const TColor> colors);
  void FillByInterpolation(Integer discreteLevels, std::initializer_list<TColor> colors) {
    FillByInterpolation(discreteLevels, std::span<const TColor>(colors.begin(), colors.size()));
  }

  // The number of the entry nearest to cl by RGBColorDistance (the lowest
  // number on ties), its distance in `distance`. When no entry is nearer
  // than 1 (only possible for black against white) the result is 1 with
  // distance 1. Costs Size distance computations.
  Integer ColorToIndex(TColor cl, Double& distance) const;

  // Copies the source entries sourceElemLo..sourceElemHi (each limited to
  // 1..source Size, swapped when Hi < Lo) to the entries from destElem on,
  // skipping destinations outside 1..Size; then Changed once (also when
  // nothing was copied). Nothing happens, and no event fires, for a null
  // source. The source range is read before anything is written, so a copy
  // within the same array behaves as if from a separate copy.
  void CopyFrom(const TColorArray* colArraySource, Integer sourceElemLo, Integer sourceElemHi, Integer destElem);

  // Reverses the order of the entries; Changed.
  void MirrorColors();
  // Every entry := InvertColor(entry), a plain RGB value; Changed.
  void InvertColors();

  // True when both arrays have the same Size and equal 32-bit entries.
  bool IsEqual(const TColorArray& otherColorArray) const;

  // Writes the entries firstElem..lastElem in the file format to `f`, which
  // the caller has opened for writing. The bounds are swapped when reversed
  // and limited to 1..Size; a range entirely above Size writes the first
  // line only. Returns false when a write fails (the file then holds what
  // was written before), true otherwise.
  bool WriteToOpenTextFile(TextFile& f, Integer firstElem, Integer lastElem) const;

  // Reads the file format from `f`, opened by the caller for reading.
  // Returns false without change or event when the first line does not
  // hold two decimal integers First and Last (blanks or tabs around them,
  // anything after the second ignored), or when the file asks for more
  // entries than it can hold (see kMaxFileEntries: a Last above the larger
  // of Size and the file's bytes with adjustSize, or more entry lines to
  // read than it has bytes). With adjustSize the array is first resized to
  // Last (a Last below 1 keeps the size). Returns false, after one
  // OnChange, when Last exceeds Size; otherwise stores entries First..Last
  // (numbers below 1 are read and skipped; a line that cannot be read is
  // skipped; lines missing at the end store black), firing OnChange for
  // each entry stored and once more at the end, and returns true. Never
  // raises.
  bool ReadFromOpenTextFile(TextFile& f, bool adjustSize);

  // Writes entries firstElem..lastElem (see WriteToOpenTextFile) to the file
  // `fileName`, creating or replacing it. The data go to a temporary file in
  // the same folder, which then replaces the named file in one step: on any
  // failure to create, write, close or rename, the result is false, an
  // existing file is left untouched and the temporary file is removed.
  bool StoreOnFile(Integer firstElem, Integer lastElem, StringView fileName) const;

  // Opens `fileName` for reading and reads it with ReadFromOpenTextFile.
  // False when the file cannot be opened, otherwise the result of the read.
  bool LoadFromFile(StringView fileName, bool adjustSize);

  TNotifyEvent OnChange;

 private:
  void CopyStateFrom(const TColorArray& source);

  Integer FNColors = 1000;
  std::vector<TColor> FColArray;
};

}  // namespace qmx

// TAssocArray: a table that maps text keys to variant values.
//
// Entries keep the order in which they were added until one is removed;
// removing an entry moves the last entry into its place. Keys are compared
// without regard to the letter case of A-Z while `IgnoreCase` is True (the
// default), and a key added in that mode is stored folded to lower case.
// The typed readers (`ResolveAsString`, `ResolveAsNumber`, `ResolveAsInt`)
// turn a value into text or a number, scanning the text of string values.
//
// Entries are numbered 1..NumEntries. Storage grows in steps of
// `Granularity` slots (1024 unless changed): `Capacity` slots exist, of which
// the first NumEntries are in use.
//
// Finding a key gives the first entry (in entry order) whose key matches;
// a hash index over the A-Z-folded keys makes that cost O(1) on average
// instead of a scan over every entry, so the table suits large numbers of
// entries too.
#pragma once

#include <cstdint>
#include <vector>

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/string.h"
#include "qmx/platform/variant.h"

namespace qmx {

class TAssocArray : public TComponent {
 public:
  static constexpr Integer kDefaultGranularity = 1024;

  // An empty array with capacity 1024, Granularity 1024, IgnoreCase True,
  // DataID empty.
  explicit TAssocArray(TComponent* owner = nullptr);
  ~TAssocArray() override;

  // ---- Properties ---------------------------------------------------------

  // An identifying text kept with the array; nothing here uses it.
  const String& DataID() const { return FDataID; }
  void SetDataID(String value) { FDataID = std::move(value); }

  // Whether keys are compared with A-Z folded to a-z. Changing it does not
  // rewrite the stored keys: keys stored folded stay folded, and keys with
  // capitals (written through SetKeys or added while it was False) match
  // without regard to case while it is True.
  Boolean IgnoreCase() const { return FIgnoreCase; }
  void SetIgnoreCase(Boolean value) { FIgnoreCase = value; }

  // The number of spare slots added when the storage grows. Any value is
  // stored; growth and Clear treat a value below 0 as 0 (growth then makes
  // room for exactly the new entry).
  Integer Granularity() const { return FGranularity; }
  void SetGranularity(Integer value) { FGranularity = value; }

  // The number of entries in use.
  Integer NumEntries() const { return FNEntries; }
  // The number of slots that exist (entries in use plus spare ones).
  Integer Capacity() const { return static_cast<Integer>(FKeyArray.size()); }

  // The key of entry ix (1..NumEntries); the empty text outside.
  String Keys(Integer ix) const;
  // Replaces the key of entry ix as given (not folded); ignored outside
  // 1..NumEntries. Two entries may then carry equal keys; finding a key gives
  // the first of them.
  void SetKeys(Integer ix, StringView key);

  // A copy of the value of entry ix; outside 1..NumEntries a variant holding
  // the empty string (not Null).
  Variant Values(Integer ix) const;
  // Stores a copy of `value` in entry ix; ignored outside 1..NumEntries.
  void SetValues(Integer ix, const Variant& value);

  // ---- Operations ---------------------------------------------------------

  // Sets the value of `key` (a copy of `value`), adding the key as a new last
  // entry when it is not present; an existing entry keeps its key as
  // stored. With IgnoreCase the new key is stored with A-Z folded. When the
  // slots are used up, Capacity grows to NumEntries + Granularity. Raises
  // EQMXDStructError ("Component "<Name>": out of memory") when the storage
  // cannot grow; the array is then unchanged.
  void Add(StringView key, const Variant& value);

  // Removes `key` and returns True; False when it is not present. The last
  // entry moves into the removed entry's place; the storage does not shrink.
  Boolean Remove(StringView key);

  // Removes every entry; the storage is reset to Granularity slots.
  void Clear();

  // A copy of the value of `key`, or Null when the key is not present.
  Variant Resolve(StringView key) const;

  // The value of `key` as text (Variant::ToString); the empty text when the
  // key is not present or its value is Null.
  String ResolveAsString(StringView key) const;

  // The value of `key` as a number: integer and floating kinds (single,
  // double, currency) converted; a string scanned from its first character
  // with '.' or ',' as separator (" 2,5 kg" gives 2.5, text not starting
  // with a number 0); 0 for a missing key, Null, Empty, Boolean and date.
  Double ResolveAsNumber(StringView key) const;

  // The value of `key` as an integer: integer kinds through Variant::ToInt
  // (EVariantOverflowError when the value does not fit 32 bits); a string
  // scanned from its first character (blanks, sign, digits; the rest is
  // ignored, so "1,5e2" gives 1); 0 for a missing key, Null and every other
  // kind, floating-point values included (they are not rounded).
  Integer ResolveAsInt(StringView key) const;

 private:
  // The slot (0-based) of the first entry whose key matches, or -1; `hash`
  // is the folded-key hash of `key`.
  Integer FindSlot(StringView key) const;
  Integer FindSlot(StringView key, std::uint64_t hash) const;
  // Makes room for NumEntries + 1 entries (raises when it cannot).
  void EnsureRoomForOneMore();

  // The key index: an open-addressing table of slot numbers, placed by the
  // hash of the A-Z-folded key (so it serves both IgnoreCase modes).
  void IndexInsert(Integer slot);
  void IndexErase(Integer slot);
  void IndexReplace(Integer oldSlot, Integer newSlot);
  std::size_t IndexPositionOf(Integer slot) const;
  void IndexRebuild(std::size_t tableSize);

  Integer FNEntries = 0;
  std::vector<Variant> FDataArray;
  std::vector<String> FKeyArray;
  Integer FGranularity = kDefaultGranularity;
  Boolean FIgnoreCase = true;
  String FDataID;

  std::vector<std::uint64_t> FKeyHash;  // folded-key hash of each entry in use
  std::vector<std::int32_t> FIndex;     // slot numbers, -1 = free; size a power of two
};

}  // namespace qmx

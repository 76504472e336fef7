#include "qmx/dstruct/assoc_array.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "qmx/dstruct/internal/numeric_text.h"
#include "qmx/platform/exceptions.h"

namespace qmx {

namespace {

constexpr std::size_t kMinIndexSize = 16;

// Hash of the key with A-Z folded to a-z: FNV-1a over the characters, then
// a 64-bit finaliser so that the low bits (the table position) are mixed.
std::uint64_t FoldedHash(StringView key) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const Char c : key) {
    h ^= AsciiLower(c);
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

bool FoldedEqual(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

TAssocArray::TAssocArray(TComponent* owner) : TComponent(owner) {
  FDataArray.resize(kDefaultGranularity);
  FKeyArray.resize(kDefaultGranularity);
  FIndex.assign(kMinIndexSize, -1);
}

TAssocArray::~TAssocArray() = default;

// ---- Key index ---------------------------------------------------------------

std::size_t TAssocArray::IndexPositionOf(Integer slot) const {
  const std::size_t mask = FIndex.size() - 1;
  std::size_t i = static_cast<std::size_t>(FKeyHash[static_cast<std::size_t>(slot)]) & mask;
  while (FIndex[i] != slot) i = (i + 1) & mask;
  return i;
}

void TAssocArray::IndexRebuild(std::size_t tableSize) {
  std::vector<std::int32_t> table(tableSize, -1);
  const std::size_t mask = tableSize - 1;
  for (std::size_t s = 0; s < FKeyHash.size(); ++s) {
    std::size_t i = static_cast<std::size_t>(FKeyHash[s]) & mask;
    while (table[i] != -1) i = (i + 1) & mask;
    table[i] = static_cast<std::int32_t>(s);
  }
  FIndex.swap(table);
}

void TAssocArray::IndexInsert(Integer slot) {
  // At most half the table is used, so every probe sequence meets a free
  // position and unsuccessful searches stay short.
  if (FKeyHash.size() * 2 > FIndex.size()) {
    IndexRebuild(FIndex.size() * 2);  // places every entry, `slot` included
    return;
  }
  const std::size_t mask = FIndex.size() - 1;
  std::size_t i = static_cast<std::size_t>(FKeyHash[static_cast<std::size_t>(slot)]) & mask;
  while (FIndex[i] != -1) i = (i + 1) & mask;
  FIndex[i] = slot;
}

void TAssocArray::IndexErase(Integer slot) {
  // Backward-shift deletion keeps every remaining entry reachable from its
  // home position without tombstones.
  const std::size_t mask = FIndex.size() - 1;
  std::size_t hole = IndexPositionOf(slot);
  std::size_t j = hole;
  for (;;) {
    FIndex[hole] = -1;
    for (;;) {
      j = (j + 1) & mask;
      if (FIndex[j] == -1) return;
      const std::size_t home =
          static_cast<std::size_t>(FKeyHash[static_cast<std::size_t>(FIndex[j])]) & mask;
      // The entry at j stays when its home lies cyclically in (hole, j].
      const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (!stays) break;
    }
    FIndex[hole] = FIndex[j];
    hole = j;
  }
}

void TAssocArray::IndexReplace(Integer oldSlot, Integer newSlot) { FIndex[IndexPositionOf(oldSlot)] = newSlot; }

Integer TAssocArray::FindSlot(StringView key) const {
  if (FNEntries == 0) return -1;
  return FindSlot(key, FoldedHash(key));
}

Integer TAssocArray::FindSlot(StringView key, std::uint64_t h) const {
  if (FNEntries == 0) return -1;
  const std::size_t mask = FIndex.size() - 1;
  Integer best = -1;
  // Equal keys may sit in several entries (SetKeys allows it); the whole
  // probe run is searched so that the first entry in entry order wins.
  for (std::size_t i = static_cast<std::size_t>(h) & mask; FIndex[i] != -1; i = (i + 1) & mask) {
    const Integer s = FIndex[i];
    if (FKeyHash[static_cast<std::size_t>(s)] != h || (best >= 0 && s > best)) continue;
    const String& stored = FKeyArray[static_cast<std::size_t>(s)];
    if (FIgnoreCase ? FoldedEqual(stored, key) : StringView(stored) == key) best = s;
  }
  return best;
}

// ---- Storage -----------------------------------------------------------------

void TAssocArray::EnsureRoomForOneMore() {
  const std::int64_t needed = static_cast<std::int64_t>(FNEntries) + 1;
  if (needed <= static_cast<std::int64_t>(FKeyArray.size())) return;
  if (needed > std::numeric_limits<Integer>::max()) RaiseError<EQMXDStructError>(u"out of memory");
  const std::int64_t spare = std::max<Integer>(FGranularity, 0);
  const std::int64_t wanted = std::min<std::int64_t>(needed + spare, std::numeric_limits<Integer>::max());
  // A huge Granularity that cannot be had falls back to one more slot. The
  // storage underneath grows at least geometrically, so that adding n
  // entries moves O(n) of them whatever the Granularity; the slots that
  // exist (Capacity) are exactly those the growth rule gives. Reserving is
  // all or nothing and the new slots are empty values, so a failure leaves
  // the entries untouched.
  for (const std::int64_t size : {wanted, needed}) {
    const auto n = static_cast<std::size_t>(size);
    try {
      for (const bool doubled : {true, false}) {
        try {
          // Doubling applies only when the storage itself is too small:
          // slots within the reserved storage cost nothing more.
          const std::size_t held = std::min(FKeyArray.capacity(), FDataArray.capacity());
          const std::size_t room = doubled && n > held ? std::max(n, 2 * held) : n;
          if (room > FDataArray.capacity()) FDataArray.reserve(room);
          if (room > FKeyArray.capacity()) FKeyArray.reserve(room);
          break;
        } catch (const std::bad_alloc&) {
          if (!doubled) throw;
        } catch (const std::length_error&) {
          if (!doubled) throw;
        }
      }
      FDataArray.resize(n);
      FKeyArray.resize(n);
      return;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
  }
  RaiseError<EQMXDStructError>(u"out of memory");
}

// ---- Indexed access ----------------------------------------------------------

String TAssocArray::Keys(Integer ix) const {
  if (ix < 1 || ix > FNEntries) return String();
  return FKeyArray[static_cast<std::size_t>(ix - 1)];
}

void TAssocArray::SetKeys(Integer ix, StringView key) {
  if (ix < 1 || ix > FNEntries) return;
  const Integer slot = ix - 1;
  String stored(key);
  IndexErase(slot);
  FKeyHash[static_cast<std::size_t>(slot)] = FoldedHash(key);
  FKeyArray[static_cast<std::size_t>(slot)] = std::move(stored);
  IndexInsert(slot);  // the entry count is unchanged, so this never grows the table
}

Variant TAssocArray::Values(Integer ix) const {
  if (ix < 1 || ix > FNEntries) return Variant(String());
  return FDataArray[static_cast<std::size_t>(ix - 1)];
}

void TAssocArray::SetValues(Integer ix, const Variant& value) {
  if (ix < 1 || ix > FNEntries) return;
  FDataArray[static_cast<std::size_t>(ix - 1)] = value;
}

// ---- Operations --------------------------------------------------------------

void TAssocArray::Add(StringView key, const Variant& value) {
  const std::uint64_t hash = FoldedHash(key);
  const Integer found = FindSlot(key, hash);
  if (found >= 0) {
    FDataArray[static_cast<std::size_t>(found)] = value;
    return;
  }
  EnsureRoomForOneMore();
  const Integer slot = FNEntries;
  try {
    String stored = FIgnoreCase ? AsciiLowerCase(key) : String(key);
    Variant copy = value;
    FKeyHash.push_back(hash);
    try {
      IndexInsert(slot);
    } catch (...) {
      FKeyHash.pop_back();
      throw;
    }
    FKeyArray[static_cast<std::size_t>(slot)] = std::move(stored);
    FDataArray[static_cast<std::size_t>(slot)] = std::move(copy);
  } catch (const std::bad_alloc&) {
    RaiseError<EQMXDStructError>(u"out of memory");
  }
  ++FNEntries;
}

Boolean TAssocArray::Remove(StringView key) {
  const Integer slot = FindSlot(key);
  if (slot < 0) return false;
  const Integer last = FNEntries - 1;
  IndexErase(slot);
  const auto s = static_cast<std::size_t>(slot);
  const auto l = static_cast<std::size_t>(last);
  if (slot != last) {
    IndexReplace(last, slot);
    FKeyArray[s] = std::move(FKeyArray[l]);
    FDataArray[s] = std::move(FDataArray[l]);
    FKeyHash[s] = FKeyHash[l];
  }
  // The freed slot is spare capacity again; drop what it held.
  FKeyArray[l] = String();
  FDataArray[l] = Variant();
  FKeyHash.pop_back();
  --FNEntries;
  return true;
}

void TAssocArray::Clear() {
  const auto size = static_cast<std::size_t>(std::max<Integer>(FGranularity, 0));
  std::vector<Variant>(size).swap(FDataArray);
  std::vector<String>(size).swap(FKeyArray);
  FKeyHash.clear();
  FIndex.assign(kMinIndexSize, -1);
  FNEntries = 0;
}

Variant TAssocArray::Resolve(StringView key) const {
  const Integer slot = FindSlot(key);
  if (slot < 0) return Variant::Null();
  return FDataArray[static_cast<std::size_t>(slot)];
}

String TAssocArray::ResolveAsString(StringView key) const {
  const Integer slot = FindSlot(key);
  if (slot < 0) return String();
  const Variant& v = FDataArray[static_cast<std::size_t>(slot)];
  if (v.IsNull()) return String();
  return v.ToString();
}

Double TAssocArray::ResolveAsNumber(StringView key) const {
  const Integer slot = FindSlot(key);
  if (slot < 0) return 0;
  const Variant& v = FDataArray[static_cast<std::size_t>(slot)];
  if (v.IsIntegerKind() || v.IsFloatKind()) return v.ToDouble();
  if (const String* text = v.As<String>()) {
    Integer pos = 1;
    return detail::ScanNumText(*text, pos);
  }
  return 0;
}

Integer TAssocArray::ResolveAsInt(StringView key) const {
  const Integer slot = FindSlot(key);
  if (slot < 0) return 0;
  const Variant& v = FDataArray[static_cast<std::size_t>(slot)];
  if (v.IsIntegerKind()) return v.ToInt();
  if (const String* text = v.As<String>()) {
    Integer pos = 1;
    return detail::ScanIntText(*text, pos);
  }
  // Floating kinds are not rounded: like every other kind they give 0.
  return 0;
}

}  // namespace qmx

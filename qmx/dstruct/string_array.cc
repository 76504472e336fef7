// TStringArray: storage, cells, numeric access, attributes, size, assignment.
// Rows, sorting and searching are in string_array_sort.cc.
#include "qmx/dstruct/string_array.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "qmx/platform/exceptions.h"
#include "qmx/strings/string_utils.h"

namespace qmx {

namespace {

constexpr std::size_t kPoolBytes = static_cast<std::size_t>(TStringArray::kPoolSize);

// Above this many cell references (8 GiB of table) a resize is refused
// outright instead of being left to the allocator, which on an overcommitting
// system may hand out memory it cannot back.
constexpr std::int64_t kMaxReferences = std::int64_t{1} << 31;

std::uint32_t MakeRef(std::size_t pool, std::size_t offset) {
  return static_cast<std::uint32_t>((pool << 16) + offset);
}

// Reads `text` as [sign] digits [. digits] [(E|e) [sign] digits] with at
// least one mantissa digit, '.' as the decimal separator whatever the
// process settings. Values below the double range read as 0; values above it
// and every other text give false.
bool ParseDecimal(StringView text, double& value) {
  std::string s;
  s.reserve(text.size());
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  auto digit = [&](std::size_t k) { return k < text.size() && text[k] >= u'0' && text[k] <= u'9'; };
  // Decimal position of the first non-zero digit relative to the point, to
  // tell overflow from underflow when the value leaves the double range.
  std::int64_t intDigits = 0;
  std::int64_t firstNonZero = std::numeric_limits<std::int64_t>::min();
  std::int64_t position = 0;
  int mantissaDigits = 0;
  while (digit(i)) {
    if (text[i] != u'0' && firstNonZero == std::numeric_limits<std::int64_t>::min()) firstNonZero = position;
    s.push_back(static_cast<char>(text[i++]));
    ++mantissaDigits;
    ++intDigits;
    ++position;
  }
  if (i < text.size() && text[i] == u'.') {
    s.push_back('.');
    ++i;
    while (digit(i)) {
      if (text[i] != u'0' && firstNonZero == std::numeric_limits<std::int64_t>::min()) firstNonZero = position;
      s.push_back(static_cast<char>(text[i++]));
      ++mantissaDigits;
      ++position;
    }
  }
  if (mantissaDigits == 0) return false;
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == u'E' || text[i] == u'e')) {
    s.push_back('e');
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
      negativeExponent = text[i] == u'-';
      s.push_back(static_cast<char>(text[i++]));
    }
    int expDigits = 0;
    while (digit(i)) {
      if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - u'0');
      s.push_back(static_cast<char>(text[i++]));
      ++expDigits;
    }
    if (expDigits == 0) return false;
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return false;
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ptr != s.data() + s.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // The value is about 10^(intDigits - firstNonZero - 1 + exponent).
    if (intDigits - firstNonZero + exponent > 0) return false;
    v = 0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  value = negative ? -v : v;
  return true;
}

// Nearest integer of v in -2147483647..2147483647, halves to even.
Integer RoundToInteger(double v) {
  constexpr double kLimit = 2147483647.0;
  if (v < -kLimit) return -2147483647;
  if (v > kLimit) return 2147483647;
  const double low = std::floor(v);
  const double diff = v - low;
  double result = low;
  if (diff > 0.5) {
    result = low + 1;
  } else if (diff == 0.5) {
    result = std::fmod(low, 2.0) == 0 ? low : low + 1;
  }
  return static_cast<Integer>(result);
}

}  // namespace

// ---- Construction and assignment ------------------------------------------

TStringArray::TStringArray(TComponent* owner) : TComponent(owner) {
  try {
    FNCol = 1;
    FNRow = 1;
    FAllocRowsBy = 10;
    FRAllocated = 10;
    FPoiArray.assign(2, std::vector<std::uint32_t>(10, 0));
    FRowAttrib.assign(10, 0);
    FColAttrib.assign(1, 0);
    FSortIx.resize(10);
    SetIdentityOrder(10);
    FStgPool.push_back(std::make_unique<TStringPool>());
    FFirstFree.assign(1, 1);
    FNumPoolAddr = 1;
  } catch (const std::bad_alloc&) {
    throw EQMXDStructError(u"Class TStringArray: failed to initialize (out of memory)");
  }
}

TStringArray::~TStringArray() = default;

void TStringArray::Assign(const TPersistent& source) {
  const auto* src = dynamic_cast<const TStringArray*>(&source);
  if (src == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  if (src == this) return;
  // Build the copy aside so that a failed allocation leaves this array as
  // it was.
  std::vector<std::unique_ptr<TStringPool>> pools;
  std::vector<std::vector<std::uint32_t>> refs;
  std::vector<Integer> firstFree, sortIx;
  std::vector<Byte> rowAttrib, colAttrib;
  try {
    pools.reserve(src->FStgPool.size());
    for (const auto& pool : src->FStgPool) pools.push_back(std::make_unique<TStringPool>(*pool));
    refs = src->FPoiArray;
    firstFree = src->FFirstFree;
    sortIx = src->FSortIx;
    rowAttrib = src->FRowAttrib;
    colAttrib = src->FColAttrib;
  } catch (const std::bad_alloc&) {
    RaiseError<EQMXDStructError>(u"out of memory while assigning " + src->Name());
  }
  FNCol = src->FNCol;
  FNRow = src->FNRow;
  FAllocRowsBy = src->FAllocRowsBy;
  FRAllocated = src->FRAllocated;
  FNumPoolAddr = src->FNumPoolAddr;
  FFirstFree.swap(firstFree);
  FPoiArray.swap(refs);
  FSortIx.swap(sortIx);
  FStgPool.swap(pools);
  FRowAttrib.swap(rowAttrib);
  FColAttrib.swap(colAttrib);
  ResetFitCursors();
  OnChange = src->OnChange;
  OnBeforeSortExchange = src->OnBeforeSortExchange;
  OnPercentDone = src->OnPercentDone;
}

void TStringArray::AssignTo(TPersistent& dest) const {
  if (auto* target = dynamic_cast<TStringArray*>(&dest)) {
    target->Assign(*this);
    return;
  }
  TPersistent::AssignTo(dest);
}

void TStringArray::Changed() { FireEvent(OnChange, this); }

void TStringArray::SetPoolLimit(Integer limit) { FPoolLimit = std::clamp(limit, 1, kMaxPools); }

// ---- Records ----------------------------------------------------------------

void TStringArray::ResetFitCursors() { FFitCursor.fill(0); }

std::size_t TStringArray::PoolFor(std::size_t length) {
  // A pool takes the record when its last byte lands at offset 32767 or
  // lower: kPoolSize - FFirstFree > length.
  std::uint32_t& cursor = FFitCursor[length];
  const std::size_t pools = static_cast<std::size_t>(FNumPoolAddr);
  while (cursor < pools &&
         kPoolBytes - static_cast<std::size_t>(FFirstFree[cursor]) <= length) {
    ++cursor;
  }
  if (cursor < pools) return cursor;
  // No pool has room: append one. A 16-bit pool number must never wrap
  // into a reference to another pool, so the count stops at the limit.
  if (FNumPoolAddr >= FPoolLimit) {
    RaiseError<EQMXDStructError>(u"string storage exhausted: no pool can be added (" +
                                 FromUtf8(std::to_string(FNumPoolAddr)) + u" pools in use)");
  }
  try {
    // Room first, so that a failure leaves both lists as they were.
    if (FStgPool.size() == FStgPool.capacity()) FStgPool.reserve(2 * FStgPool.size() + 1);
    if (FFirstFree.size() == FFirstFree.capacity()) FFirstFree.reserve(2 * FFirstFree.size() + 1);
    FStgPool.push_back(std::make_unique<TStringPool>());
  } catch (const std::bad_alloc&) {
    RaiseError<EQMXDStructError>(u"string storage exhausted: out of memory for a new pool");
  }
  FFirstFree.push_back(1);
  ++FNumPoolAddr;
  return pools;
}

void TStringArray::StoreRecord(std::uint32_t& ref, std::string_view bytes) {
  const std::size_t length = bytes.size();
  if (ref != 0) {
    std::uint8_t* at = FStgPool[(ref >> 16) - 1]->data() + ((ref & 0xFFFFu) - 1);
    if (at[0] >= length) {
      // In place; the bytes behind the new text become dead space.
      at[0] = static_cast<std::uint8_t>(length);
      if (length != 0) std::memmove(at + 1, bytes.data(), length);
      return;
    }
  }
  // The pool the cursor names usually has room; PoolFor moves it on.
  const std::uint32_t cursor = FFitCursor[length];
  const std::size_t pool =
      cursor < FFirstFree.size() && kPoolBytes - static_cast<std::size_t>(FFirstFree[cursor]) > length
          ? cursor
          : PoolFor(length);
  const std::size_t offset = static_cast<std::size_t>(FFirstFree[pool]);
  std::uint8_t* at = FStgPool[pool]->data() + (offset - 1);
  at[0] = static_cast<std::uint8_t>(length);
  if (length != 0) std::memmove(at + 1, bytes.data(), length);
  FFirstFree[pool] = static_cast<Integer>(offset + length + 1);
  ref = MakeRef(pool + 1, offset);
}

void TStringArray::StorePhysical(Integer c, Integer p, std::string_view bytes) {
  StoreRecord(FPoiArray[static_cast<std::size_t>(c)][static_cast<std::size_t>(p - 1)], bytes);
  Changed();
}

// ---- Cells ------------------------------------------------------------------

TCellText TStringArray::GetString(Integer c, Integer r) const { return TCellText::FromBytes(CellBytes(c, r)); }

void TStringArray::SetString(Integer c, Integer r, const TCellText& s) {
  if (r < 1 || r > FNRow || c < 0 || c > FNCol) return;
  StorePhysical(c, FSortIx[static_cast<std::size_t>(r - 1)], s.Bytes());
}

void TStringArray::SetString(Integer c, Integer r, StringView s) {
  if (r < 1 || r > FNRow || c < 0 || c > FNCol) return;
  char bytes[255];
  const std::size_t n = std::min<std::size_t>(s.size(), sizeof bytes);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(CharToCp1252(s[i]));
  StorePhysical(c, FSortIx[static_cast<std::size_t>(r - 1)], std::string_view(bytes, n));
}

void TStringArray::SetStringBytes(Integer c, Integer r, std::string_view bytes) {
  if (r < 1 || r > FNRow || c < 0 || c > FNCol) return;
  StorePhysical(c, FSortIx[static_cast<std::size_t>(r - 1)], bytes.substr(0, 255));
}

std::uint32_t TStringArray::CellReference(Integer c, Integer r) const {
  if (r < 1 || r > FNRow || c < 0 || c > FNCol) return 0;
  return FPoiArray[static_cast<std::size_t>(c)][static_cast<std::size_t>(FSortIx[static_cast<std::size_t>(r - 1)] - 1)];
}

Integer TStringArray::FirstFree(Integer pool) const {
  if (pool < 1 || pool > FNumPoolAddr) return 0;
  return FFirstFree[static_cast<std::size_t>(pool - 1)];
}

Double TStringArray::GetAsNumber(Integer c, Integer r) const {
  const String stored = GetString(c, r).ToString();
  const String text = ReplaceCharInString(StripLTBlanks(stored), u',', u'.');
  if (text.empty()) return 0;
  double value = 0;
  if (!ParseDecimal(text, value)) {
    throw EQMXDStructError(u"Class TStringArray: invalid numeric string: [" + FromUtf8(std::to_string(c)) + u"," +
                           FromUtf8(std::to_string(r)) + u"]: " + stored);
  }
  return value;
}

Integer TStringArray::GetAsInteger(Integer c, Integer r) const { return RoundToInteger(GetAsNumber(c, r)); }

// ---- Attributes -------------------------------------------------------------

Byte TStringArray::GetRowAttrib(Integer r) const {
  if (r < 1 || r > FNRow) return 0;
  return FRowAttrib[static_cast<std::size_t>(FSortIx[static_cast<std::size_t>(r - 1)] - 1)];
}

void TStringArray::SetRowAttrib(Integer r, Byte b) {
  if (r < 1 || r > FNRow) return;
  FRowAttrib[static_cast<std::size_t>(FSortIx[static_cast<std::size_t>(r - 1)] - 1)] = b;
  Changed();
}

Byte TStringArray::GetColAttrib(Integer c) const {
  if (c < 1 || c > FNCol) return 0;
  return FColAttrib[static_cast<std::size_t>(c - 1)];
}

void TStringArray::SetColAttrib(Integer c, Byte b) {
  if (c < 1 || c > FNCol) return;
  FColAttrib[static_cast<std::size_t>(c - 1)] = b;
  Changed();
}

// ---- Size -------------------------------------------------------------------

void TStringArray::SetIdentityOrder(Integer count) {
  for (Integer i = 1; i <= count; ++i) FSortIx[static_cast<std::size_t>(i - 1)] = i;
}

Boolean TStringArray::Reallocate(Integer Nc, Integer Nr) {
  // Sizes in 64 bits: Nr rounded up to the step may pass 2^31 - 1, and so
  // may the number of references.
  const std::int64_t step = FAllocRowsBy < 1 ? 1 : FAllocRowsBy;
  const std::int64_t rows = step * ((static_cast<std::int64_t>(Nr) - 1) / step + 1);
  const std::int64_t columns = static_cast<std::int64_t>(Nc) + 1;
  if (rows > std::numeric_limits<Integer>::max() || columns * rows > kMaxReferences) return false;
  const std::size_t newRows = static_cast<std::size_t>(rows);
  const std::size_t keepRows = static_cast<std::size_t>(std::min(FNRow, Nr));
  const std::size_t keepCols = static_cast<std::size_t>(std::min(FNCol, Nc));
  std::vector<std::vector<std::uint32_t>> refs;
  std::vector<Byte> rowAttrib, colAttrib;
  std::vector<Integer> sortIx;
  try {
    refs.resize(static_cast<std::size_t>(columns));
    for (std::size_t c = 0; c < refs.size(); ++c) {
      refs[c].assign(newRows, 0);
      if (c <= keepCols) std::copy_n(FPoiArray[c].begin(), keepRows, refs[c].begin());
    }
    rowAttrib.assign(newRows, 0);
    std::copy_n(FRowAttrib.begin(), keepRows, rowAttrib.begin());
    colAttrib.assign(static_cast<std::size_t>(Nc), 0);
    std::copy_n(FColAttrib.begin(), keepCols, colAttrib.begin());
    sortIx.resize(newRows);
  } catch (const std::bad_alloc&) {
    return false;
  }
  FPoiArray.swap(refs);
  FRowAttrib.swap(rowAttrib);
  FColAttrib.swap(colAttrib);
  FSortIx.swap(sortIx);
  FRAllocated = static_cast<Integer>(rows);
  SetIdentityOrder(FRAllocated);
  FNCol = Nc;
  FNRow = Nr;
  return true;
}

Boolean TStringArray::Resize(Integer Nc, Integer Nr) {
  if (Nc == FNCol && Nr == FNRow) return true;
  if (Nc <= 0 || Nr <= 0) return false;
  Boolean ok = true;
  if (Nc != FNCol || Nr > FRAllocated) {
    ok = Reallocate(Nc, Nr);
  } else {
    const std::size_t from = static_cast<std::size_t>(std::min(FNRow, Nr));
    const std::size_t to = static_cast<std::size_t>(std::max(FNRow, Nr));
    // Growing clears the rows coming into use; shrinking clears the rows
    // leaving it (their records become dead space).
    for (auto& column : FPoiArray) std::fill(column.begin() + from, column.begin() + to, 0);
    if (Nr > FNRow) std::fill(FRowAttrib.begin() + from, FRowAttrib.begin() + to, 0);
    SetIdentityOrder(Nr);
    FNRow = Nr;
  }
  Changed();
  return ok;
}

void TStringArray::Clear() {
  for (auto& column : FPoiArray) std::fill(column.begin(), column.end(), 0);
  SetIdentityOrder(FRAllocated);
  std::fill(FRowAttrib.begin(), FRowAttrib.end(), 0);
  std::fill(FColAttrib.begin(), FColAttrib.end(), 0);
  FStgPool.resize(1);
  FFirstFree.resize(1);
  FFirstFree[0] = 1;
  FNumPoolAddr = 1;
  ResetFitCursors();
}

void TStringArray::Fill(StringView s) {
  if (s.empty()) {
    Clear();
    return;
  }
  const TCellText text(s);
  for (Integer c = 0; c <= FNCol; ++c) {
    for (Integer r = 1; r <= FNRow; ++r) SetString(c, r, text);
  }
}

// ---- Compaction -------------------------------------------------------------

void TStringArray::CompactPool(std::size_t pool, std::uint32_t* const* first, std::uint32_t* const* last,
                               TStringPool& scratch, std::vector<std::uint16_t>& moved) {
  const std::uint8_t* source = FStgPool[pool]->data();
  std::size_t pos = 1;
  for (auto* it = first; it != last; ++it) {
    std::uint32_t* slot = *it;
    const std::size_t offset = *slot & 0xFFFFu;
    // A record shared by two cells moves once and both follow it, so the
    // scratch block can never overflow.
    if (moved[offset] == 0) {
      const std::size_t size = static_cast<std::size_t>(source[offset - 1]) + 1;
      std::memcpy(scratch.data() + (pos - 1), source + (offset - 1), size);
      moved[offset] = static_cast<std::uint16_t>(pos);
      pos += size;
    }
    *slot = MakeRef(pool + 1, moved[offset]);
  }
  std::fill(moved.begin(), moved.end(), 0);
  std::memcpy(FStgPool[pool]->data(), scratch.data(), kPoolBytes);
  FFirstFree[pool] = static_cast<Integer>(pos);
}

void TStringArray::GarbageCollection() {
  // Records keep the order of a scan over columns 0..FNCol and, within each,
  // physical rows 1..FNRow. One pass sorts the reference slots by pool
  // (stable counting sort), so each pool is rebuilt from its own list
  // through one scratch block instead of rescanning the table per pool.
  const std::size_t pools = FStgPool.size();
  const std::size_t rows = static_cast<std::size_t>(FNRow);
  auto scratch = std::make_unique<TStringPool>();
  std::vector<std::uint16_t> moved(kPoolBytes, 0);
  std::vector<std::size_t> start(pools + 1, 0);
  std::vector<std::uint32_t*> sorted;
  bool bucketed = true;
  try {
    for (const auto& column : FPoiArray) {
      for (std::size_t p = 0; p < rows; ++p) {
        if (column[p] != 0) ++start[column[p] >> 16];
      }
    }
    for (std::size_t j = 1; j <= pools; ++j) start[j] += start[j - 1];
    sorted.resize(start[pools]);
  } catch (const std::bad_alloc&) {
    bucketed = false;
  }
  if (bucketed) {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (auto& column : FPoiArray) {
      for (std::size_t p = 0; p < rows; ++p) {
        if (column[p] != 0) sorted[next[(column[p] >> 16) - 1]++] = &column[p];
      }
    }
    for (std::size_t j = 0; j < pools; ++j) {
      CompactPool(j, sorted.data() + start[j], sorted.data() + start[j + 1], *scratch, moved);
    }
  } else {
    // Too little memory for the slot list: rescan the table for each pool.
    std::vector<std::uint32_t*> slots;
    for (std::size_t j = 0; j < pools; ++j) {
      slots.clear();
      for (auto& column : FPoiArray) {
        for (std::size_t p = 0; p < rows; ++p) {
          if (column[p] != 0 && (column[p] >> 16) == j + 1) slots.push_back(&column[p]);
        }
      }
      CompactPool(j, slots.data(), slots.data() + slots.size(), *scratch, moved);
    }
  }
  ResetFitCursors();
}

}  // namespace qmx

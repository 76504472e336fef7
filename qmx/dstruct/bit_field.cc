/*
 * Implements a packed bit field and a column-major byte matrix, each in a std::vector of bytes.
 * TBitFld holds bits 0..Size in Size / 8 + 2 bytes. Every operation that can touch bits above Size
 * ends with ClearBitsAboveSize, so stored bits above Size are always 0; counting and searching
 * rely on that. They scan whole bytes below Size / 8 and then the bits of the last byte one by
 * one. Growing, copying and resizing build new storage before replacing the old, and an allocation
 * failure becomes EQMXDStructError, leaving the object as it was. TByteMatrix reports each change
 * except CombineWith and copies through Changed, which fires OnChange.
 */
#include "qmx/dstruct/bit_field.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/random.h"

namespace qmx {

namespace {

constexpr char16_t kNoMemory[] = u"not enough memory on heap";

// The largest Size whose Size + 1 bits can still be counted in an Integer.
constexpr Integer kMaxSize = std::numeric_limits<Integer>::max() - 1;

// The number of set bits of every byte value.
constexpr std::array<std::uint8_t, 256> kBitsInByte = [] {
  // Built at compile time from std::popcount, so CountTrueBits adds one lookup per full byte.
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(std::popcount(static_cast<unsigned>(v)));
  return table;
}();

// A random bit position in 0..size: round(r x size), halves to the even
// neighbour, so 0 and size come up half as often as the others.
Integer DrawPosition(Integer size) {
  // std::nearbyint follows the current rounding mode, which by default rounds halves to the even
  // neighbour; the product is scaled by Size, so 0..Size can all come up.
  return static_cast<Integer>(std::nearbyint(RandomFloat() * static_cast<double>(size)));
}

}  // namespace

std::uint8_t CombineBytes(std::uint8_t a, std::uint8_t b, TLogicOp operation) {
  // ~b promotes to int, so the cast keeps only the low 8 bits.
  const auto notB = static_cast<std::uint8_t>(~b);
  switch (operation) {
    case loAND: return a & b;
    case loOR: return a | b;
    case loXOR: return a ^ b;
    case loANDNot: return a & notB;
    case loORNot: return a | notB;
    case loXORNot: return a ^ notB;
  }
  // Reached only for a TLogicOp value outside the enumeration, for example one cast from an
  // integer.
  return a;
}

// ---- TBitFld ---------------------------------------------------------------

TBitFld::TBitFld(TComponent* owner) : TComponent(owner) {
  try {
    // Size 1000 gives 1000 / 8 + 2 = 127 bytes; bit 1000 sits in byte 125.
    FBitArray.assign(StorageBytes(FSize), 0);
  } catch (const std::exception&) {
    RaiseError<EQMXDStructError>(kNoMemory);
  }
}

void TBitFld::SetSize(Integer n) {
  // n above kMaxSize is refused because Size + 1 would overflow an Integer.
  if (n <= 0 || n == FSize || n > kMaxSize) return;
  try {
    // resize keeps the leading bytes and zero-fills new ones; if it throws, the vector and FSize
    // are unchanged.
    FBitArray.resize(StorageBytes(n), 0);
  } catch (const std::exception&) {
    RaiseError<EQMXDStructError>(kNoMemory);
  }
  // FSize changes only after the storage succeeded.
  FSize = n;
  // Bits that come into range when the field grows always read False: a
  // shrink (or an Invert) may have left bits above the old Size set in the
  // bytes that remain.
  ClearBitsAboveSize();
}

void TBitFld::ClearBitsAboveSize() {
  // last is the byte holding bit Size. For Size 10: last = 1 and keep = 3, so the mask 0b111 keeps
  // bits 8, 9 and 10.
  const std::size_t last = static_cast<std::size_t>(FSize / 8);
  const int keep = FSize % 8 + 1;  // bits 0..Size mod 8 of the last byte
  // With keep = 8 (Size 15) the unsigned shift gives 256 - 1 = 0xFF, keeping the whole byte.
  FBitArray[last] &= static_cast<std::uint8_t>((1u << keep) - 1u);
  std::fill(FBitArray.begin() + static_cast<std::ptrdiff_t>(last) + 1, FBitArray.end(), 0);
}

bool TBitFld::Bit(Integer ix) const {
  // The range includes Size itself.
  if (ix < 0 || ix > FSize) return false;
  return (FBitArray[static_cast<std::size_t>(ix / 8)] >> (ix % 8)) & 1u;
}

void TBitFld::SetBit(Integer ix, bool value) {
  if (ix < 0 || ix > FSize) return;
  std::uint8_t& cell = FBitArray[static_cast<std::size_t>(ix / 8)];
  const auto mask = static_cast<std::uint8_t>(1u << (ix % 8));
  // ~mask promotes to int, so the result is cast back to a byte.
  cell = value ? static_cast<std::uint8_t>(cell | mask) : static_cast<std::uint8_t>(cell & ~mask);
}

void TBitFld::ToggleBit(Integer ix) {
  if (ix < 0 || ix > FSize) return;
  FBitArray[static_cast<std::size_t>(ix / 8)] ^= static_cast<std::uint8_t>(1u << (ix % 8));
}

void TBitFld::CopyFrom(const TBitFld& source) {
  // Self-assignment would otherwise copy onto itself for nothing.
  if (&source == this) return;
  std::vector<std::uint8_t> bytes;
  try {
    // Copying into a temporary first means a failed allocation leaves this field untouched; the
    // move below cannot fail.
    bytes = source.FBitArray;
  } catch (const std::exception&) {
    RaiseError<EQMXDStructError>(kNoMemory);
  }
  FBitArray = std::move(bytes);
  FSize = source.FSize;
}

void TBitFld::Assign(const TPersistent& source) {
  // Any other TPersistent is passed to the base class, which raises EConvertError.
  if (const auto* other = dynamic_cast<const TBitFld*>(&source)) {
    CopyFrom(*other);
    return;
  }
  TPersistent::Assign(source);
}

void TBitFld::AssignTo(TPersistent& dest) const {
  // A destination of another class goes to the base class, which raises EConvertError.
  if (auto* other = dynamic_cast<TBitFld*>(&dest)) {
    other->CopyFrom(*this);
    return;
  }
  TPersistent::AssignTo(dest);
}

void TBitFld::Clone(const TBitFld* source) {
  if (source == nullptr) return;
  CopyFrom(*source);
}

// Zeroes the spare bytes too, which keeps the invariant that nothing above Size is set.
void TBitFld::Clear() { std::fill(FBitArray.begin(), FBitArray.end(), 0); }

Integer TBitFld::CountTrueBits() const {
  // The first Size / 8 bytes hold bits 0..8·(Size / 8) - 1; the rest up to Size are read singly.
  // For Size 1000 that is 125 bytes for bits 0..999, then bit 1000.
  const std::size_t fullBytes = static_cast<std::size_t>(FSize / 8);
  Integer count = 0;
  for (std::size_t i = 0; i < fullBytes; ++i) count += kBitsInByte[FBitArray[i]];
  for (Integer ix = 8 * (FSize / 8); ix <= FSize; ++ix) count += Bit(ix) ? 1 : 0;
  return count;
}

Integer TBitFld::FirstTrueBit() const {
  const std::size_t fullBytes = static_cast<std::size_t>(FSize / 8);
  for (std::size_t i = 0; i < fullBytes; ++i) {
    // The first nonzero byte gives the answer: its index times 8 plus its lowest set bit from
    // countr_zero.
    if (FBitArray[i] != 0) return static_cast<Integer>(8 * i) + std::countr_zero(static_cast<unsigned>(FBitArray[i]));
  }
  for (Integer ix = 8 * (FSize / 8); ix <= FSize; ++ix) {
    if (Bit(ix)) return ix;
  }
  return -1;
}

void TBitFld::MakeListOfBits(TIntArray& bitList, bool state) const {
  bitList.clear();
  // The exact count of matching bits lets the list be reserved once; False bits are Size + 1 minus
  // the True ones.
  const Integer matching = state ? CountTrueBits() : FSize + 1 - CountTrueBits();
  bitList.reserve(static_cast<std::size_t>(matching));
  for (Integer ix = 0; ix <= FSize; ++ix) {
    if (Bit(ix) == state) bitList.push_back(ix);
  }
}

void TBitFld::Invert() {
  // Bytes up to and including the one holding Size; inverting sets bits above Size, which are
  // cleared next.
  const std::size_t used = static_cast<std::size_t>(FSize / 8) + 1;
  for (std::size_t i = 0; i < used; ++i) FBitArray[i] = static_cast<std::uint8_t>(~FBitArray[i]);
  ClearBitsAboveSize();
}

void TBitFld::CombineWith(const TBitFld& secondBArray, TLogicOp operation) {
  // Equal sizes mean both fields have at least the used bytes; values above loXORNot are outside
  // the enumeration and are rejected.
  if (secondBArray.FSize != FSize || operation > loXORNot) return;
  const std::size_t used = static_cast<std::size_t>(FSize / 8) + 1;
  for (std::size_t i = 0; i < used; ++i) {
    FBitArray[i] = CombineBytes(FBitArray[i], secondBArray.FBitArray[i], operation);
  }
  // The Not operations turn the zero bits above Size of the other field into ones, so they are
  // cleared here.
  ClearBitsAboveSize();
}

void TBitFld::RandomFill(Double percent) {
  // NaN compares False, so it also becomes 0.
  if (!(percent >= 0.0)) percent = 0.0;  // also NaN
  if (percent > 100.0) percent = 100.0;
  // The percentage is of Size, not Size + 1: 25 % of Size 10 is 2.5, which rounds to the even 2.
  const double n = std::nearbyint(0.01 * percent * static_cast<double>(FSize));
  SetRandBitsIntern(static_cast<Integer>(n));
}

// Limited to Size, so at least one of the Size + 1 bits stays clear; FSize >= 1 keeps the clamp
// range valid.
void TBitFld::RandomFill(Integer nBits) { SetRandBitsIntern(std::clamp(nBits, 0, FSize)); }

void TBitFld::SetRandBitsIntern(Integer n) {
  // With n at most Size + 1 a position in the wanted state always remains,
  // and the generator's full period reaches it, so the loops end.
  n = std::clamp(n, 0, FSize + 1);
  // Works from whichever end needs fewer changes. For Size 10 and n = 6 (> 5), all 11 bits are set
  // and 5 are cleared at random, which wastes fewer draws on positions already in the wanted
  // state.
  if (n > FSize / 2) {
    std::fill(FBitArray.begin(), FBitArray.end(), 0xFF);
    // The 0xFF fill also set bits above Size; they must be cleared before counting from Size + 1.
    ClearBitsAboveSize();
    Integer set = FSize + 1;
    while (set > n) {
      // A draw that lands on a bit already in the wanted state is simply repeated; each accepted
      // draw changes exactly one bit.
      const Integer p = DrawPosition(FSize);
      if (Bit(p)) {
        SetBit(p, false);
        --set;
      }
    }
  } else {
    Clear();
    Integer set = 0;
    while (set < n) {
      const Integer p = DrawPosition(FSize);
      if (!Bit(p)) {
        SetBit(p, true);
        ++set;
      }
    }
  }
}

// ---- TByteMatrix -----------------------------------------------------------

TByteMatrix::TByteMatrix(TComponent* owner) : TComponent(owner) {
  try {
    // One byte for the initial 1 x 1 matrix.
    FByteMat.assign(1, 0);
  } catch (const std::exception&) {
    RaiseError<EQMXDStructError>(kNoMemory);
  }
}

// A value raised to the current count leaves Resize returning False without notification.
void TByteMatrix::SetNrCols(Integer n) { Resize(std::max(n, 1), FNrRows); }

void TByteMatrix::SetNrRows(Integer n) { Resize(FNrCols, std::max(n, 1)); }

bool TByteMatrix::Resize(Integer nrColumns, Integer nrRows) {
  if (nrColumns <= 0 || nrRows <= 0) return false;
  if (nrColumns == FNrCols && nrRows == FNrRows) return false;
  std::vector<std::uint8_t> cells;
  try {
    // The product is formed in size_t so large dimensions do not overflow an Integer; a failure
    // leaves FByteMat untouched.
    cells.assign(static_cast<std::size_t>(nrColumns) * static_cast<std::size_t>(nrRows), 0);
  } catch (const std::exception&) {
    RaiseError<EQMXDStructError>(kNoMemory);
  }
  const Integer keepCols = std::min(nrColumns, FNrCols);
  const Integer keepRows = std::min(nrRows, FNrRows);
  // Storage is column by column, so each kept column is one contiguous run. Its first keepRows
  // bytes go to offset (ix - 1) × nrRows. Going from 3 x 2 to 2 x 4, columns 1 and 2 each copy 2
  // bytes to offsets 0 and 4.
  for (Integer ix = 1; ix <= keepCols; ++ix) {
    const auto from = FByteMat.begin() + static_cast<std::ptrdiff_t>(CellIndex(ix, 1));
    const auto to = cells.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(ix - 1) *
                                                                 static_cast<std::size_t>(nrRows));
    std::copy(from, from + keepRows, to);
  }
  // Dimensions change only after all copies, since CellIndex uses the old FNrRows.
  FByteMat = std::move(cells);
  FNrCols = nrColumns;
  FNrRows = nrRows;
  Changed();
  return true;
}

std::uint8_t TByteMatrix::Byte(Integer ix, Integer iy) const {
  // Reads never notify.
  return InRange(ix, iy) ? FByteMat[CellIndex(ix, iy)] : 0;
}

void TByteMatrix::SetByte(Integer ix, Integer iy, std::uint8_t value) {
  if (!InRange(ix, iy)) return;
  FByteMat[CellIndex(ix, iy)] = value;
  Changed();
}

bool TByteMatrix::Bit(Integer ix, Integer iy, Integer ixBit) const {
  // Reading through Byte makes a cell outside the matrix read as 0, hence False.
  if (ixBit < 0 || ixBit > 7) return false;
  return (Byte(ix, iy) >> ixBit) & 1u;
}

void TByteMatrix::SetBit(Integer ix, Integer iy, Integer ixBit, bool value) {
  if (!InRange(ix, iy) || ixBit < 0 || ixBit > 7) return;
  std::uint8_t& cell = FByteMat[CellIndex(ix, iy)];
  const auto mask = static_cast<std::uint8_t>(1u << ixBit);
  cell = value ? static_cast<std::uint8_t>(cell | mask) : static_cast<std::uint8_t>(cell & ~mask);
  Changed();
}

void TByteMatrix::ToggleBit(Integer col, Integer row, Integer ixBit) {
  if (!InRange(col, row) || ixBit < 0 || ixBit > 7) return;
  FByteMat[CellIndex(col, row)] ^= static_cast<std::uint8_t>(1u << ixBit);
  Changed();
}

void TByteMatrix::Fill(std::uint8_t value) {
  std::fill(FByteMat.begin(), FByteMat.end(), value);
  Changed();
}

void TByteMatrix::MirrorColumns() {
  // Swaps column i with column NrCols + 1 - i as whole contiguous runs. With 4 columns 1↔4 and 2↔3
  // swap; with an odd count the middle column stays.
  for (Integer i = 1; i <= FNrCols / 2; ++i) {
    const auto a = FByteMat.begin() + static_cast<std::ptrdiff_t>(CellIndex(i, 1));
    const auto b = FByteMat.begin() + static_cast<std::ptrdiff_t>(CellIndex(FNrCols + 1 - i, 1));
    std::swap_ranges(a, a + FNrRows, b);
  }
  Changed();
}

void TByteMatrix::MirrorRows() {
  for (Integer ix = 1; ix <= FNrCols; ++ix) {
    const auto column = FByteMat.begin() + static_cast<std::ptrdiff_t>(CellIndex(ix, 1));
    // Reversing each column's bytes reverses the row order.
    std::reverse(column, column + FNrRows);
  }
  Changed();
}

void TByteMatrix::CombineWith(const TByteMatrix& secondByteMatrix, TLogicOp operation) {
  // The check on both dimensions also rejects shapes with the same cell count, such as 2 x 1 and 1
  // x 2.
  if (secondByteMatrix.FNrCols != FNrCols || secondByteMatrix.FNrRows != FNrRows ||
      operation > loXORNot) {
    return;
  }
  for (std::size_t i = 0; i < FByteMat.size(); ++i) {
    FByteMat[i] = CombineBytes(FByteMat[i], secondByteMatrix.FByteMat[i], operation);
  }
}

void TByteMatrix::CopyFrom(const TByteMatrix& source) {
  if (&source == this) return;
  std::vector<std::uint8_t> cells;
  try {
    cells = source.FByteMat;
  } catch (const std::exception&) {
    RaiseError<EQMXDStructError>(kNoMemory);
  }
  FByteMat = std::move(cells);
  FNrCols = source.FNrCols;
  FNrRows = source.FNrRows;
  // The handler is shared, so the copy's changes fire the source's handler with the copy as
  // sender.
  OnChange = source.OnChange;
}

void TByteMatrix::Assign(const TPersistent& source) {
  if (const auto* other = dynamic_cast<const TByteMatrix*>(&source)) {
    CopyFrom(*other);
    return;
  }
  TPersistent::Assign(source);
}

void TByteMatrix::AssignTo(TPersistent& dest) const {
  if (auto* other = dynamic_cast<TByteMatrix*>(&dest)) {
    other->CopyFrom(*this);
    return;
  }
  TPersistent::AssignTo(dest);
}

void TByteMatrix::Changed() { FireEvent(OnChange, this); }

}  // namespace qmx

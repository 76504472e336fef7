// Packed flags: a one-dimensional bit field and a two-dimensional byte
// matrix.
//
// `TBitFld` holds the bits 0..Size (Size + 1 of them) packed eight to a
// byte, bit k of a byte having the mask 1 << k. It counts, searches, lists,
// inverts and fills them at random through the library's shared generator,
// and combines two fields of equal size with a `TLogicOp`. Only the bits
// 0..Size are part of the field: nothing stored above them is ever reported.
//
// `TByteMatrix` holds NrOfColumns x NrOfRows bytes addressed by column and
// row from 1; each byte also reads and writes as eight single bits (0..7).
// It mirrors its columns or rows, combines with an equally sized matrix and
// tells about changes through `OnChange`.
//
// Indices out of range never raise: reads give False or 0, writes do
// nothing. Both classes support `Assign` from their own class.
#pragma once

#include <cstdint>
#include <vector>

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/events.h"

namespace qmx {

// How a stored byte a is combined with the other operand's byte b.
enum TLogicOp : std::uint8_t {
  loAND,     // a and b
  loOR,      // a or b
  loXOR,     // a xor b
  loANDNot,  // a and (not b)
  loORNot,   // a or (not b)
  loXORNot,  // a xor (not b)
};

// a combined with b by `operation`; a unchanged for an operation outside
// the enumeration.
std::uint8_t CombineBytes(std::uint8_t a, std::uint8_t b, TLogicOp operation);

class TBitFld : public TComponent {
 public:
  // A field of Size 1000 (1001 bits), all False. Raises EQMXDStructError
  // ("not enough memory on heap") when the storage cannot be obtained.
  explicit TBitFld(TComponent* owner = nullptr);

  // The highest bit index; the field holds Size + 1 bits.
  Integer Size() const { return FSize; }
  // Resizes to the bits 0..n; bits that remain keep their state, new bits
  // are False. n <= 0, n = Size and n above 2147483646 (whose n + 1 bits
  // could not be counted in an Integer) are ignored. Raises EQMXDStructError when
  // the storage cannot be obtained (the field is left as it was).
  void SetSize(Integer n);

  // Bit ix; False outside 0..Size.
  bool Bit(Integer ix) const;
  // Sets bit ix; ignored outside 0..Size.
  void SetBit(Integer ix, bool value);
  // Inverts bit ix; ignored outside 0..Size.
  void ToggleBit(Integer ix);

  // Copies size and bits from another TBitFld; otherwise defers to
  // TPersistent (EConvertError).
  void Assign(const TPersistent& source) override;
  // Puts size and bits into a TBitFld; otherwise EConvertError.
  void AssignTo(TPersistent& dest) const override;
  // Copies size and bits of `source`; nothing for nullptr.
  void Clone(const TBitFld* source);

  // All bits False.
  void Clear();
  // The number of True bits among 0..Size.
  Integer CountTrueBits() const;
  // The lowest index of a True bit, or -1 when there is none.
  Integer FirstTrueBit() const;
  // Fills `bitList` with the ascending indices of the bits equal to `state`.
  void MakeListOfBits(TIntArray& bitList, bool state) const;
  // Inverts every bit.
  void Invert();
  // Combines every bit with the same bit of `secondBArray` by `operation`;
  // nothing when the sizes differ or the operation is unknown.
  void CombineWith(const TBitFld& secondBArray, TLogicOp operation);

  // Sets round(Percent/100 x Size) bits at random positions (halves to the
  // even neighbour) and clears the rest; Percent is limited to 0..100.
  void RandomFill(Double percent);
  // Sets NBits bits at random positions and clears the rest; NBits is
  // limited to 0..Size.
  void RandomFill(Integer nBits);

 protected:
  // Leaves exactly n of the bits 0..Size set, drawn through the shared
  // generator; 0 <= n <= Size + 1 is the caller's duty (other n are
  // limited to that range).
  void SetRandBitsIntern(Integer n);

 private:
  static std::size_t StorageBytes(Integer size) { return static_cast<std::size_t>(size / 8 + 2); }
  // Clears every stored bit above Size, so that bits coming into range when
  // the field grows read False.
  void ClearBitsAboveSize();
  void CopyFrom(const TBitFld& source);

  Integer FSize = 1000;
  std::vector<std::uint8_t> FBitArray;
};

class TByteMatrix : public TComponent {
 public:
  // A 1 x 1 matrix holding 0. Raises EQMXDStructError ("not enough memory on
  // heap") when the storage cannot be obtained.
  explicit TByteMatrix(TComponent* owner = nullptr);

  // The number of columns, at least 1.
  Integer NrOfColumns() const { return FNrCols; }
  // The number of rows, at least 1.
  Integer NrOfRows() const { return FNrRows; }
  // Resize(n, NrOfRows), with n raised to 1 if smaller.
  void SetNrCols(Integer n);
  // Resize(NrOfColumns, n), with n raised to 1 if smaller.
  void SetNrRows(Integer n);
  // The same setters under the properties' names.
  void SetNrOfColumns(Integer n) { SetNrCols(n); }
  void SetNrOfRows(Integer n) { SetNrRows(n); }

  // Reshapes the matrix: cells inside both the old and the new dimensions
  // keep their values, new cells are 0; then Changed. Returns False without
  // change when the dimensions are the current ones or either is <= 0.
  // Raises EQMXDStructError ("not enough memory on heap") when the storage
  // cannot be obtained, keeping the previous contents.
  bool Resize(Integer nrColumns, Integer nrRows);

  // The cell at column ix, row iy (from 1); 0 outside the matrix.
  std::uint8_t Byte(Integer ix, Integer iy) const;
  // Stores a cell and calls Changed; ignored outside the matrix.
  void SetByte(Integer ix, Integer iy, std::uint8_t value);
  // Bit ixBit (0..7) of a cell; False when the cell or ixBit is out of range.
  bool Bit(Integer ix, Integer iy, Integer ixBit) const;
  // Sets or clears bit ixBit of a cell and calls Changed; ignored when the
  // cell or ixBit is out of range.
  void SetBit(Integer ix, Integer iy, Integer ixBit, bool value);
  // Inverts bit ixBit of a cell and calls Changed; ignored out of range.
  void ToggleBit(Integer col, Integer row, Integer ixBit);

  // Every cell := value; Changed.
  void Fill(std::uint8_t value);
  // Reverses the order of the columns; Changed.
  void MirrorColumns();
  // Reverses the order of the rows; Changed.
  void MirrorRows();
  // Combines every cell with the same cell of `secondByteMatrix` by
  // `operation`, without notification; nothing when the dimensions differ or
  // the operation is unknown.
  void CombineWith(const TByteMatrix& secondByteMatrix, TLogicOp operation);

  // Copies dimensions, cells and the OnChange handler from another
  // TByteMatrix without notifying; otherwise defers to TPersistent.
  void Assign(const TPersistent& source) override;
  // Puts dimensions, cells and OnChange into a TByteMatrix; otherwise
  // EConvertError.
  void AssignTo(TPersistent& dest) const override;

  // Calls OnChange(this) when it is set.
  void Changed();

  TNotifyEvent OnChange;

 private:
  bool InRange(Integer ix, Integer iy) const {
    return ix >= 1 && ix <= FNrCols && iy >= 1 && iy <= FNrRows;
  }
  // Cells are stored column by column.
  std::size_t CellIndex(Integer ix, Integer iy) const {
    return static_cast<std::size_t>(ix - 1) * static_cast<std::size_t>(FNrRows) +
           static_cast<std::size_t>(iy - 1);
  }
  void CopyFrom(const TByteMatrix& source);

  Integer FNrCols = 1;
  Integer FNrRows = 1;
  std::vector<std::uint8_t> FByteMat;
};

}  // namespace qmx

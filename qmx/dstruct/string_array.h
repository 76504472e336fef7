// TStringArray: a two-dimensional table of short texts held in pools.
//
// The array keeps many short strings cheaply. Every cell's text is a
// length-prefixed Windows-1252 record (at most 255 bytes) inside a pool, a
// fixed block of 32768 bytes; the table itself holds one 32-bit reference per
// cell (pool number in the high 16 bits, 1-based offset in the low 16, 0 for
// a cell without storage). New records go into the first pool whose free tail
// can take them; a record that is overwritten by a longer text or emptied
// stays behind as dead space until `GarbageCollection` compacts the pools.
//
// Columns run from 0 to `NrOfColumns()` (column 0 is an extra column), rows
// from 1 to `NrOfRows()`. The rows callers see (logical rows) reach the rows
// where the references are stored (physical rows) through the row-order
// index `FSortIx`, so `Sort` permutes 32-bit entries of that index and never
// moves text; `UnSort` returns to physical order and `CommitSorting` makes
// the current order physical.
//
// Out-of-range indices never raise: reads give the empty text, 0 or True
// (for the emptiness tests) and writes are ignored. Texts handed in as
// `String` are converted to Windows-1252 ('?' for characters the code page
// lacks) and cut to 255 characters.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/short_string.h"
#include "qmx/platform/string.h"

namespace qmx {

// The sort-key hook: receives a cell's text in `InString` and may replace the
// key in `OutString` (which arrives holding a copy of `InString`).
using TBeforeSortExchgEvent = std::function<void(TObject* Sender, String InString, String& OutString)>;

// One storage block of the array.
using TStringPool = std::array<std::uint8_t, 32768>;

// The text of one cell: at most 255 Windows-1252 characters.
using TCellText = ShortString<255>;

class TStringArray : public TComponent {
 public:
  // Bytes in a pool; a record's last byte lies at offset 32767 or lower.
  static constexpr Integer kPoolSize = 32768;
  // The most pools a 16-bit pool number can address.
  static constexpr Integer kMaxPools = 65535;

  // One column (plus column 0) and one row, allocated in steps of 10 rows,
  // one empty pool. Raises EQMXDStructError ("Class TStringArray: failed to
  // initialize (out of memory)") when that storage cannot be obtained.
  explicit TStringArray(TComponent* owner = nullptr);
  ~TStringArray() override;

  // Copies another TStringArray exactly (counts, pools byte for byte with
  // their dead space, references, sort order, attributes and the three event
  // handlers) without notifying. Other sources go to the inherited protocol,
  // which raises EConvertError. Raises EQMXDStructError and leaves this
  // array unchanged when the copy cannot be allocated.
  void Assign(const TPersistent& source) override;
  // Fills `dest` when it is a TStringArray; otherwise the inherited protocol.
  void AssignTo(TPersistent& dest) const override;

  // Calls OnChange with this array as sender when it is set.
  void Changed();

  // ---- Size ---------------------------------------------------------------

  Integer NrOfColumns() const { return FNCol; }
  // Resize(value, NrOfRows()).
  void SetNrOfColumns(Integer value) { Resize(value, FNRow); }
  Integer NrOfRows() const { return FNRow; }
  // Resize(NrOfColumns(), value).
  void SetNrOfRows(Integer value) { Resize(FNCol, value); }

  // The step in which row storage is allocated. The setter stores any value;
  // when the rows are reallocated a value below 1 counts as 1, so the
  // allocation is then exactly the row count.
  Integer AllocRowsBy() const { return FAllocRowsBy; }
  void SetAllocRowsBy(Integer value) { FAllocRowsBy = value; }

  // Sets the column and row counts. Returns True when the array has the new
  // size (at once, without notifying, when it already had it) and False for
  // counts below 1 (nothing changes, no notification) or when the storage
  // cannot be obtained (nothing changes, OnChange still fires). A change
  // keeps the cells of the rows and columns both sizes share, drops the sort
  // order (rows read in physical order) and removes the highest physical rows
  // when shrinking. Row storage is rounded up to a multiple of AllocRowsBy;
  // more than 2^31 - 1 allocated rows or 2^31 cell references are refused.
  Boolean Resize(Integer Nc, Integer Nr);

  // ---- Cells --------------------------------------------------------------

  // The text of cell (c, r); empty outside columns 0..NrOfColumns() and rows
  // 1..NrOfRows() and for a cell without storage.
  TCellText GetString(Integer c, Integer r) const;
  // Stores `s` in cell (c, r) and fires OnChange (also when the text is the
  // same); ignored, without notification, outside the range. A text no
  // longer than the one stored is written in place; a longer one takes new
  // space in the first pool that can hold it, or a new pool. When no pool can
  // be added (all 65535 in use, or out of memory) raises EQMXDStructError and
  // the cell keeps its text.
  void SetString(Integer c, Integer r, const TCellText& s);
  // As above for text: converted to Windows-1252 and cut to 255 characters.
  void SetString(Integer c, Integer r, StringView s);
  void SetString(Integer c, Integer r, const Char* s) { SetString(c, r, StringView(s)); }
  // As above for Windows-1252 bytes taken as they are (cut at 255): bulk
  // loading of code-page text without a conversion.
  void SetStringBytes(Integer c, Integer r, std::string_view bytes);

  // The default indexed property: GetString / SetString.
  TCellText Elem(Integer c, Integer r) const { return GetString(c, r); }
  void SetElem(Integer c, Integer r, StringView s) { SetString(c, r, s); }

  // The cell's text read as a decimal number: blanks around it are ignored,
  // ',' counts as '.', an exponent is allowed ("1.5", ".5", "2.", "-1e3");
  // the empty text (and a cell outside the array) gives 0. Independent of
  // the process locale and of FormatSettings. Any other text raises
  // EQMXDStructError "Class TStringArray: invalid numeric string: [c,r]:
  // <text as stored>"; so do "NAN", "INF" and values beyond the double range
  // (values too small for it read as 0).
  Double GetAsNumber(Integer c, Integer r) const;
  // GetAsNumber rounded to the nearest integer, halves to the even
  // neighbour, limited to -2147483647..2147483647. Raises as GetAsNumber.
  Integer GetAsInteger(Integer c, Integer r) const;
  Double AsNumber(Integer c, Integer r) const { return GetAsNumber(c, r); }
  Integer AsInteger(Integer c, Integer r) const { return GetAsInteger(c, r); }

  // The attribute byte of logical row r (it travels with the row when the
  // rows are sorted); 0 outside 1..NrOfRows(). The setter fires OnChange and
  // ignores rows outside the range.
  Byte GetRowAttrib(Integer r) const;
  void SetRowAttrib(Integer r, Byte b);
  Byte RowAttrib(Integer r) const { return GetRowAttrib(r); }

  // The attribute byte of column c; 0 outside 1..NrOfColumns() (column 0
  // has none). The setter fires OnChange and ignores columns outside.
  Byte GetColAttrib(Integer c) const;
  void SetColAttrib(Integer c, Byte b);
  Byte ColAttrib(Integer c) const { return GetColAttrib(c); }

  // Empties every cell and attribute, resets the sort order and drops all
  // pools but the first. Keeps the counts and the allocation; no
  // notification.
  void Clear();
  // Writes `s` into every cell (columns 0..NrOfColumns(), each column's
  // rows in order; each write notifies), or clears when `s` is empty. Raises
  // as SetString when the pools run out.
  void Fill(StringView s);
  void Fill(const Char* s) { Fill(StringView(s)); }

  // Compacts every pool in place: its live records move to the front in the
  // order of columns 0..NrOfColumns() and, within each, of the physical rows;
  // records never change pools and the pool count stays. No notification.
  void GarbageCollection();

  // ---- Storage diagnostics ------------------------------------------------

  // The number of pools in use (at least 1).
  Integer NumBuffers() const { return FNumPoolAddr; }
  // The 1-based offset of the first free byte of pool `pool` (1-based);
  // 0 outside 1..NumBuffers().
  Integer FirstFree(Integer pool) const;
  // The number of rows for which storage exists (at least NrOfRows()).
  Integer RowsAllocated() const { return FRAllocated; }
  // The storage reference of cell (c, r): pool number shl 16 + offset, or 0
  // for a cell without storage or outside the array.
  std::uint32_t CellReference(Integer c, Integer r) const;

  // ---- Rows ---------------------------------------------------------------

  // Adds an empty row at the end (a Resize, so the sort order is dropped)
  // and returns NrOfRows() afterwards, unchanged when the row storage
  // cannot be grown.
  Integer AddRow();
  // Inserts an empty row (attribute 0) before row r; the other rows keep
  // their order, sorted or not. Ignored unless r is in 1..NrOfRows(), and
  // when the row storage cannot be grown. Cells below the position are
  // copied through the storage rules of SetString, so this may add records
  // to the pools; every write notifies.
  void InsertRow(Integer r);
  // Removes row r; the other rows keep their order, sorted or not. A single
  // row is emptied instead (its attribute set to 0). Ignored unless r is in
  // 1..NrOfRows(). Every write notifies.
  void RemoveRow(Integer r);
  // Writes every cell (columns 0..NrOfColumns()) and the attribute of row
  // `Source` into row `Target`; ignored unless both are in 1..NrOfRows().
  void CopyRow(Integer Source, Integer Target);

  // True unless a cell of row `ARow` in columns 1..NrOfColumns() holds a
  // character other than the blank; True for a row outside the array.
  Boolean RowEmpty(Integer ARow) const;
  // True unless a cell of column `ACol` holds a character other than the
  // blank; any column number is accepted (0 too), one outside gives True.
  Boolean ColumnEmpty(Integer ACol) const;

  // ---- Sorting ------------------------------------------------------------

  // Sorts the rows by the case-folded (A-Z only) texts of column `Col`,
  // ties broken by column `ColSec` (none when ColSec <= 0), by a comb sort
  // over the row-order index with gaps n*10/13, ... , 1. Rows with equal
  // keys are never exchanged, so their final order follows from that
  // exchange sequence. OnBeforeSortExchange, when set, produces every key
  // afresh for each comparison. OnPercentDone receives 0, the progress after
  // each pass (never above 100) and 100. Fires OnChange when more than one
  // row was sorted. A column outside the array gives empty keys.
  void Sort(Integer Col, Integer ColSec, Boolean Ascending);
  // Back to physical order; fires OnChange.
  void UnSort();
  // Makes the current order physical: afterwards SortOrder(i) == i and the
  // rows read as before; no text moves and no notification is made. When the
  // order index is not a permutation (SetSortOrder can break it) nothing is
  // changed, so no row's text is lost or shared.
  void CommitSorting();

  // The physical row that shows as row ix; -1 outside 1..NrOfRows().
  Integer GetSortOrder(Integer ix) const;
  // Stores `position` as the physical row of row ix when both are in
  // 1..NrOfRows(); no notification, and keeping the index a permutation is
  // the caller's duty.
  void SetSortOrder(Integer ix, Integer position);
  Integer SortOrder(Integer ix) const { return GetSortOrder(ix); }

  // ---- Searching ----------------------------------------------------------

  // Searches the cells of the rectangle row by row, each row from the low to
  // the high column, for the first one that contains `FindStr` (case-folded
  // A-Z when not `MatchCase`; an empty FindStr never matches). ColLow or
  // ColHigh = -1 selects columns 0..NrOfColumns(); RowLow and RowHigh both
  // -1 select rows 1..NrOfRows(). The bounds are then clamped to the array
  // and put in order. On a hit sets `Col` and `row` and returns True;
  // otherwise returns False and leaves them unchanged.
  Boolean FindCell(StringView FindStr, Boolean MatchCase, Integer ColLow, Integer ColHigh, Integer RowLow,
                   Integer RowHigh, Integer& Col, Integer& row) const;
  // As FindCell, but a cell matches when its whole text equals `FindStr`
  // (so an empty FindStr finds the first empty cell).
  Boolean FindCellExact(StringView FindStr, Boolean MatchCase, Integer ColLow, Integer ColHigh, Integer RowLow,
                        Integer RowHigh, Integer& Col, Integer& row) const;
  // Binary search for `FindStr` in column ColIx (clamped to the array) over
  // rows RowLow..RowHigh (both -1: all rows; clamped and put in order). The
  // column must be sorted by the same comparison: UTF-16 order of the texts,
  // case-folded (A-Z) unless `MatchCase`, ascending or descending as
  // `ColIsAscending` says. On a hit returns True with `row` set to the first
  // row of the run of equal cells (the walk upwards may pass RowLow);
  // otherwise returns False with `row` at the last row compared.
  Boolean FindCellInSortedColumn(StringView FindStr, Boolean MatchCase, Integer ColIx, Integer RowLow,
                                 Integer RowHigh, Boolean ColIsAscending, Integer& row) const;

  // ---- Events -------------------------------------------------------------

  TNotifyEvent OnChange;
  TOnPercentDoneEvent OnPercentDone;
  TBeforeSortExchgEvent OnBeforeSortExchange;

 protected:
  // The sort key of one cell: `InString`, or what OnBeforeSortExchange makes
  // of it.
  void BeforeSortExchange(const String& InString, String& OutString);

  // The common rectangle search: whole-cell matching when `WholeCell`,
  // substring matching otherwise.
  Boolean FindCellIntern(StringView FindStr, Boolean MatchCase, Integer ColLow, Integer ColHigh, Integer RowLow,
                         Integer RowHigh, Integer& Col, Integer& row, Boolean WholeCell) const;

  // Lowers the number of pools the array may use (1..kMaxPools), so that the
  // exhausted-storage path can be reached without 2 GiB of pools.
  void SetPoolLimit(Integer limit);

 private:
  // The record bytes a reference points at (empty for 0).
  std::string_view RecordAt(std::uint32_t ref) const {
    if (ref == 0) return {};
    const std::uint8_t* at = FStgPool[(ref >> 16) - 1]->data() + ((ref & 0xFFFFu) - 1);
    return std::string_view(reinterpret_cast<const char*>(at + 1), at[0]);
  }
  // The bytes of cell (c, physical row p), no range checks.
  std::string_view PhysicalCell(Integer c, Integer p) const {
    return RecordAt(FPoiArray[static_cast<std::size_t>(c)][static_cast<std::size_t>(p - 1)]);
  }
  // Text of cell (c, logical row r), empty outside the array.
  std::string_view CellBytes(Integer c, Integer r) const {
    if (r < 1 || r > FNRow || c < 0 || c > FNCol) return {};
    return PhysicalCell(c, FSortIx[static_cast<std::size_t>(r - 1)]);
  }
  // Stores `bytes` (at most 255) under `ref` by the in-place / first-fit
  // rules. Raises before changing anything when no pool can be added.
  void StoreRecord(std::uint32_t& ref, std::string_view bytes);
  // StoreRecord into (c, physical row p), then Changed.
  void StorePhysical(Integer c, Integer p, std::string_view bytes);
  // Moves row contents from physical row `from` to `to` with the storage
  // rules and notifications of SetString / SetRowAttrib.
  void CopyPhysicalRow(Integer from, Integer to);
  // The pool that takes a new record of `length` bytes (0-based index),
  // appending one when needed; raises when none can be added.
  std::size_t PoolFor(std::size_t length);
  void ResetFitCursors();
  Boolean Reallocate(Integer Nc, Integer Nr);
  void SetIdentityOrder(Integer count);
  // Rewrites pool `pool` (0-based) with the records of the listed reference
  // slots, in list order, and points the slots at their new places.
  void CompactPool(std::size_t pool, std::uint32_t* const* first, std::uint32_t* const* last, TStringPool& scratch,
                   std::vector<std::uint16_t>& moved);

  Integer FNCol = 0;
  Integer FNRow = 0;
  Integer FAllocRowsBy = 10;
  Integer FRAllocated = 0;
  Integer FNumPoolAddr = 0;
  std::vector<Integer> FFirstFree;
  std::vector<std::vector<std::uint32_t>> FPoiArray;
  std::vector<Integer> FSortIx;
  std::vector<std::unique_ptr<TStringPool>> FStgPool;
  std::vector<Byte> FRowAttrib;
  std::vector<Byte> FColAttrib;

  // For each record length L (0..255), the first pool (0-based) that may
  // still have room for L + 1 bytes. Pools only lose room between
  // compactions, so each cursor only moves forward and first-fit placement
  // costs amortised constant time instead of a scan over all pools.
  std::array<std::uint32_t, 256> FFitCursor{};
  Integer FPoolLimit = kMaxPools;
};

}  // namespace qmx

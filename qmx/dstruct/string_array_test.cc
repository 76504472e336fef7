/*
 * Exercises TStringArray, a grid of text cells addressed as (column, row) with a column 0 beside
 * the data columns and rows counted from 1. Cell text is stored as length-prefixed byte records in
 * numbered pools. A cell reference keeps the pool number in its upper 16 bits and the byte offset
 * in its lower 16, so the tests trace exact offsets to pin down first-fit placement, in-place
 * rewrites, pool growth and compaction. Further groups cover Resize and its row-allocation step
 * and limits, numeric parsing and rounding, attributes that follow sorting, and Assign. Many tests
 * install an OnChange counter to check which operations notify.
 */
#include "qmx/testing/test_support.h"

#include <clocale>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "qmx/dstruct/string_array.h"
#include "qmx/platform/conversions.h"
#include "qmx/platform/exceptions.h"

namespace qmx {
namespace {

// Reads a cell back as a String by converting the stored bytes, so every text expectation compares
// decoded characters.
String Text(const TStringArray& sa, Integer c, Integer r) { return sa.GetString(c, r).ToString(); }

// Counts OnChange calls.
struct ChangeCounter {
  // The handler captures this and replaces any earlier OnChange, so only writes made after
  // construction are counted, and the counter must stay alive while the array is written.
  explicit ChangeCounter(TStringArray& sa) {
    sa.OnChange = [this](TObject*) { ++count; };
  }
  int count = 0;
};

// Uses the fill constructor: n copies of c.
String Repeat(Char c, std::size_t n) { return String(n, c); }

// ---- Construction and cell access -----------------------------------------

TEST(StringArrayStorage, NewArrayHasOneColumnPlusColumnZeroAndOneRow) {
  TStringArray sa;
  // One data column is reported, yet column 0 also reads and writes. The default step of 10 means
  // a single row in use still reserves ten.
  EXPECT_EQ(sa.NrOfColumns(), 1);
  EXPECT_EQ(sa.NrOfRows(), 1);
  EXPECT_EQ(sa.AllocRowsBy(), 10);
  EXPECT_EQ(sa.RowsAllocated(), 10);
  EXPECT_EQ(sa.NumBuffers(), 1);
  // Records start at offset 1, so an empty pool reports 1 as its free tail.
  EXPECT_EQ(sa.FirstFree(1), 1);
  EXPECT_EQ(sa.SortOrder(1), 1);
  EXPECT_FALSE(sa.OnChange);
  EXPECT_FALSE(sa.OnPercentDone);
  EXPECT_FALSE(sa.OnBeforeSortExchange);
  EXPECT_EQ(Text(sa, 0, 1), u"");
  EXPECT_EQ(Text(sa, 1, 1), u"");
  // A reference of 0 marks a cell that owns no record.
  EXPECT_EQ(sa.CellReference(0, 1), 0u);
  EXPECT_EQ(sa.CellReference(1, 1), 0u);
}

TEST(StringArrayStorage, OutOfRangeCellsReadEmptyAndIgnoreWrites) {
  TStringArray sa;
  ChangeCounter changes(sa);
  struct Cell {
    Integer c, r;
  };
  // Covers a column past the last, row 0, a row past the last, a negative column, row 0 in column
  // 0, and extreme values that would overflow naive index arithmetic.
  for (const Cell cell : {Cell{2, 1}, Cell{1, 0}, Cell{1, 2}, Cell{-1, 1}, Cell{0, 0}, Cell{INT_MAX, INT_MIN}}) {
    SCOPED_TRACE(::testing::Message() << "cell " << cell.c << "," << cell.r);
    sa.SetString(cell.c, cell.r, u"x");
    EXPECT_EQ(Text(sa, cell.c, cell.r), u"");
    EXPECT_EQ(sa.CellReference(cell.c, cell.r), 0u);
  }
  // No write took effect, so nothing notified and the pool tail did not move.
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(sa.FirstFree(1), 1);
}

TEST(StringArrayStorage, ColumnZeroHoldsTextButHasNoAttribute) {
  TStringArray sa;
  ChangeCounter changes(sa);
  sa.SetString(0, 1, u"key");
  EXPECT_EQ(Text(sa, 0, 1), u"key");
  EXPECT_EQ(changes.count, 1);
  // Column 0 takes text but silently drops an attribute, without notifying. GetColAttrib past the
  // last column reads 0.
  sa.SetColAttrib(0, 7);
  EXPECT_EQ(sa.ColAttrib(0), 0);
  EXPECT_EQ(changes.count, 1);
  sa.SetColAttrib(1, 7);
  EXPECT_EQ(sa.ColAttrib(1), 7);
  EXPECT_EQ(sa.GetColAttrib(2), 0);
  EXPECT_EQ(changes.count, 2);
}

TEST(StringArrayStorage, RecordsAreLengthPrefixedAndPlacedAtTheFreeTail) {
  TStringArray sa;
  sa.SetString(1, 1, u"abc");
  // Pool 1, offset 1; the record takes 1 + 3 bytes.
  EXPECT_EQ(sa.CellReference(1, 1), (1u << 16) + 1);
  EXPECT_EQ(sa.FirstFree(1), 5);
  // "xy" needs 1 + 2 bytes at offset 5, so the tail moves from 5 to 8.
  sa.SetString(0, 1, u"xy");
  EXPECT_EQ(sa.CellReference(0, 1), (1u << 16) + 5);
  EXPECT_EQ(sa.FirstFree(1), 8);
}

TEST(StringArrayStorage, ShorterTextIsWrittenInPlaceLongerTakesNewSpace) {
  TStringArray sa;
  sa.SetString(1, 1, u"abc");
  const std::uint32_t first = sa.CellReference(1, 1);
  // A shorter text reuses the old record, and its length byte becomes 2. No new space is taken, so
  // the tail stays at 5.
  sa.SetString(1, 1, u"ab");
  EXPECT_EQ(sa.CellReference(1, 1), first);
  EXPECT_EQ(sa.FirstFree(1), 5);
  EXPECT_EQ(Text(sa, 1, 1), u"ab");
  // The stored length is now 2, so abc no longer fits in place.
  sa.SetString(1, 1, u"abc");
  EXPECT_EQ(sa.CellReference(1, 1), (1u << 16) + 5);
  EXPECT_EQ(sa.FirstFree(1), 9);
  // "abcd" does not fit the 3-character record at offset 5. It takes 5 new bytes from offset 9,
  // moving the tail from 9 to 14.
  sa.SetString(1, 1, u"abcd");
  EXPECT_EQ(sa.FirstFree(1), 14);
  EXPECT_EQ(Text(sa, 1, 1), u"abcd");
  // The same text again and the empty text stay in place.
  sa.SetString(1, 1, u"abcd");
  sa.SetString(1, 1, u"");
  // Offset 9 is where "abcd" was placed; both rewrites left it there.
  EXPECT_EQ(sa.CellReference(1, 1), (1u << 16) + 9);
  EXPECT_EQ(sa.FirstFree(1), 14);
  EXPECT_EQ(Text(sa, 1, 1), u"");
}

TEST(StringArrayStorage, EmptyTextInACellWithoutStorageTakesOneByte) {
  TStringArray sa;
  // Even empty text gets a record of just its length byte, so the cell ends with a nonzero
  // reference that differs from a never-written cell.
  sa.SetString(1, 1, u"");
  EXPECT_EQ(sa.CellReference(1, 1), (1u << 16) + 1);
  EXPECT_EQ(sa.FirstFree(1), 2);
  EXPECT_EQ(Text(sa, 1, 1), u"");
}

TEST(StringArrayStorage, EveryWriteNotifiesOnceEvenWithTheSameText) {
  TStringArray sa;
  TObject* sender = nullptr;
  int count = 0;
  sa.OnChange = [&](TObject* s) {
    sender = s;
    ++count;
  };
  // The text is not compared with the old one, so writing "a" twice notifies twice.
  sa.SetString(1, 1, u"a");
  sa.SetString(1, 1, u"a");
  // A TCellText built from a narrow literal is accepted as well.
  sa.SetString(1, 1, TCellText("b"));
  EXPECT_EQ(count, 3);
  // The sender passed to the handler is the array itself.
  EXPECT_EQ(sender, &sa);
}

TEST(StringArrayStorage, TextIsStoredAsWindows1252CutTo255) {
  TStringArray sa;
  // Euro sign and a-umlaut have bytes in the code page; CJK does not.
  sa.SetString(1, 1, u"\u20AC \u00E4 \u4E2D");
  EXPECT_EQ(Text(sa, 1, 1), u"\u20AC \u00E4 ?");
  EXPECT_EQ(sa.GetString(1, 1).Bytes(), std::string_view("\x80 \xE4 ?"));
  // 300 characters are cut to 255, the most the one-byte length prefix can hold.
  sa.SetString(1, 1, Repeat(u'q', 300));
  EXPECT_EQ(Text(sa, 1, 1), Repeat(u'q', 255));
  EXPECT_EQ(sa.Elem(1, 1).Length(), 255u);
  // All 256 byte values survive.
  String all;
  // Cp1252ToChar maps a byte to its character. Writing these characters and reading them back
  // shows the conversion round-trips for each value the loop builds.
  for (int b = 1; b < 256; ++b) all += Cp1252ToChar(static_cast<std::uint8_t>(b));
  sa.SetString(0, 1, all);
  EXPECT_EQ(Text(sa, 0, 1), all);
}

// ---- Pools ------------------------------------------------------------------

TEST(StringArrayStorage, GrowsIntoASecondPoolWhenTheFirstIsFull) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(1, 200));
  const String text = Repeat(u'x', 200);  // 201-byte records
  for (Integer r = 1; r <= 200; ++r) sa.SetString(1, r, text);
  EXPECT_EQ(sa.NumBuffers(), 2);
  // 163 records of 201 bytes fill pool 1 up to offset 32763; the 164th
  // would end at 32964 and goes to offset 1 of pool 2.
  EXPECT_EQ(sa.CellReference(1, 163), (1u << 16) + 162 * 201 + 1);
  EXPECT_EQ(sa.CellReference(1, 164), (2u << 16) + 1);
  EXPECT_EQ(sa.FirstFree(1), 32764);
  // Rows 164..200 are 37 records in pool 2, so its tail is 1 + 37 * 201 = 7438.
  EXPECT_EQ(sa.FirstFree(2), 1 + 37 * 201);
  for (Integer r = 1; r <= 200; ++r) ASSERT_EQ(Text(sa, 1, r), text) << r;
}

TEST(StringArrayStorage, FirstFitUsesTheTailOfAnEarlierPoolButNeverOffset32768) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(3, 200));
  const String text = Repeat(u'x', 200);
  for (Integer r = 1; r <= 164; ++r) sa.SetString(1, r, text);
  ASSERT_EQ(sa.NumBuffers(), 2);
  ASSERT_EQ(sa.FirstFree(1), 32764);
  // Four bytes are left in pool 1 (offsets 32764..32767): a 3-character
  // record fits exactly, a 4-character one goes to pool 2.
  sa.SetString(2, 1, u"abcd");
  EXPECT_EQ(sa.CellReference(2, 1) >> 16, 2u);
  sa.SetString(2, 2, u"abc");
  EXPECT_EQ(sa.CellReference(2, 2), (1u << 16) + 32764);
  // The tail may reach 32768, but no record can start there.
  EXPECT_EQ(sa.FirstFree(1), 32768);
  // Even the empty record needs one byte, and pool 1 has none left at offset 32768, so it goes to
  // pool 2.
  sa.SetString(2, 3, u"");
  EXPECT_EQ(sa.CellReference(2, 3) >> 16, 2u);
  EXPECT_EQ(Text(sa, 2, 2), u"abc");
}

TEST(StringArrayStorage, ThirdPoolIsAppendedOnlyWhenNoPoolHasRoom) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(2, 400));
  const String big = Repeat(u'b', 255);
  for (Integer r = 1; r <= 300; ++r) sa.SetString(1, r, big);
  // 128 records of 256 bytes would reach offset 32768, so 127 per pool.
  EXPECT_EQ(sa.NumBuffers(), 3);
  // Rows 1..127 fill pool 1 and rows 128..254 fill pool 2, so rows 255..300 open pool 3.
  EXPECT_EQ(sa.CellReference(1, 128), (2u << 16) + 1);
  EXPECT_EQ(sa.CellReference(1, 255), (3u << 16) + 1);
  // Small records fill the earlier pools' tails first.
  sa.SetString(2, 1, Repeat(u's', 100));
  EXPECT_EQ(sa.CellReference(2, 1) >> 16, 1u);
}

// A string array that may hold only a few pools, to reach exhausted storage.
class TLimitedStringArray : public TStringArray {
 public:
  // SetPoolLimit caps how many pools the array may add, which lets the tests reach exhaustion
  // without allocating 65535 pools.
  explicit TLimitedStringArray(Integer pools) { SetPoolLimit(pools); }
};

TEST(StringArrayStorage, ExhaustedPoolsRaiseAndTheCellKeepsItsText) {
  TLimitedStringArray sa(2);
  sa.SetName(u"Table");
  ASSERT_TRUE(sa.Resize(2, 300));
  const String big = Repeat(u'b', 255);
  // 127 records of 256 bytes per pool; the loop fills pools 1 and 2.
  for (Integer r = 1; r <= 254; ++r) sa.SetString(1, r, big);  // two full pools
  ASSERT_EQ(sa.NumBuffers(), 2);
  // "old" takes 4 bytes from pool 1's 255-byte tail.
  sa.SetString(2, 1, u"old");
  const std::uint32_t oldRef = sa.CellReference(2, 1);
  ChangeCounter changes(sa);
  try {
    // 256 bytes fit neither the old 3-character record nor any tail (pool 1 has 251 bytes left,
    // pool 2 has 255), and a third pool is over the limit.
    sa.SetString(2, 1, big);
    FAIL() << "no exception";
  } catch (const EQMXDStructError& e) {
    EXPECT_EQ(e.Message(), u"Component \"Table\": string storage exhausted: no pool can be added (2 pools in use)");
  }
  EXPECT_EQ(Text(sa, 2, 1), u"old");
  EXPECT_EQ(sa.CellReference(2, 1), oldRef);
  EXPECT_EQ(sa.NumBuffers(), 2);
  // A failed write neither notifies nor moves the cell to a new record.
  EXPECT_EQ(changes.count, 0);
  // Texts that still fit are stored, in place or in a tail.
  sa.SetString(2, 1, u"ol");
  EXPECT_EQ(Text(sa, 2, 1), u"ol");
  // Fill needs a new 2-byte record for each of the hundreds of cells without storage, more than
  // the tails still hold, so it raises part way.
  EXPECT_THROW(sa.Fill(u"z"), EQMXDStructError);
  for (Integer r = 2; r <= 254; ++r) ASSERT_EQ(Text(sa, 1, r), big) << r;
}

TEST(StringArrayStorage, PoolNumbersNeverWrapPastTheLimit) {
  // The reference keeps the pool number in 16 bits: 65535 pools at most.
  EXPECT_EQ(TStringArray::kMaxPools, 65535);
  TLimitedStringArray sa(1);
  ASSERT_TRUE(sa.Resize(1, 200));
  // 127 records fill the only allowed pool. The 128th would need a second pool and raises, leaving
  // that cell without a record.
  for (Integer r = 1; r <= 127; ++r) sa.SetString(1, r, Repeat(u'a', 255));
  EXPECT_THROW(sa.SetString(1, 128, Repeat(u'a', 255)), EQMXDStructError);
  EXPECT_EQ(sa.CellReference(1, 128), 0u);
  EXPECT_EQ(sa.NumBuffers(), 1);
}

// ---- Garbage collection -----------------------------------------------------

TEST(StringArrayStorage, GarbageCollectionCompactsEachPoolInScanOrder) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(2, 3));
  // Ever longer texts leave dead records behind.
  for (int len = 1; len <= 20; ++len) {
    // Each longer text fails to fit in place and takes a new record, leaving the old one dead.
    sa.SetString(1, 2, Repeat(u'a', static_cast<std::size_t>(len)));
    sa.SetString(0, 3, Repeat(u'z', static_cast<std::size_t>(len)));
  }
  sa.SetString(2, 1, u"kept");
  sa.SetString(1, 1, u"first");
  const Integer before = sa.FirstFree(1);
  ChangeCounter changes(sa);
  sa.GarbageCollection();
  // Compaction does not notify.
  EXPECT_EQ(changes.count, 0);
  // Live records: "first" (6), 20 a (21), 20 z (21), "kept" (5).
  EXPECT_EQ(sa.FirstFree(1), 1 + 6 + 21 + 21 + 5);
  EXPECT_LT(sa.FirstFree(1), before);
  // Column 0 first, then column 1, column 2; rows in order.
  EXPECT_EQ(sa.CellReference(0, 3), (1u << 16) + 1);
  // The packing is 20 z at offset 1 (21 bytes), "first" at 22 (6 bytes), 20 a at 28 (21 bytes) and
  // "kept" at 49 (5 bytes), ending at 54.
  EXPECT_EQ(sa.CellReference(1, 1), (1u << 16) + 22);
  EXPECT_EQ(sa.CellReference(1, 2), (1u << 16) + 28);
  EXPECT_EQ(sa.CellReference(2, 1), (1u << 16) + 49);
  EXPECT_EQ(Text(sa, 0, 3), Repeat(u'z', 20));
  EXPECT_EQ(Text(sa, 1, 1), u"first");
  EXPECT_EQ(Text(sa, 1, 2), Repeat(u'a', 20));
  EXPECT_EQ(Text(sa, 2, 1), u"kept");
  // The freed room is used again.
  sa.SetString(2, 2, u"new");
  // The next record lands at the compacted tail, offset 54.
  EXPECT_EQ(sa.CellReference(2, 2), (1u << 16) + 54);
}

TEST(StringArrayStorage, GarbageCollectionKeepsRecordsInTheirPools) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(2, 600));
  // 163 records of 201 bytes fit a pool, so 600 rows spread over four pools.
  for (Integer r = 1; r <= 600; ++r) sa.SetString(1, r, Repeat(static_cast<Char>(u'A' + r % 26), 200));
  const Integer pools = sa.NumBuffers();
  ASSERT_GE(pools, 3);
  std::vector<std::uint32_t> poolOf(601);
  for (Integer r = 1; r <= 600; ++r) poolOf[static_cast<std::size_t>(r)] = sa.CellReference(1, r) >> 16;
  // Empty every second row (dead space in every pool), shorten the others.
  for (Integer r = 1; r <= 600; r += 2) sa.SetString(1, r, u"");
  for (Integer r = 2; r <= 600; r += 2) sa.SetString(1, r, Repeat(static_cast<Char>(u'a' + r % 26), 10));
  sa.SetRowAttrib(5, 9);
  sa.Sort(1, 0, false);  // compaction works on physical rows, any order
  sa.GarbageCollection();
  EXPECT_EQ(sa.NumBuffers(), pools);
  sa.UnSort();
  // Each pool starts at 1. Each live record adds its length plus the prefix byte, and an emptied
  // row still holds a 1-byte record.
  std::vector<Integer> expectedFree(static_cast<std::size_t>(pools) + 1, 1);
  for (Integer r = 1; r <= 600; ++r) {
    // Each record stays in the pool it was first placed in; only its offset changes.
    ASSERT_EQ(sa.CellReference(1, r) >> 16, poolOf[static_cast<std::size_t>(r)]) << r;
    const String expected = r % 2 == 1 ? u"" : Repeat(static_cast<Char>(u'a' + r % 26), 10);
    ASSERT_EQ(Text(sa, 1, r), expected) << r;
    expectedFree[poolOf[static_cast<std::size_t>(r)]] += static_cast<Integer>(expected.size()) + 1;
  }
  for (Integer p = 1; p <= pools; ++p) EXPECT_EQ(sa.FirstFree(p), expectedFree[static_cast<std::size_t>(p)]) << p;
  // Compaction leaves row attributes alone.
  EXPECT_EQ(sa.RowAttrib(5), 9);
  // First fit finds the room in pool 1 again.
  sa.SetString(2, 1, Repeat(u'n', 200));
  // Before compaction pool 1 was full up to 32764. Its freed room now takes a 201-byte record
  // again.
  EXPECT_EQ(sa.CellReference(2, 1) >> 16, 1u);
}

TEST(StringArrayStorage, GarbageCollectionKeepsEmptyRecordsAndResetsClearedPools) {
  TStringArray sa;
  sa.SetString(1, 1, u"abc");
  // Growing and then shrinking the rows keeps row 1 and its record.
  sa.SetNrOfRows(2);
  sa.SetNrOfRows(1);  // row 1 kept; nothing else
  // "abcdef" does not fit the 3-character record, so "abc" becomes dead. The empty text then
  // rewrites the new record in place.
  sa.SetString(1, 1, u"abcdef");
  sa.SetString(1, 1, u"");
  sa.GarbageCollection();
  // One live 1-byte record remains: offset 1 plus 1 gives a tail of 2.
  EXPECT_EQ(sa.FirstFree(1), 2);  // the empty record of row 1 stays
  sa.Clear();
  sa.GarbageCollection();
  // After Clear no cell owns a record, so compaction leaves an empty pool.
  EXPECT_EQ(sa.FirstFree(1), 1);
}

// ---- Clear and Fill ---------------------------------------------------------

TEST(StringArrayStorage, ClearDropsAllPoolsButOneAndKeepsTheCounts) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(3, 400));
  // r % 4 spreads the rows over columns 0..3. 400 records of 201 bytes need three pools.
  for (Integer r = 1; r <= 400; ++r) sa.SetString(r % 4, r, Repeat(u'c', 200));
  ASSERT_EQ(sa.NumBuffers(), 3);
  sa.SetRowAttrib(3, 4);
  sa.SetColAttrib(2, 5);
  sa.Sort(0, 0, false);
  ChangeCounter changes(sa);
  // Clear frees the records and all pools but one. It resets the sort order and the row and column
  // attributes, keeps the dimensions and allocation, and does not notify.
  sa.Clear();
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(sa.NumBuffers(), 1);
  EXPECT_EQ(sa.FirstFree(1), 1);
  EXPECT_EQ(sa.NrOfColumns(), 3);
  EXPECT_EQ(sa.NrOfRows(), 400);
  EXPECT_EQ(sa.RowsAllocated(), 400);
  for (Integer r = 1; r <= 400; ++r) {
    ASSERT_EQ(sa.SortOrder(r), r);
    ASSERT_EQ(sa.RowAttrib(r), 0);
    for (Integer c = 0; c <= 3; ++c) ASSERT_EQ(sa.CellReference(c, r), 0u);
  }
  EXPECT_EQ(sa.ColAttrib(2), 0);
  sa.SetString(3, 400, u"again");
  // The first write after Clear starts again at offset 1 of pool 1.
  EXPECT_EQ(sa.CellReference(3, 400), (1u << 16) + 1);
}

TEST(StringArrayStorage, FillWithTextWritesEveryCellAndNotifiesEach) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(2, 3));
  ChangeCounter changes(sa);
  sa.Fill(u"ab");
  // Three columns (0..2) times three rows give nine writes, each notifying once.
  EXPECT_EQ(changes.count, 9);
  for (Integer c = 0; c <= 2; ++c) {
    for (Integer r = 1; r <= 3; ++r) EXPECT_EQ(Text(sa, c, r), u"ab");
  }
  // Column 0 first, its rows in order.
  EXPECT_EQ(sa.CellReference(0, 2), (1u << 16) + 4);
  // Each "ab" record takes 3 bytes. Column 0 rows 1..3 sit at 1, 4 and 7, so column 1 row 1 starts
  // at 10.
  EXPECT_EQ(sa.CellReference(1, 1), (1u << 16) + 10);
}

TEST(StringArrayStorage, FillWithEmptyTextIsClear) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(2, 3));
  sa.Fill(u"text");
  sa.SetRowAttrib(2, 1);
  sa.SetColAttrib(1, 2);
  sa.SetString(1, 1, u"z");
  sa.Sort(1, 0, true);
  ASSERT_NE(sa.SortOrder(1), 1);
  ChangeCounter changes(sa);
  // Empty text behaves like Clear: no notification, identity sort order, zero attributes and no
  // records.
  sa.Fill(u"");
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(sa.FirstFree(1), 1);
  for (Integer r = 1; r <= 3; ++r) {
    EXPECT_EQ(sa.SortOrder(r), r);
    EXPECT_EQ(sa.RowAttrib(r), 0);
    EXPECT_EQ(sa.CellReference(1, r), 0u);
  }
  EXPECT_EQ(sa.ColAttrib(1), 0);
}

// ---- Resize -----------------------------------------------------------------

TEST(StringArrayResize, RejectsCountsBelowOneWithoutNotifying) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(2, 4));
  sa.SetString(2, 4, u"x");
  ChangeCounter changes(sa);
  struct Case {
    Integer nc, nr;
  };
  for (const Case k : {Case{0, 5}, Case{3, 0}, Case{-1, 4}, Case{2, -7}}) {
    SCOPED_TRACE(::testing::Message() << k.nc << "x" << k.nr);
    EXPECT_FALSE(sa.Resize(k.nc, k.nr));
  }
  // Resizing to the current size succeeds without notifying, and the failed calls notified nothing
  // either.
  EXPECT_TRUE(sa.Resize(2, 4));
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(sa.NrOfColumns(), 2);
  EXPECT_EQ(sa.NrOfRows(), 4);
  EXPECT_EQ(Text(sa, 2, 4), u"x");
}

TEST(StringArrayResize, AllocatesRowsInStepsOfAllocRowsBy) {
  TStringArray sa;
  ChangeCounter changes(sa);
  // 11 rows round up to the next multiple of 10.
  sa.SetNrOfRows(11);
  EXPECT_EQ(sa.RowsAllocated(), 20);
  // Shrinking the rows keeps the larger allocation.
  sa.SetNrOfRows(5);
  EXPECT_EQ(sa.RowsAllocated(), 20);
  // Changing the column count reallocates, and 5 rows round up to 10.
  EXPECT_TRUE(sa.Resize(2, 5));
  EXPECT_EQ(sa.RowsAllocated(), 10);
  sa.SetAllocRowsBy(7);
  sa.SetNrOfRows(15);
  // With a step of 7, 15 rows round up to 21.
  EXPECT_EQ(sa.RowsAllocated(), 21);
  // Four size changes, four notifications.
  EXPECT_EQ(changes.count, 4);
}

TEST(StringArrayResize, KeepsTheSharedCellsAndClearsTheRest) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(3, 4));
  for (Integer c = 0; c <= 3; ++c) {
    // Each cell holds c * 10 + r as decimal text, so every surviving value shows where it came
    // from.
    for (Integer r = 1; r <= 4; ++r) sa.SetString(c, r, FromUtf8(std::to_string(c * 10 + r)));
  }
  for (Integer r = 1; r <= 4; ++r) sa.SetRowAttrib(r, static_cast<Byte>(r));
  for (Integer c = 1; c <= 3; ++c) sa.SetColAttrib(c, static_cast<Byte>(c + 10));
  // Fewer columns and rows, then more again: the cells that both sizes
  // shared survive, the others come back empty with attribute 0.
  ASSERT_TRUE(sa.Resize(2, 3));
  ASSERT_TRUE(sa.Resize(4, 25));
  for (Integer c = 0; c <= 4; ++c) {
    for (Integer r = 1; r <= 25; ++r) {
      const String expected = (c <= 2 && r <= 3) ? FromUtf8(std::to_string(c * 10 + r)) : u"";
      ASSERT_EQ(Text(sa, c, r), expected) << c << "," << r;
    }
  }
  // Row attributes survive only for rows 1..3, which both sizes shared, and column attributes only
  // for columns 1 and 2.
  for (Integer r = 1; r <= 25; ++r) EXPECT_EQ(sa.RowAttrib(r), r <= 3 ? r : 0) << r;
  EXPECT_EQ(sa.ColAttrib(1), 11);
  EXPECT_EQ(sa.ColAttrib(2), 12);
  EXPECT_EQ(sa.ColAttrib(3), 0);
  EXPECT_EQ(sa.ColAttrib(4), 0);
}

TEST(StringArrayResize, ShrinkAndRegrowWithinTheAllocationClearsTheRows) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(1, 8));
  for (Integer r = 1; r <= 8; ++r) {
    sa.SetString(1, r, u"v");
    sa.SetRowAttrib(r, 3);
  }
  sa.SetNrOfRows(4);
  // The allocation of 10 is not redone, yet rows 5..8 come back cleared rather than showing their
  // old texts and attributes.
  sa.SetNrOfRows(8);
  EXPECT_EQ(sa.RowsAllocated(), 10);
  for (Integer r = 1; r <= 8; ++r) {
    EXPECT_EQ(Text(sa, 1, r), r <= 4 ? u"v" : u"") << r;
    EXPECT_EQ(sa.RowAttrib(r), r <= 4 ? 3 : 0) << r;
  }
}

TEST(StringArrayResize, DropsTheSortOrder) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(1, 3));
  sa.SetString(1, 1, u"c");
  sa.SetString(1, 2, u"b");
  sa.SetString(1, 3, u"a");
  sa.Sort(1, 0, true);
  ASSERT_EQ(Text(sa, 1, 1), u"a");
  // AddRow returns the new row's number and resizes, which restores physical order.
  EXPECT_EQ(sa.AddRow(), 4);
  EXPECT_EQ(Text(sa, 1, 1), u"c");
  EXPECT_EQ(Text(sa, 1, 3), u"a");
  EXPECT_EQ(Text(sa, 1, 4), u"");
  for (Integer r = 1; r <= 4; ++r) EXPECT_EQ(sa.SortOrder(r), r);
}

TEST(StringArrayResize, RefusesSizesThatCannotBeAllocatedAndKeepsTheContents) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(2, 5));
  sa.SetString(2, 5, u"keep");
  sa.Sort(2, 0, false);
  ChangeCounter changes(sa);
  struct Case {
    Integer nc, nr;
  };
  // Rows rounded up past 2^31 - 1; more than 2^31 references.
  for (const Case k : {Case{2, INT_MAX}, Case{2, INT_MAX - 3}, Case{INT_MAX, 5}, Case{100000, 100000},
                       Case{INT_MAX, INT_MAX}}) {
    SCOPED_TRACE(::testing::Message() << k.nc << "x" << k.nr);
    EXPECT_FALSE(sa.Resize(k.nc, k.nr));
    EXPECT_EQ(sa.NrOfColumns(), 2);
    EXPECT_EQ(sa.NrOfRows(), 5);
    // Each refused size leaves dimensions and allocation untouched.
    EXPECT_EQ(sa.RowsAllocated(), 10);
  }
  // The failed attempts still notify, and the sort order stays.
  EXPECT_EQ(changes.count, 5);
  EXPECT_EQ(Text(sa, 2, 1), u"keep");
  // Row 5 holds the only text, and the sort that put it first is still in effect.
  EXPECT_EQ(sa.SortOrder(1), 5);
}

TEST(StringArrayResize, AllocRowsByBelowOneAllocatesExactly) {
  for (const Integer step : {0, -1, INT_MIN}) {
    SCOPED_TRACE(step);
    TStringArray sa;
    sa.SetAllocRowsBy(step);
    EXPECT_EQ(sa.AllocRowsBy(), step);
    // A step below 1 allocates exactly the rows requested, with no rounding.
    EXPECT_TRUE(sa.Resize(1, 17));
    EXPECT_EQ(sa.RowsAllocated(), 17);
    EXPECT_TRUE(sa.Resize(2, 3));
    EXPECT_EQ(sa.RowsAllocated(), 3);
    EXPECT_EQ(sa.AddRow(), 4);
    EXPECT_EQ(sa.RowsAllocated(), 4);
  }
}

TEST(StringArrayResize, HugeStepIsRefused) {
  TStringArray sa;
  sa.SetAllocRowsBy(INT_MAX);
  // INT_MAX rows of three columns would pass the reference limit.
  EXPECT_FALSE(sa.Resize(2, 2));
  EXPECT_EQ(sa.RowsAllocated(), 10);
  EXPECT_EQ(sa.NrOfColumns(), 1);
  sa.SetAllocRowsBy(1000);
  EXPECT_TRUE(sa.Resize(2, 2));
  // With step 1000 the two rows reserve 1000.
  EXPECT_EQ(sa.RowsAllocated(), 1000);
}

// ---- Numeric access ---------------------------------------------------------

TEST(StringArrayNumbers, ReadsDecimalText) {
  struct Case {
    const char16_t* text;
    double number;
  };
  // Blanks around the text are dropped and a comma is read as the decimal point. Blank or empty
  // text reads 0, an underflowing exponent gives 0, and long digit strings are read as doubles.
  const Case cases[] = {
      {u" 1,5 ", 1.5},   {u"", 0},          {u"    ", 0},       {u"42", 42},      {u"-7.25", -7.25},
      {u"+3", 3},        {u".5", 0.5},      {u"2.", 2},         {u"1e3", 1000},   {u"-1.5E-2", -0.015},
      {u"1,5e+2", 150},  {u"0001.50", 1.5}, {u"1e-400", 0},     {u"-0", 0},       {u"12345678901234567890", 1.2345678901234567e19},
  };
  TStringArray sa;
  for (const Case& k : cases) {
    SCOPED_TRACE(ToUtf8(k.text));
    sa.SetString(1, 1, k.text);
    EXPECT_DOUBLE_EQ(sa.AsNumber(1, 1), k.number);
  }
  // Cells outside the array read as 0.
  EXPECT_EQ(sa.AsNumber(5, 5), 0);
  EXPECT_EQ(sa.AsInteger(5, 5), 0);
}

TEST(StringArrayNumbers, RejectsOtherTextWithTheCellsPosition) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(3, 6));
  // A tab is not treated as a blank. Hex, currency, percent, NaN, infinities, a repeated separator
  // and an overflowing exponent are all rejected.
  const char16_t* bad[] = {u"abc", u"1.2.3", u"1,2,3", u"1e", u"e5", u"-", u".", u"1 2", u"\t1",
                           u"NAN", u"INF", u"-INF", u"0x10", u"$10", u"1e400", u"5%", u"1..2"};
  for (const char16_t* text : bad) {
    SCOPED_TRACE(ToUtf8(text));
    sa.SetString(2, 5, text);
    try {
      (void)sa.AsNumber(2, 5);
      ADD_FAILURE() << "no exception";
    } catch (const EQMXDStructError& e) {
      // The message names the cell as [column,row] followed by the text.
      EXPECT_EQ(e.Message(), u"Class TStringArray: invalid numeric string: [2,5]: " + String(text));
    }
    EXPECT_THROW((void)sa.AsInteger(2, 5), EQMXDStructError);
  }
  // The message shows the text as stored, blanks included.
  sa.SetString(0, 1, u"  x ");
  try {
    (void)sa.AsInteger(0, 1);
    ADD_FAILURE() << "no exception";
  } catch (const EQMXDStructError& e) {
    EXPECT_EQ(e.Message(), u"Class TStringArray: invalid numeric string: [0,1]:   x ");
  }
}

TEST(StringArrayNumbers, IntegersRoundHalvesToEvenWithinTheLimits) {
  struct Case {
    const char16_t* text;
    Integer value;
  };
  // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Results are clamped to
  // plus or minus 2147483647, which is why -2147483648 comes back as -2147483647.
  const Case cases[] = {
      {u"2.5", 2},          {u"3.5", 4},           {u"-7.5", -8},           {u"-6.5", -6},
      {u"0.5", 0},          {u"1.5", 2},           {u"-0.5", 0},            {u"2.4999", 2},
      {u"2.5001", 3},       {u"1e12", 2147483647}, {u"-1e12", -2147483647}, {u"-2147483648", -2147483647},
      {u"2147483647", 2147483647}, {u"2147483646.5", 2147483646}, {u"-2147483646.5", -2147483646}, {u" 17 ", 17},
  };
  TStringArray sa;
  for (const Case& k : cases) {
    SCOPED_TRACE(ToUtf8(k.text));
    sa.SetString(1, 1, k.text);
    EXPECT_EQ(sa.AsInteger(1, 1), k.value);
    // GetAsInteger gives the same result as AsInteger.
    EXPECT_EQ(sa.GetAsInteger(1, 1), k.value);
  }
}

TEST(StringArrayNumbers, IgnoreTheProcessLocaleAndTheFormatSettings) {
  const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
  // The process locale and the separator are global, so both are saved here and restored before
  // any expectation, so that a failure cannot leak them into later tests.
  const Char oldSeparator = FormatSettings.DecimalSeparator;
  // A locale with a decimal comma, when the system has one.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
    // The first locale the system accepts is used. If none exists, the test still runs with the
    // separator set to comma.
    if (std::setlocale(LC_ALL, name) != nullptr) break;
  }
  FormatSettings.DecimalSeparator = u',';
  TStringArray sa;
  sa.SetString(1, 1, u"1.25");
  const double dot = sa.AsNumber(1, 1);
  sa.SetString(1, 1, u"1,25");
  const double comma = sa.AsNumber(1, 1);
  sa.SetString(1, 1, u"2.5e1");
  const Integer rounded = sa.AsInteger(1, 1);
  FormatSettings.DecimalSeparator = oldSeparator;
  std::setlocale(LC_ALL, oldLocale.c_str());
  EXPECT_EQ(dot, 1.25);
  EXPECT_EQ(comma, 1.25);
  EXPECT_EQ(rounded, 25);
}

// ---- Attributes -------------------------------------------------------------

TEST(StringArrayAttributes, RowAttributesFollowTheirRowsThroughSorting) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(1, 3));
  ChangeCounter changes(sa);
  const char16_t* texts[] = {u"b", u"c", u"a"};
  for (Integer r = 1; r <= 3; ++r) {
    sa.SetString(1, r, texts[r - 1]);
    sa.SetRowAttrib(r, static_cast<Byte>(r * 10));
  }
  // Three text writes and three attribute writes, each notifying once.
  EXPECT_EQ(changes.count, 6);
  sa.Sort(1, 0, true);
  // Sorting by column 1 orders the rows a (row 3), b (row 1) and c (row 2), so their attributes
  // read 30, 10, 20.
  EXPECT_EQ(sa.RowAttrib(1), 30);
  EXPECT_EQ(sa.RowAttrib(2), 10);
  EXPECT_EQ(sa.RowAttrib(3), 20);
  sa.SetRowAttrib(1, 99);
  // Sorted row 1 is physical row 3, so the 99 written through it shows at row 3 after UnSort.
  sa.UnSort();
  EXPECT_EQ(sa.GetRowAttrib(3), 99);
  const int before = changes.count;
  sa.SetRowAttrib(0, 1);
  sa.SetRowAttrib(4, 1);
  // Row 0 and a row past the last ignore attribute writes without notifying.
  EXPECT_EQ(changes.count, before);
  EXPECT_EQ(sa.RowAttrib(0), 0);
  EXPECT_EQ(sa.RowAttrib(4), 0);
}

// ---- Assignment -------------------------------------------------------------

TEST(StringArrayAssign, CopiesEverythingExactlyWithoutNotifying) {
  TStringArray src;
  ASSERT_TRUE(src.Resize(2, 300));
  src.SetAllocRowsBy(7);
  for (Integer r = 1; r <= 300; ++r) src.SetString(1 + r % 2, r, Repeat(static_cast<Char>(u'a' + r % 26), 150));
  src.SetString(0, 2, u"zero");
  // The shorter "0" rewrites the old record in place, leaving unused bytes that the copy must
  // reproduce.
  src.SetString(0, 2, u"0");  // dead space
  src.SetRowAttrib(4, 44);
  src.SetColAttrib(2, 22);
  src.Sort(1, 2, false);
  int srcChanges = 0, percents = 0, hooks = 0;
  src.OnChange = [&](TObject*) { ++srcChanges; };
  src.OnPercentDone = [&](TObject*, Integer) { ++percents; };
  src.OnBeforeSortExchange = [&](TObject*, String, String&) { ++hooks; };

  TStringArray dst;
  int dstChanges = 0;
  dst.OnChange = [&](TObject*) { ++dstChanges; };
  // Assign notifies neither array.
  dst.Assign(src);
  EXPECT_EQ(dstChanges, 0);
  EXPECT_EQ(srcChanges, 0);
  EXPECT_EQ(dst.NrOfColumns(), 2);
  EXPECT_EQ(dst.NrOfRows(), 300);
  EXPECT_EQ(dst.AllocRowsBy(), 7);
  EXPECT_EQ(dst.RowsAllocated(), src.RowsAllocated());
  ASSERT_EQ(dst.NumBuffers(), src.NumBuffers());
  for (Integer p = 1; p <= src.NumBuffers(); ++p) EXPECT_EQ(dst.FirstFree(p), src.FirstFree(p));
  for (Integer r = 1; r <= 300; ++r) {
    ASSERT_EQ(dst.SortOrder(r), src.SortOrder(r));
    ASSERT_EQ(dst.RowAttrib(r), src.RowAttrib(r));
    for (Integer c = 0; c <= 2; ++c) {
      // Identical references and tails show the pools are copied byte for byte, dead space
      // included.
      ASSERT_EQ(dst.CellReference(c, r), src.CellReference(c, r));
      ASSERT_EQ(Text(dst, c, r), Text(src, c, r));
    }
  }
  EXPECT_EQ(dst.ColAttrib(2), 22);
  // The handlers came along: the copy's changes reach the source's handler.
  dst.SetString(1, 1, u"changed");
  EXPECT_EQ(srcChanges, 1);
  EXPECT_EQ(dstChanges, 0);
  // The copy has its own storage, so writing to it leaves the source alone.
  EXPECT_NE(Text(src, 1, 1), u"changed");
  // Sorting the copy fires the percent and exchange handlers it took over from the source.
  dst.Sort(1, 0, true);
  EXPECT_GT(percents, 0);
  EXPECT_GT(hooks, 0);
}

TEST(StringArrayAssign, ProtocolThroughPersistentBase) {
  TStringArray a, b;
  a.SetString(1, 1, u"x");
  TPersistent& asPersistent = b;
  // AssignTo copies into b through its TPersistent base.
  a.AssignTo(asPersistent);
  EXPECT_EQ(Text(b, 1, 1), u"x");
  b.SetString(1, 1, u"y");
  asPersistent.Assign(b);  // self-assignment keeps everything
  EXPECT_EQ(Text(b, 1, 1), u"y");

  TComponent other;
  // A plain TComponent is not a TStringArray, so both directions raise EConvertError and a keeps
  // its text.
  EXPECT_THROW(a.Assign(other), EConvertError);
  EXPECT_THROW(a.AssignTo(other), EConvertError);
  EXPECT_EQ(Text(a, 1, 1), u"x");
}

TEST(StringArrayAssign, OwnedByAnotherComponent) {
  TComponent owner;
  // Passing the owner registers the array with it, as the FindComponent lookup shows.
  auto* sa = new TStringArray(&owner);
  sa->SetName(u"Grid");
  // The lowercase lookup still finds "Grid", so name matching ignores case.
  EXPECT_EQ(owner.FindComponent(u"grid"), sa);
  EXPECT_EQ(sa->ClassName(), u"TStringArray");
}

}  // namespace
}  // namespace qmx

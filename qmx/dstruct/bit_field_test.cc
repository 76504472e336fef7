/*
 * Tests for CombineBytes, TBitFld and TByteMatrix. The TBitFld tests check that only bits 0..Size
 * count, including after Invert, shrink-and-grow and Combine around byte boundaries. Random fills
 * are checked for exact counts, repeatability through the shared RandSeed, and the position odds
 * at the ends of the field. The TByteMatrix tests use a fixture whose OnChange handler counts
 * notifications and checks the sender. With it they confirm which operations notify, how Resize
 * keeps cells, that out-of-range access is silent, and how Assign shares the handler.
 */
#include "qmx/testing/test_support.h"

#include "qmx/dstruct/bit_field.h"

#include <array>
#include <limits>
#include <memory>
#include <vector>

#include "qmx/platform/exceptions.h"
#include "qmx/platform/random.h"

namespace qmx {
namespace {

using ::testing::ElementsAre;

// ---- Logical operations ----------------------------------------------------

TEST(CombineBytesTest, EveryOperationOnAllFourBitPairs) {
  // a = 1100, b = 1010 covers the four combinations (1,1) (1,0) (0,1) (0,0).
  struct Case {
    TLogicOp op;
    std::uint8_t expected;
  };
  // With a = 0x0C and b = 0x0A, for example ORNot is 0x0C | ~0x0A = 0x0C | 0xF5 = 0xFD, and XORNot
  // is 0x0C ^ 0xF5 = 0xF9.
  const Case cases[] = {
      {loAND, 0x08},     {loOR, 0x0E},     {loXOR, 0x06},
      {loANDNot, 0x04},  {loORNot, 0xFD},  {loXORNot, 0xF9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    EXPECT_EQ(CombineBytes(0x0C, 0x0A, c.op), c.expected);
  }
  // The enumeration values are fixed from 0 to 5.
  EXPECT_EQ(static_cast<int>(loAND), 0);
  EXPECT_EQ(static_cast<int>(loXORNot), 5);
  EXPECT_EQ(CombineBytes(0x5A, 0xFF, static_cast<TLogicOp>(6)), 0x5A);  // unknown: unchanged
}

// ---- TBitFld ---------------------------------------------------------------

TEST(BitFldTest, NewFieldHas1001FalseBits) {
  TBitFld f;
  EXPECT_EQ(f.Size(), 1000);
  EXPECT_EQ(f.CountTrueBits(), 0);
  EXPECT_EQ(f.FirstTrueBit(), -1);
  // Bit 1000 is the highest valid index; 1001 and -1 are outside and both ignored.
  f.SetBit(1000, true);
  EXPECT_TRUE(f.Bit(1000));
  f.SetBit(1001, true);
  EXPECT_FALSE(f.Bit(1001));
  f.SetBit(-1, true);
  EXPECT_FALSE(f.Bit(-1));
  EXPECT_EQ(f.CountTrueBits(), 1);
}

TEST(BitFldTest, ListFirstAndCountAtBothEnds) {
  TBitFld f;
  f.SetBit(0, true);
  f.SetBit(1000, true);
  // The list starts non-empty to show MakeListOfBits clears it first.
  TIntArray list{99, 98};
  f.MakeListOfBits(list, true);
  EXPECT_THAT(list, ElementsAre(0, 1000));
  EXPECT_EQ(f.FirstTrueBit(), 0);
  f.MakeListOfBits(list, false);
  // 1001 bits minus the two set ones leaves 999 False bits, from 1 to 999.
  EXPECT_EQ(list.size(), 999u);
  EXPECT_EQ(list.front(), 1);
  EXPECT_EQ(list.back(), 999);
}

TEST(BitFldTest, FirstTrueBitInFullBytesAndInTheLastByte) {
  // The cases cover both scans of FirstTrueBit: bits found in full bytes (537, 3, 996) and in the
  // tail after Size / 8 whole bytes (1000, 15, 8). With Size 8 one full byte covers bits 0..7 and
  // bit 8 is read singly.
  const struct {
    Integer size;
    std::vector<Integer> set;
    Integer first;
  } cases[] = {
      {1000, {537, 999}, 537}, {1000, {1000}, 1000}, {1000, {996, 997}, 996},
      {15, {15}, 15},          {15, {9, 3}, 3},      {7, {7}, 7},
      {1, {1}, 1},             {8, {8}, 8},          {8, {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TBitFld f;
    f.SetSize(c.size);
    for (Integer ix : c.set) f.SetBit(ix, true);
    EXPECT_EQ(f.FirstTrueBit(), c.first);
    EXPECT_EQ(f.CountTrueBits(), static_cast<Integer>(c.set.size()));
  }
}

TEST(BitFldTest, InvertCountsOnlyTheBitsOfTheField) {
  // Sizes on either side of byte boundaries test the mask kept in the last byte.
  for (Integer size : {1000, 1, 7, 8, 9, 15, 16, 17}) {
    SCOPED_TRACE(size);
    TBitFld f;
    f.SetSize(size);
    f.Invert();
    // Invert must set exactly Size + 1 bits, with nothing above Size counted.
    EXPECT_EQ(f.CountTrueBits(), size + 1);
    TIntArray list;
    f.MakeListOfBits(list, true);
    EXPECT_EQ(list.size(), static_cast<std::size_t>(size + 1));
    EXPECT_EQ(list.back(), size);
    f.MakeListOfBits(list, false);
    EXPECT_TRUE(list.empty());
    f.Invert();
    EXPECT_EQ(f.CountTrueBits(), 0);
    EXPECT_EQ(f.FirstTrueBit(), -1);
  }
}

TEST(BitFldTest, BitsComingIntoRangeWhenGrowingReadFalse) {
  // Invert also touches the stored bits above Size; growing must not
  // reveal them.
  TBitFld f;
  f.SetSize(10);
  f.Invert();
  f.SetSize(15);
  // Bits 0..10 are the 11 inverted ones; 11..15 came into range and must read False.
  EXPECT_EQ(f.CountTrueBits(), 11);
  for (Integer ix = 11; ix <= 15; ++ix) EXPECT_FALSE(f.Bit(ix)) << ix;

  // A shrink keeps the bytes that remain; growing back shows False above the
  // smaller size.
  TBitFld g;
  g.SetSize(20);
  g.Invert();
  g.SetSize(5);
  // The shrink keeps bits 0..5, so 6; growing back must not revive 6..20.
  EXPECT_EQ(g.CountTrueBits(), 6);
  g.SetSize(20);
  EXPECT_EQ(g.CountTrueBits(), 6);
  EXPECT_EQ(g.FirstTrueBit(), 0);
}

TEST(BitFldTest, SetSizeKeepsBitsAndIgnoresNonPositive) {
  TBitFld f;
  f.SetBit(3, true);
  f.SetBit(900, true);
  f.SetSize(0);
  f.SetSize(-1);
  f.SetSize(std::numeric_limits<Integer>::max());  // its Size + 1 bits would not count
  EXPECT_EQ(f.Size(), 1000);
  f.SetSize(2000);
  EXPECT_TRUE(f.Bit(3));
  EXPECT_TRUE(f.Bit(900));
  f.SetBit(2000, true);
  EXPECT_EQ(f.CountTrueBits(), 3);
  // Shrinking to 100 drops bits 900 and 2000 and keeps bit 3.
  f.SetSize(100);
  EXPECT_EQ(f.CountTrueBits(), 1);
  EXPECT_FALSE(f.Bit(900));
}

TEST(BitFldTest, ToggleAndClear) {
  TBitFld f;
  f.ToggleBit(5);
  f.ToggleBit(6);
  f.ToggleBit(6);
  f.ToggleBit(1001);  // out of range: nothing
  EXPECT_THAT(([&] { TIntArray l; f.MakeListOfBits(l, true); return l; })(), ElementsAre(5));
  f.Clear();
  EXPECT_EQ(f.CountTrueBits(), 0);
}

TEST(BitFldTest, CombineWithEveryOperation) {
  struct Case {
    TLogicOp op;
    std::vector<Integer> expected;
  };
  // this = {1, 2}, other = {2, 3} on a field of Size 3 (bits 0..3).
  const Case cases[] = {
      {loAND, {2}},        {loOR, {1, 2, 3}},   {loXOR, {1, 3}},
      {loANDNot, {1}},     {loORNot, {0, 1, 2}}, {loXORNot, {0, 2}},
  };
  // For ORNot, {1, 2} OR NOT {2, 3} over bits 0..3 is {1, 2} ∪ {0, 1} = {0, 1, 2}. XORNot gives
  // {1, 2} ^ {0, 1} = {0, 2}.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    TBitFld a, b;
    a.SetSize(3);
    b.SetSize(3);
    a.SetBit(1, true);
    a.SetBit(2, true);
    b.SetBit(2, true);
    b.SetBit(3, true);
    a.CombineWith(b, c.op);
    TIntArray list;
    a.MakeListOfBits(list, true);
    EXPECT_EQ(list, c.expected);
    EXPECT_EQ(a.CountTrueBits(), static_cast<Integer>(c.expected.size()));
    b.MakeListOfBits(list, true);
    EXPECT_THAT(list, ElementsAre(2, 3));  // the other operand is unchanged
  }
}

TEST(BitFldTest, CombineWithDifferentSizeChangesNothing) {
  TBitFld a, b;
  a.SetSize(10);
  b.SetSize(11);
  a.SetBit(4, true);
  b.Invert();
  // Sizes 10 and 11 differ, so both calls leave a unchanged.
  a.CombineWith(b, loOR);
  a.CombineWith(b, loXOR);
  EXPECT_EQ(a.CountTrueBits(), 1);
  EXPECT_TRUE(a.Bit(4));
}

TEST(BitFldTest, RandomFillSetsExactlyTheAskedNumber) {
  // Percentages give round(p / 100 × Size), and bit counts are limited to 0..Size. So 50 bits on
  // Size 10 give 10, 250 % gives 10, and 50.1 % of 1000 gives 501.
  const struct {
    Integer size;
    bool byPercent;
    double amount;
    Integer expected;
  } cases[] = {
      {10, true, 100.0, 10}, {10, true, 0.0, 0},    {10, false, 3, 3},
      {10, false, -5, 0},    {10, false, 50, 10},   {10, true, 250.0, 10},
      {10, true, -3.0, 0},   {10, true, 25.0, 2},   // 2.5 rounds to the even 2
      {10, true, 35.0, 4},                          // 3.5 rounds to 4
      {1000, true, 50.0, 500}, {1000, true, 50.1, 501}, {1000, false, 999, 999},
      {1000, false, 1000, 1000}, {1, false, 1, 1},  {1, true, 100.0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << (c.byPercent ? " % " : " bits ") << c.amount);
    for (std::uint32_t seed : {0u, 1u, 12345u}) {
      // Three seeds: the count must not depend on which positions are drawn.
      RandSeed = seed;
      TBitFld f;
      f.SetSize(c.size);
      f.SetBit(0, true);  // earlier contents do not survive
      if (c.byPercent) {
        f.RandomFill(c.amount);
      } else {
        f.RandomFill(static_cast<Integer>(c.amount));
      }
      EXPECT_EQ(f.CountTrueBits(), c.expected);
    }
  }
}

TEST(BitFldTest, RandomFillIsRepeatableFromTheSharedSeed) {
  TBitFld a, b;
  RandSeed = 777;
  a.RandomFill(30.0);
  // Reseeding to the same value must reproduce the same positions.
  RandSeed = 777;
  b.RandomFill(30.0);
  TIntArray la, lb;
  a.MakeListOfBits(la, true);
  b.MakeListOfBits(lb, true);
  EXPECT_EQ(la, lb);
  // 30 % of Size 1000 is 300 bits.
  EXPECT_EQ(la.size(), 300u);
}

TEST(BitFldTest, RandomPositionsAtTheEndsComeUpHalfAsOften) {
  // One bit on a field of Size 2: positions 0, 1, 2 with odds 1/4, 1/2, 1/4.
  RandSeed = 4242;
  std::array<int, 3> hits{};
  const int trials = 8000;
  TBitFld f;
  f.SetSize(2);
  for (int t = 0; t < trials; ++t) {
    f.RandomFill(Integer{1});
    ++hits[static_cast<std::size_t>(f.FirstTrueBit())];
  }
  // The tolerance is trials / 40 = 200 hits around 2000, 4000 and 2000.
  EXPECT_NEAR(hits[0], trials / 4, trials / 40);
  EXPECT_NEAR(hits[1], trials / 2, trials / 40);
  EXPECT_NEAR(hits[2], trials / 4, trials / 40);
}

TEST(BitFldTest, NaNPercentFillsNothing) {
  TBitFld f;
  f.Invert();
  // Invert sets all bits first; NaN counts as 0 %, so the fill clears them all.
  f.RandomFill(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(f.CountTrueBits(), 0);
}

TEST(BitFldTest, AssignCloneAndAssignTo) {
  TBitFld src;
  src.SetSize(77);
  src.SetBit(0, true);
  src.SetBit(77, true);

  TBitFld a;
  a.Assign(src);
  EXPECT_EQ(a.Size(), 77);
  EXPECT_EQ(a.CountTrueBits(), 2);
  EXPECT_TRUE(a.Bit(77));

  TBitFld b;
  b.Clone(&src);
  EXPECT_EQ(b.Size(), 77);
  EXPECT_TRUE(b.Bit(0));
  // A nullptr source leaves the field as it was.
  b.Clone(nullptr);  // nothing
  EXPECT_EQ(b.Size(), 77);

  TBitFld c;
  src.AssignTo(c);
  EXPECT_EQ(c.Size(), 77);
  EXPECT_EQ(c.CountTrueBits(), 2);

  // Independent copies.
  a.SetBit(5, true);
  EXPECT_FALSE(src.Bit(5));
}

TEST(BitFldTest, AssignFromAnotherClassRaisesAndKeepsState) {
  TBitFld f;
  f.SetBit(9, true);
  TByteMatrix m;
  try {
    f.Assign(m);
    FAIL() << "no EConvertError";
  } catch (const EConvertError& e) {
    // The field must keep its bits after the failed Assign.
    EXPECT_EQ(e.Message(), u"Cannot assign a TByteMatrix to a TBitFld");
  }
  EXPECT_TRUE(f.Bit(9));
  EXPECT_THROW(f.AssignTo(m), EConvertError);
}

TEST(BitFldTest, OwnedByAComponent) {
  auto owner = std::make_unique<TComponent>();
  auto* f = new TBitFld(owner.get());
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(f->Owner(), owner.get());
  // The owner frees the field when reset.
  owner.reset();  // frees the field (checked by the sanitizer build)
}

// ---- TByteMatrix -----------------------------------------------------------

class ByteMatrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each Changed call should arrive with the fixture's matrix as sender.
    m.OnChange = [this](TObject* sender) {
      EXPECT_EQ(sender, &m);
      ++changes;
    };
  }
  TByteMatrix m;
  int changes = 0;
};

TEST_F(ByteMatrixTest, NewMatrixIsOneCellHoldingZero) {
  TByteMatrix n;
  EXPECT_EQ(n.NrOfColumns(), 1);
  EXPECT_EQ(n.NrOfRows(), 1);
  EXPECT_EQ(n.Byte(1, 1), 0);
  // A new matrix has no OnChange handler.
  EXPECT_FALSE(n.OnChange);
}

TEST_F(ByteMatrixTest, ResizeKeepsTheCommonCells) {
  ASSERT_TRUE(m.Resize(3, 2));
  EXPECT_EQ(changes, 1);
  for (Integer ix = 1; ix <= 3; ++ix)
    for (Integer iy = 1; iy <= 2; ++iy) m.SetByte(ix, iy, static_cast<std::uint8_t>(10 * ix + iy));
  changes = 0;
  // Going from 3 x 2 to 2 x 4 drops column 3 and adds rows 3 and 4 as zeros.
  ASSERT_TRUE(m.Resize(2, 4));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.NrOfRows(), 4);
  const std::uint8_t expected[2][4] = {{11, 12, 0, 0}, {21, 22, 0, 0}};
  for (Integer ix = 1; ix <= 2; ++ix)
    for (Integer iy = 1; iy <= 4; ++iy) EXPECT_EQ(m.Byte(ix, iy), expected[ix - 1][iy - 1]) << ix << "," << iy;
  EXPECT_EQ(m.Byte(3, 1), 0);  // gone
  // Unchanged or non-positive dimensions return False and do not notify.
  EXPECT_FALSE(m.Resize(2, 4));
  EXPECT_FALSE(m.Resize(0, 4));
  EXPECT_FALSE(m.Resize(2, -1));
  EXPECT_EQ(changes, 1);
}

TEST_F(ByteMatrixTest, DimensionSettersRaiseToOne) {
  m.Resize(4, 5);
  // Raised to 1 column, while the rows stay at 5.
  m.SetNrCols(0);
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(m.NrOfRows(), 5);
  m.SetNrRows(-7);
  EXPECT_EQ(m.NrOfRows(), 1);
  m.SetNrOfColumns(3);
  m.SetNrOfRows(2);
  EXPECT_EQ(m.NrOfColumns(), 3);
  EXPECT_EQ(m.NrOfRows(), 2);
}

TEST_F(ByteMatrixTest, OutOfRangeCellsReadZeroAndIgnoreWrites) {
  m.Resize(2, 3);
  changes = 0;
  // Each side of the 2 x 3 bounds, plus both indices negative.
  const struct { Integer ix, iy; } outside[] = {{0, 1}, {3, 1}, {1, 0}, {1, 4}, {-1, -1}};
  for (const auto& c : outside) {
    SCOPED_TRACE(::testing::Message() << c.ix << "," << c.iy);
    m.SetByte(c.ix, c.iy, 7);
    m.SetBit(c.ix, c.iy, 0, true);
    m.ToggleBit(c.ix, c.iy, 0);
    EXPECT_EQ(m.Byte(c.ix, c.iy), 0);
    EXPECT_FALSE(m.Bit(c.ix, c.iy, 0));
  }
  EXPECT_EQ(changes, 0);
  for (Integer ix = 1; ix <= 2; ++ix)
    for (Integer iy = 1; iy <= 3; ++iy) EXPECT_EQ(m.Byte(ix, iy), 0);
}

TEST_F(ByteMatrixTest, BitsOfACell) {
  m.SetBit(1, 1, 7, true);
  EXPECT_EQ(m.Byte(1, 1), 128);
  EXPECT_EQ(changes, 1);
  // Bit indices 8 and -1 are outside 0..7, so they are ignored without notification.
  m.SetBit(1, 1, 8, true);
  m.SetBit(1, 1, -1, true);
  EXPECT_EQ(m.Byte(1, 1), 128);
  EXPECT_FALSE(m.Bit(1, 1, 8));
  EXPECT_EQ(changes, 1);
  m.SetBit(1, 1, 0, true);
  EXPECT_EQ(m.Byte(1, 1), 129);
  m.SetBit(1, 1, 7, false);
  EXPECT_EQ(m.Byte(1, 1), 1);
  m.ToggleBit(1, 1, 3);
  // 1 XOR 8 (bit 3) = 9.
  EXPECT_EQ(m.Byte(1, 1), 9);
  EXPECT_TRUE(m.Bit(1, 1, 3));
  m.ToggleBit(1, 1, 8);
  EXPECT_EQ(m.Byte(1, 1), 9);
  // Four notifications: set bit 7, set bit 0, clear bit 7, toggle bit 3; the ignored calls add
  // none.
  EXPECT_EQ(changes, 4);
}

TEST_F(ByteMatrixTest, FillNotifiesOnce) {
  m.Resize(3, 3);
  changes = 0;
  m.Fill(0xAB);
  EXPECT_EQ(changes, 1);
  for (Integer ix = 1; ix <= 3; ++ix)
    for (Integer iy = 1; iy <= 3; ++iy) EXPECT_EQ(m.Byte(ix, iy), 0xAB);
}

TEST_F(ByteMatrixTest, MirrorRowsAndColumns) {
  m.Resize(3, 3);
  m.SetByte(1, 1, 10);
  m.SetByte(1, 2, 20);
  m.SetByte(1, 3, 30);
  m.SetByte(3, 1, 99);
  changes = 0;
  m.MirrorRows();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m.Byte(1, 1), 30);
  EXPECT_EQ(m.Byte(1, 2), 20);
  EXPECT_EQ(m.Byte(1, 3), 10);
  // The 99 in column 3, row 1 moved to row 3.
  EXPECT_EQ(m.Byte(3, 3), 99);
  m.MirrorColumns();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(m.Byte(3, 1), 30);
  // Columns 1 and 3 swapped; column 2 stays in the middle.
  EXPECT_EQ(m.Byte(3, 3), 10);
  EXPECT_EQ(m.Byte(1, 3), 99);
  EXPECT_EQ(m.Byte(2, 2), 0);

  // An even number of columns: every pair swaps.
  TByteMatrix e;
  e.Resize(4, 1);
  for (Integer ix = 1; ix <= 4; ++ix) e.SetByte(ix, 1, static_cast<std::uint8_t>(ix));
  e.MirrorColumns();
  EXPECT_EQ(e.Byte(1, 1), 4);
  EXPECT_EQ(e.Byte(2, 1), 3);
  EXPECT_EQ(e.Byte(3, 1), 2);
  EXPECT_EQ(e.Byte(4, 1), 1);
}

TEST_F(ByteMatrixTest, CombineWithCellByCellWithoutNotification) {
  TByteMatrix other;
  m.Resize(2, 1);
  other.Resize(2, 1);
  m.SetByte(1, 1, 0x0F);
  m.SetByte(2, 1, 0x0F);
  other.SetByte(1, 1, 0xF0);
  other.SetByte(2, 1, 0x0F);
  changes = 0;
  m.CombineWith(other, loXORNot);
  // XORNot gives 0x0F ^ ~0xF0 = 0x0F ^ 0x0F = 0x00, and 0x0F ^ ~0x0F = 0x0F ^ 0xF0 = 0xFF.
  EXPECT_EQ(m.Byte(1, 1), 0x00);
  EXPECT_EQ(m.Byte(2, 1), 0xFF);
  EXPECT_EQ(changes, 0);

  m.SetByte(1, 1, 0x0F);
  m.SetByte(2, 1, 0x0F);
  m.CombineWith(other, loANDNot);
  // ANDNot gives 0x0F & ~0xF0 = 0x0F, and 0x0F & ~0x0F = 0x00.
  EXPECT_EQ(m.Byte(1, 1), 0x0F);
  EXPECT_EQ(m.Byte(2, 1), 0x00);
  EXPECT_EQ(other.Byte(1, 1), 0xF0);  // unchanged

  TByteMatrix wrongShape;
  wrongShape.Resize(1, 2);
  wrongShape.Fill(0xFF);
  // A 1 x 2 matrix has the same cell count as 2 x 1 but a different shape, so nothing is combined.
  m.CombineWith(wrongShape, loOR);
  EXPECT_EQ(m.Byte(1, 1), 0x0F);
}

TEST_F(ByteMatrixTest, AssignCopiesCellsAndHandlerWithoutNotifying) {
  m.Resize(2, 2);
  m.SetByte(2, 2, 42);
  changes = 0;
  TByteMatrix copy;
  // Assign copies without calling Changed.
  copy.Assign(m);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(copy.NrOfColumns(), 2);
  EXPECT_EQ(copy.NrOfRows(), 2);
  EXPECT_EQ(copy.Byte(2, 2), 42);
  ASSERT_TRUE(copy.OnChange);
  // The copied handler is the source's, so it sees the copy as sender (our
  // handler asserts sender == &m, so count through a fresh handler instead).
  int copyChanges = 0;
  copy.OnChange = [&](TObject*) { ++copyChanges; };
  copy.SetByte(1, 1, 1);
  EXPECT_EQ(copyChanges, 1);
  // The copy has its own cells, so writing to it leaves m unchanged.
  EXPECT_EQ(m.Byte(1, 1), 0);

  TByteMatrix viaAssignTo;
  m.AssignTo(viaAssignTo);
  EXPECT_EQ(viaAssignTo.Byte(2, 2), 42);

  TBitFld f;
  // Assign from a TBitFld raises and leaves the cells intact.
  EXPECT_THROW(m.Assign(f), EConvertError);
  EXPECT_EQ(m.Byte(2, 2), 42);
}

TEST_F(ByteMatrixTest, HugeResizeRaisesAndKeepsContents) {
  QMX_SKIP_WHERE_HUGE_ALLOCATIONS_ABORT();
  m.Resize(2, 2);
  m.SetByte(2, 2, 5);
  m.SetName(u"Mat");
  try {
    // 2147483647 × 2147483647 bytes cannot be allocated; the raised message carries the
    // component's name.
    m.Resize(2147483647, 2147483647);
    FAIL() << "no EQMXDStructError";
  } catch (const EQMXDStructError& e) {
    EXPECT_EQ(e.Message(), u"Component \"Mat\": not enough memory on heap");
  }
  // The failed Resize kept the old dimensions and cells.
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.Byte(2, 2), 5);
}

}  // namespace
}  // namespace qmx

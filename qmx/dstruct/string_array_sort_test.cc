/*
 * Checks TStringArray's sorting, its row-order index and the row and search operations built on
 * it, against hand-traced figures, reference models and random data. The array is read through an
 * order index: display row r shows physical row SortOrder(r). Sort only permutes that index,
 * CommitSorting moves the rows to match it, and UnSort goes back to physical order. Sorting is a
 * comb sort over keys with A-Z folded, and ReferencePasses checks every one of its passes, along
 * with progress reports and the OnBeforeSortExchange hook. Row edits, emptiness tests and the
 * rectangle and binary searches are checked on sorted and unsorted arrays, several against a
 * vector model of the rows.
 */
#include "qmx/testing/test_support.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qmx/dstruct/string_array.h"

namespace qmx {
namespace {

// Reads through the order index: r is a display row, so after a sort this gives the sorted text,
// not the one stored at physical row r.
String Text(const TStringArray& sa, Integer c, Integer r) { return sa.GetString(c, r).ToString(); }

// The texts of one column, rows 1..NrOfRows.
std::vector<String> Column(const TStringArray& sa, Integer c) {
  std::vector<String> out;
  for (Integer r = 1; r <= sa.NrOfRows(); ++r) out.push_back(Text(sa, c, r));
  return out;
}

// Lists the physical row shown at each display row. An unsorted array gives 1..n, and after any
// sort the result is a permutation of 1..n.
std::vector<Integer> Order(const TStringArray& sa) {
  std::vector<Integer> out;
  for (Integer r = 1; r <= sa.NrOfRows(); ++r) out.push_back(sa.SortOrder(r));
  return out;
}

// An array of one column (plus column 0) holding `texts` in rows 1..n.
std::unique_ptr<TStringArray> MakeColumn(const std::vector<String>& texts) {
  // Resize takes the column count without column 0, then the row count, so Resize(1, n) gives
  // columns 0 and 1 over n rows; column 0 stays empty here.
  auto sa = std::make_unique<TStringArray>();
  EXPECT_TRUE(sa->Resize(1, static_cast<Integer>(texts.size())));
  // Texts go to physical rows 1..n in order, which is also the display order while the array is
  // unsorted.
  for (std::size_t i = 0; i < texts.size(); ++i) sa->SetString(1, static_cast<Integer>(i + 1), texts[i]);
  return sa;
}

using Texts = std::vector<String>;
using Ints = std::vector<Integer>;

// ---- Sorting ----------------------------------------------------------------

TEST(StringArraySort, FoldsCaseAndLeavesEqualKeysWhereTheExchangesPutThem) {
  auto sa = MakeColumn({u"b", u"A", u"c", u"a", u"B"});
  int changes = 0;
  sa->OnChange = [&](TObject*) { ++changes; };
  // Sort(key column, secondary column, ascending), where a secondary of 0 means no tie-breaker.
  // With five rows the comb gaps are 10*5/13 = 3, then 2, then 1, and keys compare with A-Z folded
  // to a-z, so A and a are equal keys.
  sa->Sort(1, 0, true);
  // Gaps 3, 2, 1: (b,a) exchange at gap 3, (c,b) at gap 2, then a clean
  // pass at gap 1.
  EXPECT_EQ(Order(*sa), (Ints{4, 2, 5, 1, 3}));
  EXPECT_EQ(Column(*sa, 1), (Texts{u"a", u"A", u"B", u"b", u"c"}));
  // Two exchanges but one OnChange: it fires once per sort, not once per exchange.
  EXPECT_EQ(changes, 1);
  // Sorting again exchanges nothing.
  sa->Sort(1, 0, true);
  EXPECT_EQ(Order(*sa), (Ints{4, 2, 5, 1, 3}));
  // A sort of several rows that moves nothing still raises OnChange.
  EXPECT_EQ(changes, 2);
}

TEST(StringArraySort, Descending) {
  auto sa = MakeColumn({u"b", u"A", u"c", u"a", u"B"});
  // Descending exchanges when the left key is smaller. At gap 3 positions 2 and 5 (A, B) swap, at
  // gap 2 positions 1 and 3 (b, c) swap, and gap 1 is clean, giving 3, 5, 1, 4, 2. The equal pairs
  // b/B and a/A keep the order the exchanges left.
  sa->Sort(1, 0, false);
  EXPECT_EQ(Order(*sa), (Ints{3, 5, 1, 4, 2}));
  EXPECT_EQ(Column(*sa, 1), (Texts{u"c", u"B", u"b", u"a", u"A"}));
}

TEST(StringArraySort, SecondaryColumnBreaksTies) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(2, 6));
  const Texts first = {u"x", u"X", u"a", u"x", u"b", u"A"};
  const Texts second = {u"3", u"1", u"z", u"2", u"", u"y"};
  for (Integer r = 1; r <= 6; ++r) {
    sa.SetString(1, r, first[static_cast<std::size_t>(r - 1)]);
    sa.SetString(2, r, second[static_cast<std::size_t>(r - 1)]);
  }
  // Ties in column 1 (x, X, x and a, A) are broken by column 2, also compared case-folded. The
  // empty secondary of b never matters because its primary key is unique.
  sa.Sort(1, 2, true);
  EXPECT_EQ(Column(sa, 1), (Texts{u"A", u"a", u"b", u"X", u"x", u"x"}));
  EXPECT_EQ(Column(sa, 2), (Texts{u"y", u"z", u"", u"1", u"2", u"3"}));
  // Descending reverses the secondary comparison too, so the x rows come first as 3, 2, 1 and the
  // a rows last as z, y.
  sa.Sort(1, 2, false);
  EXPECT_EQ(Column(sa, 2), (Texts{u"3", u"2", u"1", u"", u"z", u"y"}));
}

TEST(StringArraySort, OrdersByUtf16CodeUnitsNotByCodePageBytes) {
  // z (7A) < U+0081 (byte 81) < y-diaeresis (FF) < euro (20AC, byte 80);
  // only A-Z fold, so A-umlaut (C4) sorts before a-umlaut (E4).
  auto sa = MakeColumn({u"\u20AC", u"\u00E4", u"z", u"\u00FF", u"\u00C4", u"Z", u"\u0081"});
  sa->Sort(1, 0, true);
  const Texts sorted = Column(*sa, 1);
  // Z folds to z, so these two are equal keys and either may come first.
  EXPECT_TRUE(sorted[0] == u"z" || sorted[0] == u"Z");
  EXPECT_TRUE(sorted[1] == u"z" || sorted[1] == u"Z");
  EXPECT_EQ(sorted[2], u"\u0081");
  EXPECT_EQ(sorted[3], u"\u00C4");
  EXPECT_EQ(sorted[4], u"\u00E4");
  EXPECT_EQ(sorted[5], u"\u00FF");
  EXPECT_EQ(sorted[6], u"\u20AC");
}

TEST(StringArraySort, LongKeysAndPrefixes) {
  auto sa = MakeColumn({u"abcdefghij", u"ABCDEFGHIJK", u"abcdefgh", u"abcdefghi", u"abcdefg", u"abcdefghiA",
                        u"", u"abcdefghIJ"});
  TStringArray& a = *sa;
  a.SetNrOfColumns(2);  // resets the order, keeps the texts
  // Column 2 gets 8 down to 1 for rows 1..8, so row 1 (abcdefghij) holds 8 and row 8 (abcdefghIJ)
  // holds 1.
  for (Integer r = 1; r <= 8; ++r) a.SetString(2, r, FromUtf8(std::to_string(9 - r)));
  // A key that is a prefix of another sorts first. After folding, abcdefghiA becomes abcdefghia,
  // which sorts before both spellings of abcdefghij.
  a.Sort(1, 2, true);
  EXPECT_EQ(Column(a, 1), (Texts{u"", u"abcdefg", u"abcdefgh", u"abcdefghi", u"abcdefghiA", u"abcdefghIJ",
                                 u"abcdefghij", u"ABCDEFGHIJK"}));
  // The two spellings of abcdefghij tie; column 2 orders them (1 before 8).
  EXPECT_EQ(Text(a, 2, 6), u"1");
  EXPECT_EQ(Text(a, 2, 7), u"8");
}

TEST(StringArraySort, ColumnOutsideTheArrayGivesEmptyKeys) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(2, 4));
  const Texts second = {u"d", u"b", u"c", u"a"};
  for (Integer r = 1; r <= 4; ++r) sa.SetString(2, r, second[static_cast<std::size_t>(r - 1)]);
  // Column 7 lies beyond the two columns, so every key is empty, every comparison ties and nothing
  // moves. A negative primary with an out-of-range secondary behaves the same.
  sa.Sort(7, 0, true);
  EXPECT_EQ(Order(sa), (Ints{1, 2, 3, 4}));
  sa.Sort(-3, 5, true);
  EXPECT_EQ(Order(sa), (Ints{1, 2, 3, 4}));
  sa.Sort(7, 2, true);  // the secondary column alone decides
  EXPECT_EQ(Column(sa, 2), (Texts{u"a", u"b", u"c", u"d"}));
}

TEST(StringArraySort, ColumnZeroCanBeTheKey) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(1, 3));
  const Texts keys = {u"2", u"3", u"1"};
  for (Integer r = 1; r <= 3; ++r) {
    sa.SetString(0, r, keys[static_cast<std::size_t>(r - 1)]);
    sa.SetString(1, r, u"row" + FromUtf8(std::to_string(r)));
  }
  // Column 0 is an ordinary key column for Sort: keys 2, 3, 1 put physical row 3 first.
  sa.Sort(0, 0, true);
  EXPECT_EQ(Column(sa, 1), (Texts{u"row3", u"row1", u"row2"}));
}

TEST(StringArraySort, ProgressIsReportedAfterEveryPass) {
  auto sa = MakeColumn({u"b", u"A", u"c", u"a", u"B"});
  Ints percents;
  TObject* sender = nullptr;
  sa->OnPercentDone = [&](TObject* s, Integer p) {
    sender = s;
    percents.push_back(p);
  };
  // Reports come once before the first pass, once after each pass and once at the end. Each figure
  // is comparisons done so far over the expected total, rounded to the nearest percent: 2/14 gives
  // 14, 5/14 gives 36, 9/14 gives 64.
  sa->Sort(1, 0, true);
  // 14 comparisons make 100 %: 2, 5 and 9 are done after the three passes.
  EXPECT_EQ(percents, (Ints{0, 14, 36, 64, 100}));
  EXPECT_EQ(sender, sa.get());
}

TEST(StringArraySort, ProgressNeverPassesOneHundred) {
  // Seven rows that need three passes with gap 1: 29 comparisons where 24
  // make 100 %.
  auto sa = MakeColumn({u"c", u"a", u"d", u"e", u"f", u"g", u"b"});
  Ints percents;
  sa->OnPercentDone = [&](TObject*, Integer p) { percents.push_back(p); };
  sa->Sort(1, 0, true);
  // Passes at gaps 5, 3, 2, 1, 1, 1 reach 2, 6, 11, 17, 23 and 29 comparisons, giving 8, 25, 46,
  // 71 and 96. The last pass would give 121 and is capped at 100, followed by the closing 100.
  EXPECT_EQ(percents, (Ints{0, 8, 25, 46, 71, 96, 100, 100}));
  EXPECT_EQ(Order(*sa), (Ints{2, 7, 1, 3, 4, 5, 6}));
}

TEST(StringArraySort, OneRowReportsStartAndEndOnly) {
  TStringArray sa;
  sa.SetString(1, 1, u"only");
  Ints percents;
  int changes = 0;
  int hooks = 0;
  sa.OnPercentDone = [&](TObject*, Integer p) { percents.push_back(p); };
  sa.OnChange = [&](TObject*) { ++changes; };
  sa.OnBeforeSortExchange = [&](TObject*, String, String&) { ++hooks; };
  // One row leaves no pair to compare, so the hook is never called and OnChange stays silent,
  // unlike a multi-row sort that moves nothing; progress still reports start and end.
  sa.Sort(1, 0, true);
  EXPECT_EQ(percents, (Ints{0, 100}));
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(hooks, 0);
}

TEST(StringArraySort, HookIsCalledAfreshForEveryComparison) {
  auto sa = MakeColumn({u"e", u"d", u"c", u"b", u"a"});
  std::vector<String> seen;
  sa->OnBeforeSortExchange = [&](TObject* sender, String in, String& out) {
    EXPECT_EQ(sender, sa.get());
    EXPECT_EQ(out, in);  // arrives as a copy of the cell's text
    seen.push_back(in);
    // Every key becomes the same text, so every comparison ties and no row moves.
    out = u"same";
  };
  sa->Sort(1, 0, true);
  // Equal keys: nothing moves, and the passes 3, 2, 1 make 2 + 3 + 4
  // comparisons of two keys each.
  EXPECT_EQ(Order(*sa), (Ints{1, 2, 3, 4, 5}));
  ASSERT_EQ(seen.size(), 18u);
  // The first comparison of the gap-3 pass pairs display positions 1 and 4, and the left key is
  // fetched first.
  EXPECT_EQ(seen[0], u"e");  // rows 1 and 4 first
  EXPECT_EQ(seen[1], u"b");
  // With a secondary column every tie fetches two more keys.
  sa->SetNrOfColumns(2);
  seen.clear();
  sa->Sort(1, 2, true);
  EXPECT_EQ(seen.size(), 36u);
}

TEST(StringArraySort, HookDecidesTheKeyAndItIsStillCaseFolded) {
  auto sa = MakeColumn({u"10", u"9", u"100", u"x", u"X1"});
  // Right-align numbers; letters get a leading 'Z' so they sort last.
  sa->OnBeforeSortExchange = [](TObject*, const String& in, String& out) {
    if (!in.empty() && in.front() >= u'0' && in.front() <= u'9') {
      out.assign(5 - in.size(), u'0');
      out += in;
    } else {
      out.insert(0, 1, u'Z');
    }
  };
  sa->Sort(1, 0, true);
  EXPECT_EQ(Column(*sa, 1), (Texts{u"9", u"10", u"100", u"x", u"X1"}));
}

// Every exchange the hook-free path makes must be the one the plain text
// comparison makes: a hook that hands back the cell's text takes the plain
// path, so both must end in the same permutation, also for equal keys.
TEST(StringArraySort, FastPathMakesTheSameExchangesAsTheTextComparison) {
  // A fixed seed makes the data, and so any failure, reproducible.
  std::mt19937 rng(20240517);
  // Bytes above 0x7F go through TCellText::FromBytes, so non-ASCII characters of the code page are
  // in the data too.
  const std::string alphabet = "aAbBzZ09 _~\x80\xC4\xE4\xFF";
  for (const bool ascending : {true, false}) {
    for (const Integer secondary : {0, 2}) {
      SCOPED_TRACE(::testing::Message() << "ascending " << ascending << " secondary " << secondary);
      TStringArray plain;
      ASSERT_TRUE(plain.Resize(2, 3000));
      for (Integer r = 1; r <= 3000; ++r) {
        for (Integer c = 1; c <= 2; ++c) {
          // Few letters and lengths around 8 to make many ties and long
          // common prefixes.
          std::string bytes(rng() % 13, ' ');
          // Column 1 draws only from a, A, b and B, so its keys tie often after folding; column 2
          // uses the whole alphabet.
          for (char& ch : bytes) ch = alphabet[rng() % (c == 1 ? 4 : alphabet.size())];
          plain.SetString(c, r, TCellText::FromBytes(bytes));
        }
      }
      TStringArray hooked;
      // Both arrays start from the same texts. The hooked one gets a hook that leaves `out` as the
      // copy of the cell text it arrives with, so its keys equal the plain ones.
      hooked.Assign(plain);
      hooked.OnBeforeSortExchange = [](TObject*, String, String&) {};
      plain.Sort(1, secondary, ascending);
      hooked.Sort(1, secondary, ascending);
      // Comparing the whole order index, not just the texts, catches differences among equal keys,
      // which read the same.
      ASSERT_EQ(Order(plain), Order(hooked));
      // And the result is in order by an independent comparison.
      for (Integer r = 1; r < 3000; ++r) {
        String a = AsciiLowerCase(Text(plain, 1, r));
        String b = AsciiLowerCase(Text(plain, 1, r + 1));
        // The secondary column is consulted only when the folded primary keys are equal, as in the
        // sort.
        if (a == b && secondary > 0) {
          a = AsciiLowerCase(Text(plain, 2, r));
          b = AsciiLowerCase(Text(plain, 2, r + 1));
        }
        ASSERT_TRUE(ascending ? a <= b : a >= b) << r;
      }
    }
  }
}

// The identity order 1..n, as an unsorted array reports it.
Ints UnsortedOrder(std::int64_t n) {
  Ints order(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Integer>(i + 1);
  return order;
}

// The comb sort written out with the plain comparison of folded texts
// (primary column, then the secondary one on a tie): the row order after
// every pass of an unsorted array.
std::vector<Ints> ReferencePasses(const TStringArray& sa, Integer col, Integer colSec, bool ascending) {
  // Works on positions 0..n-1 of a local copy of the order index, exchanging its entries and
  // leaving the array alone.
  const auto n = static_cast<std::int64_t>(sa.NrOfRows());
  Ints order = Order(sa);
  // `sa` is unsorted, so row r shows physical row r.
  EXPECT_EQ(order, UnsortedOrder(n));
  // order[position] is a physical row, while GetString takes a display row. They are the same row
  // only because of the check above.
  auto keyAt = [&](Integer c, std::int64_t position) {
    return AsciiLowerCase(sa.GetString(c, order[static_cast<std::size_t>(position)]).ToString());
  };
  std::vector<Ints> passes;
  std::int64_t gap = n;
  for (;;) {
    // The gap shrinks by 10/13 with integer division and never drops below 1: 400 rows go 307,
    // 236, 181 and so on.
    gap = (10 * gap) / 13;
    if (gap == 0) gap = 1;
    bool swapped = false;
    for (std::int64_t i = 0; i + gap < n; ++i) {
      int c = keyAt(col, i).compare(keyAt(col, i + gap));
      if (c == 0 && colSec > 0) c = keyAt(colSec, i).compare(keyAt(colSec, i + gap));
      // Only a strict inequality exchanges, so equal keys stay put. The array's sort must do the
      // same for its order index to match.
      if (ascending ? c > 0 : c < 0) {
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(i + gap)]);
        swapped = true;
      }
    }
    passes.push_back(order);
    // Stops after the first pass at gap 1 that exchanges nothing; gap-1 passes repeat until then.
    if (gap == 1 && !swapped) break;
  }
  return passes;
}

// The row order seen by every progress report of a sort, and the figures.
struct SortTrace {
  // orders[k] is the order index seen at the k-th progress report, paired with percents[k].
  std::vector<Ints> orders;
  Ints percents;
};

SortTrace TraceSort(TStringArray& sa, Integer col, Integer colSec, bool ascending) {
  SortTrace trace;
  sa.OnPercentDone = [&](TObject*, Integer p) {
    trace.percents.push_back(p);
    trace.orders.push_back(Order(sa));
  };
  sa.Sort(col, colSec, ascending);
  // The handler captures this function's local trace by reference, so it is cleared before the
  // trace goes out of scope.
  sa.OnPercentDone = nullptr;
  return trace;
}

TEST(StringArraySort, EveryPassLeavesTheOrderOfThePlainComparison) {
  struct DataSet {
    const char* name;
    std::function<std::string(std::mt19937&, Integer column)> make;
  };
  const std::string printable = "aAbBzZ09 _~\x80\xC4\xE4\xFF";
  const DataSet sets[] = {
      {"random",
       [&](std::mt19937& rng, Integer) {
         std::string bytes(rng() % 13, ' ');
         for (char& ch : bytes) ch = printable[rng() % printable.size()];
         return bytes;
       }},
      // A ten-character prefix shared by all, then a few mixed-case letters
      // from a small set, so that keys tie and differ only in case.
      {"common prefix",
       [](std::mt19937& rng, Integer column) {
         // Every column-1 key starts with the same ten characters, then three letters, so
         // comparisons run past a long shared prefix. Column 2 keys of varied length break the
         // many ties.
         std::string bytes = column == 1 ? "Record-00-" : "Rec";
         const int tail = column == 1 ? 3 : static_cast<int>(rng() % 10);
         for (int i = 0; i < tail; ++i) bytes += "aAbBc"[rng() % 5];
         return bytes;
       }},
  };
  for (const DataSet& set : sets) {
    // Reseeding for each set gives each set the same data whatever its place in the list.
    std::mt19937 rng(7);
    TStringArray base;
    ASSERT_TRUE(base.Resize(2, 400));
    for (Integer r = 1; r <= 400; ++r) {
      for (Integer c = 1; c <= 2; ++c) base.SetString(c, r, TCellText::FromBytes(set.make(rng, c)));
    }
    for (const bool ascending : {true, false}) {
      for (const Integer secondary : {0, 2}) {
        SCOPED_TRACE(::testing::Message() << set.name << " ascending " << ascending << " secondary " << secondary);
        TStringArray plain;
        plain.Assign(base);
        // The reference runs on base, which is never sorted itself, so ReferencePasses sees it in
        // physical order.
        const std::vector<Ints> reference = ReferencePasses(base, 1, secondary, ascending);
        const SortTrace fast = TraceSort(plain, 1, secondary, ascending);
        // 0 before the first pass, a report after every pass, 100 at the end.
        ASSERT_EQ(fast.orders.size(), reference.size() + 2);
        // Report k+1 follows pass k, so report 0, taken before any pass, is skipped.
        for (std::size_t k = 0; k < reference.size(); ++k) ASSERT_EQ(fast.orders[k + 1], reference[k]) << "pass " << k;
        // The hooked path compares the texts themselves; its reports agree.
        TStringArray hooked;
        hooked.Assign(base);
        hooked.OnBeforeSortExchange = [](TObject*, String, String&) {};
        const SortTrace slow = TraceSort(hooked, 1, secondary, ascending);
        // Equal percentages mean the hooked sort made as many comparisons per pass as the plain
        // one.
        EXPECT_EQ(fast.percents, slow.percents);
        EXPECT_EQ(fast.orders, slow.orders);
      }
    }
  }
}

// ---- The order index --------------------------------------------------------

TEST(StringArrayOrder, UnSortAndCommitSorting) {
  auto sa = MakeColumn({u"c", u"a", u"b"});
  sa->SetString(0, 1, u"zero-c");
  // Column 0's text and attribute 7 belong to physical row 1, key c, and must travel with it.
  sa->SetRowAttrib(1, 7);
  sa->Sort(1, 0, true);
  EXPECT_EQ(Order(*sa), (Ints{2, 3, 1}));
  int changes = 0;
  sa->OnChange = [&](TObject*) { ++changes; };
  // UnSort returns to physical order and raises one OnChange.
  sa->UnSort();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Column(*sa, 1), (Texts{u"c", u"a", u"b"}));
  sa->Sort(1, 0, true);
  changes = 0;
  const Integer firstFree = sa->FirstFree(1);
  std::vector<std::uint32_t> refs;
  for (Integer r = 1; r <= 3; ++r) refs.push_back(sa->CellReference(1, r));
  // CommitSorting rearranges the physical rows into the sorted order and resets the index to the
  // identity, without raising OnChange.
  sa->CommitSorting();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Order(*sa), (Ints{1, 2, 3}));
  EXPECT_EQ(Column(*sa, 1), (Texts{u"a", u"b", u"c"}));
  EXPECT_EQ(Column(*sa, 0), (Texts{u"", u"", u"zero-c"}));
  EXPECT_EQ(sa->RowAttrib(3), 7);
  // No text moved: the same records, now in physical order.
  for (Integer r = 1; r <= 3; ++r) EXPECT_EQ(sa->CellReference(1, r), refs[static_cast<std::size_t>(r - 1)]);
  // FirstFree(1) is unchanged too, so the commit added nothing to that column's storage.
  EXPECT_EQ(sa->FirstFree(1), firstFree);
  // After the commit physical order is the sorted order, so UnSort changes nothing visible.
  sa->UnSort();
  EXPECT_EQ(Column(*sa, 1), (Texts{u"a", u"b", u"c"}));
}

TEST(StringArrayOrder, CommitSortingFollowsLongCycles) {
  std::vector<String> texts;
  // 7919 and 500 share no factor, so i * 7919 % 500 runs through 0..499 once each, giving 500
  // distinct four-digit texts in a scrambled order.
  for (int i = 0; i < 500; ++i) texts.push_back(FromUtf8(std::to_string((i * 7919) % 500 + 1000)));
  auto sa = MakeColumn(texts);
  // r % 251 differs between neighbouring rows, so a misplaced attribute shows.
  for (Integer r = 1; r <= 500; ++r) sa->SetRowAttrib(r, static_cast<Byte>(r % 251));
  sa->Sort(1, 0, false);
  const Texts sorted = Column(*sa, 1);
  std::vector<Byte> attribs;
  for (Integer r = 1; r <= 500; ++r) attribs.push_back(sa->RowAttrib(r));
  sa->CommitSorting();
  // UnSort after the commit must still show the sorted reading, so every text and attribute
  // reached its display position physically.
  sa->UnSort();
  EXPECT_EQ(Column(*sa, 1), sorted);
  for (Integer r = 1; r <= 500; ++r) EXPECT_EQ(sa->RowAttrib(r), attribs[static_cast<std::size_t>(r - 1)]);
}

TEST(StringArrayOrder, SortOrderReadsAndWritesWithinTheRows) {
  auto sa = MakeColumn({u"a", u"b", u"c"});
  int changes = 0;
  sa->OnChange = [&](TObject*) { ++changes; };
  // Positions outside 1..NrOfRows read as -1.
  EXPECT_EQ(sa->SortOrder(0), -1);
  EXPECT_EQ(sa->SortOrder(4), -1);
  EXPECT_EQ(sa->GetSortOrder(2), 2);
  // The first two writes swap positions 1 and 3. The next three are ignored because the position
  // or the value lies outside 1..3. None of them raises OnChange.
  sa->SetSortOrder(1, 3);
  sa->SetSortOrder(3, 1);
  sa->SetSortOrder(0, 1);
  sa->SetSortOrder(2, 4);
  sa->SetSortOrder(2, 0);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Order(*sa), (Ints{3, 2, 1}));
  EXPECT_EQ(Column(*sa, 1), (Texts{u"c", u"b", u"a"}));
}

TEST(StringArrayOrder, BrokenPermutationLosesNoText) {
  auto sa = MakeColumn({u"one", u"two", u"three"});
  sa->SetSortOrder(1, 2);  // rows 1 and 2 both show physical row 2
  ASSERT_EQ(Column(*sa, 1), (Texts{u"two", u"two", u"three"}));
  // With row 2 shown twice the index is no permutation, so CommitSorting leaves it untouched
  // rather than drop the text of physical row 1.
  sa->CommitSorting();
  // Left as it was: the reading, the index and the records.
  EXPECT_EQ(Order(*sa), (Ints{2, 2, 3}));
  // Garbage collection keeps the record of physical row 1 too, although no display row shows it.
  sa->GarbageCollection();
  sa->UnSort();
  EXPECT_EQ(Column(*sa, 1), (Texts{u"one", u"two", u"three"}));
  // No two cells share a record: writing one changes no other.
  sa->SetString(1, 2, u"tw");
  EXPECT_EQ(Column(*sa, 1), (Texts{u"one", u"tw", u"three"}));
  EXPECT_NE(sa->CellReference(1, 1), sa->CellReference(1, 2));
}

TEST(StringArrayOrder, GarbageCollectionAfterABrokenPermutation) {
  auto sa = MakeColumn({u"aaaa", u"bbbb", u"cccc", u"dddd"});
  // Each rewrite stores a five-character text and leaves the old four-character one as dead space.
  for (Integer r = 1; r <= 4; ++r) sa->SetString(1, r, Text(*sa, 1, r) + u"!");  // dead space
  // Display rows 1, 2 and 4 now show physical row 1, so physical rows 2 and 4 are hidden.
  sa->SetSortOrder(2, 1);
  sa->SetSortOrder(4, 1);
  sa->GarbageCollection();
  // 1 + 4 * 6 leaves room for the four live texts and none of the replaced ones: hidden rows keep
  // their records while dead space goes.
  EXPECT_EQ(sa->FirstFree(1), 1 + 4 * 6);
  sa->UnSort();
  EXPECT_EQ(Column(*sa, 1), (Texts{u"aaaa!", u"bbbb!", u"cccc!", u"dddd!"}));
}

// ---- Rows -------------------------------------------------------------------

// A small model of the rows as callers see them.
struct Row {
  std::vector<String> cells;  // columns 0..n
  Byte attrib = 0;
  // Defaulted equality compares cells, then attribute, so EXPECT_EQ can compare whole lists of
  // rows.
  bool operator==(const Row&) const = default;
};

// gtest finds this PrintTo by argument-dependent lookup and prints Row values with it in failure
// messages.
void PrintTo(const Row& row, std::ostream* os) {
  *os << "{";
  for (const String& cell : row.cells) *os << "\"" << ToUtf8(cell) << "\" ";
  *os << "attr " << static_cast<int>(row.attrib) << "}";
}

// Snapshots the array in display order, columns 0..NrOfColumns, with each row's attribute.
std::vector<Row> Rows(const TStringArray& sa) {
  std::vector<Row> rows;
  for (Integer r = 1; r <= sa.NrOfRows(); ++r) {
    Row row;
    for (Integer c = 0; c <= sa.NrOfColumns(); ++c) row.cells.push_back(Text(sa, c, r));
    row.attrib = sa.RowAttrib(r);
    rows.push_back(row);
  }
  return rows;
}

// Five rows in two columns whose column-1 texts are out of order, sorted
// (descending by column 1) or not.
std::unique_ptr<TStringArray> FiveRows(bool sorted) {
  auto sa = std::make_unique<TStringArray>();
  EXPECT_TRUE(sa->Resize(2, 5));
  const Texts keys = {u"k3", u"k5", u"k1", u"k4", u"k2"};
  for (Integer r = 1; r <= 5; ++r) {
    sa->SetString(0, r, u"id" + FromUtf8(std::to_string(r)));
    sa->SetString(1, r, keys[static_cast<std::size_t>(r - 1)]);
    sa->SetString(2, r, u"v" + FromUtf8(std::to_string(r)));
    sa->SetRowAttrib(r, static_cast<Byte>(r));
  }
  // Descending by column 1 shows k5, k4, k3, k2, k1, that is, physical rows 2, 4, 1, 5, 3.
  if (sorted) sa->Sort(1, 0, false);
  return sa;
}

TEST(StringArrayRows, InsertRowOnSortedAndUnsortedArrays) {
  for (const bool sorted : {false, true}) {
    for (const Integer at : {1, 3, 5}) {
      SCOPED_TRACE(::testing::Message() << "sorted " << sorted << " at " << at);
      auto sa = FiveRows(sorted);
      std::vector<Row> expected = Rows(*sa);
      // InsertRow puts an empty row with attribute 0 at display position `at` and shifts later
      // rows down, sorted or not.
      expected.insert(expected.begin() + (at - 1), Row{{u"", u"", u""}, 0});
      int changes = 0;
      sa->OnChange = [&](TObject*) { ++changes; };
      sa->InsertRow(at);
      EXPECT_EQ(sa->NrOfRows(), 6);
      EXPECT_EQ(Rows(*sa), expected);
      // Only that OnChange fires is checked, not how often.
      EXPECT_GT(changes, 0);
      // The order index is still a permutation.
      Ints order = Order(*sa);
      std::sort(order.begin(), order.end());
      EXPECT_EQ(order, (Ints{1, 2, 3, 4, 5, 6}));
    }
  }
}

TEST(StringArrayRows, InsertRowOutsideTheRowsDoesNothing) {
  auto sa = FiveRows(true);
  const std::vector<Row> before = Rows(*sa);
  int changes = 0;
  sa->OnChange = [&](TObject*) { ++changes; };
  // 0 and negatives lie below the rows, and 6 is one past the last of five, so InsertRow does not
  // append there. All four operations are ignored at each of these positions.
  for (const Integer at : {0, -1, 6, 100}) {
    sa->InsertRow(at);
    sa->RemoveRow(at);
    sa->CopyRow(at, 1);
    sa->CopyRow(1, at);
  }
  EXPECT_EQ(Rows(*sa), before);
  EXPECT_EQ(changes, 0);
}

TEST(StringArrayRows, RemoveRowOnSortedAndUnsortedArrays) {
  for (const bool sorted : {false, true}) {
    for (const Integer at : {1, 2, 5}) {
      SCOPED_TRACE(::testing::Message() << "sorted " << sorted << " at " << at);
      auto sa = FiveRows(sorted);
      std::vector<Row> expected = Rows(*sa);
      expected.erase(expected.begin() + (at - 1));
      sa->RemoveRow(at);
      EXPECT_EQ(sa->NrOfRows(), 4);
      EXPECT_EQ(Rows(*sa), expected);
      Ints order = Order(*sa);
      std::sort(order.begin(), order.end());
      EXPECT_EQ(order, (Ints{1, 2, 3, 4}));
    }
  }
}

TEST(StringArrayRows, RemovingTheOnlyRowEmptiesIt) {
  TStringArray sa;
  sa.SetString(0, 1, u"a");
  sa.SetString(1, 1, u"b");
  sa.SetRowAttrib(1, 5);
  int changes = 0;
  sa.OnChange = [&](TObject*) { ++changes; };
  // Removing the last row leaves one row with empty cells and attribute 0 rather than none.
  sa.RemoveRow(1);
  EXPECT_EQ(sa.NrOfRows(), 1);
  EXPECT_EQ(Rows(sa), (std::vector<Row>{Row{{u"", u""}, 0}}));
  EXPECT_EQ(changes, 3);
}

TEST(StringArrayRows, CopyRowCopiesCellsAndAttribute) {
  for (const bool sorted : {false, true}) {
    SCOPED_TRACE(sorted);
    auto sa = FiveRows(sorted);
    std::vector<Row> expected = Rows(*sa);
    // Display row 4 takes display row 2's cells in every column, column 0 included, and its
    // attribute.
    expected[3] = expected[1];
    int changes = 0;
    sa->OnChange = [&](TObject*) { ++changes; };
    sa->CopyRow(2, 4);
    EXPECT_EQ(Rows(*sa), expected);
    EXPECT_EQ(changes, 4);  // three cells and the attribute
  }
}

TEST(StringArrayRows, AddRowAppendsAnEmptyRowInPhysicalOrder) {
  auto sa = FiveRows(true);
  // AddRow returns the new row's number and drops the sort: the column reads in physical order,
  // with the empty row last.
  EXPECT_EQ(sa->AddRow(), 6);
  EXPECT_EQ(Column(*sa, 1), (Texts{u"k3", u"k5", u"k1", u"k4", u"k2", u""}));
  EXPECT_EQ(sa->RowAttrib(6), 0);
}

// Random row operations against a model of the rows, with sorting between
// them (distinct keys, so the sorted order is known).
TEST(StringArrayRows, RandomOperationsAgreeWithAModel) {
  std::mt19937 rng(7);
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(2, 1));
  // serial makes every column-1 key distinct (t1000, t1001 and so on), so the model's stable sort
  // matches the array's sort, which could order equal keys differently.
  int serial = 0;
  auto fresh = [&] { return u"t" + FromUtf8(std::to_string(1000 + serial++)); };
  std::vector<Row> model = {Row{{u"", fresh(), u""}, 0}};
  sa.SetString(1, 1, model[0].cells[1]);
  for (int step = 0; step < 400; ++step) {
    const Integer n = sa.NrOfRows();
    // n is never 0, because removing the only row leaves one empty row, so r lies in 1..n.
    const Integer r = static_cast<Integer>(rng() % static_cast<unsigned>(n)) + 1;
    switch (rng() % 6) {
      case 0: {
        sa.InsertRow(r);
        model.insert(model.begin() + (r - 1), Row{{u"", u"", u""}, 0});
        // Keys stay distinct, so the sorted order is known.
        const String key = fresh();
        sa.SetString(1, r, key);
        model[static_cast<std::size_t>(r - 1)].cells[1] = key;
        break;
      }
      case 1: {
        sa.RemoveRow(r);
        // The array keeps one emptied row. The model mirrors that, and both get a fresh key so the
        // keys stay distinct.
        if (n == 1) {
          model[0] = Row{{u"", u"", u""}, 0};
          const String key = fresh();
          sa.SetString(1, 1, key);
          model[0].cells[1] = key;
        } else {
          model.erase(model.begin() + (r - 1));
        }
        break;
      }
      case 2: {
        const Integer target = static_cast<Integer>(rng() % static_cast<unsigned>(n)) + 1;
        sa.CopyRow(r, target);
        model[static_cast<std::size_t>(target - 1)] = model[static_cast<std::size_t>(r - 1)];
        // Keys must stay distinct for the sort model.
        const String key = fresh();
        sa.SetString(1, target, key);
        model[static_cast<std::size_t>(target - 1)].cells[1] = key;
        break;
      }
      case 3: {
        const Integer c = static_cast<Integer>(rng() % 3);
        // Column 1 always gets a fresh key; columns 0 and 2 get up to 29 copies of one letter, or
        // nothing.
        String text = c == 1 ? fresh() : String(rng() % 30, static_cast<Char>(u'a' + rng() % 26));
        sa.SetString(c, r, text);
        model[static_cast<std::size_t>(r - 1)].cells[static_cast<std::size_t>(c)] = text;
        const Byte attrib = static_cast<Byte>(rng() % 256);
        sa.SetRowAttrib(r, attrib);
        model[static_cast<std::size_t>(r - 1)].attrib = attrib;
        break;
      }
      case 4: {
        const bool ascending = rng() % 2 == 0;
        sa.Sort(1, 0, ascending);
        // Keys are distinct, so stable_sort's tie rule never matters; they are lower-cased here as
        // the array folds them.
        std::stable_sort(model.begin(), model.end(), [&](const Row& a, const Row& b) {
          const String ka = AsciiLowerCase(a.cells[1]);
          const String kb = AsciiLowerCase(b.cells[1]);
          return ascending ? ka < kb : kb < ka;
        });
        break;
      }
      default: {
        // AddRow drops the sort order: the rows go back to physical order,
        // which SortOrder tells before the call.
        std::vector<Row> physical(model.size());
        // SortOrder(i) is the physical row behind display row i. Placing each model row there
        // rebuilds the physical order that AddRow will show.
        for (Integer i = 1; i <= n; ++i) {
          physical[static_cast<std::size_t>(sa.SortOrder(i) - 1)] = model[static_cast<std::size_t>(i - 1)];
        }
        ASSERT_EQ(sa.AddRow(), n + 1);
        physical.push_back(Row{{u"", u"", u""}, 0});
        model = physical;
        const String key = fresh();
        sa.SetString(1, n + 1, key);
        model.back().cells[1] = key;
        break;
      }
    }
    // Every cell and attribute, in display order, must agree after every step.
    ASSERT_EQ(Rows(sa), model) << "step " << step;
  }
}

TEST(StringArrayRows, EmptinessTests) {
  TStringArray sa;
  ASSERT_TRUE(sa.Resize(2, 3));
  sa.SetString(0, 1, u"x");       // column 0 does not count for rows
  sa.SetString(1, 2, u"   ");     // blanks only
  sa.SetString(2, 3, u" \t ");    // a tab is no blank
  EXPECT_TRUE(sa.RowEmpty(1));
  EXPECT_TRUE(sa.RowEmpty(2));
  EXPECT_FALSE(sa.RowEmpty(3));
  // Rows and columns outside the array count as empty.
  EXPECT_TRUE(sa.RowEmpty(0));
  EXPECT_TRUE(sa.RowEmpty(4));
  EXPECT_FALSE(sa.ColumnEmpty(0));
  EXPECT_TRUE(sa.ColumnEmpty(1));
  EXPECT_FALSE(sa.ColumnEmpty(2));
  EXPECT_TRUE(sa.ColumnEmpty(3));
  EXPECT_TRUE(sa.ColumnEmpty(-1));
}

// ---- Rectangle search -------------------------------------------------------

// Three columns, four rows:
//   row 1: "id1"  "xabcx" ""      "Tail"
//   row 2: "id2"  "ABC"   "abc"   ""
//   row 3: "id3"  ""      "xyz"   "abc"
//   row 4: "id4"  "q"     "\u20AC" "abcd"
std::unique_ptr<TStringArray> SearchGrid() {
  auto sa = std::make_unique<TStringArray>();
  // Resize(3, 4) gives columns 0..3 over four rows, matching the table above.
  EXPECT_TRUE(sa->Resize(3, 4));
  const Texts cells[4] = {{u"id1", u"xabcx", u"", u"Tail"},
                          {u"id2", u"ABC", u"abc", u""},
                          {u"id3", u"", u"xyz", u"abc"},
                          {u"id4", u"q", u"\u20AC", u"abcd"}};
  for (Integer r = 1; r <= 4; ++r) {
    for (Integer c = 0; c <= 3; ++c) {
      sa->SetString(c, r, cells[r - 1][static_cast<std::size_t>(c)]);
    }
  }
  return sa;
}

TEST(StringArraySearch, RectangleSearches) {
  auto sa = SearchGrid();
  struct Case {
    const char* name;
    const char16_t* find;
    bool exact, matchCase;
    Integer colLow, colHigh, rowLow, rowHigh;
    bool found;
    Integer col, row;
  };
  // Rows are scanned top to bottom and each row's columns left to right, which is why the empty
  // whole-cell search stops at (2, 1) before (1, 3). A -1 in either column bound brings column 0
  // into the range. Row bounds below 1 become 1, bounds beyond the array are clamped, and swapped
  // bounds are exchanged. FindCell matches substrings, FindCellExact whole cells, both case-folded
  // unless matchCase.
  const Case cases[] = {
      {"substring, folded", u"ABC", false, false, 1, 3, 1, 4, true, 1, 1},
      {"whole cell, folded", u"ABC", true, false, 1, 3, 1, 4, true, 1, 2},
      {"whole cell, case", u"abc", true, true, 1, 3, 1, 4, true, 2, 2},
      {"substring, case", u"ABC", false, true, 1, 3, 1, 4, true, 1, 2},
      {"empty never contained", u"", false, false, -1, -1, -1, -1, false, 0, 0},
      {"empty whole cell", u"", true, false, 1, 3, 1, 4, true, 2, 1},
      {"column 0 with -1", u"id3", true, false, -1, 2, 1, 4, true, 0, 3},
      {"one -1 resets columns", u"id3", true, false, 3, -1, 3, 3, true, 0, 3},
      {"column 0 excluded", u"id3", true, false, 1, 3, 1, 4, false, 0, 0},
      {"RowLow -1 clamps to 1", u"tail", true, false, 1, 3, -1, 2, true, 3, 1},
      {"RowHigh -1 clamps to 1", u"xyz", true, false, 1, 3, 3, -1, true, 2, 3},
      {"bounds exchanged", u"abcd", true, false, 3, 1, 4, 2, true, 3, 4},
      {"bounds clamped", u"abcd", true, false, -5, 99, 0, 99, true, 3, 4},
      {"row range excludes", u"xyz", true, false, 1, 3, 1, 2, false, 0, 0},
      {"code-page text", u"\u20AC", true, true, 1, 3, 1, 4, true, 2, 4},
      {"not in the code page", u"\u4E2D", false, false, 1, 3, 1, 4, false, 0, 0},
      {"longer than any cell", u"abcdefgh", false, false, 1, 3, 1, 4, false, 0, 0},
      {"substring at the end", u"CD", false, false, 1, 3, 1, 4, true, 3, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Preset to -7 so the not-found cases can check that col and row are left untouched.
    Integer col = -7, row = -7;
    const Boolean found = k.exact ? sa->FindCellExact(k.find, k.matchCase, k.colLow, k.colHigh, k.rowLow,
                                                      k.rowHigh, col, row)
                                  : sa->FindCell(k.find, k.matchCase, k.colLow, k.colHigh, k.rowLow, k.rowHigh,
                                                 col, row);
    EXPECT_EQ(found, k.found);
    if (k.found) {
      EXPECT_EQ(col, k.col);
      EXPECT_EQ(row, k.row);
    } else {
      EXPECT_EQ(col, -7);
      EXPECT_EQ(row, -7);
    }
  }
}

TEST(StringArraySearch, RectangleSearchReadsRowsInTheirSortedOrder) {
  auto sa = SearchGrid();
  // Sorting column 0 descending puts id4 at display row 1, so the search meets its abcd first and
  // reports display coordinates.
  sa->Sort(0, 0, false);  // id4 .. id1
  Integer col = 0, row = 0;
  ASSERT_TRUE(sa->FindCell(u"abc", false, 1, 3, 1, 4, col, row));
  EXPECT_EQ(row, 1);  // "abcd" of id4
  EXPECT_EQ(col, 3);
}

// ---- Binary search ----------------------------------------------------------

TEST(StringArraySearch, SortedColumnSearch) {
  // Rows:      1    2    3    4    5    6    7    8
  auto sa = MakeColumn({u"", u"", u"b", u"d", u"d", u"d", u"f", u"h"});
  struct Case {
    const char* name;
    const char16_t* find;
    Integer rowLow, rowHigh;
    bool found;
    Integer row;
  };
  // A hit reports the first row of the run of equal keys, walking back even past RowLow. Bounds
  // are clamped and exchanged as in the rectangle search, and -1 for both means the whole column.
  // On a miss, row is the last row compared.
  const Case cases[] = {
      {"run of three", u"d", -1, -1, true, 4},
      {"walk passes RowLow", u"d", 5, 8, true, 4},
      {"one-row range", u"f", 7, 7, true, 7},
      {"only match in the last row", u"h", 1, 8, true, 8},
      {"folded", u"B", 1, 8, true, 3},
      {"empty text finds row 1", u"", -1, -1, true, 1},
      {"reversed bounds", u"f", 8, 5, true, 7},
      {"clamped bounds", u"h", -3, 50, true, 8},
      // lo/hi: 1-8 -> row 4 (d): e > d, lo 5; 5-8 -> 6 (d), lo 7; 7-8 -> 7
      // (f): e < f, hi 7; row 7 compared last.
      {"missing", u"e", 1, 8, false, 7},
      {"before everything", u"a", 3, 8, false, 3},
      {"after everything", u"z", 1, 8, false, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Integer row = -7;
    // The bisection compares row (lo + hi) / 2: searching a in 3..8 compares row 5 (d), then row 3
    // (b), and ends there.
    EXPECT_EQ(sa->FindCellInSortedColumn(k.find, false, 1, k.rowLow, k.rowHigh, true, row), k.found);
    EXPECT_EQ(row, k.row);
  }
}

TEST(StringArraySearch, SortedColumnSearchDescendingAndWithCase) {
  auto sa = MakeColumn({u"Z", u"y", u"Y", u"b", u"B", u"a"});
  Integer row = 0;
  // Folded: z y y b b a, descending.
  EXPECT_TRUE(sa->FindCellInSortedColumn(u"B", false, 1, -1, -1, false, row));
  EXPECT_EQ(row, 4);
  EXPECT_TRUE(sa->FindCellInSortedColumn(u"Y", false, 1, -1, -1, false, row));
  EXPECT_EQ(row, 2);
  EXPECT_FALSE(sa->FindCellInSortedColumn(u"c", false, 1, -1, -1, false, row));
  // With case, over a column sorted by the texts themselves.
  auto exact = MakeColumn({u"A", u"B", u"a", u"b"});
  // With case the column must be ordered by raw code units, where A and B come before a and b.
  EXPECT_TRUE(exact->FindCellInSortedColumn(u"a", true, 1, -1, -1, true, row));
  EXPECT_EQ(row, 3);
  EXPECT_FALSE(exact->FindCellInSortedColumn(u"c", true, 1, -1, -1, true, row));
  // The column index is clamped: 9 searches column 1.
  EXPECT_TRUE(exact->FindCellInSortedColumn(u"B", true, 9, -1, -1, true, row));
  EXPECT_EQ(row, 2);
}

TEST(StringArraySearch, SortedColumnSearchAgreesWithLowerBound) {
  std::mt19937 rng(99);
  std::vector<String> texts;
  for (int i = 0; i < 2000; ++i) {
    // Keys of one to four letters from a..e give many duplicates; probes also use f, so some miss.
    String t(1 + rng() % 4, u'a');
    for (Char& ch : t) ch = static_cast<Char>(u'a' + rng() % 5);
    texts.push_back(t);
  }
  auto sa = MakeColumn(texts);
  sa->Sort(1, 0, true);
  // After committing, physical order is the sorted order, so the column can be compared directly
  // with std::sort's result; all letters are lower case, so folding changes nothing.
  sa->CommitSorting();
  std::sort(texts.begin(), texts.end());
  ASSERT_EQ(Column(*sa, 1), texts);
  for (int i = 0; i < 300; ++i) {
    String probe(1 + rng() % 4, u'a');
    for (Char& ch : probe) ch = static_cast<Char>(u'a' + rng() % 6);
    Integer row = 0;
    const auto it = std::lower_bound(texts.begin(), texts.end(), probe);
    const bool present = it != texts.end() && *it == probe;
    ASSERT_EQ(sa->FindCellInSortedColumn(probe, true, 1, -1, -1, true, row), present) << ToUtf8(probe);
    if (present) {
      // On a hit the row must be the first of the run of equal texts, which lower_bound gives as
      // an index counted from 0.
      ASSERT_EQ(row, static_cast<Integer>(it - texts.begin()) + 1) << ToUtf8(probe);
    }
  }
}

}  // namespace
}  // namespace qmx

/*
 * Tests for TAssocArray, each on a fresh instance, covering how it stores, finds, replaces and
 * removes keyed Variant entries through 1-based slots. In ignore-case mode, keys fold only A-Z and
 * are stored folded. A repeated key replaces the value of the first matching slot. Remove fills
 * the gap with the last entry, and capacity grows by the granularity. The conversion tests fix
 * what ResolveAsString, ResolveAsNumber and ResolveAsInt return for each Variant kind. A long
 * random run checks the index against a plain linear-scan model, and a heap check keeps storage in
 * line with the entry count.
 */
#include "qmx/testing/test_support.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qmx/dstruct/assoc_array.h"
#include "qmx/platform/exceptions.h"

namespace qmx {
namespace {

// Before any Add the capacity equals the granularity of 1024; DataID is free text that round-trips
// unchanged.
TEST(AssocArray, StartsEmptyWithTheDefaults) {
  TAssocArray aa;
  EXPECT_EQ(aa.NumEntries(), 0);
  EXPECT_EQ(aa.Capacity(), 1024);
  EXPECT_EQ(aa.Granularity(), 1024);
  EXPECT_TRUE(aa.IgnoreCase());
  EXPECT_EQ(aa.DataID(), u"");
  aa.SetDataID(u"run 7");
  EXPECT_EQ(aa.DataID(), u"run 7");
}

TEST(AssocArray, IgnoreCaseFoldsTheKeyAndReplacesTheValue) {
  TAssocArray aa;
  aa.Add(u"Width", 3);
  // Under ignore-case "WIDTH" folds to the key already stored from "Width", so this replaces the
  // value instead of adding a second slot.
  aa.Add(u"WIDTH", 4);
  ASSERT_EQ(aa.NumEntries(), 1);
  // The stored key is the folded form, not the spelling of either Add.
  EXPECT_EQ(aa.Keys(1), u"width");
  EXPECT_EQ(aa.Values(1), Variant(4));
  EXPECT_EQ(aa.Resolve(u"wIdTh"), Variant(4));
  // Only A-Z fold: a non-ASCII capital is a different key.
  aa.Add(u"\u00C4rger", 1);
  // The lower-case form is not equal to the capital above once folding leaves non-ASCII letters
  // alone, so it gets its own third slot.
  aa.Add(u"\u00E4rger", 2);
  EXPECT_EQ(aa.NumEntries(), 3);
  // Slot 2 keeps the non-ASCII capital exactly as given, because folding did not change it.
  EXPECT_EQ(aa.Keys(2), u"\u00C4rger");
}

TEST(AssocArray, CaseSensitiveModeKeepsKeysApart) {
  TAssocArray aa;
  // Switched before any Add, so both keys are stored exactly as given and do not match each other.
  aa.SetIgnoreCase(false);
  aa.Add(u"Width", 3);
  aa.Add(u"WIDTH", 4);
  ASSERT_EQ(aa.NumEntries(), 2);
  EXPECT_EQ(aa.Keys(1), u"Width");
  EXPECT_EQ(aa.Keys(2), u"WIDTH");
  EXPECT_EQ(aa.Resolve(u"Width"), Variant(3));
  // A key that matches no slot resolves to Null.
  EXPECT_TRUE(aa.Resolve(u"width").IsNull());
  // Switching back matches without regard to case; the first entry wins.
  aa.SetIgnoreCase(true);
  EXPECT_EQ(aa.Resolve(u"width"), Variant(3));
  // Now "WiDtH" matches both slots; the first one (slot 1) takes the value and no entry is added.
  aa.Add(u"WiDtH", 9);
  EXPECT_EQ(aa.NumEntries(), 2);
  EXPECT_EQ(aa.Values(1), Variant(9));
  EXPECT_EQ(aa.Keys(1), u"Width");  // an existing entry keeps its key as stored
}

TEST(AssocArray, RemoveMovesTheLastEntryIntoTheGap) {
  TAssocArray aa;
  aa.Add(u"a", 1);
  aa.Add(u"b", 2);
  aa.Add(u"c", 3);
  // "A" finds "a" in slot 1 by folding; the last entry "c" moves into slot 1, so the order becomes
  // c, b.
  EXPECT_TRUE(aa.Remove(u"A"));
  ASSERT_EQ(aa.NumEntries(), 2);
  EXPECT_EQ(aa.Keys(1), u"c");
  EXPECT_EQ(aa.Values(1), Variant(3));
  EXPECT_EQ(aa.Keys(2), u"b");
  // Remove returns False when no slot matches.
  EXPECT_FALSE(aa.Remove(u"a"));
  // Lookups of the moved entry must still succeed, so the index follows the move.
  EXPECT_EQ(aa.Resolve(u"c"), Variant(3));
  EXPECT_EQ(aa.Resolve(u"b"), Variant(2));
  EXPECT_TRUE(aa.Remove(u"b"));  // the last entry: nothing moves
  EXPECT_EQ(aa.Keys(1), u"c");
  EXPECT_EQ(aa.NumEntries(), 1);
  EXPECT_EQ(aa.Capacity(), 1024);  // never shrinks
}

TEST(AssocArray, MissingKeysAndOutOfRangeIndices) {
  TAssocArray aa;
  aa.Add(u"x", 1.5);
  EXPECT_TRUE(aa.Resolve(u"y").IsNull());
  EXPECT_EQ(aa.ResolveAsString(u"y"), u"");
  EXPECT_EQ(aa.ResolveAsNumber(u"y"), 0);
  EXPECT_EQ(aa.ResolveAsInt(u"y"), 0);
  // 0 and -1 are below the first slot and 2 is one past NumEntries, so all three fall outside
  // 1..NumEntries.
  for (Integer ix : {0, 2, -1}) {
    SCOPED_TRACE(ix);
    EXPECT_EQ(aa.Values(ix), Variant(String()));  // the empty string, not Null
    EXPECT_FALSE(aa.Values(ix).IsNull());
    EXPECT_EQ(aa.Keys(ix), u"");
    // Writes outside the slot range are ignored; the checks after the loop show the single entry
    // unchanged.
    aa.SetValues(ix, 7);
    aa.SetKeys(ix, u"z");
  }
  EXPECT_EQ(aa.NumEntries(), 1);
  EXPECT_EQ(aa.Keys(1), u"x");
  EXPECT_EQ(aa.Values(1), Variant(1.5));
}

TEST(AssocArray, ResolveConvertsByKind) {
  struct Case {
    const char* name;
    Variant value;
    const char16_t* text;
    double number;
    Integer integer;
  };
  // Each case gives the stored value and the expected string, number and integer. Strings are read
  // from a leading numeric prefix after blanks, so "1,5e2" gives 150 as a number but 1 as an
  // integer, which stops at the comma. " 2,5 kg" gives 2.5 and 2, and "kg 2" gives 0. The
  // non-integer kinds (double, single, currency, boolean, date) all give integer 0. Boolean and
  // date also give number 0, although their text is not empty.
  const Case cases[] = {
      {"string with comma and exponent", Variant(u"1,5e2"), u"1,5e2", 150, 1},
      {"double", Variant(3.7), u"3.7", 3.7, 0},  // floating values are not rounded to integers
      {"single", Variant(2.5f), u"2.5", 2.5, 0},
      {"currency", Variant(Currency{15000}), u"1.5", 1.5, 0},
      {"int8", Variant(std::int8_t{-8}), u"-8", -8, -8},
      {"int16", Variant(std::int16_t{300}), u"300", 300, 300},
      {"int32", Variant(-12), u"-12", -12, -12},
      {"int64", Variant(std::int64_t{1} << 31 >> 1), u"1073741824", 1073741824.0, 1073741824},
      {"uint8", Variant(std::uint8_t{200}), u"200", 200, 200},
      {"uint16", Variant(std::uint16_t{60000}), u"60000", 60000, 60000},
      {"uint32", Variant(7u), u"7", 7, 7},
      {"uint64", Variant(std::uint64_t{9}), u"9", 9, 9},
      {"boolean", Variant(true), u"True", 0, 0},
      {"date", Variant(TDateTime{2}), u"1900-01-01", 0, 0},
      {"empty", Variant(), u"", 0, 0},
      {"null", Variant::Null(), u"", 0, 0},
      {"string with blank and unit", Variant(u" 2,5 kg"), u" 2,5 kg", 2.5, 2},
      {"string not a number", Variant(u"kg 2"), u"kg 2", 0, 0},
      {"string with sign", Variant(u"  -42abc"), u"  -42abc", -42, -42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAssocArray aa;
    aa.Add(u"k", c.value);
    EXPECT_EQ(aa.ResolveAsString(u"k"), c.text);
    EXPECT_DOUBLE_EQ(aa.ResolveAsNumber(u"k"), c.number);
    EXPECT_EQ(aa.ResolveAsInt(u"k"), c.integer);
    // The upper-case key finds the folded slot and hands back the stored Variant unchanged.
    EXPECT_EQ(aa.Resolve(u"K"), c.value);
  }
}

TEST(AssocArray, VariantErrorsPassThrough) {
  TAssocArray aa;
  // 1 << 40 = 1099511627776 does not fit in an Integer, so only ResolveAsInt fails on it; the
  // number and the string still convert.
  aa.Add(u"big", std::int64_t{1} << 40);
  aa.Add(u"huge", std::numeric_limits<std::uint64_t>::max());
  EXPECT_THROW(aa.ResolveAsInt(u"big"), EVariantOverflowError);
  EXPECT_THROW(aa.ResolveAsInt(u"huge"), EVariantOverflowError);
  EXPECT_EQ(aa.ResolveAsNumber(u"big"), 1099511627776.0);
  EXPECT_EQ(aa.ResolveAsString(u"big"), u"1099511627776");
}

TEST(AssocArray, ValuesAreCopies) {
  TAssocArray aa;
  Variant v(u"first");
  aa.Add(u"k", v);
  // Reassigning the caller's Variant after Add leaves the stored entry unchanged.
  v = Variant(u"changed");
  EXPECT_EQ(aa.Resolve(u"k"), Variant(u"first"));
  Variant out = aa.Resolve(u"k");
  // Changing the Variant returned by Resolve does not reach the stored slot either.
  out = Variant(1);
  EXPECT_EQ(aa.Values(1), Variant(u"first"));
  aa.SetValues(1, Variant::Null());
  EXPECT_TRUE(aa.Resolve(u"k").IsNull());  // a Null value is kept as such
  EXPECT_EQ(aa.NumEntries(), 1);
}

TEST(AssocArray, GrowsByGranularity) {
  TAssocArray aa;
  // 1024 adds exactly fill the default capacity, so no growth happens yet.
  for (int i = 1; i <= 1024; ++i) aa.Add(FromUtf8("k" + std::to_string(i)), i);
  EXPECT_EQ(aa.Capacity(), 1024);
  aa.Add(u"k1025", 1025);
  // Growth makes room for the new entry plus one granularity: 1025 + 1024 = 2049.
  EXPECT_EQ(aa.Capacity(), 1025 + 1024);
  // Upper-case "K" lookups check that the index still finds every entry after the storage grew.
  for (int i = 1; i <= 1025; ++i) ASSERT_EQ(aa.ResolveAsInt(FromUtf8("K" + std::to_string(i))), i);

  aa.SetGranularity(3);
  // SetGranularity alone leaves capacity as it was; Clear resets it to the new granularity of 3.
  aa.Clear();
  EXPECT_EQ(aa.NumEntries(), 0);
  EXPECT_EQ(aa.Capacity(), 3);
  EXPECT_TRUE(aa.Resolve(u"k1").IsNull());
  for (int i = 1; i <= 4; ++i) aa.Add(FromUtf8("n" + std::to_string(i)), i);
  // The fourth Add exceeds 3 slots, so capacity becomes 4 + 3 = 7.
  EXPECT_EQ(aa.Capacity(), 4 + 3);

  // A negative granularity counts as 0: every growth makes room for exactly
  // the new entry, and Clear leaves no slots.
  aa.SetGranularity(-5);
  // The setter stores the negative value as given; it counts as 0 only when growing or clearing.
  EXPECT_EQ(aa.Granularity(), -5);
  aa.Clear();
  EXPECT_EQ(aa.Capacity(), 0);
  aa.Add(u"a", 1);
  aa.Add(u"b", 2);
  // Each of the two adds grows by exactly one slot: 0 to 1, then 1 to 2.
  EXPECT_EQ(aa.Capacity(), 2);
  EXPECT_EQ(aa.ResolveAsInt(u"b"), 2);
}

// Found by fuzzing: with no spare slots (Granularity 0 or below) every Add
// doubled the storage underneath although the slots it held were enough, so
// a few dozen entries asked for gigabytes (and the sanitizers aborted).
TEST(AssocArray, StorageFollowsTheEntriesWhateverTheGranularity) {
  // Clear first, so each run starts from max(granularity, 0) slots.
  for (const Integer granularity : {0, -3, 1}) {
    SCOPED_TRACE(granularity);
    TAssocArray aa;
    aa.SetGranularity(granularity);
    aa.Clear();
    // mallinfo2 (glibc) reports heap bytes in use: uordblks from the arenas and hblkhd from
    // separately mapped blocks; both are summed below.
    const struct mallinfo2 before = mallinfo2();
    for (int i = 1; i <= 64; ++i) aa.Add(FromUtf8("k" + std::to_string(i)), i);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(aa.NumEntries(), 64);
    // With granularity 1 the capacity runs 1, 3, 5, … and the 64th Add makes it 64 + 1 = 65; with
    // 0 or -3 every Add grows to exactly the entry count.
    EXPECT_EQ(aa.Capacity(), 64 + std::max(granularity, 0));
    for (int i = 1; i <= 64; ++i) ASSERT_EQ(aa.ResolveAsInt(FromUtf8("k" + std::to_string(i))), i);
    // 64 entries need a few kilobytes; allow generously for the index.
    const auto held = [](const struct mallinfo2& m) { return m.uordblks + m.hblkhd; };
    // The heap may grow by less than 1 MiB across the 64 adds.
    EXPECT_LT(held(after), held(before) + (std::size_t{1} << 20));
  }
}

// Only meaningful where a huge request fails at once (not under the address
// sanitizer, which aborts, and not where the system grants any request).
TEST(AssocArray, AGranularityThatCannotBeHadFallsBackToOneSlot) {
  QMX_SKIP_WHERE_HUGE_ALLOCATIONS_ABORT();
  // Linux overcommit mode 1 grants every allocation, so an impossible request would not fail
  // there.
  std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
  int mode = 0;
  if (overcommit >> mode && mode == 1) GTEST_SKIP() << "the system grants every request";
  TAssocArray aa;
  aa.SetGranularity(0);
  aa.Clear();
  // The next growth asks for NumEntries plus the largest Integer of spare slots, which cannot be
  // allocated.
  aa.SetGranularity(std::numeric_limits<Integer>::max());
  aa.Add(u"a", 1);
  EXPECT_EQ(aa.NumEntries(), 1);
  // The Add still succeeds with at least room for the new entry.
  EXPECT_GE(aa.Capacity(), 1);
  EXPECT_EQ(aa.ResolveAsInt(u"a"), 1);
}

TEST(AssocArray, WrittenKeysMayDuplicateAndTheFirstWins) {
  TAssocArray aa;
  aa.Add(u"a", 1);
  aa.Add(u"b", 2);
  aa.Add(u"c", 3);
  aa.SetKeys(3, u"A");  // stored as given, not folded
  EXPECT_EQ(aa.Keys(3), u"A");
  // "a" and the stored "A" in slot 3 both match under folding; slot 1 comes first and wins.
  EXPECT_EQ(aa.Resolve(u"a"), Variant(1));
  // "c" was renamed in slot 3, so no slot holds it any more.
  EXPECT_TRUE(aa.Resolve(u"c").IsNull());
  aa.SetIgnoreCase(false);
  // In case-sensitive mode only slot 3 matches "A".
  EXPECT_EQ(aa.Resolve(u"A"), Variant(3));
  aa.SetIgnoreCase(true);
  // Removing the first "a" moves the last entry ("A") to slot 1; it is then
  // what the key finds.
  EXPECT_TRUE(aa.Remove(u"a"));
  EXPECT_EQ(aa.Keys(1), u"A");
  EXPECT_EQ(aa.Resolve(u"a"), Variant(3));
  // Slot 1 now holds "A"; removing it moves the last entry "b" into slot 1.
  EXPECT_TRUE(aa.Remove(u"a"));
  EXPECT_FALSE(aa.Remove(u"a"));
  EXPECT_EQ(aa.NumEntries(), 1);
  EXPECT_EQ(aa.Keys(1), u"b");
}

// The index must find exactly what a scan of the entries in order finds.
// A plain model (the linear search itself) runs the same random operations.
TEST(AssocArray, AgreesWithALinearScanUnderRandomOperations) {
  // The model holds keys and values in parallel vectors. Find returns the first index whose key
  // equals the sought key, comparing AsciiLowerCase forms when ignoreCase is set, or -1.
  struct Model {
    std::vector<String> keys;
    std::vector<int> values;
    bool ignoreCase = true;
    int Find(const String& key) const {
      const String sought = ignoreCase ? AsciiLowerCase(key) : key;
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if ((ignoreCase ? AsciiLowerCase(keys[i]) : keys[i]) == sought) return static_cast<int>(i);
      }
      return -1;
    }
  };
  // A fixed seed makes every run take the same 20000 steps.
  std::mt19937 rng(12345);
  // The pool holds case variants of the same keys, so folding, replacement and duplicate keys
  // occur often.
  const char16_t* pool[] = {u"a", u"A", u"b", u"B", u"ab", u"Ab", u"aB", u"key", u"KEY", u"Key", u"x1", u"X1"};
  Model model;
  TAssocArray aa;
  // Granularity 2 makes the storage grow often during the run.
  aa.SetGranularity(2);
  for (int step = 0; step < 20000; ++step) {
    const String key = pool[rng() % std::size(pool)];
    // Out of 10 draws: 0-3 Add, 4-5 Remove, 6 SetKeys, 7 toggles case mode, 8 clears one time in
    // 50, and 9 resolves.
    switch (rng() % 10) {
      case 0:
      case 1:
      case 2:
      case 3: {
        const int v = static_cast<int>(rng() % 1000);
        aa.Add(key, v);
        const int at = model.Find(key);
        if (at >= 0) {
          model.values[static_cast<std::size_t>(at)] = v;
        } else {
          // The model stores the key folded in ignore-case mode, as Add does.
          model.keys.push_back(model.ignoreCase ? AsciiLowerCase(key) : key);
          model.values.push_back(v);
        }
        break;
      }
      case 4:
      case 5: {
        const int at = model.Find(key);
        ASSERT_EQ(aa.Remove(key), at >= 0);
        if (at >= 0) {
          // Same swap-with-last removal as TAssocArray, so slot order stays comparable.
          model.keys[static_cast<std::size_t>(at)] = model.keys.back();
          model.values[static_cast<std::size_t>(at)] = model.values.back();
          model.keys.pop_back();
          model.values.pop_back();
        }
        break;
      }
      case 6:
        if (!model.keys.empty()) {
          const std::size_t ix = rng() % model.keys.size();
          // SetKeys stores the key unfolded and may create duplicates; the model does the same.
          aa.SetKeys(static_cast<Integer>(ix + 1), key);
          model.keys[ix] = key;
        }
        break;
      case 7:
        model.ignoreCase = !model.ignoreCase;
        aa.SetIgnoreCase(model.ignoreCase);
        break;
      case 8:
        if (rng() % 50 == 0) {
          aa.Clear();
          model.keys.clear();
          model.values.clear();
        }
        break;
      default: {
        const int at = model.Find(key);
        // A missing key resolves to 0 as an integer.
        ASSERT_EQ(aa.ResolveAsInt(key), at >= 0 ? model.values[static_cast<std::size_t>(at)] : 0) << step;
        break;
      }
    }
    // The entry count is checked after every step.
    ASSERT_EQ(aa.NumEntries(), static_cast<Integer>(model.keys.size()));
  }
  // At the end every slot must hold the same key and value as the model, in the same order.
  for (std::size_t i = 0; i < model.keys.size(); ++i) {
    EXPECT_EQ(aa.Keys(static_cast<Integer>(i + 1)), model.keys[i]);
    EXPECT_EQ(aa.Values(static_cast<Integer>(i + 1)), Variant(model.values[i]));
  }
}

TEST(AssocArray, IsAComponent) {
  TComponent owner;
  // The owner takes the raw pointer and frees it when it is destroyed.
  auto* aa = new TAssocArray(&owner);
  aa->SetName(u"Lookup");
  // The owner finds the component by its name without regard to case.
  EXPECT_EQ(owner.FindComponent(u"lookup"), aa);
  EXPECT_EQ(aa->ClassName(), u"TAssocArray");
}

}  // namespace
}  // namespace qmx

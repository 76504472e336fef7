/*
 * Tests a feature matrix that keeps one text value per feature and object, along with per-feature
 * properties whose kind decides which typed reads and writes are accepted. The fixture names the
 * matrix "FM", so every error message starts with that name. It also counts OnChange notifications
 * and records the last sender, so each test can check exactly how many notifications its calls
 * cause. MakeOneOfEachKind and SetKind build or retype features before a test counts anything, and
 * MessageOf turns the component's errors into comparable text. The tests cover the empty matrix,
 * resizing, typed conversions, Fill, defaults, structural edits checked against a vector model,
 * Assign and ownership.
 */
#include "qmx/testing/test_support.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>
#include <string>

#include "qmx/dstruct/feature_matrix.h"
#include "qmx/platform/conversions.h"
#include "qmx/platform/exceptions.h"

namespace qmx {
namespace {

// A matrix named "FM" that counts its notifications.
class FeatureMatrixTest : public ::testing::Test {
 protected:
  // The name must be set before any failing call, since error messages are built as Component
  // "FM": plus the detail.
  FeatureMatrixTest() {
    fm.SetName(u"FM");
    // The lambda captures this, and Assign carries the handler to the copy, so notifications from
    // a copied matrix also land in this fixture's counters.
    fm.OnChange = [this](TObject* sender) {
      lastSender = sender;
      ++changes;
    };
  }
  // DoubleFeature switches the global decimal separator to a comma, so it is put back here even
  // when an assertion stops that test early.
  ~FeatureMatrixTest() override { FormatSettings.DecimalSeparator = u'.'; }

  // Features 1..5 of the five kinds (integer, double, string, tri-state,
  // undefined) and `objects` objects; the notification count starts at 0.
  void MakeOneOfEachKind(Integer objects) {
    // The size must exist first, because SetFeatProps ignores feature indices outside
    // 1..NFeatures, as SetFeatPropsStoresACopyAndDoesNotCheckValues shows with index 7.
    fm.Resize(5, objects);
    const TFeatKind kinds[] = {fkInteger, fkDouble, fkString, fkTriState, fkUndefined};
    const char* names[] = {"Count", "Weight", "Label", "Valid", "Spare"};
    for (Integer f = 1; f <= 5; ++f) {
      TFeatProps p;
      // Gives feature numbers 101..105; feature 3 therefore reads back as 103 later.
      p.FeatNum = 100 + f;
      p.FeatName = ShortString<20>(names[f - 1]);
      p.FeatKind = kinds[f - 1];
      fm.SetFeatProps(f, p);
    }
    // Resize and each SetFeatProps notify, so the count is zeroed and a test sees only its own
    // calls.
    changes = 0;
  }

  // Reads, edits and writes back the whole record, so name, number and presets survive; the write
  // costs one notification.
  void SetKind(Integer fix, TFeatKind kind) {
    TFeatProps p = fm.GetFeatProps(fix);
    p.FeatKind = kind;
    fm.SetFeatProps(fix, p);
  }

  // The message of the EQMXDStructError that `action` raises, or "" when it
  // raises none.
  static String MessageOf(const std::function<void()>& action) {
    // Only EQMXDStructError is caught. An EConvertError passes through and fails the test, and an
    // empty result means no component error was raised.
    try {
      action();
    } catch (const EQMXDStructError& e) {
      return e.Message();
    }
    return String();
  }

  TFeatureMatrix fm;
  int changes = 0;
  TObject* lastSender = nullptr;
};

// With no features and no objects, every index is out of range: reads give neutral values, writes
// and structural calls do nothing, Fill returns false and nothing notifies.
TEST_F(FeatureMatrixTest, NewMatrixIsEmptyAndNeutral) {
  EXPECT_EQ(fm.NFeatures(), 0);
  EXPECT_EQ(fm.NObjects(), 0);
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"");
  EXPECT_EQ(fm.GetFeatValInt(1, 1), 0);
  EXPECT_EQ(fm.GetFeatValDouble(1, 1), 0);
  EXPECT_EQ(fm.GetFeatValTriState(1, 1), tsUndefined);
  fm.SetFeatValStr(1, 1, u"x");
  fm.SetFeatValint(1, 1, 1);
  fm.SetFeatValDouble(1, 1, 1.5);
  fm.SetFeatValTriState(1, 1, tsTrue);
  fm.SetFeatProps(1, TFeatProps{});
  EXPECT_FALSE(fm.Fill(1, u"x"));
  EXPECT_FALSE(fm.Fill(1, 5));
  EXPECT_FALSE(fm.Fill(1, 2.5));
  EXPECT_FALSE(fm.Fill(1, tsTrue));
  fm.InsertObject(1);
  fm.RemoveObject(1);
  fm.CopyObject(1, 1);
  fm.ClearObject(1);
  fm.ClearFeature(1);
  fm.ResetToDefault();
  EXPECT_EQ(changes, 0);
  // The cleared record's name "undefined" is not found, because the search runs only over existing
  // features.
  EXPECT_EQ(fm.FindFeatName(u"undefined"), -1);
  EXPECT_EQ(fm.FindFeatNum(0), -1);
}

// Each count setter notifies once, giving 2. New records are zero-filled with an empty name, which
// differs from ClearFeatProps. Their kind is fkUndefined, so reading a value raises.
TEST_F(FeatureMatrixTest, NewFeaturesAreZeroNotCleared) {
  fm.SetNFeatures(2);
  fm.SetNObjects(3);
  EXPECT_EQ(changes, 2);
  const TFeatProps p = fm.GetFeatProps(1);
  EXPECT_EQ(p.FeatNum, 0);
  EXPECT_EQ(p.FeatName.ToString(), u"");
  EXPECT_EQ(p.FeatKind, fkUndefined);
  EXPECT_EQ(p.Comment.ToString(), u"");
  EXPECT_EQ(p.PresetValues, u"");
  EXPECT_FALSE(p.Sorted);
  EXPECT_EQ(p.GUIElem, nullptr);
  EXPECT_EQ(MessageOf([&] { fm.GetFeatValStr(1, 1); }), u"Component \"FM\": feature 1 is undefined");
  // Outside the range a cleared record: named "undefined".
  for (Integer fix : {0, 3, -1}) {
    SCOPED_TRACE(fix);
    EXPECT_EQ(fm.GetFeatProps(fix).FeatName.ToString(), u"undefined");
  }
}

// ClearFeatProps resets every field, the GUIElem pointer included, and uses the same "undefined"
// text as the kind table's entry for fkUndefined.
TEST_F(FeatureMatrixTest, ClearFeatPropsAndTheKindTable) {
  TFeatProps p;
  p.FeatNum = 9;
  p.FeatName = ShortString<20>("x");
  p.FeatKind = fkString;
  p.Comment = ShortString<60>("c");
  p.PresetValues = u"a;b";
  p.Sorted = true;
  int anchor = 0;
  p.GUIElem = &anchor;
  ClearFeatProps(p);
  EXPECT_EQ(p.FeatNum, 0);
  EXPECT_EQ(p.FeatName.ToString(), u"undefined");
  EXPECT_EQ(p.FeatKind, fkUndefined);
  EXPECT_EQ(p.Comment.ToString(), u"");
  EXPECT_EQ(p.PresetValues, u"");
  EXPECT_FALSE(p.Sorted);
  EXPECT_EQ(p.GUIElem, nullptr);

  // The table is indexed by TFeatKind and holds exactly five names.
  ASSERT_EQ(FEATKINDIDS.size(), 5u);
  EXPECT_EQ(FEATKINDIDS[fkUndefined], u"undefined");
  EXPECT_EQ(FEATKINDIDS[fkInteger], u"integer");
  EXPECT_EQ(FEATKINDIDS[fkDouble], u"double");
  EXPECT_EQ(FEATKINDIDS[fkString], u"string");
  EXPECT_EQ(FEATKINDIDS[fkTriState], u"tristate");
}

// Shrinking the object count from 5 to 2 keeps object 2's text. The 3 notifications are from
// SetNObjects(5), SetNFeatures(3) and SetNObjects(2).
TEST_F(FeatureMatrixTest, CountsKeepValuesAndIgnoreNegatives) {
  fm.Resize(2, 2);
  SetKind(1, fkString);
  fm.SetFeatValStr(1, 2, u"kept");
  changes = 0;
  fm.SetNObjects(5);
  fm.SetNFeatures(3);
  EXPECT_EQ(fm.GetFeatValStr(1, 2), u"kept");
  fm.SetNObjects(2);
  EXPECT_EQ(fm.GetFeatValStr(1, 2), u"kept");
  EXPECT_EQ(changes, 3);
  // Negative counts are ignored without a notification, and Resize reports them with false, so the
  // sizes stay at 3 by 2.
  fm.SetNObjects(-1);
  fm.SetNFeatures(-4);
  EXPECT_FALSE(fm.Resize(-1, 2));
  EXPECT_FALSE(fm.Resize(2, -1));
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(fm.NFeatures(), 3);
  EXPECT_EQ(fm.NObjects(), 2);
  // Resize(1, 4) drops features 2 and 3, keeps feature 1's values and gives new objects empty
  // text, all in one notification.
  EXPECT_TRUE(fm.Resize(1, 4));
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(fm.GetFeatValStr(1, 2), u"kept");
  EXPECT_EQ(fm.GetFeatValStr(1, 4), u"");
  fm.Clear();
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(fm.NFeatures(), 0);
  EXPECT_EQ(fm.NObjects(), 0);
}

// Storage that cannot be had: Resize keeps everything and says False,
// SetNFeatures raises. Only meaningful where a huge request fails at once
// (not under the address sanitizer, which aborts, and not where the system
// promises any amount of memory).
TEST_F(FeatureMatrixTest, StorageThatCannotBeHadChangesNothing) {
  QMX_SKIP_WHERE_HUGE_ALLOCATIONS_ABORT();
  std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
  int mode = 0;
  // Mode 1 grants every request, so the allocation failure this test needs would never happen.
  if (overcommit >> mode && mode == 1) GTEST_SKIP() << "the system grants every request";
  fm.Resize(1, 2);
  SetKind(1, fkString);
  fm.SetFeatValStr(1, 1, u"a");
  changes = 0;
  // Both counts at the largest Integer ask for far more storage than any system has.
  const Integer huge = std::numeric_limits<Integer>::max();
  // Resize signals the failure with false, while SetNFeatures raises below; either way sizes,
  // values and the notification count stay as they were.
  EXPECT_FALSE(fm.Resize(huge, huge));
  EXPECT_EQ(fm.NFeatures(), 1);
  EXPECT_EQ(fm.NObjects(), 2);
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"a");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(MessageOf([&] { fm.SetNFeatures(huge); }), u"Component \"FM\": out of memory");
  EXPECT_EQ(fm.NFeatures(), 1);
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"a");
  EXPECT_EQ(changes, 0);
}

// Every error of the component with its exact message; none of them stores
// anything or notifies.
TEST_F(FeatureMatrixTest, ErrorsCarryTheirMessagesAndStoreNothing) {
  // Object 2 is left empty so the tables can test empty text against integer and double features.
  MakeOneOfEachKind(2);
  // Known contents to compare against after each failing call.
  fm.SetFeatValStr(1, 1, u"7");
  fm.SetFeatValStr(2, 1, u"2.5");
  fm.SetFeatValStr(3, 1, u"text");
  fm.SetFeatValStr(4, 1, u"true");
  changes = 0;
  struct Case {
    const char* what;
    std::function<void()> action;
    const char16_t* message;
  };
  // Each entry pairs a call that must fail with its full message; some messages name the feature
  // index and some quote the rejected text.
  const Case cases[] = {
      {"GetFeatValInt on text", [&] { fm.GetFeatValInt(3, 1); }, u"Component \"FM\": feature is not an integer"},
      {"GetFeatValInt on empty", [&] { fm.GetFeatValInt(1, 2); }, u"Component \"FM\": feature is not an integer"},
      {"SetFeatValint on tri-state", [&] { fm.SetFeatValint(4, 1, 1); },
       u"Component \"FM\": feature is not of numeric or string type"},
      {"SetFeatValint on undefined", [&] { fm.SetFeatValint(5, 1, 1); },
       u"Component \"FM\": feature is not of numeric or string type"},
      {"GetFeatValDouble on text", [&] { fm.GetFeatValDouble(3, 1); },
       u"Component \"FM\": feature is not a floating point number"},
      {"SetFeatValDouble on integer", [&] { fm.SetFeatValDouble(1, 1, 5); },
       u"Component \"FM\": feature is not a floating point or string type"},
      {"SetFeatValDouble on tri-state", [&] { fm.SetFeatValDouble(4, 1, 5); },
       u"Component \"FM\": feature is not a floating point or string type"},
      {"GetFeatValTriState on text", [&] { fm.GetFeatValTriState(3, 1); },
       u"Component \"FM\": feature is not a tri-state value"},
      {"SetFeatValTriState on double", [&] { fm.SetFeatValTriState(2, 1, tsTrue); },
       u"Component \"FM\": feature is not a tri-state or string type"},
      {"GetFeatValStr on undefined", [&] { fm.GetFeatValStr(5, 1); }, u"Component \"FM\": feature 5 is undefined"},
      {"SetFeatValStr on undefined", [&] { fm.SetFeatValStr(5, 1, u"x"); },
       u"Component \"FM\": feature 5 is undefined"},
      {"Fill text on undefined", [&] { fm.Fill(5, u"x"); }, u"Component \"FM\": feature 5 is undefined"},
      {"SetFeatValStr 1.5 on integer", [&] { fm.SetFeatValStr(1, 1, u"1.5"); },
       u"Component \"FM\": feature value \"1.5\" is not a valid integer number"},
      {"Fill empty on integer", [&] { fm.Fill(1, u""); },
       u"Component \"FM\": feature value \"\" is not a valid integer number"},
      {"SetFeatValStr on double", [&] { fm.SetFeatValStr(2, 1, u"abc"); },
       u"Component \"FM\": feature value \"abc\" is not a valid floating point number"},
      {"Fill empty on double", [&] { fm.Fill(2, u""); },
       u"Component \"FM\": feature value \"\" is not a valid floating point number"},
      {"SetFeatValStr yes on tri-state", [&] { fm.SetFeatValStr(4, 1, u"yes"); },
       u"Component \"FM\": feature value \"yes\" is not a valid tri-state value"},
      {"Fill 1 on tri-state", [&] { fm.Fill(4, u"1"); },
       u"Component \"FM\": feature value \"1\" is not a valid tri-state value"},
      {"Fill integer on double", [&] { fm.Fill(2, 5); }, u"Component \"FM\": feature 2 is not an integer number"},
      {"Fill Double on integer", [&] { fm.Fill(1, 2.5); },
       u"Component \"FM\": feature 1 is not floating point number"},
      {"Fill Double on string", [&] { fm.Fill(3, 2.5); },
       u"Component \"FM\": feature 3 is not floating point number"},
      {"Fill tri-state on string", [&] { fm.Fill(3, tsTrue); },
       u"Component \"FM\": feature 3 is not a tri-state value"},
  };
  // After every failing call all known cells and the notification count are compared again. This
  // shows that a rejected Fill stores into no object at all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MessageOf(c.action), c.message);
    EXPECT_EQ(fm.GetFeatValStr(1, 1), u"7");
    EXPECT_EQ(fm.GetFeatValStr(1, 2), u"");
    EXPECT_EQ(fm.GetFeatValStr(2, 1), u"2.5");
    EXPECT_EQ(fm.GetFeatValStr(3, 1), u"text");
    EXPECT_EQ(fm.GetFeatValStr(3, 2), u"");
    EXPECT_EQ(fm.GetFeatValStr(4, 1), u"true");
    EXPECT_EQ(changes, 0);
  }
}

// Integer text is checked on write, but the empty text is accepted there and only fails on read.
// "+0012" is stored as written and reads as 12.
TEST_F(FeatureMatrixTest, IntegerFeature) {
  MakeOneOfEachKind(2);
  fm.SetFeatValStr(1, 1, u"-12");
  EXPECT_EQ(fm.GetFeatValInt(1, 1), -12);
  fm.SetFeatValStr(1, 1, u"");
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"");
  EXPECT_THROW(fm.GetFeatValInt(1, 1), EQMXDStructError);
  fm.SetFeatValStr(1, 1, u"+0012");  // stored unchanged
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"+0012");
  EXPECT_EQ(fm.GetFeatValInt(1, 1), 12);
  // 2^40 = 1099511627776 needs more than 32 bits, and the text round-trip keeps it.
  const std::int64_t big = std::int64_t{1} << 40;
  fm.SetFeatValint(1, 2, big);
  EXPECT_EQ(fm.GetFeatValStr(1, 2), u"1099511627776");
  EXPECT_EQ(fm.GetFeatValInt(1, 2), big);
  fm.SetFeatValint(1, 2, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(fm.GetFeatValInt(1, 2), std::numeric_limits<std::int64_t>::min());
  // Beyond 64 bits the text is still an integer text, and the platform's
  // conversion error comes through.
  fm.SetFeatValStr(1, 2, u"99999999999999999999");
  // Twenty nines exceed the int64 maximum of about 9.22E18, so the platform's EConvertError is
  // raised instead of the component's error.
  EXPECT_THROW(fm.GetFeatValInt(1, 2), EConvertError);
  // Six notifications, one for each of the six value writes above.
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(lastSender, &fm);
}

// Writing checks only that the text begins with a number, while reading needs the whole text to
// convert. A leading space still reads as 3.25.
TEST_F(FeatureMatrixTest, DoubleFeature) {
  MakeOneOfEachKind(1);
  fm.SetFeatValStr(2, 1, u"12abc");  // begins with a number: accepted
  EXPECT_EQ(fm.GetFeatValStr(2, 1), u"12abc");
  EXPECT_THROW(fm.GetFeatValDouble(2, 1), EConvertError);
  fm.SetFeatValStr(2, 1, u" 3.25");
  EXPECT_EQ(fm.GetFeatValDouble(2, 1), 3.25);
  struct Case {
    double value;
    const char16_t* text;
    double readBack;
  };
  // The general floating-point text: 15 significant digits, no trailing
  // zeros, exponent form from 1E15 up and below 1E-4.
  const Case cases[] = {{0.1, u"0.1", 0.1},
                        {-2.5, u"-2.5", -2.5},
                        {1e20, u"1E20", 1e20},
                        {1.5e-6, u"1.5E-6", 1.5e-6},
                        {100, u"100", 100},
                        {1.0 / 3, u"0.333333333333333", 0.333333333333333},
                        {1e15, u"1E15", 1e15},
                        {0.0001, u"0.0001", 0.0001},
                        {0, u"0", 0}};
  // For 1.0 / 3 the stored text keeps 15 digits, so reading gives 0.333333333333333 rather than
  // 1/3; this is why readBack is kept apart from value.
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    fm.SetFeatValDouble(2, 1, c.value);
    EXPECT_EQ(fm.GetFeatValStr(2, 1), c.text);
    EXPECT_EQ(fm.GetFeatValDouble(2, 1), c.readBack);
  }
  // The separator follows the platform's setting, for writing and reading.
  FormatSettings.DecimalSeparator = u',';
  fm.SetFeatValDouble(2, 1, 2.5);
  EXPECT_EQ(fm.GetFeatValStr(2, 1), u"2,5");
  EXPECT_EQ(fm.GetFeatValDouble(2, 1), 2.5);
  // With a comma separator "1.5" is accepted on write because it begins with the number 1, but it
  // cannot be read. After restoring the dot, the same stored text reads as 1.5.
  fm.SetFeatValStr(2, 1, u"1.5");
  EXPECT_THROW(fm.GetFeatValDouble(2, 1), EConvertError);
  FormatSettings.DecimalSeparator = u'.';
  EXPECT_EQ(fm.GetFeatValDouble(2, 1), 1.5);
  // Writing an integer to a double feature stores its decimal text.
  fm.SetFeatValint(2, 1, 5);
  EXPECT_EQ(fm.GetFeatValStr(2, 1), u"5");
}

// Tri-state text is matched without regard to case and stored as written. Typed writes store
// lowercase "true" or "false", and tsUndefined stores the empty text.
TEST_F(FeatureMatrixTest, TriStateFeature) {
  MakeOneOfEachKind(1);
  fm.SetFeatValStr(4, 1, u"TRUE");
  EXPECT_EQ(fm.GetFeatValStr(4, 1), u"TRUE");
  EXPECT_EQ(fm.GetFeatValTriState(4, 1), tsTrue);
  fm.SetFeatValStr(4, 1, u"False");
  EXPECT_EQ(fm.GetFeatValTriState(4, 1), tsFalse);
  fm.SetFeatValTriState(4, 1, tsTrue);
  EXPECT_EQ(fm.GetFeatValStr(4, 1), u"true");
  fm.SetFeatValTriState(4, 1, tsFalse);
  EXPECT_EQ(fm.GetFeatValStr(4, 1), u"false");
  fm.SetFeatValTriState(4, 1, tsUndefined);
  EXPECT_EQ(fm.GetFeatValStr(4, 1), u"");
  EXPECT_EQ(fm.GetFeatValTriState(4, 1), tsUndefined);
  EXPECT_THROW(fm.SetFeatValStr(4, 1, u"yes"), EQMXDStructError);
}

// A string feature accepts every typed write. Reads convert the stored text whatever the kind, so
// four writes give four notifications.
TEST_F(FeatureMatrixTest, StringFeatureTakesEveryTypedWrite) {
  MakeOneOfEachKind(1);
  fm.SetFeatValint(3, 1, -7);
  EXPECT_EQ(fm.GetFeatValStr(3, 1), u"-7");
  EXPECT_EQ(fm.GetFeatValInt(3, 1), -7);  // the kind plays no part in reading
  fm.SetFeatValDouble(3, 1, 0.25);
  EXPECT_EQ(fm.GetFeatValStr(3, 1), u"0.25");
  EXPECT_EQ(fm.GetFeatValDouble(3, 1), 0.25);
  fm.SetFeatValTriState(3, 1, tsFalse);
  EXPECT_EQ(fm.GetFeatValStr(3, 1), u"false");
  EXPECT_EQ(fm.GetFeatValTriState(3, 1), tsFalse);
  fm.SetFeatValStr(3, 1, u" any\ttext ");
  EXPECT_EQ(fm.GetFeatValStr(3, 1), u" any\ttext ");
  // FeatVal returns the same stored text as GetFeatValStr.
  EXPECT_EQ(fm.FeatVal(3, 1), u" any\ttext ");
  EXPECT_EQ(changes, 4);
}

// A kind byte outside 0..4 (what a file with an unknown kind name gives)
// behaves like a string feature for text, and has no default text.
TEST_F(FeatureMatrixTest, UnknownKindByteTakesTextAndKeepsItsValues) {
  fm.Resize(1, 2);
  // 255 lies outside the five defined kinds.
  SetKind(1, static_cast<TFeatKind>(255));
  changes = 0;
  fm.SetFeatValStr(1, 1, u"free text");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"free text");
  // An integer write succeeds as decimal text, but the double, tri-state and integer-Fill writes
  // below are refused.
  fm.SetFeatValint(1, 2, 42);
  EXPECT_EQ(fm.GetFeatValStr(1, 2), u"42");
  EXPECT_THROW(fm.SetFeatValDouble(1, 1, 1), EQMXDStructError);
  EXPECT_THROW(fm.SetFeatValTriState(1, 1, tsTrue), EQMXDStructError);
  EXPECT_THROW(fm.Fill(1, 5), EQMXDStructError);
  EXPECT_TRUE(fm.Fill(1, u"same"));
  EXPECT_EQ(fm.GetFeatValStr(1, 2), u"same");
  fm.SetFeatValStr(1, 1, u"one");
  // None of the three default-writing calls changes this feature's cells, since its kind has no
  // default text.
  fm.ResetToDefault();
  fm.ClearObject(1);
  fm.ClearFeature(1);
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"one");
  EXPECT_EQ(fm.GetFeatValStr(1, 2), u"same");
  // An inserted object starts empty, not with a copy of its neighbour.
  fm.InsertObject(1);
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"");
  EXPECT_EQ(fm.GetFeatValStr(1, 2), u"one");
}

TEST_F(FeatureMatrixTest, FillWritesEveryObjectAndNotifiesOnce) {
  MakeOneOfEachKind(3);
  // Fill notifies once per call whatever the object count, so five Fills give five notifications.
  // The second Fill on feature 1 overwrites the first.
  EXPECT_TRUE(fm.Fill(1, 5));
  EXPECT_TRUE(fm.Fill(1, std::int64_t{-6}));
  EXPECT_TRUE(fm.Fill(2, 0.5));
  EXPECT_TRUE(fm.Fill(3, u"same"));
  EXPECT_TRUE(fm.Fill(4, tsTrue));
  EXPECT_EQ(changes, 5);
  for (Integer o = 1; o <= 3; ++o) {
    SCOPED_TRACE(o);
    EXPECT_EQ(fm.GetFeatValStr(1, o), u"-6");
    EXPECT_EQ(fm.GetFeatValStr(2, o), u"0.5");
    EXPECT_EQ(fm.GetFeatValStr(3, o), u"same");
    EXPECT_EQ(fm.GetFeatValStr(4, o), u"true");
  }
  EXPECT_TRUE(fm.Fill(4, u""));  // the empty text is a tri-state value
  EXPECT_TRUE(fm.Fill(4, u"FALSE"));
  EXPECT_EQ(fm.GetFeatValStr(4, 3), u"FALSE");
  // "+3" is valid integer text and reads back as 3.
  EXPECT_TRUE(fm.Fill(1, u"+3"));
  EXPECT_EQ(fm.GetFeatValInt(1, 2), 3);
  // This is accepted because the text begins with a number, the same prefix rule that
  // SetFeatValStr uses for doubles.
  EXPECT_TRUE(fm.Fill(2, u"1e3 m"));
  EXPECT_EQ(fm.GetFeatValStr(2, 1), u"1e3 m");
  // Feature indices 0 and 6 lie outside 1..5, so Fill returns false instead of raising.
  EXPECT_FALSE(fm.Fill(0, u"x"));
  EXPECT_FALSE(fm.Fill(6, 1));
  changes = 0;
  // Setting zero objects notifies once, and the Fill below still notifies, giving 2.
  fm.SetNObjects(0);
  EXPECT_TRUE(fm.Fill(3, u"nobody"));  // True and a notification without objects
  EXPECT_EQ(changes, 2);
}

// One notification per object: two objects give 2. Integer and double features get "0", and string
// and tri-state features get the empty text.
TEST_F(FeatureMatrixTest, ResetToDefaultNotifiesPerObject) {
  MakeOneOfEachKind(2);
  fm.Fill(1, 9);
  fm.Fill(2, 9.5);
  fm.Fill(3, u"s");
  fm.Fill(4, tsTrue);
  changes = 0;
  fm.ResetToDefault();
  EXPECT_EQ(changes, 2);
  for (Integer o = 1; o <= 2; ++o) {
    SCOPED_TRACE(o);
    EXPECT_EQ(fm.GetFeatValStr(1, o), u"0");
    EXPECT_EQ(fm.GetFeatValStr(2, o), u"0");
    EXPECT_EQ(fm.GetFeatValStr(3, o), u"");
    EXPECT_EQ(fm.GetFeatValStr(4, o), u"");
  }
}

// ClearObject writes defaults for one object across all features, and ClearFeature does so for one
// feature across all objects. Each notifies once, and object 3 and feature 6 are ignored silently.
TEST_F(FeatureMatrixTest, ClearObjectAndClearFeature) {
  MakeOneOfEachKind(2);
  fm.Fill(1, 9);
  fm.Fill(3, u"s");
  changes = 0;
  fm.ClearObject(2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"9");
  EXPECT_EQ(fm.GetFeatValStr(1, 2), u"0");
  EXPECT_EQ(fm.GetFeatValStr(3, 2), u"");
  fm.ClearFeature(3);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(fm.GetFeatValStr(3, 1), u"");
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"9");
  fm.ClearObject(3);
  fm.ClearFeature(6);
  EXPECT_EQ(changes, 2);
}

// The three objects o1..o3 carry values 10, 20 and 30 in the integer feature.
TEST_F(FeatureMatrixTest, InsertRemoveAndCopyObjects) {
  fm.Resize(2, 3);
  SetKind(1, fkString);
  SetKind(2, fkInteger);
  for (Integer o = 1; o <= 3; ++o) {
    fm.SetFeatValStr(1, o, FromUtf8("o" + std::to_string(o)));
    fm.SetFeatValint(2, o, o * 10);
  }
  changes = 0;
  // The new object 2 gets defaults: empty text for the string feature and "0" for the integer one.
  // The old objects 2 and 3 move to 3 and 4.
  fm.InsertObject(2);
  EXPECT_EQ(changes, 3);  // the count, the defaults, the insertion
  ASSERT_EQ(fm.NObjects(), 4);
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"o1");
  EXPECT_EQ(fm.GetFeatValStr(1, 2), u"");
  EXPECT_EQ(fm.GetFeatValStr(2, 2), u"0");
  EXPECT_EQ(fm.GetFeatValStr(1, 3), u"o2");
  EXPECT_EQ(fm.GetFeatValStr(1, 4), u"o3");
  EXPECT_EQ(fm.GetFeatValInt(2, 4), 30);
  changes = 0;
  // Unlike InsertFeature, NObjects + 1 does not append here.
  fm.InsertObject(5);  // behind the last object: nothing
  fm.InsertObject(0);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(fm.NObjects(), 4);

  // Objects are now o1, empty, o2, o3, so removing object 1 leaves empty, o2, o3 with one
  // notification.
  fm.RemoveObject(1);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(fm.NObjects(), 3);
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"");
  EXPECT_EQ(fm.GetFeatValStr(1, 2), u"o2");
  EXPECT_EQ(fm.GetFeatValStr(1, 3), u"o3");
  // Index 4 is beyond the three remaining objects, so nothing happens.
  fm.RemoveObject(4);
  EXPECT_EQ(changes, 1);

  // Copies source 3 into destination 1 for every feature and leaves the source as it was.
  fm.CopyObject(3, 1);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"o3");
  EXPECT_EQ(fm.GetFeatValInt(2, 1), 30);
  EXPECT_EQ(fm.GetFeatValStr(1, 3), u"o3");
  // Destination 4 and source 0 are both outside 1..3 and are ignored.
  fm.CopyObject(1, 4);
  fm.CopyObject(0, 1);
  EXPECT_EQ(changes, 2);
}

TEST_F(FeatureMatrixTest, InsertFeature) {
  fm.Resize(2, 2);
  TFeatProps p;
  p.FeatName = ShortString<20>("First");
  p.FeatKind = fkString;
  fm.SetFeatProps(1, p);
  p.FeatName = ShortString<20>("Second");
  fm.SetFeatProps(2, p);
  fm.SetFeatValStr(1, 1, u"a");
  fm.SetFeatValStr(2, 2, u"b");
  changes = 0;
  // The new feature's record is the cleared one, named "undefined" with kind fkUndefined, unlike
  // the zero records from SetNFeatures. The old feature 2 moves to 3 with its values.
  fm.InsertFeature(2);
  EXPECT_EQ(changes, 2);
  ASSERT_EQ(fm.NFeatures(), 3);
  EXPECT_EQ(fm.GetFeatProps(1).FeatName.ToString(), u"First");
  EXPECT_EQ(fm.GetFeatProps(2).FeatName.ToString(), u"undefined");
  EXPECT_EQ(fm.GetFeatProps(2).FeatKind, fkUndefined);
  EXPECT_EQ(fm.GetFeatProps(3).FeatName.ToString(), u"Second");
  EXPECT_EQ(fm.GetFeatValStr(1, 1), u"a");
  EXPECT_EQ(fm.GetFeatValStr(3, 2), u"b");
  // The kind must change before the new feature's empty cells can be read.
  SetKind(2, fkString);
  EXPECT_EQ(fm.GetFeatValStr(2, 1), u"");
  EXPECT_EQ(fm.GetFeatValStr(2, 2), u"");
  fm.InsertFeature(4);  // NFeatures + 1 appends
  EXPECT_EQ(fm.NFeatures(), 4);
  EXPECT_EQ(fm.GetFeatProps(4).FeatName.ToString(), u"undefined");
  changes = 0;
  // Only 1..NFeatures + 1 (here 5) is accepted, so 6 and 0 do nothing.
  fm.InsertFeature(6);
  fm.InsertFeature(0);
  EXPECT_EQ(changes, 0);
}

TEST_F(FeatureMatrixTest, FindByNameAndNumber) {
  // Zero objects are allowed; only the properties are used here.
  fm.Resize(3, 0);
  const char* names[] = {"Width", "Height", "width"};
  for (Integer f = 1; f <= 3; ++f) {
    TFeatProps p;
    p.FeatName = ShortString<20>(names[f - 1]);
    // Gives numbers 10, 20 and 20, so two features share 20.
    p.FeatNum = f == 3 ? 20 : f * 10;
    fm.SetFeatProps(f, p);
  }
  // Names are compared whole and without regard to case, and the lowest index wins.
  EXPECT_EQ(fm.FindFeatName(u"WIDTH"), 1);  // the first of two equal names
  EXPECT_EQ(fm.FindFeatName(u"height"), 2);
  EXPECT_EQ(fm.FindFeatName(u"Depth"), -1);
  EXPECT_EQ(fm.FindFeatName(u"Widt"), -1);
  // The first of features 2 and 3, which both have number 20.
  EXPECT_EQ(fm.FindFeatNum(20), 2);
  EXPECT_EQ(fm.FindFeatNum(10), 1);
  EXPECT_EQ(fm.FindFeatNum(0), -1);
}

// Two notifications come from the text write and the property write. Changing the kind to integer
// does not recheck the stored text.
TEST_F(FeatureMatrixTest, SetFeatPropsStoresACopyAndDoesNotCheckValues) {
  MakeOneOfEachKind(1);
  fm.SetFeatValStr(3, 1, u"not a number");
  TFeatProps p = fm.GetFeatProps(3);
  p.FeatKind = fkInteger;
  p.PresetValues = u"1;2;3";
  p.Sorted = true;
  int anchor = 0;
  p.GUIElem = &anchor;
  fm.SetFeatProps(3, p);
  EXPECT_EQ(changes, 2);
  // The matrix keeps its own copy, so editing p afterwards changes nothing stored.
  p.PresetValues = u"changed afterwards";
  const TFeatProps stored = fm.GetFeatProps(3);
  EXPECT_EQ(stored.PresetValues, u"1;2;3");
  EXPECT_EQ(stored.GUIElem, &anchor);
  EXPECT_EQ(stored.FeatNum, 103);
  EXPECT_EQ(fm.GetFeatValStr(3, 1), u"not a number");
  // Index 7 is outside 1..5 and is ignored without a notification.
  fm.SetFeatProps(7, p);
  EXPECT_EQ(changes, 2);
}

TEST_F(FeatureMatrixTest, AssignCopiesEverythingWithoutNotifying) {
  MakeOneOfEachKind(2);
  int anchor = 0;
  TFeatProps p = fm.GetFeatProps(3);
  p.GUIElem = &anchor;
  p.PresetValues = u"a|b";
  fm.SetFeatProps(3, p);
  fm.SetFeatValStr(3, 2, u"copied");
  fm.SetFeatValint(1, 1, 4);
  TFeatureMatrix copy;
  copy.Resize(1, 9);
  // Assign replaces the copy's 1 by 9 size with the source's 5 by 2, together with values and
  // properties. The GUIElem pointer is copied as a pointer.
  copy.Assign(fm);
  changes = 0;
  EXPECT_EQ(copy.NFeatures(), 5);
  EXPECT_EQ(copy.NObjects(), 2);
  EXPECT_EQ(copy.GetFeatValStr(3, 2), u"copied");
  EXPECT_EQ(copy.GetFeatValInt(1, 1), 4);
  EXPECT_EQ(copy.GetFeatProps(3).GUIElem, &anchor);
  EXPECT_EQ(copy.GetFeatProps(3).PresetValues, u"a|b");
  EXPECT_EQ(copy.GetFeatProps(2).FeatName.ToString(), u"Weight");
  // The handler came along (it still counts for this fixture) and the copy
  // is independent of the original.
  copy.SetFeatValStr(3, 2, u"changed");
  EXPECT_EQ(changes, 1);
  // The copied handler reports the copy as sender, and the original keeps its text.
  EXPECT_EQ(lastSender, &copy);
  EXPECT_EQ(fm.GetFeatValStr(3, 2), u"copied");
  // AssignTo works the other way round; other classes are refused.
  TFeatureMatrix third;
  fm.AssignTo(third);
  EXPECT_EQ(third.GetFeatValStr(3, 2), u"copied");
  TComponent other;
  // A plain TComponent is not a feature matrix, so both directions raise EConvertError and fm
  // keeps its five features.
  EXPECT_THROW(fm.Assign(other), EConvertError);
  EXPECT_THROW(fm.AssignTo(other), EConvertError);
  EXPECT_EQ(fm.NFeatures(), 5);
}

// Structure changes against a plain model of columns: values must follow
// their objects and features through every resize, insertion and removal.
TEST_F(FeatureMatrixTest, StructureChangesAgreeWithAModel) {
  // Holds model[f][o] with 0-based indices, each feature a column of object texts.
  std::vector<std::vector<String>> model;  // model[f][o]
  // With no features the model holds no column, so the object count falls back to the matrix.
  auto objects = [&] { return model.empty() ? fm.NObjects() : static_cast<Integer>(model[0].size()); };
  // The fixed seed makes every run take the same 3000 steps.
  std::mt19937 rng(4242);
  fm.Resize(0, 0);
  Integer nObjs = 0;
  for (int step = 0; step < 3000; ++step) {
    const Integer nFeats = static_cast<Integer>(model.size());
    // Cases 2 and 3 both write a value, so writes come up twice as often as each structural
    // change.
    switch (rng() % 8) {
      case 0: {  // SetNFeatures
        const Integer n = static_cast<Integer>(rng() % 6);
        fm.SetNFeatures(n);
        // New features start undefined, which GetFeatValStr rejects, so they are made string
        // features whose empty cells match the model's empty columns.
        model.resize(static_cast<std::size_t>(n), std::vector<String>(static_cast<std::size_t>(nObjs)));
        for (Integer f = nFeats + 1; f <= n; ++f) SetKind(f, fkString);
        break;
      }
      case 1: {  // SetNObjects
        // Picks 0..6 objects; growing gives empty text to string features, just as resizing the
        // model does.
        nObjs = static_cast<Integer>(rng() % 7);
        fm.SetNObjects(nObjs);
        for (auto& column : model) column.resize(static_cast<std::size_t>(nObjs));
        break;
      }
      case 2:
      case 3:
        if (nFeats > 0 && nObjs > 0) {
          const Integer f = 1 + static_cast<Integer>(rng() % static_cast<unsigned>(nFeats));
          const Integer o = 1 + static_cast<Integer>(rng() % static_cast<unsigned>(nObjs));
          const String v = FromUtf8("v" + std::to_string(step));
          fm.SetFeatValStr(f, o, v);
          model[static_cast<std::size_t>(f - 1)][static_cast<std::size_t>(o - 1)] = v;
        }
        break;
      case 4:
        if (nObjs > 0) {  // InsertObject: string features get the empty default
          const Integer o = 1 + static_cast<Integer>(rng() % static_cast<unsigned>(nObjs));
          fm.InsertObject(o);
          for (auto& column : model) column.insert(column.begin() + (o - 1), String());
          ++nObjs;
        }
        break;
      case 5:
        if (nObjs > 0) {
          const Integer o = 1 + static_cast<Integer>(rng() % static_cast<unsigned>(nObjs));
          fm.RemoveObject(o);
          for (auto& column : model) column.erase(column.begin() + (o - 1));
          --nObjs;
        }
        break;
      case 6: {  // InsertFeature, then make it a string feature
        // nFeats + 1 choices include appending after the last feature.
        const Integer f = 1 + static_cast<Integer>(rng() % static_cast<unsigned>(nFeats + 1));
        fm.InsertFeature(f);
        SetKind(f, fkString);
        model.insert(model.begin() + (f - 1), std::vector<String>(static_cast<std::size_t>(nObjs)));
        break;
      }
      default:
        if (nObjs > 0) {
          const Integer a = 1 + static_cast<Integer>(rng() % static_cast<unsigned>(nObjs));
          const Integer b = 1 + static_cast<Integer>(rng() % static_cast<unsigned>(nObjs));
          fm.CopyObject(a, b);
          // a may equal b, which leaves both the matrix and the model unchanged.
          for (auto& column : model) column[static_cast<std::size_t>(b - 1)] = column[static_cast<std::size_t>(a - 1)];
        }
        break;
    }
    // The whole matrix is compared after every step, and the first mismatch stops the test with
    // the step and cell.
    ASSERT_EQ(fm.NFeatures(), static_cast<Integer>(model.size()));
    ASSERT_EQ(fm.NObjects(), nObjs);
    ASSERT_EQ(objects(), nObjs);
    for (Integer f = 1; f <= fm.NFeatures(); ++f) {
      for (Integer o = 1; o <= nObjs; ++o) {
        ASSERT_EQ(fm.GetFeatValStr(f, o), model[static_cast<std::size_t>(f - 1)][static_cast<std::size_t>(o - 1)])
            << "step " << step << " at " << f << "," << o;
      }
    }
  }
}

TEST_F(FeatureMatrixTest, OwnedByAComponent) {
  TComponent owner;
  auto* owned = new TFeatureMatrix(&owner);
  owned->SetName(u"Table");
  // FindComponent matches the name without regard to case.
  EXPECT_EQ(owner.FindComponent(u"table"), owned);
  EXPECT_EQ(owned->ClassName(), u"TFeatureMatrix");
  owned->SetNFeatures(1);
  // Object 0 is outside the range, so reading raises no component error even though feature 1 is
  // undefined.
  EXPECT_EQ(MessageOf([&] { owned->GetFeatValStr(1, 0); }), u"");  // object 0 is outside
}

}  // namespace
}  // namespace qmx

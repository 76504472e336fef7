/*
 * Checks the start-up sequence and the foundation types. A static initialiser records what the
 * library looked like before main(), and the tests compare that snapshot, the order of started
 * modules and the status variables' starting values. The type tests pin scalar sizes, enumeration
 * numbering, the font-style bit set, rectangle corners, colour constants and copies of dynamic
 * arrays. The test that writes ProcStat and MathFeedBackProc resets both at its end, because
 * another test reads the same process-wide variables.
 */
#include "qmx/testing/test_support.h"

#include <string>
#include <type_traits>
#include <vector>

#include "qmx/foundation/startup.h"
#include "qmx/foundation/status.h"
#include "qmx/foundation/types.h"

namespace qmx {
namespace {

// What the earliest client code of this program sees: this initialiser runs
// with the test program's static objects, before main().
struct EarlyObservation {
  bool started;
  double procStat;
  std::size_t modules;
};
// Nothing here calls StartLibrary, so this snapshot shows the library started only if the
// load-time constructor ran before this translation unit's dynamic initialisation.
const EarlyObservation kEarly = [] {
  return EarlyObservation{LibraryStarted(), ProcStat, StartedModules().size()};
}();

TEST(Startup, LibraryIsStartedBeforeClientStaticInitialisers) {
  EXPECT_TRUE(kEarly.started);
  EXPECT_EQ(kEarly.procStat, 0.0);
  // Nine is the length of kModuleNames. The count reaches it only after StartLibrary's loop has
  // gone through every module.
  EXPECT_EQ(kEarly.modules, 9u);
}

TEST(Startup, ModulesStartOnceInTheFixedOrder) {
  const std::vector<std::string_view> expected = {
      "QMX_univconst", "QMX_qmxbase",   "QMX_qmxcolors", "QMX_stringl", "QMX_streams",
      "QMX_htmlsupport", "QMX_dstruct", "QMX_cpuid",     "QMX_filesys"};
  auto started = StartedModules();
  EXPECT_EQ(std::vector<std::string_view>(started.begin(), started.end()), expected);
  // call_once stops a second run from appending the names again, so the count stays at nine.
  StartLibrary();  // a second call changes nothing
  EnsureLibraryStarted();
  EXPECT_EQ(StartedModules().size(), 9u);
}

TEST(Startup, StatusVariablesHaveTheirInitialValues) {
  // Nothing in the library writes them after start-up.
  EXPECT_EQ(ProcStat, 0.0);
  EXPECT_EQ(LastProcStat, 0.0);
  EXPECT_FALSE(AbortMathProc);
  EXPECT_FALSE(static_cast<bool>(MathFeedBackProc));
}

TEST(Startup, StatusVariablesAreWritableByClients) {
  double seen = -1;
  // The lambda captures seen by reference, so the callback is cleared before the test returns and
  // seen goes out of scope.
  MathFeedBackProc = [&seen](Double state) { seen = state; };
  ProcStat = 0.5;
  FireEvent(MathFeedBackProc, ProcStat);
  EXPECT_EQ(seen, 0.5);
  MathFeedBackProc = nullptr;
  ProcStat = 0;
}

// ---- Types ----------------------------------------------------------------

TEST(Types, ScalarsHaveTheirSizes) {
  static_assert(sizeof(Integer) == 4 && std::is_signed_v<Integer>);
  static_assert(sizeof(Word) == 2 && std::is_unsigned_v<Word>);
  static_assert(sizeof(Byte) == 1 && std::is_unsigned_v<Byte>);
  static_assert(sizeof(Boolean) == 1);
  static_assert(sizeof(Single) == 4 && sizeof(Double) == 8);
  static_assert(sizeof(TColor) == 4);
  static_assert(sizeof(TBuf4096) == 4096 && sizeof(TBuf16K) == 16384);
  // Extended keeps 64 mantissa bits: 1 + 2^-63 is distinct from 1.
  const Extended one = 1;
  // With a 53-bit double mantissa, 1 + 2^-63 would round back to 1, so this check fails unless
  // Extended is wider.
  EXPECT_NE(one + 0x1p-63L, one);
}

TEST(Types, EnumerationsAreNumberedInOrder) {
  struct Case {
    const char* name;
    int value;
    int expected;
  };
  // Each expected value is the member's zero-based position. For example, maZoomPanColors at 18
  // means 19 values, matching the 19 names in xmlMouseActMode.
  const Case cases[] = {
      {"tsUndefined", tsUndefined, 2}, {"dsBoth", dsBoth, 3},
      {"ftUserText", ftUserText, 4},   {"fsEngraved", fsEngraved, 5},
      {"chBox", chBox, 5},             {"tlShadow", tlShadow, 4},
      {"csvTab", csvTab, 4},           {"lgSpanish", lgSpanish, 4},
      {"strg", strg, 6},               {"Bool", Bool, 5},
      {"maZoomPanColors", maZoomPanColors, 18}, {"zsDrawWin", zsDrawWin, 1},
      {"dirRightward", dirRightward, 3}, {"tfAMPM", tfAMPM, 2},
      {"taCenter", taCenter, 2},       {"fsStrikeOut", fsStrikeOut, 3},
      {"psSolid", psSolid, 0},         {"dimT", dimT, 3},
      {"dtAllTicks", dtAllTicks, 3},   {"doYYMMDD", doYYMMDD, 2},
  };
  for (const Case& c : cases) {
    // The trace puts the case name in any failure message; otherwise the loop reports only the two
    // numbers.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value, c.expected);
  }
}

TEST(Types, FontStyleSetUsesBitsZeroToThree) {
  TFontStyles s{fsBold, fsStrikeOut};
  // fsBold is bit 0 and fsStrikeOut bit 3, so 1 + 8 = 0b1001. After adding fsItalic (bit 1) and
  // removing bold, the bits are 2 + 8 = 0b1010.
  EXPECT_EQ(s.Bits(), 0b1001u);
  EXPECT_TRUE(s.Contains(fsBold));
  EXPECT_FALSE(s.Contains(fsItalic));
  s.Include(fsItalic);
  s.Exclude(fsBold);
  EXPECT_EQ(s.Bits(), 0b1010u);
  EXPECT_EQ((TFontStyles{fsBold} + TFontStyles{fsUnderline}).Bits(), 0b0101u);
  EXPECT_TRUE(TFontStyles().Empty());
}

TEST(Types, RectDoubleCornersAddressTheSameValues) {
  TRectDouble r{1, 2, 3, 4};
  // The four braced values fill Left, Top, Right and Bottom in that order, as the Right and Bottom
  // checks after SetBottomRight confirm.
  EXPECT_EQ(r.TopLeft(), (TPointDouble{1, 2}));
  EXPECT_EQ(r.BottomRight(), (TPointDouble{3, 4}));
  r.SetBottomRight({7, 8});
  EXPECT_EQ(r.Right, 7);
  EXPECT_EQ(r.Bottom, 8);
  static_assert(sizeof(TRectDouble) == 2 * sizeof(TPointDouble));
}

TEST(Types, ColourValuesAndRecordsKeepTheirLayout) {
  EXPECT_EQ(clNone, 0x1FFFFFFFu);
  EXPECT_EQ(clDefault, 0x20000000u);
  const TColoredPoint p{1.5, 2.5, 3, 0x000000FF};
  EXPECT_EQ(p.Color & 0xFF, 0xFFu);  // low byte is red
  const TQuad q{TPoint{0, 0}, TPoint{1, 0}, TPoint{1, 1}, TPoint{0, 1}};
  EXPECT_EQ(q[2], (TPoint{1, 1}));
  const TCellPosition4D cell{1, 2, 3, 4};
  EXPECT_EQ(cell.T, 4);
}

TEST(Types, DynamicArraysAreIndependentCopies) {
  TInt2DArray a{{1, 2}, {3}};
  TInt2DArray b = a;
  // Writing through the copy leaves a unchanged only if copying duplicates each inner row rather
  // than sharing it.
  b[0][0] = 99;
  EXPECT_EQ(a[0][0], 1);
  EXPECT_EQ(a[1].size(), 1u);  // rows may differ in length
}

}  // namespace
}  // namespace qmx

/*
 * Checks the cpuid functions in two ways. First, a fake CPUID source, a fake clock and a recording
 * scheduler are handed to them through TScopedProcessorServices, so each query, the level check,
 * the brand trimming, the clock-rate formula and the priority handling can be traced exactly.
 * Second, the RealProcessor fixture compares the answers with the kernel's /proc/cpuinfo and
 * nproc, and it skips off x86-64 or where no vendor is listed. The fakes keep a log: `executed`
 * lists each leaf run, and the CallLog lists clock and scheduler calls in order. Tests compare
 * against that log.
 */
#include "qmx/testing/test_support.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "qmx/cpuid/cpuid.h"
#include "qmx/platform/exceptions.h"
#include "qmx/testing/fake_processor.h"

namespace qmx {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::CallLog;
using testing::FakeCpuidSource;
using testing::FakeProcessorClock;
using testing::RecordingScheduler;

// Same value as the module's own extended base, so fake leaves land where CPU_ExecuteLeaf and the
// brand and extended queries look.
constexpr std::uint32_t kExt = 0x80000000u;

// Four characters as a register, the first in the lowest byte.
std::uint32_t Reg(const char* four) {
  std::uint32_t r = 0;
  // Builds from the last character down, so four[0] ends in the lowest byte: "Genu" puts 'G' in
  // bits 0-7. This is the reverse of how the module reads register text back. Exactly four bytes
  // are read by index, so embedded zero bytes are kept.
  for (int i = 3; i >= 0; --i) r = (r << 8) | static_cast<unsigned char>(four[i]);
  return r;
}

// A processor with standard leaves up to 0xD and extended ones up to
// 0x80000008, leaf 1 as in the serial-number example.
FakeCpuidSource ExampleProcessor() {
  FakeCpuidSource cpu;
  // Registers are given in the order EAX, EBX, ECX, EDX. The vendor is read as EBX, EDX, ECX
  // ("Genu" + "ineI" + "ntel"), so ECX holds "ntel" here.
  cpu.leaves[0] = {0xD, Reg("Genu"), Reg("ntel"), Reg("ineI")};
  // EBX has a low byte of 0, so the brand ID is 0. The serial number is EAX, EDX, ECX:
  // "000306C3BFEBFBFF7FFAFBBF".
  cpu.leaves[1] = {0x000306C3, 0x00100800, 0x7FFAFBBF, 0xBFEBFBFF};
  // EAX of the extended base is the highest extended leaf, kExt + 8. That is above the brand
  // leaves 0x80000002..4, though those pass the level check anyway.
  cpu.leaves[kExt] = {kExt + 8, 0, 0, 0};
  cpu.leaves[kExt + 1] = {0, 0, 0x00000021, 0x2C100800};
  return cpu;
}

// Puts the 48 bytes of `brand` (padded with zero bytes) into the brand
// leaves.
void SetBrand(FakeCpuidSource& cpu, const std::string& brand) {
  std::string b = brand;
  // Pads with zero bytes, or cuts off, to the 48 bytes the three brand leaves hold.
  b.resize(48, '\0');
  for (std::uint32_t k = 0; k < 3; ++k) {
    const char* p = b.data() + 16 * k;
    // Each leaf takes 16 bytes as EAX, EBX, ECX, EDX, the order in which CPU_MarketName appends
    // them.
    cpu.leaves[kExt + 2 + k] = {Reg(p), Reg(p + 4), Reg(p + 8), Reg(p + 12)};
  }
}

// ---- The feature names --------------------------------------------------------

TEST(CPUFeatureNames, HoldsOneNamePerFeatureBit) {
  EXPECT_EQ(CPUFeatureNames.kCount, 32u);
  EXPECT_EQ(CPUFeatureNames[cpuft_fpu], u"Floating Point Unit");
  EXPECT_EQ(CPUFeatureNames[cpuft_pae], u"Physical Address Extensions (36-bit address, 2MB pages)");
  EXPECT_EQ(CPUFeatureNames[cpuft_simd2], u"SSE2 (WNI) instructions");
  EXPECT_EQ(CPUFeatureNames[cpuft_3dnow], u"3DNow! instructions available");
  EXPECT_EQ(CPUFeatureNames[cpuft_reserved1], u"reserved");
  EXPECT_EQ(CPUFeatureNames[cpuft_reserved2], u"reserved");
  EXPECT_EQ(static_cast<int>(cpuft_reserved1), 20);
  EXPECT_EQ(static_cast<int>(cpuft_3dnow), 31);
  // Apart from the two reserved bits every name is different and filled.
  std::set<StringView> names;
  for (int i = 0; i < 32; ++i) {
    EXPECT_FALSE(CPUFeatureNames[i].empty()) << i;
    names.insert(CPUFeatureNames[i]);
  }
  // The two "reserved" entries are equal, so 32 filled names give 31 distinct ones.
  EXPECT_EQ(names.size(), 31u);
  // Indexes outside 0..31 read as an empty text rather than failing.
  EXPECT_TRUE(CPUFeatureNames[32].empty());
  EXPECT_TRUE(CPUFeatureNames[-1].empty());
}

// ---- Signature fields -----------------------------------------------------------

TEST(CpuSignature, FieldsAreTakenSeparately) {
  struct Case {
    std::uint32_t signature;
    int type, family, exFamily, model, exModel, stepping;
    bool overDrive;
  };
  // Worked example: 0x00A20F10 gives stepping 0, model 1, family 0xF, and type (bits 12-13 of
  // 0x0F10) 0. The extended model is 0xA2 & 15 = 2 and the extended family is 0xA. 0xFFFFFFFF has
  // type 3, so it is not OverDrive: only type 1 is.
  const Case cases[] = {
      {0x000306C3, 0, 6, 0, 12, 3, 3, false},
      {0x00001000, 1, 0, 0, 0, 0, 0, true},
      {0x00002000, 2, 0, 0, 0, 0, 0, false},
      {0x00A20F10, 0, 15, 10, 1, 2, 0, false},
      {0xFFFFFFFF, 3, 15, 255, 15, 15, 15, false},
      {0x00000000, 0, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.signature);
    EXPECT_EQ(CPU_Type(c.signature), c.type);
    EXPECT_EQ(CPU_Family(c.signature), c.family);
    EXPECT_EQ(CPU_ExFamily(c.signature), c.exFamily);
    EXPECT_EQ(CPU_Model(c.signature), c.model);
    EXPECT_EQ(CPU_ExModel(c.signature), c.exModel);
    EXPECT_EQ(CPU_Stepping(c.signature), c.stepping);
    EXPECT_EQ(CPU_OverDrive(c.signature), c.overDrive);

    // The same through the processor's leaf 1.
    FakeCpuidSource cpu = ExampleProcessor();
    cpu.leaves[1].EAX = c.signature;
    // Only the CPUID source is needed here; clock and scheduler stay null because no signature
    // query touches them.
    TScopedProcessorServices use(&cpu, nullptr, nullptr);
    EXPECT_EQ(CPU_Signature(), c.signature);
    EXPECT_EQ(CPU_Type(), c.type);
    EXPECT_EQ(CPU_Family(), c.family);
    EXPECT_EQ(CPU_ExFamily(), c.exFamily);
    EXPECT_EQ(CPU_Model(), c.model);
    EXPECT_EQ(CPU_ExModel(), c.exModel);
    EXPECT_EQ(CPU_Stepping(), c.stepping);
    EXPECT_EQ(CPU_OverDrive(), c.overDrive);
  }
}

// ---- Queries through a fake processor -------------------------------------------

TEST(CpuQueries, ReadTheirLeavesAndRegisters) {
  FakeCpuidSource cpu = ExampleProcessor();
  TScopedProcessorServices use(&cpu, nullptr, nullptr);
  EXPECT_TRUE(CPU_IDSupport());
  EXPECT_EQ(CPU_VendorString(), u"GenuineIntel");
  EXPECT_EQ(CPU_FeatureSet(), 0xBFEBFBFFu);
  EXPECT_EQ(CPU_ExtendedFeatureSet(), 0x2C100800u);
  EXPECT_EQ(CPU_BrandID(), 0);
  // The fake is reached by address, so this change after installing it is seen by the next query:
  // 0x12345678 & 0xFF = 0x78.
  cpu.leaves[1].EBX = 0x12345678;
  EXPECT_EQ(CPU_BrandID(), 0x78);
}

TEST(CpuQueries, VendorKeepsZeroBytes) {
  FakeCpuidSource cpu = ExampleProcessor();
  cpu.leaves[0].EBX = 0;
  cpu.leaves[0].ECX = Reg("ab\0c");
  TScopedProcessorServices use(&cpu, nullptr, nullptr);
  const String vendor = CPU_VendorString();
  ASSERT_EQ(vendor.size(), 12u);
  // EBX = 0 gives four NULs, then EDX "ineI", then ECX "ab", NUL, "c". The NUL is kept, not
  // trimmed or ended on.
  EXPECT_EQ(vendor, String(4, u'\0') + u"ineIab" + Char(0) + u"c");
}

TEST(CpuQueries, SerialNumberReadsLeafOneTwice) {
  FakeCpuidSource cpu = ExampleProcessor();
  TScopedProcessorServices use(&cpu, nullptr, nullptr);
  EXPECT_EQ(CPU_SerialNumber(), u"000306C3BFEBFBFF7FFAFBBF");
  // Each Leaf(1) call executes leaf 1 once, so two reads mean EAX comes from one execution and
  // EDX, ECX from another. Leaf 0 also appears in the log, once per call, from the level check.
  EXPECT_EQ(std::count(cpu.executed.begin(), cpu.executed.end(), 1u), 2);
  EXPECT_EQ(std::count(cpu.executed.begin(), cpu.executed.end(), 3u), 0);

  cpu.leaves[1] = {0x1, 0, 0xA, 0x0};
  // EAX 1, EBX 0, ECX 0xA, EDX 0: EDX's zeros come before ECX's "0000000A", which shows the
  // register order.
  EXPECT_EQ(CPU_SerialNumber(), u"00000001000000000000000A");
}

TEST(CpuQueries, MarketNameIsTrimmedOrUnknown) {
  struct Case {
    std::string brand;  // up to 48 bytes; the rest are zero bytes
    const char16_t* name;
  };
  // Trimming drops codes up to 32 at both ends, including the zero padding. A code below 32 that
  // survives inside gives "unknown". 0x7F and 0xAE are above 32, and Reg keeps them unsigned, so
  // they come through as U+007F and U+00AE.
  const Case cases[] = {
      {"       Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz", u"Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz"},
      {"AMD EPYC", u"AMD EPYC"},
      {std::string("\x01\x1F\t Name \r\n", 10), u"Name"},
      {"AMD\x01Thing", u"unknown"},
      {std::string("Inner\0zero", 10), u"unknown"},
      {"Name \x7F\xAE", u"Name \u007F\u00AE"},
      {std::string(48, ' '), u""},
      {"", u""},
      {std::string(48, 'x'), u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brand);
    FakeCpuidSource cpu = ExampleProcessor();
    SetBrand(cpu, c.brand);
    TScopedProcessorServices use(&cpu, nullptr, nullptr);
    EXPECT_EQ(CPU_MarketName(), c.name);
  }
}

// ---- The level check -------------------------------------------------------------

TEST(CpuLevelCheck, FirstComparisonIsSignedSecondUnsigned) {
  struct Case {
    std::uint32_t maxStandard;
    std::uint32_t maxExtended;
    std::uint32_t leaf;
    bool passes;
    bool asksExtended;  // whether leaf 0x80000000 is consulted
  };
  // Worked cases: for {0xD, 0x5, 0xE}, 0xE > 0xD sends the leaf on to the extended check, and 0xE
  // > 5 raises. For {kExt + 5, 0, 3}, the maximum is negative as a signed number, so 3 exceeds it,
  // and 3 > 0 raises. For {0x1, 0, 0xFFFFFFFF}, the leaf is -1 signed and passes without leaf kExt
  // being read.
  const Case cases[] = {
      {0xD, kExt + 8, 1, true, false},
      {0xD, kExt + 8, 0xD, true, false},
      {0xD, kExt + 8, 0xE, true, true},     // above the standard leaves, below the extended maximum
      {0xD, 0x5, 0xE, false, true},         // above both
      {0xD, 0xE, 0xE, true, true},
      {0x1, kExt + 1, kExt + 4, true, false},  // extended leaves are never checked
      {0x1, 0, 0xFFFFFFFF, true, false},
      {kExt + 5, 0, 3, false, true},        // a "negative" maximum sends every leaf on
      {kExt + 5, 3, 3, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.maxStandard << " " << c.maxExtended << " " << c.leaf);
    FakeCpuidSource cpu;
    cpu.leaves[0] = {c.maxStandard, 0, 0, 0};
    cpu.leaves[kExt] = {c.maxExtended, 0, 0, 0};
    cpu.leaves[c.leaf] = {0x11, 0x22, 0x33, 0x44};
    TScopedProcessorServices use(&cpu, nullptr, nullptr);
    TCpuidRegisters regs{1, 2, 3, 4};
    if (c.passes) {
      CPU_ExecuteLeaf(c.leaf, 1, regs);
      EXPECT_EQ(regs, (TCpuidRegisters{0x11, 0x22, 0x33, 0x44}));
    } else {
      try {
        CPU_ExecuteLeaf(c.leaf, 1, regs);
        ADD_FAILURE() << "no exception";
      } catch (const EQMXCpuIdError& e) {
        EXPECT_EQ(e.Message(), u"CPUID: execution level not supported");
      }
      // A rejected leaf leaves the caller's registers as they were.
      EXPECT_EQ(regs, (TCpuidRegisters{1, 2, 3, 4}));
    }
    // Leaf kExt is executed once when the signed comparison sends the leaf on, and never
    // otherwise.
    EXPECT_EQ(std::count(cpu.executed.begin(), cpu.executed.end(), kExt), c.asksExtended ? 1 : 0);
  }
}

TEST(CpuLevelCheck, RepeatCountExecutesTheLeafThatOften) {
  FakeCpuidSource cpu = ExampleProcessor();
  TScopedProcessorServices use(&cpu, nullptr, nullptr);
  TCpuidRegisters regs{9, 9, 9, 9};
  CPU_ExecuteLeaf(1, 3, regs);
  // One leaf 0 read for the level check, then leaf 1 once per repeat.
  EXPECT_THAT(cpu.executed, ElementsAre(0u, 1u, 1u, 1u));
  EXPECT_EQ(regs, cpu.leaves[1]);
  cpu.executed.clear();
  regs = {9, 9, 9, 9};
  // A repeat of 0 still runs the level check but writes no registers.
  CPU_ExecuteLeaf(1, 0, regs);
  EXPECT_THAT(cpu.executed, ElementsAre(0u));
  EXPECT_EQ(regs, (TCpuidRegisters{9, 9, 9, 9}));
}

TEST(CpuLevelCheck, AnOlderProcessorsBrandLeavesGiveUnknown) {
  // Extended leaves pass the level check unchecked; a processor without
  // them answers with other data, control characters among it.
  FakeCpuidSource cpu = ExampleProcessor();
  cpu.leaves[kExt] = {kExt + 1, 0, 0, 0};
  // Leaf 1's data stands in for what a processor without brand leaves answers. The first
  // register's bytes C3 06 03 00 leave code 06 inside after C3, so the result is "unknown".
  for (std::uint32_t k = 2; k <= 4; ++k) cpu.leaves[kExt + k] = {0x000306C3, 0x00100800, 0x7FFAFBBF, 0xBFEBFBFF};
  TScopedProcessorServices use(&cpu, nullptr, nullptr);
  EXPECT_EQ(CPU_MarketName(), u"unknown");
}

TEST(CpuLevelCheck, WithoutCpuidEveryLeafQueryRaises) {
  FakeCpuidSource cpu = ExampleProcessor();
  cpu.supported = false;
  CallLog log;
  FakeProcessorClock clock(&log);
  RecordingScheduler scheduler(&log);
  scheduler.processors = 4;
  TScopedProcessorServices use(&cpu, &clock, &scheduler);
  // Every query here executes a leaf. CPU_IDSupport, CPU_FDIVBugPresent, CPU_Count and CPU_Speed
  // are checked afterwards because they do not.
  const std::map<std::string, std::function<void()>> queries = {
      {"VendorString", [] { CPU_VendorString(); }},
      {"Signature", [] { CPU_Signature(); }},
      {"FeatureSet", [] { CPU_FeatureSet(); }},
      {"ExtendedFeatureSet", [] { CPU_ExtendedFeatureSet(); }},
      {"BrandID", [] { CPU_BrandID(); }},
      {"Family", [] { CPU_Family(); }},
      {"OverDrive", [] { CPU_OverDrive(); }},
      {"SerialNumber", [] { CPU_SerialNumber(); }},
      {"MarketName", [] { CPU_MarketName(); }},
      {"ExecuteLeaf", [] {
         TCpuidRegisters r;
         CPU_ExecuteLeaf(0, 1, r);
       }},
  };
  for (const auto& [name, query] : queries) {
    SCOPED_TRACE(name);
    try {
      query();
      ADD_FAILURE() << "no exception";
    } catch (const EQMXCpuIdError& e) {
      EXPECT_EQ(e.Message(), u"Cannot acquire CPU information (CPUID not supported)");
    }
  }
  // Supported() is checked before leaf 0 is read, so no leaf runs at all.
  EXPECT_TRUE(cpu.executed.empty());
  EXPECT_FALSE(CPU_IDSupport());
  EXPECT_FALSE(CPU_FDIVBugPresent());
  EXPECT_EQ(CPU_Count(), 4);
  // The default fake clock counts 1000 cycles per microsecond over 9000 µs, which is 9,000,000
  // cycles. That is divided by 1e6 / (1000 / 10) = 10,000, giving 900.
  EXPECT_FLOAT_EQ(CPU_Speed(10), 900.0f);  // 1000 cycles per microsecond over 9 of 10 ms
}

// ---- The clock rate ------------------------------------------------------------------

TEST(CpuSpeed, IsTheCounterAdvanceOverThePeriodAfterTheFirstTickStep) {
  // The clock moves 1 ms (or 0.25 ms) per tick reading at 2000 cycles per
  // microsecond: the counter runs from the first tick step to the period's
  // end, period - 1 ms, so the rate shows as 2000 * (period - 1) / period.
  struct Case {
    std::uint32_t period;
    std::uint32_t tickStart;
    std::uint64_t microsPerRead;
  };
  // Period 100 at 2000 cycles/µs: the counter advances over 99,000 µs, 198,000,000 cycles. Divided
  // by 1e6 / 10 = 100,000, that gives 1980, which is 2000 * 99 / 100.
  const Case cases[] = {
      {100, 0, 1000},
      {100, 123456, 250},
      {7, 0, 1000},
      {1000, 0, 1000},
      // The tick wraps round during the measurement: the unsigned
      // difference still waits for the whole period.
      {100, 0xFFFFFFFFu - 20, 1000},
      {100, 0xFFFFFFFFu, 250},
      {5000, 0xFFFFFFFFu - 4000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.period << " ms from tick " << c.tickStart);
    CallLog log;
    FakeProcessorClock clock(&log);
    clock.tickStart = c.tickStart;
    clock.microsPerTickRead = c.microsPerRead;
    clock.cyclesPerMicro = 2000;
    // A counter far from zero shows that only the difference of the two readings counts; 2^40 is
    // exact as a double.
    clock.counterStart = std::uint64_t{1} << 40;
    RecordingScheduler scheduler(&log);
    TScopedProcessorServices use(nullptr, &clock, &scheduler);
    const float expected = static_cast<float>(2000.0 * (c.period - 1) / c.period);
    EXPECT_FLOAT_EQ(CPU_Speed(c.period), expected);
    // The wait took the period plus the first tick step, never less.
    EXPECT_GE(clock.elapsedMicros, std::uint64_t{c.period} * 1000);
    EXPECT_LE(clock.elapsedMicros, std::uint64_t{c.period + 1} * 1000);
  }
}

TEST(CpuSpeed, APeriodOfZeroRaisesBeforeTouchingThePriorities) {
  CallLog log;
  FakeProcessorClock clock(&log);
  RecordingScheduler scheduler(&log);
  TScopedProcessorServices use(nullptr, &clock, &scheduler);
  try {
    CPU_Speed(0);
    ADD_FAILURE() << "no exception";
  } catch (const EQMXCpuIdError& e) {
    EXPECT_EQ(e.Message(), u"CPU_Speed: the measuring period must be at least 1 ms");
  }
  // The zero check comes before the priorities are raised, so neither clock nor scheduler is
  // called at all.
  EXPECT_TRUE(log.empty());
}

TEST(CpuSpeed, RaisesThePrioritiesAndRestoresThemThreadFirst) {
  struct Case {
    const char* what;
    std::vector<int> refusedClasses;
    std::vector<int> refusedThreads;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"both raised",
       {},
       {},
       {"get class", "get thread", "set class 256", "set thread 15", "counter", "counter", "set thread 131077",
        "set class 16384"}},
      {"both refused",
       {kRealtimePriorityClass},
       {kThreadPriorityTimeCritical},
       {"get class", "get thread", "set class 256", "set thread 15", "counter", "counter"}},
      {"only the thread raised",
       {kRealtimePriorityClass},
       {},
       {"get class", "get thread", "set class 256", "set thread 15", "counter", "counter", "set thread 131077"}},
      {"only the class raised",
       {},
       {kThreadPriorityTimeCritical},
       {"get class", "get thread", "set class 256", "set thread 15", "counter", "counter", "set class 16384"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallLog log;
    FakeProcessorClock clock(&log);
    RecordingScheduler scheduler(&log);
    scheduler.priorityClass = kBelowNormalPriorityClass;
    scheduler.threadPriority = 0x20005;
    scheduler.refusedClasses = c.refusedClasses;
    scheduler.refusedThreadPriorities = c.refusedThreads;
    TScopedProcessorServices use(nullptr, &clock, &scheduler);
    EXPECT_GT(CPU_Speed(20), 0.0f);
    EXPECT_THAT(log, ElementsAreArray(c.log));
    EXPECT_EQ(scheduler.priorityClass, kBelowNormalPriorityClass);
    EXPECT_EQ(scheduler.threadPriority, 0x20005);
  }
}

TEST(CpuSpeed, RestoresThePrioritiesWhenTheMeasurementFails) {
  CallLog log;
  FakeProcessorClock clock(&log);
  // The second counter read throws, leaving the measurement by an exception. The destructor still
  // restores the scheduler's defaults (logged as 0 and 32), thread first.
  clock.failOnCounterRead = 2;
  RecordingScheduler scheduler(&log);
  TScopedProcessorServices use(nullptr, &clock, &scheduler);
  EXPECT_THROW(CPU_Speed(10), std::runtime_error);
  EXPECT_THAT(log, ElementsAre("get class", "get thread", "set class 256", "set thread 15", "counter", "counter",
                               "set thread 0", "set class 32"));
  EXPECT_EQ(scheduler.priorityClass, kNormalPriorityClass);
  EXPECT_EQ(scheduler.threadPriority, kThreadPriorityNormal);
}

TEST(CpuCount, IsThePlatformsProcessorCount) {
  CallLog log;
  RecordingScheduler scheduler(&log);
  scheduler.processors = 6;
  TScopedProcessorServices use(nullptr, nullptr, &scheduler);
  EXPECT_EQ(CPU_Count(), 6);
}

TEST(CpuFdiv, ACorrectUnitShowsNoFlaw) { EXPECT_FALSE(CPU_FDIVBugPresent()); }

// ---- The real processor ----------------------------------------------------------------

// The fields of the first processor in /proc/cpuinfo.
std::map<std::string, std::string> CpuInfo() {
  std::map<std::string, std::string> fields;
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    std::string value = colon + 1 < line.size() ? line.substr(colon + 1) : "";
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    fields[key] = value;
  }
  return fields;
}

// The "flags" value split on whitespace into a set of names.
std::set<std::string> CpuInfoFlags() {
  std::set<std::string> flags;
  std::istringstream words(CpuInfo()["flags"]);
  std::string w;
  while (words >> w) flags.insert(w);
  return flags;
}

std::string CommandOutput(const char* command) {
  std::string out;
  FILE* p = popen(command, "r");
  // An empty output makes atoi give 0, which skips the nproc check below.
  if (p == nullptr) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  pclose(p);
  return out;
}

class RealProcessor : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(__x86_64__)
    // Skipping in SetUp means the test bodies never run here.
    GTEST_SKIP() << "CPUID exists on x86-64 only";
#endif
    if (CpuInfo().count("vendor_id") == 0) GTEST_SKIP() << "no /proc/cpuinfo with a vendor";
  }
};

TEST_F(RealProcessor, AgreesWithTheKernelOnVendorAndSignature) {
  auto info = CpuInfo();
  ASSERT_TRUE(CPU_IDSupport());
  EXPECT_EQ(ToUtf8(CPU_VendorString()), info["vendor_id"]);
  // The kernel adds the extended family to family 15 and the extended
  // model to the model of families 6 and above.
  const int family = CPU_Family() == 15 ? CPU_Family() + CPU_ExFamily() : CPU_Family();
  const int model = CPU_Family() >= 6 ? CPU_Model() + (CPU_ExModel() << 4) : CPU_Model();
  EXPECT_EQ(std::to_string(family), info["cpu family"]);
  EXPECT_EQ(std::to_string(model), info["model"]);
  EXPECT_EQ(std::to_string(CPU_Stepping()), info["stepping"]);
  // The kernel may show a name of its own (a virtual machine's, say), so
  // the brand text is only checked for its form.
  const String brand = CPU_MarketName();
  EXPECT_LE(brand.size(), 48u);
  EXPECT_TRUE(std::all_of(brand.begin(), brand.end(), [](Char c) { return c >= 32; }));
  if (!brand.empty()) {
    EXPECT_GT(brand.front(), 32);
    EXPECT_GT(brand.back(), 32);
  }
  const String serial = CPU_SerialNumber();
  EXPECT_EQ(serial.size(), 24u);
  // The first eight serial digits are the signature, formatted the same way in upper-case hex.
  EXPECT_EQ(serial.substr(0, 8), FromUtf8([] {
              char hex[16];
              std::snprintf(hex, sizeof hex, "%08X", CPU_Signature());
              return std::string(hex);
            }()));
}

TEST_F(RealProcessor, FeatureBitsMatchTheKernelsFlags) {
  const std::set<std::string> flags = CpuInfoFlags();
  const std::uint32_t features = CPU_FeatureSet();
  // Kernel flag names mapped to their bits; "fxsr" is cpuft_xsr and "sse"/"sse2" are simd/simd2.
  const std::pair<const char*, TCPUFeatures> reported[] = {
      {"fpu", cpuft_fpu},   {"de", cpuft_de},         {"pse", cpuft_pse},   {"tsc", cpuft_tsc},
      {"msr", cpuft_msr},   {"pae", cpuft_pae},       {"mce", cpuft_mce},   {"cx8", cpuft_cx8},
      {"sep", cpuft_sep},   {"pge", cpuft_pge},       {"cmov", cpuft_cmov}, {"pat", cpuft_pat},
      {"pse36", cpuft_pse36}, {"clflush", cpuft_clflush}, {"mmx", cpuft_mmx}, {"fxsr", cpuft_xsr},
      {"sse", cpuft_simd},  {"sse2", cpuft_simd2},
  };
  for (const auto& [flag, bit] : reported) {
    SCOPED_TRACE(flag);
    EXPECT_EQ((features >> bit) & 1u, flags.count(flag) != 0 ? 1u : 0u);
  }
  // Every x86-64 processor has long mode, bit 29 of the extended set.
  EXPECT_EQ((CPU_ExtendedFeatureSet() >> 29) & 1u, 1u);
  EXPECT_EQ(flags.count("lm"), 1u);
}

TEST_F(RealProcessor, CountMatchesTheOnlineProcessors) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  int listed = 0;
  while (std::getline(in, line)) listed += line.rfind("processor", 0) == 0 ? 1 : 0;
  EXPECT_EQ(CPU_Count(), listed);
  // nproc counts the processors this process may use: never more.
  const int available = std::atoi(CommandOutput("nproc").c_str());
  if (available > 0) {
    EXPECT_GE(CPU_Count(), available);
  }
}

TEST_F(RealProcessor, SpeedIsPlausibleAndThePrioritiesComeBack) {
  // getpriority can return -1 as a valid value, so errno is cleared first.
  errno = 0;
  const int niceBefore = getpriority(PRIO_PROCESS, 0);
  int policyBefore = -1;
  sched_param paramBefore{};
  ASSERT_EQ(pthread_getschedparam(pthread_self(), &policyBefore, &paramBefore), 0);

  // Any machine the test runs on should fall between 50 and 20000 MHz. The real scheduler may
  // refuse the raise, which must not matter.
  const Single mhz = CPU_Speed(20);
  EXPECT_GT(mhz, 50.0f);
  EXPECT_LT(mhz, 20000.0f);

  // Checks that the nice value, the thread's policy and its priority are all back as they were.
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), niceBefore);
  int policyAfter = -1;
  sched_param paramAfter{};
  ASSERT_EQ(pthread_getschedparam(pthread_self(), &policyAfter, &paramAfter), 0);
  EXPECT_EQ(policyAfter, policyBefore);
  EXPECT_EQ(paramAfter.sched_priority, paramBefore.sched_priority);
}

}  // namespace
}  // namespace qmx

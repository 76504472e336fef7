// Processor identification.
//
// Tells what processor the program runs on, through the CPUID instruction
// of x86 processors: whether the instruction exists, the vendor, the
// signature with its family, model and stepping fields, the feature flags
// (with readable names in `CPUFeatureNames`), the brand (market) name and
// the serial number; besides, whether the floating-point unit shows the
// Pentium FDIV division flaw, the clock rate measured against the
// millisecond tick, and the number of processors.
//
// Every query that executes a CPUID leaf first checks that the processor
// has the instruction and offers the leaf, and raises `EQMXCpuIdError`
// otherwise:
//   "Cannot acquire CPU information (CPUID not supported)"
//   "CPUID: execution level not supported"
// On processors other than x86-64 the first one is raised by every such
// query. The functions keep no state; the processor, its clocks and the
// scheduler are reached through the platform's processor services.
#pragma once

#include <cstdint>

#include "qmx/foundation/range_array.h"
#include "qmx/foundation/types.h"
#include "qmx/platform/processor.h"
#include "qmx/platform/string.h"

namespace qmx {

// Bit n of the feature word of leaf 1 (EDX) is the feature of ordinal n.
enum TCPUFeatures : std::uint8_t {
  cpuft_fpu,
  cpuft_vme,
  cpuft_de,
  cpuft_pse,
  cpuft_tsc,
  cpuft_msr,
  cpuft_pae,
  cpuft_mce,
  cpuft_cx8,
  cpuft_apic,
  cpuft_sepamd,
  cpuft_sep,
  cpuft_mtrr,
  cpuft_pge,
  cpuft_mca,
  cpuft_cmov,
  cpuft_pat,
  cpuft_pse36,
  cpuft_serial,
  cpuft_clflush,
  cpuft_reserved1,
  cpuft_dts,
  cpuft_acpi,
  cpuft_mmx,
  cpuft_xsr,
  cpuft_simd,
  cpuft_simd2,
  cpuft_ss,
  cpuft_reserved2,
  cpuft_tm,
  cpuft_ia64,
  cpuft_3dnow,
};

// The readable name of each feature; an index outside the enumeration gives
// an empty text.
inline constexpr TRangeArray<StringView, cpuft_fpu, cpuft_3dnow> CPUFeatureNames{{
    u"Floating Point Unit",
    u"V86 Mode Extensions",
    u"Debug Extensions - I/O breakpoints supported",
    u"Page Size Extensions (4 MB pages supported)",
    u"Time Stamp Counter and RDTSC instruction are available",
    u"Model Specific Registers",
    u"Physical Address Extensions (36-bit address, 2MB pages)",
    u"Machine Check Exception supported",
    u"Compare Exchange Eight Byte instruction available",
    u"Local APIC present (multiprocessor operation support)",
    u"Fast system calls (AMD only)",
    u"Fast system calls",
    u"Memory Type Range Registers",
    u"Page Global Enable",
    u"Machine Check Architecture",
    u"Conditional MOVe instructions",
    u"Page Attribute Table",
    u"36 bit Page Size Extensions",
    u"Processor Serial Number",
    u"Cache Flush",
    u"reserved",
    u"Debug Trace Store",
    u"ACPI support",
    u"MultiMedia Extensions",
    u"FXSAVE and FXRSTOR instructions",
    u"SSE instructions",
    u"SSE2 (WNI) instructions",
    u"self snoop",
    u"reserved",
    u"Automatic clock control",
    u"IA64 instructions",
    u"3DNow! instructions available",
}};

// True when the processor offers CPUID (x86-64: the ID flag of the flags
// register can be changed); false on other processors. Never raises.
Boolean CPU_IDSupport();

// Executes CPUID leaf `leaf` `repeat` times, storing the registers into
// `regs` after each execution. A leaf above the highest standard leaf
// (compared as signed 32-bit numbers) must not exceed the highest extended
// leaf (compared unsigned) either; so every extended leaf (0x80000000 and
// above, negative as a signed number) passes without a check, and a
// standard leaf above the highest standard one passes when the highest
// extended leaf is larger. Raises EQMXCpuIdError as the module describes.
void CPU_ExecuteLeaf(std::uint32_t leaf, int repeat, TCpuidRegisters& regs);

// The 12 characters of the vendor: the bytes of EBX, EDX and ECX of leaf 0,
// lowest byte first ("GenuineIntel", "AuthenticAMD").
String CPU_VendorString();
// Leaf 1: EAX, the signature.
std::uint32_t CPU_Signature();
// Leaf 1: EDX, one bit per TCPUFeatures value.
std::uint32_t CPU_FeatureSet();
// Leaf 0x80000001: EDX.
std::uint32_t CPU_ExtendedFeatureSet();
// Leaf 1: the lowest byte of EBX.
Integer CPU_BrandID();

// The fields of the signature, each taken on its own (no combined family or
// model is formed). Without an argument they read the processor's
// signature (and raise as CPU_Signature does).
Integer CPU_Type(std::uint32_t signature);            // bits 12-13
Integer CPU_Family(std::uint32_t signature);          // bits 8-11
Integer CPU_ExFamily(std::uint32_t signature);        // bits 20-27
Integer CPU_Model(std::uint32_t signature);           // bits 4-7
Integer CPU_ExModel(std::uint32_t signature);         // bits 16-19
Integer CPU_Stepping(std::uint32_t signature);        // bits 0-3
Boolean CPU_OverDrive(std::uint32_t signature);       // the type is 1
Integer CPU_Type();
Integer CPU_Family();
Integer CPU_ExFamily();
Integer CPU_Model();
Integer CPU_ExModel();
Integer CPU_Stepping();
Boolean CPU_OverDrive();

// True when the floating-point unit divides 4195835 by 3145727 wrongly:
// x - (x / y) * y is then not exactly 0. False on every correct unit. Never
// raises.
Boolean CPU_FDIVBugPresent();

// 24 upper-case hexadecimal digits: EAX of leaf 1, then EDX and ECX of
// leaf 1 executed once more.
String CPU_SerialNumber();

// The brand text of leaves 0x80000002..0x80000004 (48 characters), without
// the leading and trailing characters of codes up to 32; "unknown" when a
// character below 32 remains inside (what older processors return for
// extended leaves they lack), "" when nothing remains.
String CPU_MarketName();

// The clock rate in MHz: the time-stamp counter's advance over about
// `period` milliseconds of the tick, divided by 1000 * period. The wait
// starts at the first tick step, and the end is measured from the reading
// before it, so the interval is shorter than the period by that step (up to
// 1 ms). The process class and the thread priority are raised to real-time
// and time-critical for the measurement where the system allows it (a
// refusal is not an error: the measurement runs at the priority it has)
// and restored, the thread first, on every path. Busy for the whole period.
// A period of 0 raises EQMXCpuIdError ("CPU_Speed: the measuring period
// must be at least 1 ms"): it could not be divided by. Gives 0 where the
// processor has no time-stamp counter.
Single CPU_Speed(std::uint32_t period);

// The number of logical processors online.
Integer CPU_Count();

}  // namespace qmx

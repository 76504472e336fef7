// Tour step: the processor's summary and a clock measurement.
#include <cstdint>
#include <cstdio>
#include <string>

#include "qmx/cpuid/cpuid.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/string.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Eight uppercase hex digits. The buffer of 12 bytes holds them and the terminating zero.
std::string Hex8(std::uint32_t v) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// The notes are collected into cpuid.txt. The table rows are gathered alongside and handed over
// just before that file is written.
void RunCpuidStep(TourContext& tour) {
  std::string report = "Processor identification\n\n";
  auto note = [&](const std::string& line) {
    tour.Line(line);
    report += line + "\n";
  };

  const bool cpuid = CPU_IDSupport();
  note(std::string("CPUID: ") + (cpuid ? "supported" : "not supported"));
  TourTable table{"The processor", {"query", "answer"}, {{"CPU_IDSupport", cpuid ? "true" : "false"}}};
  // The identification queries are only called when CPUID is present. Otherwise the step only
  // checks that one of them raises EQMXCpuIdError.
  if (cpuid) {
    const std::uint32_t s = CPU_Signature();
    table.rows.push_back({"CPU_VendorString", ToUtf8(CPU_VendorString())});
    table.rows.push_back({"CPU_MarketName", ToUtf8(CPU_MarketName())});
    table.rows.push_back({"CPU_Signature", Hex8(s) + " (family " + std::to_string(CPU_Family(s)) + ", model " +
                                              std::to_string(CPU_Model(s)) + ", stepping " +
                                              std::to_string(CPU_Stepping(s)) + ")"});
    table.rows.push_back({"CPU_FeatureSet", Hex8(CPU_FeatureSet())});
    table.rows.push_back({"CPU_SerialNumber", ToUtf8(CPU_SerialNumber())});
    note("vendor: " + ToUtf8(CPU_VendorString()));
    note("brand: " + ToUtf8(CPU_MarketName()));
    note("signature " + Hex8(s) + ": family " + std::to_string(CPU_Family(s)) + " (extended " +
         std::to_string(CPU_ExFamily(s)) + "), model " + std::to_string(CPU_Model(s)) + " (extended " +
         std::to_string(CPU_ExModel(s)) + "), stepping " + std::to_string(CPU_Stepping(s)));
    note("serial number: " + ToUtf8(CPU_SerialNumber()));
    const std::uint32_t features = CPU_FeatureSet();
    std::string present;
    // Each set bit of the feature word is named by CPUFeatureNames at the bit's number, 0 to 31.
    for (int bit = 0; bit < 32; ++bit) {
      if ((features >> bit) & 1u) present += "  " + ToUtf8(CPUFeatureNames[bit]) + "\n";
    }
    note("features " + Hex8(features) + ":\n" + present);
    tour.Check(CPU_VendorString().size() == 12 && CPU_SerialNumber().size() == 24,
               "the vendor has 12 characters, the serial number 24 digits");
#if defined(__x86_64__)
    // Checked only in x86-64 builds, where every processor has SSE2 and the time-stamp counter.
    tour.Check(((features >> cpuft_simd2) & 1u) != 0 && ((features >> cpuft_tsc) & 1u) != 0,
               "an x86-64 processor has SSE2 and the time-stamp counter");
#endif
  } else {
    bool raised = false;
    try {
      CPU_VendorString();
    } catch (const EQMXCpuIdError&) {
      raised = true;
    }
    tour.Check(raised, "without CPUID the leaf queries raise EQMXCpuIdError");
  }
  // Runs whether or not CPUID is present.
  tour.Check(!CPU_FDIVBugPresent(), "the floating-point unit divides correctly (no FDIV flaw)");
  note("processors: " + std::to_string(CPU_Count()));
  tour.Check(CPU_Count() >= 1, "at least one processor");

  // Measures over 200 milliseconds, so the step takes at least that long.
  const Single mhz = CPU_Speed(200);
  char speed[64];
  std::snprintf(speed, sizeof speed, "clock measured over 200 ms: %.1f MHz", static_cast<double>(mhz));
  note(speed);
  // CPU_FDIVBugPresent and CPU_Count are called again here for the table rows.
  table.rows.push_back({"CPU_FDIVBugPresent", CPU_FDIVBugPresent() ? "true" : "false"});
  table.rows.push_back({"CPU_Count", std::to_string(CPU_Count())});
  char mhzText[32];
  std::snprintf(mhzText, sizeof mhzText, "%.1f MHz", static_cast<double>(mhz));
  table.rows.push_back({"CPU_Speed(200)", mhzText});
  tour.Table(std::move(table));
#if defined(__x86_64__)
  // A positive speed is only required in x86-64 builds.
  tour.Check(mhz > 0.0f, "the time-stamp counter advanced during the measurement");
#endif
  tour.WriteFile("cpuid.txt", report);
}

}  // namespace

// Order 140 is the highest of these steps, so it runs after the decorations step at 100.
QMX_TOUR_STEP(140, "CPU identification", &RunCpuidStep);

}  // namespace qmx::tool

// CPU identification: the processor's vendor, brand, signature, feature
// flags and clock rate through the CPUID instruction.
//
//   usage: cpu_identification
#include <cstdio>
#include <iostream>

#include "qmx/qmx.h"

using namespace qmx;

int main() {
  if (!CPU_IDSupport()) {  // then every query below would raise EQMXCpuIdError
    std::cout << "this processor has no CPUID instruction\n";
    return 0;
  }
  std::cout << "vendor:    " << ToUtf8(CPU_VendorString()) << "\n";
  std::cout << "brand:     " << ToUtf8(CPU_MarketName()) << "\n";
  // The signature packs family, model and stepping; the extended fields
  // add to them for the newer families.
  const std::uint32_t s = CPU_Signature();
  int family = CPU_Family(s), model = CPU_Model(s);
  if (family == 15) family += CPU_ExFamily(s);
  if (family == 6 || family >= 15) model += CPU_ExModel(s) << 4;
  std::printf("signature: %08X (family %d, model %d, stepping %d)\n", static_cast<unsigned>(s), family, model,
              static_cast<int>(CPU_Stepping(s)));

  // One bit per feature, named by CPUFeatureNames.
  const std::uint32_t features = CPU_FeatureSet();
  std::cout << "features:\n";
  for (int bit = 0; bit < 32; ++bit) {
    if ((features >> bit) & 1u) std::cout << "  " << bit << ": " << ToUtf8(CPUFeatureNames[bit]) << "\n";
  }
  std::cout << "processors: " << CPU_Count() << "\n";
  // The clock rate: time-stamp counter ticks over a 100 ms period.
  std::printf("clock:     %.0f MHz\n", static_cast<double>(CPU_Speed(100)));
  return 0;
}

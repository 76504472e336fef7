#include "qmx/cpuid/cpuid.h"

#include "qmx/platform/exceptions.h"

namespace qmx {

namespace {

constexpr std::uint32_t kExtendedBase = 0x80000000u;

// The four bytes of a register, lowest first, each as the character of
// that code (zero bytes included).
void AppendRegisterText(String& out, std::uint32_t reg) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<Char>((reg >> shift) & 0xFFu));
}

void AppendHex8(String& out, std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) out.push_back(static_cast<Char>(kDigits[(value >> shift) & 15u]));
}

TCpuidRegisters Leaf(std::uint32_t leaf) {
  TCpuidRegisters regs;
  CPU_ExecuteLeaf(leaf, 1, regs);
  return regs;
}

// Raises and restores the priorities around a measurement: the destructor
// puts back what the constructor changed, the thread first, also when the
// measurement is left by an exception. What the system refuses to raise is
// neither an error nor restored.
class RaisedPriority {
 public:
  explicit RaisedPriority(TScheduler& s) : s_(s) {
    oldClass_ = s_.ProcessPriorityClass();
    oldThread_ = s_.ThreadPriority();
    classRaised_ = s_.SetProcessPriorityClass(kRealtimePriorityClass);
    threadRaised_ = s_.SetThreadPriority(kThreadPriorityTimeCritical);
  }
  ~RaisedPriority() {
    if (threadRaised_) s_.SetThreadPriority(oldThread_);
    if (classRaised_) s_.SetProcessPriorityClass(oldClass_);
  }
  RaisedPriority(const RaisedPriority&) = delete;
  RaisedPriority& operator=(const RaisedPriority&) = delete;

 private:
  TScheduler& s_;
  int oldClass_ = 0;
  int oldThread_ = 0;
  bool classRaised_ = false;
  bool threadRaised_ = false;
};

}  // namespace

Boolean CPU_IDSupport() { return ProcessorServices().Cpuid->Supported(); }

void CPU_ExecuteLeaf(std::uint32_t leaf, int repeat, TCpuidRegisters& regs) {
  TCpuidSource& cpu = *ProcessorServices().Cpuid;
  if (!cpu.Supported()) throw EQMXCpuIdError("Cannot acquire CPU information (CPUID not supported)");
  const std::uint32_t maxStandard = cpu.Execute(0).EAX;
  // The first comparison is signed, as the level check has always made it:
  // extended leaves are negative and pass it unchecked.
  if (static_cast<std::int32_t>(leaf) > static_cast<std::int32_t>(maxStandard)) {
    const std::uint32_t maxExtended = cpu.Execute(kExtendedBase).EAX;
    if (leaf > maxExtended) throw EQMXCpuIdError("CPUID: execution level not supported");
  }
  for (int i = 0; i < repeat; ++i) regs = cpu.Execute(leaf);
}

String CPU_VendorString() {
  const TCpuidRegisters r = Leaf(0);
  String vendor;
  vendor.reserve(12);
  AppendRegisterText(vendor, r.EBX);
  AppendRegisterText(vendor, r.EDX);
  AppendRegisterText(vendor, r.ECX);
  return vendor;
}

std::uint32_t CPU_Signature() { return Leaf(1).EAX; }
std::uint32_t CPU_FeatureSet() { return Leaf(1).EDX; }
std::uint32_t CPU_ExtendedFeatureSet() { return Leaf(kExtendedBase + 1).EDX; }
Integer CPU_BrandID() { return static_cast<Integer>(Leaf(1).EBX & 0xFFu); }

Integer CPU_Type(std::uint32_t s) { return static_cast<Integer>((s >> 12) & 3u); }
Integer CPU_Family(std::uint32_t s) { return static_cast<Integer>((s >> 8) & 15u); }
Integer CPU_ExFamily(std::uint32_t s) { return static_cast<Integer>((s >> 20) & 255u); }
Integer CPU_Model(std::uint32_t s) { return static_cast<Integer>((s >> 4) & 15u); }
Integer CPU_ExModel(std::uint32_t s) { return static_cast<Integer>((s >> 16) & 15u); }
Integer CPU_Stepping(std::uint32_t s) { return static_cast<Integer>(s & 15u); }
Boolean CPU_OverDrive(std::uint32_t s) { return CPU_Type(s) == 1; }

Integer CPU_Type() { return CPU_Type(CPU_Signature()); }
Integer CPU_Family() { return CPU_Family(CPU_Signature()); }
Integer CPU_ExFamily() { return CPU_ExFamily(CPU_Signature()); }
Integer CPU_Model() { return CPU_Model(CPU_Signature()); }
Integer CPU_ExModel() { return CPU_ExModel(CPU_Signature()); }
Integer CPU_Stepping() { return CPU_Stepping(CPU_Signature()); }
Boolean CPU_OverDrive() { return CPU_OverDrive(CPU_Signature()); }

Boolean CPU_FDIVBugPresent() {
  // Volatile operands and steps: the compiler may neither fold the
  // expression at compile time nor fuse the multiply and subtract.
  volatile double x = 4195835.0;
  volatile double y = 3145727.0;
  volatile double quotient = x / y;
  volatile double product = quotient * y;
  volatile double rest = x - product;
  return rest != 0.0;
}

String CPU_SerialNumber() {
  String serial;
  serial.reserve(24);
  AppendHex8(serial, Leaf(1).EAX);
  const TCpuidRegisters again = Leaf(1);
  AppendHex8(serial, again.EDX);
  AppendHex8(serial, again.ECX);
  return serial;
}

String CPU_MarketName() {
  String brand;
  brand.reserve(48);
  for (std::uint32_t leaf = kExtendedBase + 2; leaf <= kExtendedBase + 4; ++leaf) {
    const TCpuidRegisters r = Leaf(leaf);
    AppendRegisterText(brand, r.EAX);
    AppendRegisterText(brand, r.EBX);
    AppendRegisterText(brand, r.ECX);
    AppendRegisterText(brand, r.EDX);
  }
  std::size_t first = 0;
  std::size_t last = brand.size();
  while (first < last && brand[first] <= 32) ++first;
  while (last > first && brand[last - 1] <= 32) --last;
  const String trimmed = brand.substr(first, last - first);
  for (const Char c : trimmed) {
    if (c < 32) return u"unknown";
  }
  return trimmed;
}

Single CPU_Speed(std::uint32_t period) {
  if (period == 0) throw EQMXCpuIdError("CPU_Speed: the measuring period must be at least 1 ms");
  const TProcessorServices services = ProcessorServices();
  TProcessorClock& clock = *services.Clock;
  std::uint64_t c0 = 0;
  std::uint64_t c1 = 0;
  {
    RaisedPriority raised(*services.Scheduler);
    const std::uint32_t t0 = clock.TickCount();
    while (clock.TickCount() == t0) {
    }
    c0 = clock.TimeStampCounter();
    // The elapsed time as an unsigned difference, so that a tick that wraps
    // round during the wait still ends it after the period.
    while (static_cast<std::uint32_t>(clock.TickCount() - t0) < period) {
    }
    c1 = clock.TimeStampCounter();
  }
  const double cycles = static_cast<double>(c1) - static_cast<double>(c0);
  return static_cast<Single>(cycles / (1000000.0 / (1000.0 / static_cast<double>(period))));
}

Integer CPU_Count() { return static_cast<Integer>(ProcessorServices().Scheduler->ProcessorCount()); }

}  // namespace qmx

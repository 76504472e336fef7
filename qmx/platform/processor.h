// The processor and the scheduler: the CPUID instruction and the test for
// it, the time-stamp counter, a millisecond tick, the priority class of the
// process and the priority of the calling thread, and the processor count.
//
// Three small interfaces carry them, each with a Linux backend:
//   - `TCpuidSource` executes CPUID (x86-64; elsewhere it reports that the
//     instruction does not exist);
//   - `TProcessorClock` reads the time-stamp counter and the tick;
//   - `TScheduler` reads and sets the priorities and counts the processors.
// `ProcessorServices()` gives the ones in use; tests put fakes in their
// place for a scope with `TScopedProcessorServices`. The services are
// process-wide and not locked: swap them only while no other thread uses
// them.
#pragma once

#include <cstdint>

namespace qmx {

// The four registers one CPUID execution fills.
struct TCpuidRegisters {
  std::uint32_t EAX = 0;
  std::uint32_t EBX = 0;
  std::uint32_t ECX = 0;
  std::uint32_t EDX = 0;
  bool operator==(const TCpuidRegisters&) const = default;
};

class TCpuidSource {
 public:
  virtual ~TCpuidSource() = default;
  // True when the processor offers CPUID: on x86-64, when software can flip
  // bit 21 (the ID flag) of the flags register; false on other processors.
  virtual bool Supported() = 0;
  // Executes CPUID with EAX = leaf (ECX is not set: no leaf the library
  // uses reads it). Only called when Supported() is true; elsewhere it
  // gives zeros.
  virtual TCpuidRegisters Execute(std::uint32_t leaf) = 0;
};

class TProcessorClock {
 public:
  virtual ~TProcessorClock() = default;
  // The time-stamp counter (RDTSC) on x86-64; 0 where the processor has
  // none.
  virtual std::uint64_t TimeStampCounter() = 0;
  // Milliseconds of a monotonic clock as a 32-bit value, which wraps round
  // every 49.7 days: compare readings by their unsigned difference.
  virtual std::uint32_t TickCount() = 0;
};

// Process priority classes and thread priorities, as the library names
// them.
inline constexpr int kIdlePriorityClass = 0x40;
inline constexpr int kBelowNormalPriorityClass = 0x4000;
inline constexpr int kNormalPriorityClass = 0x20;
inline constexpr int kAboveNormalPriorityClass = 0x8000;
inline constexpr int kHighPriorityClass = 0x80;
inline constexpr int kRealtimePriorityClass = 0x100;
inline constexpr int kThreadPriorityNormal = 0;
inline constexpr int kThreadPriorityTimeCritical = 15;

class TScheduler {
 public:
  virtual ~TScheduler() = default;
  // The priority class of the process: one of the class constants, or
  // another value that stands for a setting between them. Whatever it
  // returns, SetProcessPriorityClass takes back to restore it exactly.
  virtual int ProcessPriorityClass() = 0;
  // Sets the class; false (and nothing changed) when the system refuses,
  // as it does to raise the priority without the privilege.
  virtual bool SetProcessPriorityClass(int priorityClass) = 0;
  // The priority of the calling thread, with the same guarantee as
  // ProcessPriorityClass.
  virtual int ThreadPriority() = 0;
  // Sets it; false (and nothing changed) when the system refuses.
  virtual bool SetThreadPriority(int priority) = 0;
  // The number of logical processors online (at least 1).
  virtual int ProcessorCount() = 0;
};

// The services in use; never null.
struct TProcessorServices {
  TCpuidSource* Cpuid;
  TProcessorClock* Clock;
  TScheduler* Scheduler;
};
TProcessorServices ProcessorServices();

// The Linux backends, for tests that want the real thing beside a fake.
TCpuidSource& HostCpuidSource();
TProcessorClock& HostProcessorClock();
TScheduler& HostScheduler();

// Puts the given services in place for its lifetime (a null pointer keeps
// the one in use) and restores the previous ones when it goes.
class TScopedProcessorServices {
 public:
  TScopedProcessorServices(TCpuidSource* cpuid, TProcessorClock* clock, TScheduler* scheduler);
  ~TScopedProcessorServices();
  TScopedProcessorServices(const TScopedProcessorServices&) = delete;
  TScopedProcessorServices& operator=(const TScopedProcessorServices&) = delete;

 private:
  TProcessorServices saved_;
};

}  // namespace qmx

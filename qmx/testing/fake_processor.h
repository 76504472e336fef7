// Fakes of the platform's processor services for tests: a CPUID source
// answering from a table, a clock whose time moves on a fixed step with
// every tick reading, and a scheduler that records what is asked of it.
// Put them in place with TScopedProcessorServices.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "qmx/platform/processor.h"

namespace qmx::testing {

// Answers CPUID from `leaves`; a leaf missing from the table gives zeros.
// Every execution is logged.
class FakeCpuidSource : public TCpuidSource {
 public:
  bool supported = true;
  std::map<std::uint32_t, TCpuidRegisters> leaves;
  std::vector<std::uint32_t> executed;

  bool Supported() override { return supported; }
  TCpuidRegisters Execute(std::uint32_t leaf) override {
    executed.push_back(leaf);
    const auto it = leaves.find(leaf);
    return it == leaves.end() ? TCpuidRegisters{} : it->second;
  }
};

// A shared record of what the fakes were asked, in order.
using CallLog = std::vector<std::string>;

// Time moves `microsPerTickRead` with every TickCount call and stands still
// otherwise. The tick is `tickStart` plus the elapsed whole milliseconds
// (wrapping round at 2^32); the counter is `counterStart` plus
// `cyclesPerMicro` per elapsed microsecond. Counter readings are logged as
// "counter"; with `failOnCounterRead` set, the n-th reading (1-based)
// throws std::runtime_error.
class FakeProcessorClock : public TProcessorClock {
 public:
  explicit FakeProcessorClock(CallLog* log = nullptr) : log_(log) {}

  std::uint32_t tickStart = 0;
  std::uint64_t microsPerTickRead = 1000;
  std::uint64_t counterStart = 0;
  std::uint64_t cyclesPerMicro = 1000;
  int failOnCounterRead = 0;
  std::uint64_t elapsedMicros = 0;
  int tickReads = 0;

  std::uint32_t TickCount() override {
    ++tickReads;
    elapsedMicros += microsPerTickRead;
    return static_cast<std::uint32_t>(tickStart + elapsedMicros / 1000);
  }
  std::uint64_t TimeStampCounter() override {
    if (log_ != nullptr) log_->push_back("counter");
    if (++counterReads_ == failOnCounterRead) throw std::runtime_error("counter failed");
    return counterStart + elapsedMicros * cyclesPerMicro;
  }

 private:
  CallLog* log_;
  int counterReads_ = 0;
};

// Holds a class and a thread priority and logs every call ("get class",
// "set class 256", "get thread", "set thread 15"). Setting a value listed
// in `refusedClasses` or `refusedThreadPriorities` fails and changes
// nothing.
class RecordingScheduler : public TScheduler {
 public:
  explicit RecordingScheduler(CallLog* log) : log_(log) {}

  int priorityClass = kNormalPriorityClass;
  int threadPriority = kThreadPriorityNormal;
  int processors = 1;
  std::vector<int> refusedClasses;
  std::vector<int> refusedThreadPriorities;

  int ProcessPriorityClass() override {
    log_->push_back("get class");
    return priorityClass;
  }
  bool SetProcessPriorityClass(int value) override {
    log_->push_back("set class " + std::to_string(value));
    for (int r : refusedClasses) {
      if (r == value) return false;
    }
    priorityClass = value;
    return true;
  }
  int ThreadPriority() override {
    log_->push_back("get thread");
    return threadPriority;
  }
  bool SetThreadPriority(int value) override {
    log_->push_back("set thread " + std::to_string(value));
    for (int r : refusedThreadPriorities) {
      if (r == value) return false;
    }
    threadPriority = value;
    return true;
  }
  int ProcessorCount() override { return processors; }

 private:
  CallLog* log_;
};

}  // namespace qmx::testing

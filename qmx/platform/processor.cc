#include "qmx/platform/processor.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace qmx {

namespace {

// ---- CPUID ------------------------------------------------------------------

class LinuxCpuid final : public TCpuidSource {
 public:
  bool Supported() override {
#if defined(__x86_64__)
    // Flip the ID flag (bit 21) and see whether it stays flipped; the
    // original flags are put back afterwards. The stack pointer steps over
    // the red zone first, where the compiler may keep locals of this
    // function, since pushes would overwrite it.
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    asm volatile(
        "subq $128, %%rsp\n\t"
        "pushfq\n\t"
        "pushfq\n\t"
        "popq %0\n\t"
        "movq %0, %1\n\t"
        "xorq $0x200000, %1\n\t"
        "pushq %1\n\t"
        "popfq\n\t"
        "pushfq\n\t"
        "popq %1\n\t"
        "popfq\n\t"
        "addq $128, %%rsp\n\t"
        : "=&r"(before), "=&r"(after)
        :
        : "cc", "memory");
    return ((before ^ after) & 0x200000u) != 0;
#else
    return false;
#endif
  }

  TCpuidRegisters Execute(std::uint32_t leaf) override {
    TCpuidRegisters r;
#if defined(__x86_64__)
    __cpuid(leaf, r.EAX, r.EBX, r.ECX, r.EDX);
#else
    (void)leaf;
#endif
    return r;
  }
};

// ---- Clocks -------------------------------------------------------------------

class LinuxClock final : public TProcessorClock {
 public:
  std::uint64_t TimeStampCounter() override {
#if defined(__x86_64__)
    return __rdtsc();
#else
    return 0;
#endif
  }

  std::uint32_t TickCount() override {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);  // wraps as the tick is meant to
  }
};

// ---- Priorities -------------------------------------------------------------------

// The classes stand for these nice values. The kernel keeps the nice value
// per thread, so the class is the calling thread's nice value, which is the
// one that matters to a measurement on that thread.
struct ClassNice {
  int priorityClass;
  int nice;
};
constexpr ClassNice kClassNice[] = {
    {kIdlePriorityClass, 19},     {kBelowNormalPriorityClass, 10}, {kNormalPriorityClass, 0},
    {kAboveNormalPriorityClass, -5}, {kHighPriorityClass, -10},      {kRealtimePriorityClass, -20},
};

// A nice value that no class stands for is reported as kOtherNice + (nice +
// 20), so that it can be restored exactly.
constexpr int kOtherNice = 0x10000;
// A thread scheduling that is neither the normal one nor time-critical is
// reported as kOtherThread + policy * 256 + priority.
constexpr int kOtherThread = 0x20000;

class LinuxScheduler final : public TScheduler {
 public:
  int ProcessPriorityClass() override {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (nice == -1 && errno != 0) return kNormalPriorityClass;
    for (const ClassNice& c : kClassNice) {
      if (c.nice == nice) return c.priorityClass;
    }
    return kOtherNice + (nice + 20);
  }

  bool SetProcessPriorityClass(int priorityClass) override {
    int nice = 0;
    bool known = false;
    for (const ClassNice& c : kClassNice) {
      if (c.priorityClass == priorityClass) {
        nice = c.nice;
        known = true;
      }
    }
    if (!known) {
      if (priorityClass < kOtherNice || priorityClass > kOtherNice + 39) return false;
      nice = priorityClass - kOtherNice - 20;
    }
    return setpriority(PRIO_PROCESS, 0, nice) == 0;
  }

  int ThreadPriority() override {
    int policy = 0;
    struct sched_param param {};
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) return kThreadPriorityNormal;
    if (policy == SCHED_OTHER && param.sched_priority == 0) return kThreadPriorityNormal;
    if (policy == SCHED_FIFO && param.sched_priority == sched_get_priority_max(SCHED_FIFO)) {
      return kThreadPriorityTimeCritical;
    }
    return kOtherThread + policy * 256 + (param.sched_priority & 255);
  }

  bool SetThreadPriority(int priority) override {
    int policy = SCHED_OTHER;
    struct sched_param param {};
    if (priority == kThreadPriorityTimeCritical) {
      policy = SCHED_FIFO;
      param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    } else if (priority == kThreadPriorityNormal) {
      policy = SCHED_OTHER;
    } else if (priority >= kOtherThread && priority < kOtherThread + 256 * 16) {
      policy = (priority - kOtherThread) / 256;
      param.sched_priority = (priority - kOtherThread) % 256;
    } else {
      return false;  // the finer steps between normal and time-critical are not offered
    }
    return pthread_setschedparam(pthread_self(), policy, &param) == 0;
  }

  int ProcessorCount() override {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : static_cast<int>(n);
  }
};

LinuxCpuid hostCpuid;
LinuxClock hostClock;
LinuxScheduler hostScheduler;

TProcessorServices current{&hostCpuid, &hostClock, &hostScheduler};

}  // namespace

TProcessorServices ProcessorServices() { return current; }

TCpuidSource& HostCpuidSource() { return hostCpuid; }
TProcessorClock& HostProcessorClock() { return hostClock; }
TScheduler& HostScheduler() { return hostScheduler; }

TScopedProcessorServices::TScopedProcessorServices(TCpuidSource* cpuid, TProcessorClock* clock,
                                                   TScheduler* scheduler)
    : saved_(current) {
  if (cpuid != nullptr) current.Cpuid = cpuid;
  if (clock != nullptr) current.Clock = clock;
  if (scheduler != nullptr) current.Scheduler = scheduler;
}

TScopedProcessorServices::~TScopedProcessorServices() { current = saved_; }

}  // namespace qmx

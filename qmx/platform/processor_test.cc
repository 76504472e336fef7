#include "qmx/testing/test_support.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <thread>

#include "qmx/platform/processor.h"
#include "qmx/testing/fake_processor.h"

namespace qmx {
namespace {

// Runs `body` on a thread of its own: the kernel keeps nice values and
// scheduling per thread, so what a test changes there goes with the thread.
void OnOwnThread(const std::function<void()>& body) { std::thread(body).join(); }

int Nice() {
  errno = 0;
  return getpriority(PRIO_PROCESS, 0);
}

TEST(HostProcessor, CpuidExistsOnX86Only) {
#if defined(__x86_64__)
  EXPECT_TRUE(HostCpuidSource().Supported());
  // Leaf 0 names a highest standard leaf of at least 1 on every processor
  // that runs 64-bit code.
  EXPECT_GE(HostCpuidSource().Execute(0).EAX, 1u);
#else
  EXPECT_FALSE(HostCpuidSource().Supported());
#endif
}

TEST(HostProcessor, TickAndCounterMoveForward) {
  TProcessorClock& clock = HostProcessorClock();
  const std::uint32_t t0 = clock.TickCount();
  const std::uint64_t c0 = clock.TimeStampCounter();
  std::uint32_t t1 = t0;
  while (static_cast<std::uint32_t>(t1 - t0) < 3) t1 = clock.TickCount();
  EXPECT_LT(static_cast<std::uint32_t>(t1 - t0), 1000u);
#if defined(__x86_64__)
  EXPECT_GT(clock.TimeStampCounter(), c0);
#else
  EXPECT_EQ(c0, 0u);
#endif
}

TEST(HostProcessor, ClassesMapToNiceValuesAndBack) {
  OnOwnThread([] {
    TScheduler& s = HostScheduler();
    ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 0), 0) << "a new thread starts at the process's nice value";
    EXPECT_EQ(s.ProcessPriorityClass(), kNormalPriorityClass);
    // Lowering the priority is always allowed.
    ASSERT_TRUE(s.SetProcessPriorityClass(kBelowNormalPriorityClass));
    EXPECT_EQ(Nice(), 10);
    EXPECT_EQ(s.ProcessPriorityClass(), kBelowNormalPriorityClass);
    // A nice value between the classes is reported so that it comes back
    // exactly.
    ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 13), 0);
    const int between = s.ProcessPriorityClass();
    EXPECT_NE(between, kBelowNormalPriorityClass);
    EXPECT_NE(between, kIdlePriorityClass);
    ASSERT_TRUE(s.SetProcessPriorityClass(kIdlePriorityClass));
    EXPECT_EQ(Nice(), 19);
    // Going back up needs the privilege; without it nothing changes.
    if (s.SetProcessPriorityClass(between)) {
      EXPECT_EQ(Nice(), 13);
    } else {
      EXPECT_EQ(Nice(), 19);
    }
    EXPECT_FALSE(s.SetProcessPriorityClass(12345));
  });
}

TEST(HostProcessor, ThreadPriorityRisesWhereAllowedAndComesBack) {
  OnOwnThread([] {
    TScheduler& s = HostScheduler();
    const int before = s.ThreadPriority();
    EXPECT_EQ(before, kThreadPriorityNormal);
    if (s.SetThreadPriority(kThreadPriorityTimeCritical)) {
      EXPECT_EQ(s.ThreadPriority(), kThreadPriorityTimeCritical);
      int policy = -1;
      sched_param param{};
      ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &param), 0);
      EXPECT_EQ(policy, SCHED_FIFO);
      ASSERT_TRUE(s.SetThreadPriority(before));
    }
    EXPECT_EQ(s.ThreadPriority(), before);
    int policy = -1;
    sched_param param{};
    ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &param), 0);
    EXPECT_EQ(policy, SCHED_OTHER);
    EXPECT_FALSE(s.SetThreadPriority(2));  // the steps in between are not offered
  });
}

TEST(HostProcessor, CountsTheOnlineProcessors) {
  EXPECT_EQ(HostScheduler().ProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_GE(HostScheduler().ProcessorCount(), 1);
}

TEST(ProcessorServices, ScopesSwapAndRestoreEachService) {
  const TProcessorServices host = ProcessorServices();
  EXPECT_EQ(host.Cpuid, &HostCpuidSource());
  EXPECT_EQ(host.Clock, &HostProcessorClock());
  EXPECT_EQ(host.Scheduler, &HostScheduler());
  testing::FakeCpuidSource cpu;
  testing::FakeProcessorClock clock;
  {
    TScopedProcessorServices outer(&cpu, nullptr, nullptr);
    EXPECT_EQ(ProcessorServices().Cpuid, &cpu);
    EXPECT_EQ(ProcessorServices().Clock, host.Clock);
    {
      TScopedProcessorServices inner(nullptr, &clock, nullptr);
      EXPECT_EQ(ProcessorServices().Cpuid, &cpu);
      EXPECT_EQ(ProcessorServices().Clock, &clock);
    }
    EXPECT_EQ(ProcessorServices().Clock, host.Clock);
  }
  EXPECT_EQ(ProcessorServices().Cpuid, host.Cpuid);
}

}  // namespace
}  // namespace qmx

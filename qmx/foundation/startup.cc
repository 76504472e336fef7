#include "qmx/foundation/startup.h"

#include <mutex>

#include "qmx/foundation/status.h"

namespace qmx {

// The status variables live with the start-up sequence, so that a static link
// that uses them also links the constructor below.
constinit Double ProcStat = 0;
constinit Double LastProcStat = 0;
constinit Boolean AbortMathProc = false;
FeedBackProcType MathFeedBackProc;

namespace detail {
constinit std::atomic<bool> gLibraryStarted{false};
}  // namespace detail

namespace {

constinit std::array<std::string_view, kModuleNames.size()> gStarted{};
constinit std::size_t gStartedCount = 0;

void StartQmxBase() { ProcStat = 0; }

struct ModuleStart {
  std::string_view name;
  void (*start)();
};

// The start-up order; modules without work have no function.
constexpr std::array<ModuleStart, kModuleNames.size()> kModules = {{
    {kModuleNames[0], nullptr},
    {kModuleNames[1], &StartQmxBase},
    {kModuleNames[2], nullptr},
    {kModuleNames[3], &detail::StartModuleStringl},
    {kModuleNames[4], nullptr},
    {kModuleNames[5], nullptr},
    {kModuleNames[6], nullptr},
    {kModuleNames[7], nullptr},
    {kModuleNames[8], nullptr},
}};

std::once_flag gStartOnce;

}  // namespace

void StartLibrary() {
  std::call_once(gStartOnce, [] {
    for (const ModuleStart& m : kModules) {
      if (m.start != nullptr) m.start();
      gStarted[gStartedCount++] = m.name;
    }
    detail::gLibraryStarted.store(true, std::memory_order_release);
  });
}

std::span<const std::string_view> StartedModules() {
  return std::span<const std::string_view>(gStarted.data(), gStartedCount);
}

namespace {
// Runs when the library is loaded, ahead of the ordinary static initialisers
// of the process (priority 101 is the first one open to programs).
[[gnu::constructor(101)]] void StartAtLoad() { StartLibrary(); }
}  // namespace

}  // namespace qmx

// Module start-up.
//
// The library is made of nine modules that start once per process, in a
// fixed order, when the library is loaded: QMX_univconst, QMX_qmxbase,
// QMX_qmxcolors, QMX_stringl, QMX_streams, QMX_htmlsupport, QMX_dstruct,
// QMX_cpuid, QMX_filesys. Only two do work: QMX_qmxbase sets ProcStat to 0
// and QMX_stringl seeds the character scrambler. The sequence runs from one
// load-time constructor that precedes every ordinary static initialiser of
// the process, so client code never sees the library unstarted; functions
// that depend on start-up state also call EnsureLibraryStarted(), which makes
// the order hold even in a static link where the constructor was not
// pulled in. Shutdown has no work: every table is static data.
#pragma once

#include <array>
#include <atomic>
#include <span>
#include <string_view>

namespace qmx {

inline constexpr std::array<std::string_view, 9> kModuleNames = {
    "QMX_univconst", "QMX_qmxbase", "QMX_qmxcolors", "QMX_stringl", "QMX_streams",
    "QMX_htmlsupport", "QMX_dstruct", "QMX_cpuid", "QMX_filesys"};

// Starts every module once, in order; later calls return at once.
// Thread-safe.
void StartLibrary();

// The modules in the order they were started (all nine after start-up).
std::span<const std::string_view> StartedModules();

namespace detail {
extern std::atomic<bool> gLibraryStarted;

// Start-up work of the modules above the foundation; each is defined in its
// own subsystem.
void StartModuleStringl();
}  // namespace detail

inline bool LibraryStarted() { return detail::gLibraryStarted.load(std::memory_order_acquire); }

// Cheap check for code that relies on start-up state.
inline void EnsureLibraryStarted() {
  if (!LibraryStarted()) StartLibrary();
}

}  // namespace qmx

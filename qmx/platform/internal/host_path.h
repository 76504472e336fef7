// The one place where a file name of the library becomes a host path. Text
// files, file streams and the file operations all go through it, so that a
// drive-letter path model can be put in front of the host in one step.
#pragma once

#include <string>

#include "qmx/platform/string.h"

namespace qmx::detail {

// For now a file name is a host path in UTF-16; the host takes UTF-8.
inline std::string HostPathOf(StringView name) { return ToUtf8(name); }

}  // namespace qmx::detail

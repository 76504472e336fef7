// Start-up work of the string module: the scrambling tables are built from
// the default seed, so they are defined before any call.
#include "qmx/foundation/startup.h"
#include "qmx/strings/scramble.h"

namespace qmx::detail {

void StartModuleStringl() { InitScramble(kDefaultScrambleSeed); }

}  // namespace qmx::detail

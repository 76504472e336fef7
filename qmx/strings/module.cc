// Start-up work of the string module.
#include "qmx/foundation/startup.h"

namespace qmx::detail {

void StartModuleStringl() {}

}  // namespace qmx::detail

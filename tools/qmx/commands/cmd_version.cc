// qmx version: the library's name, version and start-up state.
#include <ostream>

#include "qmx/foundation/startup.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Any argument at all is a usage error with status 2.
int RunVersion(const Args& args, std::ostream& out, std::ostream& err) {
  if (!args.empty()) {
    err << "qmx version: takes no arguments (see qmx version --help)\n";
    return 2;
  }
  // The same line that qmx --version prints, followed by the list of started modules.
  out << "QMX BasePack " << QMX_VERSION << "\n";
  out << "modules started:";
  // Each name is preceded by a blank; with no started modules the line is just "modules started:".
  for (std::string_view m : StartedModules()) out << " " << m;
  out << "\n";
  return 0;
}

}  // namespace

QMX_COMMAND("version", "print the library's version and its started modules",
            "usage: qmx version\n\nPrints the version of the library and the modules it started,\n"
            "in start-up order.\n",
            &RunVersion);

}  // namespace qmx::tool

// qmx: the library's command-line program.
#include <algorithm>
#include <iostream>

#include "qmx/qmx.h"  // the program also proves that the umbrella header compiles
#include "tools/qmx/command.h"

namespace qmx::tool {

std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

std::vector<TourStep>& TourSteps() {
  static std::vector<TourStep> steps;
  return steps;
}

bool WantsHelp(const Args& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

namespace {

void PrintUsage(std::ostream& os) {
  os << "usage: qmx COMMAND [ARGS...]\n"
        "       qmx COMMAND --help\n\n"
        "commands:\n";
  std::vector<Command> sorted = Commands();
  std::sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
  for (const Command& c : sorted) {
    os << "  " << c.name << std::string(c.name.size() < 10 ? 10 - c.name.size() : 1, ' ') << c.summary << "\n";
  }
}

}  // namespace
}  // namespace qmx::tool

int main(int argc, char** argv) {
  using namespace qmx::tool;
  if (argc < 2) {
    PrintUsage(std::cerr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(std::cout);
    return 0;
  }
  Args args(argv + 2, argv + argc);
  for (const Command& c : Commands()) {
    if (c.name != name) continue;
    if (WantsHelp(args)) {
      std::cout << c.usage;
      return 0;
    }
    try {
      return c.run(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
      std::cerr << "qmx " << name << ": " << e.what() << "\n";
      return 1;
    }
  }
  std::cerr << "qmx: unknown command '" << name << "'\n\n";
  PrintUsage(std::cerr);
  return 2;
}

// qmx: the library's command-line program.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>

#include "qmx/qmx.h"  // the program also proves that the umbrella header compiles
#include "tools/qmx/shared/arguments.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {

// A function-local static, so the static registrations of other files can push into it whatever
// order their initializers run in.
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

std::vector<TourStep>& TourSteps() {
  static std::vector<TourStep> steps;
  return steps;
}

bool WantsHelp(const Args& args, const std::vector<std::string_view>& valueOptions) {
  return HelpWanted(args, valueOptions);
}

// Loops until count bytes are read or the input ends, so short reads from a pipe do not cut a
// block short. Each read(2) asks for at most 1 << 30 bytes. An EINTR is retried, and a read of 0
// ends the input.
std::int64_t StandardInput::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  auto* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1 << 30));
    const ssize_t got = ::read(STDIN_FILENO, out + done, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EReadError(u"Cannot read standard input. " + FromUtf8(std::strerror(errno)));
    }
    if (got == 0) break;
    done += got;
  }
  // Kept for Seek(0, soFromCurrent), the only seek that succeeds.
  position_ += done;
  return done;
}

// Checked in this order: std::bad_alloc, std::filesystem::filesystem_error, the library's own
// Exception, and then anything else.
std::string DescribeError(const std::exception& e, const std::string& input) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
    return input.empty() ? "out of memory" : "out of memory while reading " + input;
  }
  if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
    // A filesystem_error without a path falls back to `input`; with neither, only the reason is
    // shown.
    const std::string path = fs->path1().empty() ? input : fs->path1().string();
    return (path.empty() ? std::string() : path + ": ") + fs->code().message();
  }
  if (dynamic_cast<const Exception*>(&e) != nullptr) return e.what();
  // Any other exception of the C++ library: its text is no sentence for a
  // user, so only say where it happened.
  return input.empty() ? "internal error" : "cannot process " + input;
}

namespace {

void PrintUsage(std::ostream& os) {
  os << "usage: qmx COMMAND [ARGS...]\n"
        "       qmx COMMAND --help\n"
        "       qmx help COMMAND\n"
        "       qmx --version\n\n"
        "commands:\n";
  // Sorts a copy, so the registration order in Commands() is left as it is.
  std::vector<Command> sorted = Commands();
  std::sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
  for (const Command& c : sorted) {
    // Pads names to a column of 10: "textfile" gets 2 blanks, and a name of 10 or more characters
    // gets 1.
    os << "  " << c.name << std::string(c.name.size() < 10 ? 10 - c.name.size() : 1, ' ') << c.summary << "\n";
  }
}

// A linear search; if a name were registered twice, the first registration wins.
const Command* FindCommand(std::string_view name) {
  for (const Command& c : Commands()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

int UnknownCommand(const std::string& name) {
  std::cerr << "qmx: unknown command '" << name << "'\n\n";
  PrintUsage(std::cerr);
  return 2;
}

// Everything the program wrote goes out here, in one place: a command whose
// output was lost (a full disk, a closed pipe) fails, whatever it returned.
int FinishOutput(const std::string& name, int status) {
  // errno is cleared so that a failure whose flush sets no errno is reported as EIO, not with a
  // stale reason.
  errno = 0;
  std::cout.flush();
  const bool streamOk = static_cast<bool>(std::cout);
  // Checks both the C++ stream state and the stdio buffer, because output can fail in either
  // layer.
  const bool fileOk = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  if (streamOk && fileOk) return status;
  const int reason = errno != 0 ? errno : EIO;
  std::cerr << "qmx" << (name.empty() ? "" : " " + name) << ": write error: " << std::strerror(reason) << "\n";
  return 1;
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(std::cerr);
    return 2;
  }
  const std::string name = argv[1];
  Args args(argv + 2, argv + argc);
  if (name == "--help" || name == "-h" || name == "help") {
    if (args.empty()) {
      PrintUsage(std::cout);
      return FinishOutput("", 0);
    }
    // A command is looked up only when exactly one name follows help; more names are rejected just
    // below.
    const Command* c = args.size() == 1 ? FindCommand(args[0]) : nullptr;
    if (args.size() > 1) {
      std::cerr << "qmx help: one COMMAND at most (see qmx --help)\n";
      return 2;
    }
    if (c == nullptr) return UnknownCommand(args[0]);
    std::cout << c->usage;
    return FinishOutput(args[0], 0);
  }
  if (name == "--version") {
    if (!args.empty()) {
      std::cerr << "qmx --version: takes no arguments\n";
      return 2;
    }
    std::cout << "QMX BasePack " << QMX_VERSION << "\n";
    return FinishOutput("", 0);
  }
  const Command* c = FindCommand(name);
  if (c == nullptr) return UnknownCommand(name);
  // The command's value options are used here so that a value such as "-h" after such an option is
  // not taken for a help request.
  if (WantsHelp(args, c->valueOptions)) {
    std::cout << c->usage;
    return FinishOutput(name, 0);
  }
  // Stays 1 if the command throws before returning a status.
  int status = 1;
  try {
    status = c->run(args, std::cout, std::cerr);
  } catch (const EWriteError& e) {
    // Lost output is reported once, by FinishOutput, with the system's reason.
    if (std::cout) std::cerr << "qmx " << name << ": " << DescribeError(e) << "\n";
    status = 1;
  } catch (const std::exception& e) {
    std::cerr << "qmx " << name << ": " << DescribeError(e) << "\n";
    status = 1;
  }
  // The command's output is checked whether it returned or threw.
  return FinishOutput(name, status);
}

}  // namespace
}  // namespace qmx::tool

int main(int argc, char** argv) { return qmx::tool::Run(argc, argv); }

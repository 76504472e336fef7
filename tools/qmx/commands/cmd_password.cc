// qmx password: invents pronounceable passwords.
#include <charconv>
#include <ostream>
#include <string>

#include "qmx/filesys/password.h"
#include "tools/qmx/shared/arguments.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Succeeds only when the whole text is a number within low..high. from_chars leaves value
// unchanged when parsing fails, and a parsed number out of range still fails the check.
bool ReadCount(const std::string& text, int low, int high, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// -n and --count take a value; --mixed and --symbols are flags.
constexpr Option kOptions[] = {{"-n", true}, {"--count", true}, {"--mixed", false}, {"--symbols", false}};

int RunPassword(const Args& args, std::ostream& out, std::ostream& err) {
  int length = 10, count = 1;
  bool mixed = false, symbols = false;
  try {
    const ParsedArguments parsed = ReadArguments("password", args, kOptions);
    if (!parsed.operands.empty()) {
      throw BadArgument{"unexpected argument '" + parsed.operands[0] + "' (see qmx password --help)"};
    }
    // Each option is tested against all four names, and options apply in the order given, so the
    // last -n or --count wins.
    for (const auto& [a, value] : parsed.options) {
      if (a == "--mixed") mixed = true;
      if (a == "--symbols") symbols = true;
      // Here -n is bounded only to plus or minus 1000000, and the value is passed as given to
      // InventPassword.
      if (a == "-n" && !ReadCount(value, -1000000, 1000000, length)) {
        throw BadArgument{"-n takes a whole number, not '" + value + "'"};
      }
      if (a == "--count" && !ReadCount(value, 0, 1000000, count)) {
        throw BadArgument{"--count takes a whole number from 0 to 1000000, not '" + value + "'"};
      }
    }
  } catch (const BadArgument& e) {
    err << "qmx password: " << e.message << "\n";
    return 2;
  }
  // A count of 0 prints nothing and still exits 0. Each password comes from its own InventPassword
  // call.
  for (int k = 0; k < count; ++k) out << ToUtf8(InventPassword(length, mixed, symbols)) << '\n';
  return 0;
}

}  // namespace

QMX_COMMAND("password", "invent pronounceable passwords",
            "usage: qmx password [-n LENGTH] [--mixed] [--symbols] [--count K]\n\n"
            "Writes K passwords (default 1), one per line. A password alternates\n"
            "consonants and vowels in lower case and carries two digits after its\n"
            "sixth letter (or at its end); LENGTH (default 10) is limited to 4..14.\n"
            "  --mixed    each letter becomes upper case with probability 1/2\n"
            "  --symbols  each character becomes one of _!$%#= or a digit with\n"
            "             probability 1/5\n"
            "Every choice comes from the system's secure random source.\n\n"
            "Exits 2 on a usage error.\n",
            &RunPassword, ValueOptionsOf(kOptions));

}  // namespace qmx::tool

// qmx password: invents pronounceable passwords.
#include <charconv>
#include <ostream>
#include <string>

#include "qmx/filesys/password.h"
#include "tools/qmx/command.h"

namespace qmx::tool {
namespace {

// Succeeds only when the whole text is a decimal integer within low..high inclusive. "12" passes,
// while "12x" fails because the parse stops before the end; from_chars also rejects a leading '+'.
bool ReadCount(const std::string& text, int low, int high, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

int RunPassword(const Args& args, std::ostream& out, std::ostream& err) {
  int length = 10, count = 1;
  bool mixed = false, symbols = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--mixed") {
      mixed = true;
    } else if (a == "--symbols") {
      symbols = true;
    } else if ((a == "-n" || a == "--count") && i + 1 < args.size()) {
      // -n takes any value up to a million either way and passes it on unchanged to
      // InventPassword. --count must be 0..1000000.
      const bool ok = a == "-n" ? ReadCount(args[++i], -1000000, 1000000, length)
                                : ReadCount(args[++i], 0, 1000000, count);
      if (!ok) {
        // Only the --count message names its range, because -n has no range of its own here.
        err << "qmx password: " << a << " takes a whole number" << (a == "-n" ? "" : " from 0 to 1000000")
            << ", not '" << args[i] << "'\n";
        return 2;
      }
    } else {
      err << "qmx password: unexpected argument '" << a << "' (see qmx password --help)\n";
      return 2;
    }
  }
  // A count of 0 prints nothing and still exits 0.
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
            &RunPassword);

}  // namespace qmx::tool

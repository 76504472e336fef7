// Reading the program's command-line arguments.
//
// Every command reads its arguments by one rule: an argument that starts
// with "-" (and is more than "-") is an option, wherever it stands, until
// "--", after which every argument is an operand; the argument after an
// option that takes a value is that value, whatever it looks like ("--caption
// -h" is the caption "-h", "-n --help" a bad number). One-letter options
// without a value may be bundled ("-in" is "-i -n"). "-h" and "--help" ask
// for the command's help only where an option may stand. Numbers whose whole
// token must be read, and the error a bad argument raises (the command turns
// it into a message and exit status 2), are here too.
#pragma once

#include <charconv>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qmx/foundation/types.h"
#include "qmx/platform/conversions.h"
#include "qmx/platform/string.h"

namespace qmx::tool {

struct BadArgument {
  std::string message;
};

// An option a command knows: its spelling ("--out", "-n") and whether the
// next argument is its value.
struct Option {
  std::string_view name;
  bool takesValue = false;
};

// The options and operands of a command line, in the order given.
struct ParsedArguments {
  std::vector<std::pair<std::string_view, std::string>> options;  // name, value ("" for a flag)
  std::vector<std::string> operands;

  bool Has(std::string_view name) const {
    for (const auto& o : options) {
      if (o.first == name) return true;
    }
    return false;
  }
  // The value of the last `name` given, or `fallback` when it is not given.
  std::string Last(std::string_view name, std::string fallback = {}) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
      if (it->first == name) return it->second;
    }
    return fallback;
  }
};

namespace detail {

inline const Option* FindOption(std::span<const Option> known, std::string_view name) {
  for (const Option& o : known) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

inline bool LooksLikeOption(std::string_view a) { return a.size() > 1 && a[0] == '-'; }

// "-abc" as the one-letter flags -a -b -c when each of them is known and
// takes no value; empty otherwise.
inline std::vector<const Option*> Bundle(std::span<const Option> known, std::string_view a) {
  std::vector<const Option*> flags;
  if (a.size() < 3 || a[1] == '-') return flags;
  for (std::size_t i = 1; i < a.size(); ++i) {
    const char letter[2] = {'-', a[i]};
    const Option* o = FindOption(known, std::string_view(letter, 2));
    if (o == nullptr || o->takesValue) return {};
    flags.push_back(o);
  }
  return flags;
}

}  // namespace detail

// Reads args[from...] by the rule above against the options `known`.
// Raises BadArgument for an option that is not known or lacks its value;
// `command` names the command in that message.
inline ParsedArguments ReadArguments(std::string_view command, const std::vector<std::string>& args,
                                     std::span<const Option> known, std::size_t from = 0) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded || !detail::LooksLikeOption(a)) {
      parsed.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (const Option* o = detail::FindOption(known, a)) {
      if (!o->takesValue) {
        parsed.options.emplace_back(o->name, std::string());
      } else if (i + 1 < args.size()) {
        parsed.options.emplace_back(o->name, args[++i]);
      } else {
        throw BadArgument{"option " + a + " needs a value (see qmx " + std::string(command) + " --help)"};
      }
      continue;
    }
    const std::vector<const Option*> flags = detail::Bundle(known, a);
    if (flags.empty()) throw BadArgument{"unknown option '" + a + "' (see qmx " + std::string(command) + " --help)"};
    for (const Option* o : flags) parsed.options.emplace_back(o->name, std::string());
  }
  return parsed;
}

// True when "-h" or "--help" stands where an option may stand: before "--"
// and not as the value of one of the options in `valueOptions`.
inline bool HelpWanted(const std::vector<std::string>& args, std::span<const std::string_view> valueOptions) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") return false;
    if (a == "--help" || a == "-h") return true;
    for (std::string_view v : valueOptions) {
      if (a == v) {
        ++i;  // its value is no option
        break;
      }
    }
  }
  return false;
}

// The names of the options in `known` that take a value (what the program
// needs to see help requests as the command itself will).
inline std::vector<std::string_view> ValueOptionsOf(std::span<const Option> known) {
  std::vector<std::string_view> names;
  for (const Option& o : known) {
    if (o.takesValue) names.push_back(o.name);
  }
  return names;
}

// A whole number with an optional sign ("+12", "-3"); raises BadArgument
// naming `what` otherwise.
inline Integer ParseInteger(const std::string& token, const std::string& what) {
  const char* first = token.data();
  const char* last = token.data() + token.size();
  if (first != last && *first == '+') ++first;
  Integer v = 0;
  const auto r = std::from_chars(first, last, v);
  if (first == last || r.ec != std::errc() || r.ptr != last) {
    throw BadArgument{"bad integer '" + token + "' for " + what};
  }
  return v;
}

// A floating-point number in the library's general format.
inline double ParseDouble(const std::string& token, const std::string& what) {
  double v = 0;
  if (!TryStrToFloat(FromUtf8(token), v)) throw BadArgument{"bad number '" + token + "' for " + what};
  return v;
}

}  // namespace qmx::tool

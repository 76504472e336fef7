// qmx format: the number formatters of the string library on values given
// on the command line, one result per line, blanks kept.
#include <algorithm>
#include <charconv>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "qmx/platform/string.h"
#include "qmx/strings/format.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

// Shown after the "no function given" message and, through the registration below, as the
// command's help.
constexpr const char* kUsage =
    "usage: qmx format FUNCTION ARGS... [FUNCTION ARGS...]\n"
    "\n"
    "Calls the formatters with the arguments given and prints each result on a\n"
    "line of its own, exactly as returned (leading and trailing blanks kept).\n"
    "Several calls may follow each other on one command line.\n"
    "\n"
    "functions:\n"
    "  strff X W D                 X in a field of width |W| with D decimals;\n"
    "                              D = -2 gives the exponent form, W < 0 zero fill\n"
    "  strffForcePlus X W D        as strff, with a \"+\" for X >= 0\n"
    "  FormatData X W D            fixed with D decimals (0..8) while X fits,\n"
    "                              otherwise the exponent form of width W + 6\n"
    "  SigDigStr X W S [strip]     X with S significant digits in a field of\n"
    "                              width W; \"strip\" removes the blanks\n"
    "  AutoFormatData X N [comma]  X with N significant digits (2..16), no blanks;\n"
    "                              \"comma\" writes \",\" for \".\"\n"
    "  TimeString SECONDS FORMAT   a duration as clock text; for 3723.456 seconds\n"
    "                              FORMAT 0 gives \"01:02:03.45\", 1 \"01:02:03\",\n"
    "                              2 \" 1h02\", 3 \" 1h02'03\"\", 4 \"01:02\",\n"
    "                              5 \" 1:02a\" (12-hour clock), others \"\"\n"
    "\n"
    "X and SECONDS are decimal numbers (\"3.14159\", \"-1.5e-5\", \"inf\", \"nan\");\n"
    "W, D, S and N are integers; function names may be written in any case.\n"
    "\n"
    "example:\n"
    "  qmx format strff 3.14159 -8 2    prints 00003.14\n"
    "\n"
    "Exits 2 with a message on standard error when an argument is bad.\n";

// Thrown while reading the command line; becomes a message and exit status 2.
struct BadArgument {
  std::string message;
};

// Only ASCII A to Z are lowered, by adding 32 ('S' 83 becomes 's' 115); every other byte, UTF-8
// bytes included, is kept, so function names and flag words match without regard to ASCII case
// only.
std::string Lower(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
  return r;
}

// A decimal number, also "inf", "-inf" and "nan"; the whole token must be
// read. std::from_chars ignores the locale.
long double ParseNumber(const std::string& token, const std::string& what) {
  const char* first = token.data();
  const char* last = token.data() + token.size();
  // std::from_chars accepts no leading '+', so one is skipped here: "+2.5" reads as 2.5, while "+"
  // alone leaves an empty range and is refused below.
  if (first != last && *first == '+') ++first;
  long double v = 0;
  const auto r = std::from_chars(first, last, v);
  // A token read in full but too large or too small for long double gets its own range message; a
  // partly read one falls to the general message.
  if (r.ec == std::errc::result_out_of_range && r.ptr == last) {
    throw BadArgument{"number '" + token + "' for " + what +
                      " is out of range: magnitudes from about 3.4e-4932 to 1.1e4932 (or 0, inf, nan)"};
  }
  // first == last refuses "" and "+"; r.ptr != last refuses trailing text, so "3.5x" is an error
  // instead of 3.5.
  if (first == last || r.ec != std::errc() || r.ptr != last) {
    throw BadArgument{"bad number '" + token + "' for " + what + ": expected a decimal number such as 3.14159"};
  }
  return v;
}

// Same rules as ParseNumber, but an out-of-range value gets the general bad-integer message.
Integer ParseInteger(const std::string& token, const std::string& what) {
  const char* first = token.data();
  const char* last = token.data() + token.size();
  if (first != last && *first == '+') ++first;
  Integer v = 0;
  const auto r = std::from_chars(first, last, v);
  if (first == last || r.ec != std::errc() || r.ptr != last) {
    throw BadArgument{"bad integer '" + token + "' for " + what + ": expected a whole number from -2147483648 to " +
                      "2147483647"};
  }
  return v;
}

struct Function {
  const char* name;
  const char* argNames;      // for messages
  int argCount;              // required arguments
  const char* optionalWord;  // a trailing flag word, or nullptr
  // Reads the arguments (and the flag) and returns the call to make.
  std::function<String()> (*bind)(const std::vector<std::string>& args, bool flag, const std::string& fn);
};

// Every bind parses its arguments at once, throwing BadArgument on a bad one, and returns a
// closure that holds the parsed values by copy, so the formatter runs only later when RunFormat
// calls it.
const Function kFunctions[] = {
    {"strff", "X W D", 3, nullptr,
     [](const std::vector<std::string>& a, bool, const std::string& fn) -> std::function<String()> {
       const long double x = ParseNumber(a[0], "X of " + fn);
       const Integer w = ParseInteger(a[1], "W of " + fn);
       const Integer d = ParseInteger(a[2], "D of " + fn);
       return [=] { return strff(x, w, d); };
     }},
    {"strffForcePlus", "X W D", 3, nullptr,
     [](const std::vector<std::string>& a, bool, const std::string& fn) -> std::function<String()> {
       const long double x = ParseNumber(a[0], "X of " + fn);
       const Integer w = ParseInteger(a[1], "W of " + fn);
       const Integer d = ParseInteger(a[2], "D of " + fn);
       return [=] { return strffForcePlus(x, w, d); };
     }},
    {"FormatData", "X W D", 3, nullptr,
     [](const std::vector<std::string>& a, bool, const std::string& fn) -> std::function<String()> {
       // FormatData, SigDigStr, AutoFormatData and TimeString take a double, so the long double
       // that ParseNumber reads is narrowed here.
       const double x = static_cast<double>(ParseNumber(a[0], "X of " + fn));
       const Integer w = ParseInteger(a[1], "W of " + fn);
       const Integer d = ParseInteger(a[2], "D of " + fn);
       return [=] { return FormatData(x, w, d); };
     }},
    {"SigDigStr", "X W S [strip]", 3, "strip",
     [](const std::vector<std::string>& a, bool strip, const std::string& fn) -> std::function<String()> {
       const double x = static_cast<double>(ParseNumber(a[0], "X of " + fn));
       const Integer w = ParseInteger(a[1], "W of " + fn);
       const Integer s = ParseInteger(a[2], "S of " + fn);
       return [=] { return SigDigStr(x, w, s, strip); };
     }},
    {"AutoFormatData", "X N [comma]", 2, "comma",
     [](const std::vector<std::string>& a, bool comma, const std::string& fn) -> std::function<String()> {
       const double x = static_cast<double>(ParseNumber(a[0], "X of " + fn));
       const Integer n = ParseInteger(a[1], "N of " + fn);
       return [=] { return AutoFormatData(x, n, comma); };
     }},
    {"TimeString", "SECONDS FORMAT", 2, nullptr,
     [](const std::vector<std::string>& a, bool, const std::string& fn) -> std::function<String()> {
       const double t = static_cast<double>(ParseNumber(a[0], "SECONDS of " + fn));
       const Integer format = ParseInteger(a[1], "FORMAT of " + fn);
       // Refuses values outside 0..255 before the cast to Byte, so 256 or -1 is an error instead
       // of reaching TimeString.
       if (format < 0 || format > 255) {
         throw BadArgument{"FORMAT of " + fn + " must be 0..255 (0..5 are clock formats), not " + a[1]};
       }
       return [=] { return TimeString(t, static_cast<Byte>(format)); };
     }},
};

// Compares lower-cased names, so "STRFF" finds strff; each table name is lowered again on every
// call.
const Function* FindFunction(const std::string& name) {
  const std::string key = Lower(name);
  for (const Function& f : kFunctions) {
    if (Lower(f.name) == key) return &f;
  }
  return nullptr;
}

// Parses args as a sequence of calls, each a function name, its fixed arguments and perhaps its
// flag word, then runs them in order and prints one result per line; returns 2 on any bad
// argument, else 0.
int RunFormat(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << "qmx format: no function given\n\n" << kUsage;
    return 2;
  }
  // Read every call first, so a bad argument prints nothing but the message.
  std::vector<std::function<String()>> calls;
  try {
    std::size_t i = 0;
    while (i < args.size()) {
      const Function* f = FindFunction(args[i]);
      if (f == nullptr) {
        throw BadArgument{"unknown function '" + args[i] +
                          "'; the functions are strff, strffForcePlus, FormatData, SigDigStr, AutoFormatData and "
                          "TimeString (see qmx format --help)"};
      }
      ++i;
      const std::size_t n = static_cast<std::size_t>(f->argCount);
      // i never exceeds args.size() here, so the subtraction cannot wrap; for "strff 1 2" i is 1
      // and 2 arguments remain, fewer than 3, so it fails.
      if (args.size() - i < n) {
        throw BadArgument{std::string(f->name) + " needs " + std::to_string(n) + " arguments: " + f->argNames};
      }
      const std::vector<std::string> callArgs(args.begin() + static_cast<std::ptrdiff_t>(i),
                                              args.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += n;
      bool flag = false;
      // The flag word is taken only when it directly follows the fixed arguments; otherwise that
      // token is read as the next function name, so "SigDigStr 1 8 3 strff 2 6 1" makes two calls.
      if (f->optionalWord != nullptr && i < args.size() && Lower(args[i]) == f->optionalWord) {
        flag = true;
        ++i;
      }
      // The table's spelling of the name, not the user's, goes into messages.
      calls.push_back(f->bind(callArgs, flag, f->name));
    }
  } catch (const BadArgument& e) {
    err << "qmx format: " << e.message << "\n";
    return 2;
  }
  // Calls run here, in command-line order, only after every one was parsed.
  for (const auto& call : calls) out << ToUtf8(call()) << "\n";
  return 0;
}

}  // namespace

QMX_COMMAND("format", "format numbers and durations with the library's formatters", kUsage, &RunFormat);

}  // namespace qmx::tool

// Reading the program's command-line arguments: numbers whose whole token
// must be read, and the error that a bad one raises (the command turns it
// into a message and exit status 2).
#pragma once

#include <charconv>
#include <string>

#include "qmx/foundation/types.h"
#include "qmx/platform/conversions.h"
#include "qmx/platform/string.h"

namespace qmx::tool {

struct BadArgument {
  std::string message;
};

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

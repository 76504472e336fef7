// The scalar types of the platform: the integer and floating-point widths
// the library's interfaces are written in, from the platform layer up.
// (qmx/foundation/types.h offers them to every module under the same
// names.)
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

namespace qmx {

using Integer = std::int32_t;
using Word = std::uint16_t;
using Byte = std::uint8_t;
using Boolean = bool;
using Single = float;
using Double = double;
// The x87 80-bit extended format: 64-bit mantissa, 15-bit exponent.
using Extended = long double;
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "Extended must be the x87 80-bit extended format");

using TBytes = std::vector<Byte>;

}  // namespace qmx

// ASCII85: binary data as printable text, five characters per four bytes.
//
// `EncodeASCII85` turns the rest of a stream into base-85 digits '!'..'u',
// with 'z' for a group of four zero bytes and "~>" at the end; no "<~" is
// written before the data and no line breaks are inserted. Whole groups of
// four bytes agree with the usual ASCII85. The last group of one to three
// bytes has this library's own form: its bytes are taken as a big-endian
// number of that many bytes (not filled up with zeros) and written as one
// digit more than it has bytes, so the three bytes "Man" give ")6m>" where
// zero filling would give "9jqo".
//
// `DecodeASCII85` reads that form back exactly. It skips CR and LF
// anywhere, stops at the '~' of the terminator (the '>' after it is not
// needed) or at the end of the source, and reports bad input through its
// result while still writing every byte it decoded.
#pragma once

#include "qmx/foundation/types.h"
#include "qmx/platform/stream.h"

namespace qmx {

// Writes the ASCII85 form of `source`, from its position to its end, to
// `destination` at its position; `source` is left at its end. The source is
// read until a read returns nothing, so a stream that delivers its bytes in
// short pieces is encoded whole. Raises EWriteError when the destination
// refuses bytes; errors of the streams propagate.
void EncodeASCII85(TStream& source, TStream& destination);

// Decodes ASCII85 text from `source` to `destination` and returns
//    0  every group was valid;
//   -1  some group held a character outside '!'..'u' other than 'z' (a
//       blank, a tab, a '~' before the last one of the final group, ...),
//       or a whole group of five digits stands for more than 2^32 - 1
//       (a shorter last group writes the low bytes of its value, as the
//       format defines, and only its digits count);
//   -2  some group held a 'z' inside it (a 'z' that starts a group stands
//       for four zero bytes and is valid).
// When several groups are bad, the last bad digit or group decides. The
// bytes of bad groups are written all the same (the low bytes of the value
// taken modulo 2^32). A last group of a single digit gives no bytes.
// Decoding stops after the group that holds a '~' or at the end of the
// source; a seekable source is left just after the last character taken
// into that group. Raises EWriteError when the destination refuses bytes.
Integer DecodeASCII85(TStream& source, TStream& destination);

}  // namespace qmx

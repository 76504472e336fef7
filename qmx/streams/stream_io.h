// Values and lines on byte streams.
//
// Writing and reading binary numbers in their little-endian memory layouts
// (no header, no padding):
//   Extended  10 bytes  x87 80-bit extended: 8-byte significand with its
//                       explicit integer bit, then sign and 15-bit exponent
//   Double     8 bytes  IEEE 754 binary64
//   Single     4 bytes  IEEE 754 binary32
//   Longint    4 bytes  32-bit two's complement
// and text: one byte per character with no code page (byte b reads as the
// character with code b; a character is written as the low 8 bits of its
// code, so text of codes 0..255 round-trips and code 321 is written as 65). Lines are
// read with a choice of line-end convention; the rest of a stream can be
// taken as text, its lines counted, and reading can skip to a byte or stop
// after a marker text.
//
// Every function starts at the stream's position and leaves it just after
// the last byte it consumed. The readers read ahead in blocks and give back
// what they did not consume (streams that cannot seek are read a byte at a
// time), so a reader costs a few stream calls, not one per byte. Write
// failures propagate as EWriteError; the number readers report read
// failures through `ioError`; the other readers never fail and stop at the
// end of the stream.
#pragma once

#include "qmx/foundation/types.h"
#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"

namespace qmx {

// Writes the characters of `text` as bytes, nothing else (no length, no
// terminator), through a 4096-byte buffer: a write per full buffer and one
// for the rest. Raises EWriteError when the stream refuses bytes.
void WriteStringStream(TStream& stream, StringView text);

// Writes `text` as WriteStringStream does, then the bytes 13 and 10.
void WriteLnStream(TStream& stream, StringView text);

// Write the 10, 8, 4 and 4 bytes of the value in the layouts listed above.
// Raise EWriteError when the stream refuses bytes.
void WriteExtendedToStream(TStream& stream, Extended value);
void WriteDoubleToStream(TStream& stream, Double value);
void WriteSingleToStream(TStream& stream, Single value);
void WriteLongintToStream(TStream& stream, Integer value);

// Read a value written by the functions above. `ioError` is false when all
// of its bytes came; otherwise true, and the value is made of the bytes that
// came with the rest zero (an exhausted stream gives 0). Failures of the
// stream are absorbed the same way: nothing is raised.
Extended ReadExtendedFromStream(TStream& stream, bool& ioError);
Double ReadDoubleFromStream(TStream& stream, bool& ioError);
Single ReadSingleFromStream(TStream& stream, bool& ioError);
Integer ReadLongintFromStream(TStream& stream, bool& ioError);

// Reads one line. The line ends, by `mode`, at
//   0  a line feed (10)                 1  a carriage return (13)
//   2  either of them                   3  a CR directly after an LF
//   4  an LF directly after a CR        other: never (the rest is one line)
// and then loses its last character if that is a CR or LF, and once more
// (so in mode 0 a CR LF ends a line and both go; in mode 1 the LF of a CR LF
// starts the next line). Control characters are kept. When the stream runs
// out first, `endOfStream` is set and the line keeps every byte, line-end
// characters included; an exhausted stream gives "" with endOfStream set.
// A line longer than LineLengthLimit() bytes (256 MiB, see
// qmx/platform/text_file.h) raises EReadError "Line too long" once that is
// known, with the stream inside the line: an endless line must not use up
// memory.
String ReadLnStream(TStream& stream, bool& endOfStream, int mode);

// The rest of the stream as text; the stream is left at its end. Reads
// until the stream delivers nothing more.
String StreamAsString(TStream& stream);

// The number of line feed bytes from the position to the end, where the
// stream is left (a last line without LF is not counted). Counts beyond
// 2^31 - 1 give 2^31 - 1.
Integer CountLinesInStream(TStream& stream);

// Reads up to and including the next byte `b`: true with the stream just
// after it, or false with the stream at its end.
bool FindInStream(TStream& stream, Byte b);

// Reads up to and including the first occurrence of `tag` (ASCII letters
// match either case) and returns the text read, ending with the tag as it
// is spelt in the stream; `status` is 0 and the stream stands just after
// the tag. When the tag does not occur, `status` is -1, the result is the
// whole rest of the stream and the stream is left at its end. An empty tag
// is found at once: "" with status 0 and the stream unmoved. Linear in the
// bytes read.
String ReadStreamUntil(TStream& stream, StringView tag, int& status);

}  // namespace qmx

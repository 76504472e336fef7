// The header of ASC data files.
//
// An ASC file begins with four header lines: a free text, two integers, and
// four yes/no flags written as the words TRUE and FALSE; its data follow.
//
//   Measurement 12
//   3
//   1024
//   TRUE FALSE FALSE TRUE
//
// `ReadHeaderOfASC` reads and checks the header, from a named file or from
// a byte stream, and hands out its seven values with a status code:
//    0  the header was read
//   -1  line 2 holds no valid integer (file overload only)
//   -2  line 3 holds no valid integer (file overload only)
//   -3  one of the first three flags is neither TRUE nor FALSE
//   -4  line 1 contains a line feed (a line reader that ends lines at LF
//       never gives one, so this is not seen in practice)
//
// Line 1 is returned whole. Each integer is decimal with an optional sign;
// blanks and line breaks in front of it are skipped (so an empty line 2 or
// 3 is passed over and the header is read one line late from there on), it
// ends at a blank or the line end, and the rest of its line is ignored. The
// flags line is read without regard to letter case; blanks and tabs may
// separate the words, lead or trail, and no separator is needed at all
// ("TRUEFALSETRUE"). The fourth flag is true only when the text after the
// third starts with TRUE; anything else, or nothing, leaves it false.
//
// Which outputs are set: the text always. On -1 neither integer nor any
// flag; on -4 the first integer, but not the second or the flags; on -2 the
// first integer only. Otherwise all four flags are first set to false; on
// -3 the flags before the faulty one hold their values.
#pragma once

#include "qmx/foundation/types.h"
#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"
#include "qmx/platform/text_file.h"

namespace qmx {

// Reads the header from the file `fileName`, opened and closed through the
// platform's text files (lines may end in CR LF, LF or CR) and read in
// `encoding`: Windows-1252, one byte per character, or UTF-8, where a
// byte-order mark at the start is skipped and is not part of the text. An
// integer token that is not a decimal number, that lies beyond the 32-bit
// range, or that is missing because the file ends first, gives -1 or -2.
// Raises EInOutError when the file cannot be opened or read.
Integer ReadHeaderOfASC(StringView fileName, String& text, Integer& firstInteger, Integer& secondInteger,
                        bool& flag1, bool& flag2, bool& flag3, bool& flag4, TTextEncoding encoding = teCp1252);

// Reads the header from `stream` at its position, one byte per character;
// lines end at LF, a CR before the LF is dropped, and LF-only lines are
// read the same as CR LF ones. The integers are read as ScanStreamDecimal
// reads them: text without digits gives 0 (so -1 and -2 do not occur),
// "12abc" gives 12, and a value beyond 32 bits is held at the nearest
// 32-bit limit. The stream is left after the last line read: after the
// header (at the start of the data) on status 0. Failures of the stream
// itself propagate.
Integer ReadHeaderOfASC(TStream& stream, String& text, Integer& firstInteger, Integer& secondInteger,
                        bool& flag1, bool& flag2, bool& flag3, bool& flag4);

}  // namespace qmx

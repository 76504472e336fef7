// Names of files and folders, taken apart and put together as text.
//
// Paths use `\` between folders and a letter with `:` for the drive
// ("C:\data\run.txt"). The folder part of a name is everything up to and
// including its last `\` or `:`, the name part is the rest; the extension is
// the name part from its last `.` on, dot included ("file." has the
// extension "."). Only `ParentDir` and `AbridgeFilePath` also take `/` as a
// separator. None of these functions touches the file system; they never
// fail: empty input gives an empty text, false, -1 or the input as it was.
#pragma once

#include "qmx/foundation/types.h"
#include "qmx/platform/string.h"

namespace qmx {

// The folder part of `fileName`: up to and including its last `\` or `:`
// (empty when there is neither).
String FileDirPart(StringView fileName);

// `fileName` without its extension; dots in the folder part stay.
String StripExtension(StringView fileName);

// The name part of `fileName` (after the last `\` or `:`).
String StripPath(StringView fileName);

// The folder that holds `path`, with the separator that closes it
// ("c:\a\b\" and "c:\a\b" give "c:\a\"); empty when there is none. A
// trailing `\` or `/` is ignored; both count as separators.
String ParentDir(StringView path);

// True when `path`, blanks at both ends aside, is a drive root such as
// "C:\" (at most three characters with ":\" first at position 2).
bool IsRootDir(StringView path);

// The drive number of `path` (A = 0 … Z = 25) when its second character is
// `:`; 0 when the first character is then no letter; -1 without a drive.
Integer ExtractDrive(StringView path);

// Shortens `path` for display by replacing folder names, from the first one
// after the first separator towards the name, with "..", until the result is
// shorter than `maxLength` or only the name part is left. A path without a
// separator comes back unchanged.
String AbridgeFilePath(StringView path, Integer maxLength);

// `fileName` with `text` put before the first `.` of its name part, or
// appended to the name when it has no dot ("arc.tar.gz" -> "arc_1.tar.gz").
String InsertBeforeFileExt(StringView text, StringView fileName);

// `fileName` with `defaultExt` added (and a `.` between them unless
// `defaultExt` starts with one) when the name part has no dot; unchanged
// when it has one or `defaultExt` is empty.
String EnsureDefaultFileExt(StringView fileName, StringView defaultExt);

// True when `path` could be a short (8.3) path: only characters of the
// short-name set (codes 32-127, no blank, quote, `*+,/;<=>?[]|`) and no
// piece longer than nine characters with its delimiter, a piece running to
// the next `\`, or when none is left to the next `.`. An empty path is true.
bool IsDOS83Path(StringView path);

}  // namespace qmx

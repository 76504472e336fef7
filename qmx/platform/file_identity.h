// Which file a name stands for, and making sure a file exists.
//
// `SameFile` tells whether two names lead to one file on disk (the same
// device and inode), however they are spelt: a relative and an absolute
// name, a detour through "..", a hard link or a symbolic link all count as
// the same file. Writers use it to refuse output that would overwrite their
// own input. `CreateFileIfMissing` makes an empty file under a name that has
// none, without ever touching a file that is already there, so that a later
// open for appending finds it. File names are host paths, translated as
// TextFile does.
#pragma once

#include "qmx/platform/string.h"

namespace qmx {

// True when `a` and `b` both name existing files (symbolic links followed)
// that are one and the same. False when either is empty or missing.
bool SameFile(StringView a, StringView b);

// Creates `fileName` as an empty file when nothing of that name exists. An
// existing file is not opened at all, and one that appears at the same
// moment is opened without truncation: no file is ever emptied. Returns
// true when a file of that name exists afterwards; false for an empty name
// or when it cannot be created (a missing folder, no permission).
bool CreateFileIfMissing(StringView fileName);

}  // namespace qmx

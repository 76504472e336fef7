// Small file operations of the platform layer: renaming a file over another,
// deleting, flushing a file to disk, and a free temporary name beside a file.
//
// Together they let a writer replace a file safely: write the new contents
// under `TemporaryFileNameBeside(name)`, `SyncFileToDisk` it, then
// `RenameFileReplacing` it over `name`; on failure `DeleteFile` the
// temporary file. File names are host paths, translated as TextFile does.
#pragma once

#include "qmx/platform/string.h"

namespace qmx {

// Renames the file `oldName` to `newName`, replacing an existing file of
// that name in one step. Returns false for empty names, when `oldName` is
// missing or is a folder, and when the rename fails.
bool RenameFileReplacing(StringView oldName, StringView newName);

// Deletes the file `fileName`; false for an empty name or when it could not
// be deleted.
bool DeleteFile(StringView fileName);

// Writes the file's data through to the disk (fsync); false for an empty
// name, when the file cannot be opened or the flush fails.
bool SyncFileToDisk(StringView fileName);

// A name beside `fileName` (the same name plus ".~<pid>-<n>.tmp") under
// which no file exists at the moment of the call.
String TemporaryFileNameBeside(StringView fileName);

}  // namespace qmx

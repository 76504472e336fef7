// Questions about files, folders and drives: existence and read-only
// probes, drive lists, types and free space, the system, Windows and
// temporary folders, the environment, file sizes, the program registered
// for a file extension, the long form of a short path, and a recursive
// change of letter case.
//
// Names may be library names ("T:\data\x.txt") or host names; drives are
// numbered A = 0 … Z = 25 and are those of the drive table (path_mapper.h).
// Failures are results: false, -1, 0 or an empty text, as each function
// says. Only two I/O errors are raised (`EInOutError`): a failing rename in
// `SetAllFilenameCase` and a probe file that cannot be closed or deleted in
// `DirIsReadOnly`.
#pragma once

#include <cstdint>

#include "qmx/foundation/types.h"
#include "qmx/platform/string.h"
#include "qmx/platform/string_list.h"

namespace qmx {

// The name of the file the read-only probes create and delete again.
inline constexpr StringView kReadOnlyProbeName = u"$%$LO%$.$$$";

// `path` expanded, with each component replaced by the name the folder
// listing reports (its long name, in its own letter case). Hidden folders
// are not listed and so end the conversion, as does a component that does
// not exist or holds a wildcard: the rest of the path is then kept as
// written. A path that cannot be expanded comes back unchanged.
String DOSToWinPath(StringView path);

// Gives every entry that matches `mask` ("T:\data\*.txt") an upper-case
// (`upper`) or lower-case name, and does the same in every matching plain
// subfolder (no other attribute), through the new names. Only the entry
// names change (ASCII letters), never the folders above them. An entry
// whose new name belongs to another entry (a name differing only in case)
// is left as it is. Symbolic links are renamed but not entered. A rename
// that fails otherwise raises `EInOutError`.
void SetAllFilenameCase(StringView mask, bool upper);

// True when `dir` names an existing folder; false for an empty name.
bool DirExists(StringView dir);

// True when `dir` holds no entry other than "." and ".."; a folder that
// cannot be listed (one that does not exist) counts as empty.
bool DirEmpty(StringView dir);

// True when no file can be created in `dir` (an empty name probes the
// working directory). The probe file is created only where no file of its
// name exists (another free name is used then) and is deleted again; a
// failure to close or delete it raises `EInOutError`.
bool DirIsReadOnly(StringView dir);

// True when no file can be created in the root of drive `drive`, for any
// reason (including a drive that is not mapped).
bool DiskIsReadOnly(Byte drive);

// The drive-type code of drive `drive` (path_mapper.h); 0 above 25, 1 for a
// drive that is not mapped.
Integer GetDiskDriveType(Byte drive);

// Clears `list` and adds "A:" … "Z:" for every mapped drive, in order.
void BuildDriveList(TStringList& list);

// Free bytes of drive `drive`, or -1 when it is not mapped or not a letter.
std::int64_t DiskFreeExtended(Byte drive);

// The system and Windows folders ("C:\usr\lib", "C:\usr"); empty when no
// drive holds them.
String GetSystemDir();
String GetWindowsDir();

// The temporary folder in its long form, ending with `\`; empty when there
// is none.
String GetTempDir();

// The value of environment variable `name` (case ignored; of several
// entries the last wins); empty when it is not set.
String GetEnviroVar(StringView name);

// The size of the first entry that `fileName` (wildcards allowed) finds, or
// -1 when it finds none. Sizes of 2 GiB and more give 2147483647.
Integer GetFileSize(StringView fileName);

// The command registered to open files with extension `extension` (no
// dot): the extension's own open command, else the open command of its file
// class, else the class name itself; empty when the extension is unknown.
String GetProgAssoc(StringView extension);

}  // namespace qmx

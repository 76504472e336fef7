// Operations on many files at once, with progress callbacks: copying a file
// or a whole folder tree, deleting a tree, deleting or recycling the files
// that match a mask, collecting and counting matching files through a tree,
// and finding a file in a tree.
//
// Progress goes to plain callbacks; an empty one means no progress. Byte
// counts and sizes are 32-bit: for files of 2 GiB and more they stop at
// 2147483647 (the copy itself is complete). `AbortAnyFileCopying` may be
// called from a callback or from another thread; one tree copy runs at a
// time per process.
#pragma once

#include <functional>

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/string.h"
#include "qmx/platform/string_list.h"

namespace qmx {

using TFileCopyFeedBack = std::function<void(Integer BytesCopied, Integer SizeOfFile)>;
using TTreeCopyFeedBack = std::function<void(Integer BytesCopied, Integer SizeOfCurrentFile,
                                             const String& NameOfCurrentFile, Integer NrOfFilesCopiedSoFar)>;
using TScanFilesFeedback = std::function<void(const String& CurrentDir, Integer Count)>;

// Event types offered to the module's users; no operation here calls them.
using TNumericFeedback = std::function<void(TObject* Sender, Double num)>;
using TStringFeedback = std::function<void(TObject* Sender, const String& msg)>;

// Copies `source` to `dest` (into it, under the source's name, when `dest`
// is a folder) in blocks of 8192 bytes, and returns
//    0  copied (also after an abort),
//   -1  the source could not be opened (nothing was created),
//   -2  the destination could not be created (also: it is the source
//       itself or a link to it, it is read-only, its folder is missing),
//   -3  writing the destination failed,
//   -4  reading the source failed.
// `feedback` sees (0, size) twice, then the count before each further
// block, then the final count; a 10000-byte file gives (0, 10000),
// (0, 10000), (8192, 10000), (10000, 10000).
// The copy is written beside the destination and renamed over it at the
// end, so a failed copy leaves an existing destination as it was and no
// partial file behind. On success the copy gets the source's modification
// time and, with `keepAttributes`, its permissions made writable. An
// aborted copy keeps its partial file (without the source's time) only where
// no destination existed. A missing source raises `EInOutError`.
Integer FileCopyFeedBk(StringView source, StringView dest, bool keepAttributes, const TFileCopyFeedBack& feedback);

// Stops a running copy after its current block, and a running tree copy
// before its next entry. A call while nothing is copied is forgotten.
void AbortAnyFileCopying();

// Copies the folder tree `sourceDir` into `destDir`, creating the folders
// it needs; entries in listing order, subfolders depth first, hidden files
// included. `feedback` sees every block of every file (with the
// destination's name and the number of files started so far) and once more
// after each file. A file that fails to copy does not stop the copy. Source
// and destination that are the same folder (letters compared ignoring
// case) or a destination inside the source tree are refused: nothing is
// copied. Symbolic links to folders are followed but a folder is never
// entered twice on one path, so link loops end.
void CopyFileTree(StringView sourceDir, StringView destDir, bool keepAttributes, const TTreeCopyFeedBack& feedback);

// Deletes the folder `dir` with everything in it. Returns an empty text on
// success, else the full name of the first entry that could not be deleted
// (read-only files cannot); what was deleted before stays deleted.
// Symbolic links are deleted, never followed. An empty name does nothing.
String DelDirTree(StringView dir);

// Deletes the files matching `mask` (not folders, not names starting with
// "."); returns how many were deleted.
Integer DeleteFiles(StringView mask);

// Moves the files matching `mask` (selected as by DeleteFiles) to the
// recycle bin; returns how many were moved.
Integer MoveToRecycleBin(StringView mask);

// Appends to `list` the files matching `mask` ("T:\data\*.txt"), and with
// `recurse` those in every plain subfolder (not hidden or system) too. The
// mask is upper-cased first, so the names carry the folder part in upper
// case and the entry name as the file system spells it. `feedback` sees
// each folder before it is listed, with the count so far. A null list does
// nothing.
void ScanFilesToStrList(StringView mask, bool recurse, TStringList* list, const TScanFilesFeedback& feedback);

// The number of files ScanFilesToStrList would add.
Integer CountFiles(StringView mask, bool recurse, const TScanFilesFeedback& feedback);

// The full name (folder part in upper case) of the first plain file that
// matches `fileName` (wildcards allowed) in its folder or, depth first, in
// a subfolder with no attribute but the folder one; empty when none does.
String FileDetect(StringView fileName);

}  // namespace qmx

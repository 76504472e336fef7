// Operations on many files at once, with progress callbacks: copying a file
// or a whole folder tree, deleting a tree, deleting or recycling the files
// that match a mask, collecting and counting matching files through a tree,
// and finding a file in a tree.
//
// Progress goes to plain callbacks; an empty one means no progress. Byte
// counts and sizes are 64-bit, so files of 2 GiB and more are counted
// exactly. `AbortAnyFileCopying` may be called from a callback or from
// another thread; one tree copy runs at a time per process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/string.h"
#include "qmx/platform/string_list.h"

namespace qmx {

using TFileCopyFeedBack = std::function<void(std::int64_t BytesCopied, std::int64_t SizeOfFile)>;
using TTreeCopyFeedBack = std::function<void(std::int64_t BytesCopied, std::int64_t SizeOfCurrentFile,
                                             const String& NameOfCurrentFile, Integer NrOfFilesCopiedSoFar)>;
using TScanFilesFeedback = std::function<void(const String& CurrentDir, Integer Count)>;

// Event types offered to the module's users; no operation here calls them.
using TNumericFeedback = std::function<void(TObject* Sender, Double num)>;
using TStringFeedback = std::function<void(TObject* Sender, const String& msg)>;

// Copies `source` to `dest` (into it, under the source's name, when `dest`
// is a folder) and returns
//    0  copied (also after an abort),
//   -1  the source is no regular file (a FIFO or device, which the copy
//       would wait on) or a writer holds an exclusive lock on it; nothing
//       was created,
//   -2  the destination could not be created (also: it is the source
//       itself or a link to it, it is read-only, a folder, a socket, a FIFO
//       that no process reads, or its folder is missing),
//   -3  writing the destination failed,
//   -4  reading the source failed.
// A source that cannot be opened (missing, not readable, a folder) raises
// the platform's `EInOutError`, which names it and gives the reason.
//
// The copy advances in blocks of 8192 bytes: `feedback` sees (0, size)
// twice, then the count before each further block, then the final count; a
// 10000-byte file gives (0, 10000), (0, 10000), (8192, 10000),
// (10000, 10000). The bytes move in pieces of up to 1 MiB inside the kernel
// where the file systems allow it; holes of a sparse source stay holes.
//
// The destination is written by the platform's file replacement: beside
// it, with its final permission bits from the start, and renamed over it
// at the end (synced first when it replaces a file), so a failed copy
// leaves an existing destination as it was and no partial file behind. A
// symbolic link is followed and its final target replaced (the link
// stays); a device node or a FIFO is written in place, never renamed over.
// The permission bits are the source's (made writable) with
// `keepAttributes`; without it a new file gets the source's bits less the
// umask and an existing file keeps its own. Set-id bits are not copied. On
// success the copy gets the source's modification time. An aborted copy
// keeps its partial file (without the source's time) only where no
// destination existed.
Integer FileCopyFeedBk(StringView source, StringView dest, bool keepAttributes, const TFileCopyFeedBack& feedback);
// The same; `reason` receives why the copy failed (empty after a success),
// for instance "Cannot write "T:\x": No space left on device".
Integer FileCopyFeedBk(StringView source, StringView dest, bool keepAttributes, const TFileCopyFeedBack& feedback,
                       String& reason);

// Stops a running copy after its current block, and a running tree copy
// before its next entry. A call while nothing is copied is forgotten.
void AbortAnyFileCopying();

// An entry of a tree that an operation left out, and why.
struct TTreeEntryProblem {
  String Name;    // the entry's name in the source (or the folder's)
  String Reason;  // "cannot read the folder: Permission denied", ...
};

// What a tree copy did.
struct TTreeCopyReport {
  Integer FilesCopied = 0;    // regular files copied completely
  Integer EntriesCopied = 0;  // symbolic links, FIFOs and devices recreated
  bool Refused = false;       // nothing copied: the destination is the
                              // source or lies inside it
  std::vector<TTreeEntryProblem> NotCopied;  // in walk order
};

// Copies the folder tree `sourceDir` into `destDir`, creating the folders
// it needs; entries in listing order, subfolders depth first, hidden files
// included. `feedback` sees every block of every regular file (with the
// destination's name and the number of files started so far) and once more
// after each file. A file that fails to copy does not stop the copy.
//
// Symbolic links are never followed: each is recreated in the copy as a
// link with the same target text (a dangling one too), so a link to a
// parent, to "/" or to the home folder copies nothing of what it leads to.
// FIFOs and device nodes are recreated as such (devices only where the
// process may make them); sockets are not copied. Folders are never entered
// twice on one path.
//
// Source and destination that are the same folder (letters compared
// ignoring case, or the same folder on disk) or a destination inside the
// source tree, however it is reached (through a link or ".."), are refused:
// nothing is copied. Into an existing copy, an entry goes to the entry of
// exactly its name; only when there is none, and no other source entry
// differs from it in letter case alone, does it go to an entry whose name
// differs only in case.
//
// `report` receives the number of files and other entries copied and every
// entry that was not copied with its reason (unreadable files and folders,
// a file that vanished or could not be written, a socket, a device that
// cannot be made); an abort ends the walk without a problem entry.
void CopyFileTree(StringView sourceDir, StringView destDir, bool keepAttributes, const TTreeCopyFeedBack& feedback,
                  TTreeCopyReport& report);
void CopyFileTree(StringView sourceDir, StringView destDir, bool keepAttributes, const TTreeCopyFeedBack& feedback);

// The regular files of the tree `dir` (hidden ones included, links not
// followed) and their total size in bytes, as CopyFileTree would copy
// them. `counting`, when set, sees the number of files found so far after
// each folder. Cost: one listing per folder and one stat per file.
struct TTreeTotals {
  std::int64_t Files = 0;
  std::int64_t Bytes = 0;
};
TTreeTotals MeasureFileTree(StringView dir, const std::function<void(std::int64_t filesSoFar)>& counting);

// Deletes the folder `dir` with everything in it. Returns an empty text on
// success, else the full name of the first entry that could not be deleted
// (read-only files cannot); what was deleted before stays deleted.
// Symbolic links are deleted, never followed (a link given as `dir` is not
// a tree: its name is returned). An empty name does nothing.
String DelDirTree(StringView dir);

// Deletes the files matching `mask` (not folders, not names starting with
// "."); returns how many were deleted.
Integer DeleteFiles(StringView mask);

// Moves the files matching `mask` (selected as by DeleteFiles) to the
// recycle bin; returns how many were moved. A file that cannot be moved
// stays where it is; nothing is deleted outright.
Integer MoveToRecycleBin(StringView mask);

// What became of one file handed to the recycle bin.
struct TRecycleResult {
  String Name;       // the file, named as the mask's folder part names it
  bool Moved = false;
  String Trash;      // where it went: the home trash, or the trash of the
                     // file system that holds it ("/mnt/usb/.Trash-1000")
  String Reason;     // why it was not moved
};
using TRecycleFeedback = std::function<void(const TRecycleResult& result)>;

// The same, telling `eachFile` what became of every selected file.
Integer MoveToRecycleBin(StringView mask, const TRecycleFeedback& eachFile);

// Appends to `list` the files matching `mask` ("T:\data\*.txt"), and with
// `recurse` those in every plain subfolder (not hidden or system) too. The
// mask is upper-cased first, so the names carry the folder part in upper
// case and the entry name as the file system spells it. `feedback` sees
// each folder before it is listed, with the count so far. A null list does
// nothing.
void ScanFilesToStrList(StringView mask, bool recurse, TStringList* list, const TScanFilesFeedback& feedback);

// The number of files ScanFilesToStrList would add.
Integer CountFiles(StringView mask, bool recurse, const TScanFilesFeedback& feedback);

// A file found by ScanFiles: `Name` in the form ScanFilesToStrList gives
// (folder part upper-cased), `HostPath` the host path that exists, every
// part spelled as the file system spells it.
struct TFoundFile {
  String Name;
  std::string HostPath;
};

// Walks the files ScanFilesToStrList would add, in the same order, and
// hands each to `onFile`. Each folder is listed once; an entry costs a stat
// only where the listing does not tell its type (links, some file systems).
// Returns the number of files.
Integer ScanFiles(StringView mask, bool recurse, const std::function<void(const TFoundFile&)>& onFile,
                  const TScanFilesFeedback& feedback);

// The full name (folder part in upper case) of the first plain file that
// matches `fileName` (wildcards allowed) in its folder or, depth first, in
// a subfolder with no attribute but the folder one; empty when none does.
String FileDetect(StringView fileName);

}  // namespace qmx

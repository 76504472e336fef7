// Host-side services of the folder walks (tree copies and deletions, file
// scans): listing a host folder with the type of each entry as the entry
// itself is (a symbolic link is a link, never what it leads to), recreating
// links and special files, and telling whether a folder lies inside another
// by the identity (device and inode) of its real ancestors.
//
// Everything here takes host paths ("/tmp/a/b"), which a walk builds from
// the names its listings return, so no name is looked up twice. The kinds
// come from the folder listing itself where the file system reports them,
// which spares one stat call per entry; only entries of unknown kind (and
// the sizes, when asked for) cost a stat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qmx/platform/string.h"

namespace qmx {

// What a folder entry is, without following a symbolic link.
enum class THostEntryKind {
  kFile,
  kFolder,
  kLink,
  kFifo,
  kCharDevice,
  kBlockDevice,
  kSocket,
  kVanished,  // gone between the listing and the look at it
};

struct THostEntry {
  std::string Name;  // the name's bytes, as the host spells it
  THostEntryKind Kind = THostEntryKind::kFile;
  std::int64_t Size = 0;  // a file's size; filled only when asked for
};

// The folder a listing read: its identity, for loop and self checks.
struct THostFolderId {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool operator==(const THostFolderId&) const = default;
};

// Lists the host folder `dir` ("." and ".." left out) in the host's order.
// Unless `followLink`, a symbolic link in place of the folder itself is
// not followed (ELOOP or ENOTDIR): a walk stays inside the tree it started
// in. With `sizes`, each file's size is read as well. False, with the C
// error number in `errorNumber`, when the folder cannot be opened or read
// (the list then holds what was read).
bool ListHostFolder(const std::string& dir, bool sizes, std::vector<THostEntry>& entries, THostFolderId& id,
                    int& errorNumber, bool followLink = false);

// True when the host path `path` leads to a folder (links followed).
bool HostPathIsFolder(const std::string& path);

// Creates the host folder `path` when it is missing (its parent must
// exist); true when a folder, not a link to one, is there afterwards.
// `errorNumber` receives the reason of a failure.
bool MakeHostFolder(const std::string& path, int& errorNumber);

// Recreates the symbolic link, FIFO or device node `from` as `to`: a link
// gets the same target text (dangling or not, never read through), a FIFO
// or device the same type, device number and permission bits (less the
// umask unless `keepAttributes`) and the modification time. An existing
// entry `to` that is not a folder is replaced in one step; a folder there
// is left alone and the call fails with EISDIR. Sockets are not recreated
// (ENOTSUP). False with the C error number otherwise.
bool CopyHostSpecialEntry(const std::string& from, const std::string& to, bool keepAttributes, int& errorNumber);

// The reason the host file `path` cannot be opened for reading, as a C
// error number; 0 when it can.
int HostOpenForReadError(const std::string& path);

// True when the folder `inner` is the folder `outer` or lies below it.
// Where `inner` does not exist yet, its deepest existing ancestor stands for
// it. Both are followed through every symbolic link to their real folders,
// and the real ancestors of `inner` are compared with `outer` by device and
// inode, so no spelling (a link, "..", another letter case) hides either.
bool HostFolderWithin(const std::string& inner, const std::string& outer);

// The message text of a C error number ("Permission denied").
String SystemErrorText(int errorNumber);

}  // namespace qmx

// File-system services of the platform layer: listing folders by a name
// mask, attributes, deleting, renaming and creating entries, drives and
// their free space, the system and temporary folders and the environment.
//
// Names are the library's ("X:\dir\*.txt" or host names, see
// path_mapper.h). Attributes are derived from the host:
// - directory: the entry is a folder (symbolic links are followed);
// - read-only: the owner may not write it; the layer itself refuses to
//   open for writing, delete or rename a read-only file, also for root;
// - hidden: the name starts with "." ("." and ".." themselves are not);
// - archive: every regular file;
// - system: FIFOs, sockets, devices and dangling links;
// - volume label: never.
// Masks take `*` and `?` and ignore case; a name without a dot also
// matches as if it ended with one, so "*.*" matches "README".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qmx/platform/string.h"

namespace qmx {

enum : std::int32_t {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
};

// Which entries a listing reports.
enum class TListFilter {
  kAny,        // every entry
  kDirectory,  // plain files and folders; no hidden or system entries
  kArchive,    // plain files only; no hidden, system or folder entries
};

struct TDirEntry {
  String Name;  // as the host spells it; also its long name
  std::int64_t Size = 0;
  std::int32_t Attr = 0;
  std::int64_t ModifiedNs = 0;  // modification time, ns since 1970
  bool IsLink = false;          // a symbolic link (its target decided Attr)
  std::uint64_t Device = 0;     // identity of what the entry leads to
  std::uint64_t Inode = 0;
};

// True when `name` matches `mask` (`*`, `?`, case ignored, see above).
bool MatchesMask(StringView name, StringView mask);

// Lists the folder part of `mask` by its name part. Folders other than a
// drive root report "." and ".." too. False when the folder cannot be read
// (missing, not a folder, no permission, a drive that is not mapped); the
// list is then empty. Entries come in the host's order.
bool ListDirectory(StringView mask, TListFilter filter, std::vector<TDirEntry>& entries);

// The attributes of `name`, or -1 when it does not exist.
std::int32_t FileGetAttr(StringView name);

// Sets or clears the read-only attribute (clearing every write bit, or
// giving the owner write access); false when `name` does not exist.
bool FileSetReadOnly(StringView name, bool readOnly);

// Deletes a file (not a folder). False, with `errorCode` 2 (missing),
// 3 (path not found) or 5 (access denied, also for a read-only file).
bool FileSystemDeleteFile(StringView name, int& errorCode);

// Renames a file or folder. The target must not exist, except as the same
// entry under another letter case (a case-only rename); a read-only file
// is not renamed. `errorCode` as above, 183 when the target exists.
bool FileSystemRename(StringView oldName, StringView newName, int& errorCode);

// Creates one folder; false when it exists or its parent is missing.
bool CreateDir(StringView name);

// Creates a folder and every missing folder above it; true when it exists
// afterwards.
bool ForceDirectories(StringView name);

// Removes an empty folder; false otherwise.
bool RemoveDir(StringView name);

// The type code of drive `drive` (0 = A): the type it was mapped with, or
// one derived from its host file system; 1 (no root) when it is not mapped.
int DriveTypeOf(int drive);

// Free space of drive `drive` as sectors per cluster, bytes per sector and
// free clusters (512-byte sectors); false when the drive is not mapped or
// its folder cannot be queried.
bool DriveFreeSpace(int drive, std::uint32_t& sectorsPerCluster, std::uint32_t& bytesPerSector,
                    std::uint32_t& freeClusters);

// The system folder ("C:\usr\lib" with the default drive table) and the
// Windows folder ("C:\usr"), as library names without a trailing `\`; empty
// when no drive holds them. `SetSystemFolders` replaces the host folders
// they stand for (empty texts restore the defaults).
String SystemDirectory();
String WindowsDirectory();
void SetSystemFolders(const std::string& systemHost, const std::string& windowsHost);

// The temporary folder: $TMPDIR when it names an existing folder, else
// /tmp, as a library name ending with `\`; empty when neither exists or no
// drive holds it.
String TempDirectory();

// The environment as "NAME=VALUE" entries, read at the time of the call.
std::vector<String> EnvironmentBlock();

// The identity of what `name` leads to (links followed); false when it does
// not exist.
bool FileIdentity(StringView name, std::uint64_t& device, std::uint64_t& inode);

// True when `name` itself is a symbolic link.
bool IsSymbolicLink(StringView name);

// Creates the file `name` only if no entry of that name exists; the open
// handle goes to `handle`. False with an I/O error code otherwise (80 when
// the name exists).
bool CreateNewFile(StringView name, int& handle, int& errorCode);

// Closes a handle of `CreateNewFile`; false when closing reports an error.
bool CloseFileHandle(int handle);

}  // namespace qmx

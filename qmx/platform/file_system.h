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

// A file opened to be copied from. While it is open, the layer's own
// writers (`TReplacementFile`) cannot replace or write it, and it cannot be
// opened again if one of them writes it.
class TCopySource {
 public:
  TCopySource() = default;
  ~TCopySource();
  TCopySource(const TCopySource&) = delete;
  TCopySource& operator=(const TCopySource&) = delete;

  // Opens `name` for reading; false (with an I/O error code) when it is
  // missing, is no regular file, or is being written.
  bool Open(StringView name, int& errorCode);
  // The same for a host path taken as it is (names from a listing).
  bool OpenHostPath(const std::string& host, int& errorCode);
  std::int64_t Size() const { return size_; }
  std::int64_t ModifiedNs() const { return modifiedNs_; }
  std::uint32_t Mode() const { return mode_; }
  std::uint64_t Device() const { return device_; }
  std::uint64_t Inode() const { return inode_; }
  // Reads up to `count` bytes through FileIo(); -1 on failure.
  long Read(void* buffer, std::size_t count);
  void Close();

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::int64_t modifiedNs_ = 0;
  std::uint32_t mode_ = 0;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

// A file written in place of `name`. When `name` exists, the new file is
// written under a free temporary name in its folder and put in its place in
// one step by `Commit`, so a failed write never harms the existing file;
// a new name is written directly. `Discard` removes what was written.
class TReplacementFile {
 public:
  TReplacementFile() = default;
  ~TReplacementFile();  // discards what was not committed
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  // False (with an I/O error code: 3 missing folder, 5 read-only, a folder
  // in the way, or the file open as `notSameAs`) when the file cannot be
  // made.
  bool Create(StringView name, int& errorCode, const TCopySource* notSameAs = nullptr);
  // The same for a host path taken as it is (names from a listing).
  bool CreateHostPath(const std::string& host, int& errorCode, const TCopySource* notSameAs = nullptr);
  // True when `name` existed when `Create` was called.
  bool TargetExisted() const { return targetExisted_; }
  // Writes through FileIo(); -1 on failure.
  long Write(const void* buffer, std::size_t count);
  // Gives the new file a modification time and, when `mode` is not 0,
  // permission bits.
  bool SetTimeAndMode(std::int64_t modifiedNs, std::uint32_t mode);
  // Closes the file and renames it over the target; false (and the
  // temporary file removed) when that fails.
  bool Commit();
  // Closes and removes the temporary file.
  void Discard();

 private:
  int fd_ = -1;
  std::string temp_;
  std::string target_;
  bool targetExisted_ = false;
};

// The byte transfer of file copies. The default reads and writes the host
// file descriptors; tests put in one that fails on purpose.
class TFileIo {
 public:
  virtual ~TFileIo() = default;
  // As read(2) and write(2): the byte count, or -1 on failure.
  virtual long Read(int fd, void* buffer, std::size_t count);
  virtual long Write(int fd, const void* buffer, std::size_t count);
};

TFileIo& FileIo();

// Puts `io` in place of the file transfer for the lifetime of the object.
class TScopedFileIo {
 public:
  explicit TScopedFileIo(TFileIo& io);
  ~TScopedFileIo();
  TScopedFileIo(const TScopedFileIo&) = delete;
  TScopedFileIo& operator=(const TScopedFileIo&) = delete;

 private:
  TFileIo* previous_;
};

}  // namespace qmx

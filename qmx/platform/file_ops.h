// File operations of the platform layer: renaming a file over another,
// deleting, flushing a file to disk, a free temporary name beside a file,
// the one way every writer replaces a file (`TFileReplacement`), and the
// byte transfer of file copies (`TCopySource`, `CopyFilePiece`).
//
// Saves and copies write through `TFileReplacement`, so one set of rules
// holds for every file the library writes:
// - the new contents go to a temporary file beside the target, which one
//   rename puts in place: readers see the old file or the complete new one;
// - the temporary file holds no byte before its permission bits are final,
//   and a file that replaces another is synced before the rename, so that a
//   crash leaves the old contents or the new ones, never an empty file;
// - a symbolic link is followed to its final target, which is replaced (the
//   link stays a link);
// - a device node or a FIFO is written in place, never renamed over; a FIFO
//   that no process reads is refused rather than waited for; a socket, a
//   folder and a read-only file are refused.
// File names are library names (see path_mapper.h) or host paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "qmx/platform/exceptions.h"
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

// A short name in the folder of `fileName` (".~<pid>-<n>.tmp") under which
// no file exists at the moment of the call. Short, so that it fits the
// host's limit on name length wherever `fileName` does. Writers that must
// not race with others use TFileReplacement, which also creates the file.
String TemporaryFileNameBeside(StringView fileName);

// How a replacement chooses the permission bits of the file it writes.
// The default is a save's rule: an existing file keeps its own bits (and
// its owner and group where the process may set them), a new file gets
// 0666 less the umask.
struct TReplacementOptions {
  // Bits of a file that does not exist yet (only the 0777 part is used).
  std::uint32_t NewFileMode = 0666;
  // The process's umask applies to NewFileMode.
  bool NewFileLessUmask = true;
  // NewFileMode (without the umask) replaces the bits of an existing file
  // too, as a copy that keeps its source's attributes wants.
  bool ReplaceExistingMode = false;
  // A file that must not be the target, by device and inode (the source of
  // a copy, which the replacement would destroy): refused with code 5.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> NotSameAs;
};

// Replaces a file safely (the rules above).
//
//   TFileReplacement r(name);          // creates the temporary file
//   write r.TemporaryName() (or r.Handle()) ... close what you opened;
//   r.Commit();                        // final mode, sync, rename
//
// The temporary file is created empty, under a short name (".~qmx" and six
// letters) in the target's folder, and stays open (`Handle()`). Every error
// is an EInOutError whose message names `fileName` as the caller gave it
// (never the temporary name) and the system's reason: code 3 for a missing
// folder, 5 for a refused target, 101 for a failing write or sync. A
// replacement that is neither committed nor kept deletes its temporary file.
class TFileReplacement {
 public:
  explicit TFileReplacement(StringView fileName, const TReplacementOptions& options = {});
  // The same for the host path `hostPath`, taken as it is (a name from a
  // folder listing); `fileName` is the name messages give.
  TFileReplacement(const std::string& hostPath, StringView fileName, const TReplacementOptions& options = {});
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  // The name the new contents are written under (the target itself for a
  // device or FIFO); the file exists until Commit or destruction.
  const String& TemporaryName() const { return tempName_; }
  // The file that will be replaced: `fileName` with symbolic links followed.
  const String& TargetName() const { return targetName_; }
  // The open descriptor of TemporaryName(), for writers that move bytes
  // themselves; the replacement closes it.
  int Handle() const { return fd_; }
  // True when the target is a device or FIFO, written in place.
  bool InPlace() const { return inPlace_; }
  // True when the target existed when the replacement began.
  bool TargetExisted() const { return targetExisted_; }

  // Gives the new file the length `bytes` (the holes at the end of a sparse
  // copy, or a cut after an abort) and the modification time `modifiedNs`
  // (ns since 1970). Nothing is done to a target written in place.
  void SetLength(std::int64_t bytes);
  void SetModifiedTime(std::int64_t modifiedNs);

  // Gives the new file its final mode (owner, group), syncs it when it
  // replaces a file, renames it over the target and syncs the folder. For a
  // target written in place it only closes the handle.
  void Commit();

  // Removes the temporary file now (nothing happens to the target).
  void Discard();

  // `message` (of an error met while writing the temporary file) with the
  // temporary name replaced by the caller's name, so that no message shows
  // a name the caller never gave.
  String Reworded(StringView message) const;

 private:
  void Begin(const std::string& hostPath, const TReplacementOptions& options);
  [[noreturn]] void Fail(int code, const std::string& what, int err) const;
  [[noreturn]] void Fail(int code, const std::string& what, const std::string& reason) const;

  String fileName_;    // as the caller gave it, for messages
  String targetName_;  // the final target of any symbolic links
  String tempName_;
  std::string targetHost_;  // the same two as host paths, used for the
  std::string tempHost_;    // rename, so no name is converted back and forth
  int fd_ = -1;
  std::uint32_t finalMode_ = 0;  // set by Commit
  std::uint32_t oldUid_ = 0, oldGid_ = 0;
  bool inPlace_ = false;  // a device or FIFO: written directly
  bool targetExisted_ = false;
  bool committed_ = false;
};

// What one call of CopyFilePiece did.
struct TCopyPiece {
  enum TFailure { kNone, kReadFailed, kWriteFailed };
  std::int64_t Done = 0;  // bytes of the piece now in the destination
  std::int64_t Read = 0;  // bytes read from the source (more than Done
                          // when a write failed)
  TFailure Failure = kNone;
  int Errno = 0;  // the system's error of the failure
};

// A file opened to be copied from. While it is open it holds a shared
// advisory lock of the open file, so that writers who honour such locks are
// refused, and it is not opened while a writer holds an exclusive one.
class TCopySource {
 public:
  TCopySource() = default;
  ~TCopySource();
  TCopySource(const TCopySource&) = delete;
  TCopySource& operator=(const TCopySource&) = delete;

  // Opens `name` for reading. When the host refuses to open it (missing,
  // no permission, a missing folder), EInOutError is raised with code 2, 3
  // or 5, the name and the system's reason. False, with Problem() saying
  // why, when it is no regular file (a FIFO or device, which a copy would
  // wait on) or a writer holds an exclusive lock on it.
  bool Open(StringView name);
  // The same for a host path taken as it is; `name` is used in messages.
  bool OpenHostPath(const std::string& host, StringView name);
  const String& Problem() const { return problem_; }

  int Handle() const { return fd_; }
  std::int64_t Size() const { return size_; }
  std::int64_t ModifiedNs() const { return modifiedNs_; }
  std::uint32_t Mode() const { return mode_; }
  std::uint64_t Device() const { return device_; }
  std::uint64_t Inode() const { return inode_; }
  // True when a copy from it has left out holes (the copy's length must
  // then be set at the end).
  bool SkippedHoles() const { return skippedHoles_; }
  void Close();

 private:
  friend TCopyPiece CopyFilePiece(TCopySource& from, TFileReplacement& to, std::int64_t offset,
                                  std::int64_t maxBytes);
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::int64_t blocks_ = 0;  // 512-byte blocks it takes on the disk
  std::int64_t modifiedNs_ = 0;
  std::uint32_t mode_ = 0;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  bool rangeCopy_ = true;  // false once the host refused copy_file_range
  bool skippedHoles_ = false;
  String problem_;
};

// Copies the bytes [offset, offset + maxBytes) of `from` into `to` at the
// same offset. Done < maxBytes without a failure means the source ends
// there. Holes of a sparse source stay holes (they count as done: the
// caller gives the file its length at the end); the bytes move inside the
// kernel (copy_file_range) where the file systems allow it, else through a
// buffer. A target written in place (device, FIFO) gets the bytes in order,
// holes as zeros.
TCopyPiece CopyFilePiece(TCopySource& from, TFileReplacement& to, std::int64_t offset, std::int64_t maxBytes);

// The byte transfer of file copies. The default calls the host; tests put
// in one that fails on purpose.
class TFileIo {
 public:
  virtual ~TFileIo() = default;
  // As pread(2): the byte count, 0 at the end, -1 (errno set) on failure.
  virtual long Read(int fd, void* buffer, std::size_t count, std::int64_t offset);
  // Writes all `count` bytes at `offset` (pwrite(2)), or at the current
  // position when `offset` is negative (write(2)). Returns the bytes
  // written: fewer than `count` (errno set) on failure.
  virtual long Write(int fd, const void* buffer, std::size_t count, std::int64_t offset);
  // As copy_file_range(2) with explicit offsets: bytes copied, 0 at the
  // end, -1 (errno set) on failure.
  virtual long CopyRange(int in, std::int64_t inOffset, int out, std::int64_t outOffset, std::size_t count);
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

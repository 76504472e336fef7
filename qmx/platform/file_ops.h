// Small file operations of the platform layer: renaming a file over another,
// deleting, flushing a file to disk, and a free temporary name beside a file.
//
// Together they let a writer replace a file safely: write the new contents
// under `TemporaryFileNameBeside(name)`, `SyncFileToDisk` it, then
// `RenameFileReplacing` it over `name`; on failure `DeleteFile` the
// temporary file. File names are host paths, translated as TextFile does.
#pragma once

#include <string>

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
// host's limit on name length wherever `fileName` does. TFileReplacement
// below also creates the file, which closes the race between this test and
// the creation.
String TemporaryFileNameBeside(StringView fileName);

// Replaces a file safely: the new contents go into a temporary file in the
// folder of the file, which one rename puts in place, so that readers and a
// crash see the old file or the complete new one, never a part.
//
//   TFileReplacement r(name);          // creates the temporary file
//   write r.TemporaryName() ... close it;
//   r.Commit();                        // sync, rename, sync the folder
//
// A symbolic link is followed to its final target, and the target is
// replaced: the link stays a link. A target that is a device or a pipe
// cannot be replaced and is written in place (TemporaryName() is its name);
// a folder and a read-only file (its owner's write bit clear, or not
// writable by the process) are refused with code 5. The new file gets the old file's mode
// (and its owner and group where the process may set them); a new file
// gets 0666 less the umask. Every error is an EInOutError whose message
// names `fileName` as the caller gave it (never the temporary name): code 3
// for a missing folder, 5 for a refused one, 101 for a failing write or
// sync. A replacement that is never committed deletes its temporary file.
class TFileReplacement {
 public:
  explicit TFileReplacement(StringView fileName);
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  // The name the new contents are written under; the file exists (empty,
  // mode 0600) until Commit or destruction.
  const String& TemporaryName() const { return tempName_; }
  // The file that will be replaced: `fileName` with symbolic links followed.
  const String& TargetName() const { return targetName_; }

  // Flushes the temporary file to the disk, gives it the mode (owner,
  // group) the target should have, renames it over the target and flushes
  // the folder, so that the replacement survives a crash.
  void Commit();

  // `message` (of an error met while writing the temporary file) with the
  // temporary name replaced by the caller's name, so that no message shows
  // a name the caller never gave.
  String Reworded(StringView message) const;

 private:
  [[noreturn]] void Fail(int code, const std::string& what, int err) const;

  String fileName_;    // as the caller gave it, for messages
  String targetName_;  // the final target of any symbolic links
  String tempName_;
  std::string targetHost_;  // the same two as host paths, used for the
  std::string tempHost_;    // rename, so no name is converted back and forth
  bool inPlace_ = false;  // a device or pipe: written directly
  bool committed_ = false;
};

}  // namespace qmx

// The recycle bin: files moved to the desktop's trash can be restored.
//
// A file goes to the home trash ($XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash, created with its missing parents, mode 0700, when
// it is not there yet): first `info/NAME.trashinfo` is created (exclusively,
// with "NAME.2", "NAME.3", … when the name is taken) holding the original
// path, percent-encoded, and the deletion time; then the file is renamed into
// `files/NAME`. A file on another file system goes to the trash of that file
// system's top folder ($topdir/.Trash/$uid when that folder exists, is
// sticky and no link, else $topdir/.Trash-$uid), with a path relative to the
// top folder. A file is never deleted outright: when it cannot be moved it
// stays where it is.
#pragma once

#include <string>

#include "qmx/platform/string.h"

namespace qmx {

// What became of a file handed to the trash.
struct TTrashOutcome {
  bool Moved = false;
  std::string Trash;   // the trash folder it went to (host path)
  std::string Reason;  // why it was not moved: the system's reason, with
                       // the step that failed
};

// Moves the file `name` (a library or host name) to the trash. Not moved
// when it does not exist, is a folder, or cannot be moved.
TTrashOutcome MoveFileToTrash(StringView name);

// The home trash folder in use.
std::string HomeTrashFolder();

// Uses `folder` as the home trash for the lifetime of the object (tests).
class TScopedTrashFolder {
 public:
  explicit TScopedTrashFolder(std::string folder);
  ~TScopedTrashFolder();
  TScopedTrashFolder(const TScopedTrashFolder&) = delete;
  TScopedTrashFolder& operator=(const TScopedTrashFolder&) = delete;

 private:
  std::string previous_;
};

}  // namespace qmx

// The recycle bin: files moved to the desktop's trash can be restored.
//
// A file goes to the home trash ($XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash): first `info/NAME.trashinfo` is created (exclusively,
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

// Moves the file `name` (a library or host name) to the trash; false when it
// does not exist, is a folder, or cannot be moved.
bool MoveFileToTrash(StringView name);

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

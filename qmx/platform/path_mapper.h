// The drive table: how names with drive letters and `\` reach the host.
//
// The library's file names are written as "X:\folder\file". Each of the 26
// drive letters may be mapped to a host folder; by default only C: is, to
// "/". Every name that touches the file system goes through the mapper:
//
// - `ExpandFileName` makes a name absolute and canonical ("X:\a\b"): "X:\a"
//   stays on drive X, "X:a" is relative to drive X's current folder, "\a" is
//   on the current drive (the one whose host folder holds the working
//   directory, the longest match), "a\b" is relative to the working
//   directory, and a host name "/a/b" is accepted as it is and given the
//   drive whose host folder is its longest prefix. `/` also separates, "."
//   and ".." fold as text, a trailing `\` is kept. Names of network shares
//   ("\\server\share") have no drive and do not expand.
// - `HostPathOf` turns a name into the host path: the drive's folder, then
//   the components joined by `/`. A component that does not exist under its
//   own spelling is looked up without regard to case (the locale-aware fold;
//   of several candidates the lowest in byte order wins); when none matches
//   the spelling is kept, so new files get the name they were asked for.
//   Host names (no drive letter and no `\`) pass through unchanged.
//
// Host file names are bytes. They become text as UTF-8; a byte that is not
// part of valid UTF-8 is carried as the character U+DC00 plus the byte, so
// every host name survives the round trip.
#pragma once

#include <string>

#include "qmx/platform/string.h"

namespace qmx {

// Drive-type codes (what `GetDiskDriveType` reports).
enum : int {
  kDriveUnknown = 0,
  kDriveNoRootDir = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdRom = 5,
  kDriveRamDisk = 6,
};

// Maps drive `letter` (A-Z, either case) to the host folder `hostRoot`;
// `driveType` >= 0 fixes the type the drive reports, -1 lets the host file
// system decide. A relative host folder is resolved against the working
// directory once, here: the drive keeps naming that folder when the working
// directory changes later. Returns false for a letter outside A-Z or an
// empty host folder.
bool MapDrive(Char letter, const std::string& hostRoot, int driveType = -1);

// Removes the mapping of `letter`; its names then fail as "path not found".
void UnmapDrive(Char letter);

// Sets the current folder of drive `letter` ("X:\dir"), which names of the
// form "X:name" are relative to. Returns false when the drive is unmapped or
// `dir` is not on it.
bool SetDriveCurrentDir(Char letter, StringView dir);

// Bit n set when drive n (A = 0) is mapped.
std::uint32_t LogicalDriveMask();

// The host folder of drive `drive` (0-25) and its fixed type (-1 when the
// file system decides); false when the drive is not mapped.
bool DriveMapping(int drive, std::string& hostRoot, int& driveType);

// The absolute, canonical form "X:\…" of `name`; empty when it has none (an
// empty name, a network share, a drive that is not mapped, a host path below
// no mapped folder, a NUL character).
String ExpandFileName(StringView name);

// The host path of `name`. False (with `errorCode` 3, path not found) when a
// drive is not mapped or the name cannot be expanded; `errorCode` 2 for an
// empty name.
bool TranslateToHost(StringView name, std::string& host, int& errorCode);

// `name` expanded, with every component spelled as the file system spells
// it (found without regard to case); false when a component does not exist.
bool LongPathName(StringView name, String& longName);

// The host path of `name`, or an empty text when it has none.
std::string HostPathOf(StringView name);

// The library's name ("X:\…") of a host path; empty when no mapped folder
// holds it.
String HostToLib(const std::string& hostPath);

// Host file-name bytes and text, losslessly (see above).
String HostNameToString(std::string_view bytes);
std::string StringToHostName(StringView text);

// Maps a drive for the lifetime of the object and restores what the slot
// held before (tests map a temporary folder as T:).
class TScopedDriveMapping {
 public:
  TScopedDriveMapping(Char letter, const std::string& hostRoot, int driveType = -1);
  ~TScopedDriveMapping();
  TScopedDriveMapping(const TScopedDriveMapping&) = delete;
  TScopedDriveMapping& operator=(const TScopedDriveMapping&) = delete;

 private:
  int drive_;
  bool wasMapped_;
  std::string oldRoot_;
  int oldType_;
  String oldCurrent_;
};

}  // namespace qmx

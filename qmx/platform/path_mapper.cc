/*
 * Maps drive-letter names such as "D:\a\b" onto host folders and back. A table of 26 slots, one
 * per letter and guarded by one mutex, holds each mapped drive's host folder, type and current
 * folder; drive C starts out mapped to "/". ExpandFileName turns any name into a canonical drive
 * name, and HostToLib does the same for absolute host paths. ResolveComponents walks a canonical
 * name on disk, matching each component without regard to case; TranslateToHost and LongPathName
 * are built on it. Host bytes that are not valid UTF-8 travel through String as units
 * 0xDC80..0xDCFF, so they can be written back unchanged.
 */
#include "qmx/platform/path_mapper.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <vector>

#include "qmx/platform/locale_case.h"

namespace qmx {

namespace {

// Holds one drive letter's state; a default-constructed slot is the unmapped state that UnmapDrive
// restores.
struct DriveSlot {
  bool mapped = false;
  std::string root;  // host folder, no trailing '/' except for "/" itself
  int type = -1;
  // This list is kept already folded by AppendComponents, so ".." never appears in it.
  std::vector<String> current;  // components of the drive's current folder
};

// Slot d belongs to letter 'A' + d; every reader and writer of the slots takes mu.
struct DriveTable {
  std::mutex mu;
  std::array<DriveSlot, 26> slots;
  DriveTable() {
    // Slot 2 is drive C, mapped to the host root from the start.
    slots[2].mapped = true;
    slots[2].root.assign(1, '/');
  }
};

DriveTable& Table() {
  static DriveTable table;
  return table;
}

constexpr bool IsSep(Char c) { return c == u'\\' || c == u'/'; }

int DriveOfLetter(Char c) {
  if (c >= u'a' && c <= u'z') return c - u'a';
  if (c >= u'A' && c <= u'Z') return c - u'A';
  return -1;
}

// Folds "." and ".." into a component list; ".." never climbs above the
// root.
void AppendComponents(std::vector<String>& comps, StringView text) {
  std::size_t i = 0;
  // The bound is inclusive, so the text after the last separator is visited even when it is empty;
  // empty and "." components are dropped. Example: "a\.\..\b" gives {"b"}, and "..\x" on an empty
  // list gives {"x"}.
  while (i <= text.size()) {
    std::size_t j = i;
    while (j < text.size() && !IsSep(text[j])) ++j;
    const StringView c = text.substr(i, j - i);
    if (c == u"..") {
      if (!comps.empty()) comps.pop_back();
    } else if (!c.empty() && c != u".") {
      comps.emplace_back(c);
    }
    i = j + 1;
  }
}

std::vector<std::string> HostComponents(const std::string& path) {
  std::vector<std::string> comps;
  std::size_t i = 0;
  // This is the same folding as AppendComponents, on host bytes split at '/' only.
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    const std::string c = path.substr(i, j - i);
    if (c == "..") {
      if (!comps.empty()) comps.pop_back();
    } else if (!c.empty() && c != ".") {
      comps.push_back(c);
    }
    i = j + 1;
  }
  return comps;
}

std::string NormalizeRoot(const std::string& root) {
  // Example: "/x//y/../z/" becomes "/x/z"; an empty root or "/" becomes "/".
  std::string joined = "/";
  for (const std::string& c : HostComponents(root)) {
    if (joined.size() > 1) joined += '/';
    joined += c;
  }
  return joined;
}

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The working directory; false when it has none (it was removed, say).
bool GetWorkingDirectory(std::string& dir) {
  // The buffer doubles after each ERANGE; the last size tried is 2 MiB, after which the call gives
  // up. c_str() cuts the string at the NUL that getcwd writes.
  std::string buf(4096, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      dir = buf.c_str();
      return true;
    }
    if (errno != ERANGE || buf.size() > (1u << 20)) return false;
    buf.resize(buf.size() * 2);
  }
}

std::string WorkingDirectory() {
  std::string dir;
  return GetWorkingDirectory(dir) ? dir : std::string("/");
}

// The drive whose folder is the longest prefix of the host components, and
// how many components that folder has; -1 when none.
int DriveOfHost(const std::vector<std::string>& comps, std::size_t& rootLength) {
  DriveTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  int best = -1;
  std::size_t bestLength = 0;
  for (int d = 0; d < 26; ++d) {
    const DriveSlot& s = t.slots[static_cast<std::size_t>(d)];
    if (!s.mapped) continue;
    const std::vector<std::string> rc = HostComponents(s.root);
    if (rc.size() > comps.size()) continue;
    bool prefix = true;
    for (std::size_t i = 0; i < rc.size() && prefix; ++i) prefix = rc[i] == comps[i];
    // Only a strictly longer match replaces the best, so ties go to the earlier letter. Example:
    // with C at "/" and D at "/home/u", the path "/home/u/docs" picks D with rootLength 2; C has
    // no components, so it matches every path.
    if (prefix && (best < 0 || rc.size() > bestLength)) {
      best = d;
      bestLength = rc.size();
    }
  }
  rootLength = bestLength;
  return best;
}

String LibName(int drive, const std::vector<String>& comps, bool trailing) {
  String out;
  out += static_cast<Char>(u'A' + drive);
  out += u":\\";
  for (std::size_t i = 0; i < comps.size(); ++i) {
    if (i > 0) out += u'\\';
    out += comps[i];
  }
  // An empty list already ends in the separator of "X:\", so none is added.
  if (trailing && !comps.empty()) out += u'\\';
  return out;
}

String HostToLibComponents(const std::vector<std::string>& comps, bool trailing) {
  std::size_t rootLength = 0;
  const int drive = DriveOfHost(comps, rootLength);
  if (drive < 0) return String();
  std::vector<String> rest;
  for (std::size_t i = rootLength; i < comps.size(); ++i) {
    String c = HostNameToString(comps[i]);
    // A host name holding a backslash would split into two components, so the whole path gets no
    // drive name.
    if (c.find(u'\\') != String::npos) return String();  // not expressible
    rest.push_back(std::move(c));
  }
  return LibName(drive, rest, trailing);
}

// Splits a canonical "X:\a\b" into its drive and components.
bool SplitLib(StringView lib, int& drive, std::vector<String>& comps) {
  // The name needs at least "X:" plus one more unit; the components after the colon are folded
  // like any other text.
  if (lib.size() < 3 || lib[1] != u':') return false;
  drive = DriveOfLetter(lib[0]);
  if (drive < 0) return false;
  comps.clear();
  AppendComponents(comps, lib.substr(2));
  return true;
}

// The entry of host folder `dir` equal to `name` ignoring case; empty when
// there is none.
std::string FindFolded(const std::string& dir, StringView name) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return std::string();
  std::string best;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (!LocaleSameText(HostNameToString(entry), name)) continue;
    // When several entries match, the smallest by bytes wins, so the choice does not depend on
    // readdir's order.
    if (best.empty() || entry < best) best = entry;
  }
  ::closedir(d);
  return best;
}

}  // namespace

String HostNameToString(std::string_view bytes) {
  String out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (p[i] < 0x80) {
      out += static_cast<Char>(p[i++]);
      continue;
    }
    char32_t cp;
    const std::size_t n = DecodeUtf8(p + i, bytes.size() - i, cp);
    // Only the bytes EF BF BD are a genuine U+FFFD. Any other decode to U+FFFD marks bytes that
    // are not valid UTF-8, and each of them is carried as 0xDC00 plus its value (0xDC80..0xDCFF),
    // which StringToHostName turns back into the same byte.
    const bool realReplacement = n == 3 && p[i] == 0xEF && p[i + 1] == 0xBF && p[i + 2] == 0xBD;
    if (cp == 0xFFFD && !realReplacement) {
      for (std::size_t k = 0; k < n; ++k) out += static_cast<Char>(0xDC00 + p[i + k]);
    } else {
      AppendCodePoint(out, cp);
    }
    i += n;
  }
  return out;
}

std::string StringToHostName(StringView text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const Char c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c >= 0xDC80 && c <= 0xDCFF) {  // a carried host byte
      out += static_cast<char>(c - 0xDC00);
      ++i;
      continue;
    }
    const std::size_t start = i;
    char32_t cp = NextCodePoint(text, i);
    // A surrogate left unpaired in the text is written as the bytes of U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    (void)start;
    if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

bool MapDrive(Char letter, const std::string& hostRoot, int driveType) {
  const int d = DriveOfLetter(letter);
  if (d < 0 || hostRoot.empty()) return false;
  // A relative folder is taken from the working directory of this moment:
  // the drive keeps naming the same folder when the directory changes.
  std::string absolute = hostRoot;
  if (hostRoot[0] != '/') {
    std::string cwd;
    if (!GetWorkingDirectory(cwd)) return false;
    absolute = JoinHost(cwd, hostRoot);
  }
  DriveTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  DriveSlot& s = t.slots[static_cast<std::size_t>(d)];
  s.mapped = true;
  // Normalising keeps the root absolute and free of "." and "..", which DriveOfHost's prefix test
  // depends on. Remapping resets the current folder to the drive's root.
  s.root = NormalizeRoot(absolute);
  s.type = driveType;
  s.current.clear();
  return true;
}

void UnmapDrive(Char letter) {
  const int d = DriveOfLetter(letter);
  if (d < 0) return;
  DriveTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  // This also resets the type to -1 and clears the current folder.
  t.slots[static_cast<std::size_t>(d)] = DriveSlot();
}

bool SetDriveCurrentDir(Char letter, StringView dir) {
  const int d = DriveOfLetter(letter);
  int drive = -1;
  std::vector<String> comps;
  // dir must be a canonical name on the same drive, such as "D:\a" for letter D; its components
  // are folded before they are stored.
  if (d < 0 || !SplitLib(dir, drive, comps) || drive != d) return false;
  DriveTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  DriveSlot& s = t.slots[static_cast<std::size_t>(d)];
  if (!s.mapped) return false;
  s.current = std::move(comps);
  return true;
}

std::uint32_t LogicalDriveMask() {
  DriveTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  std::uint32_t mask = 0;
  for (int d = 0; d < 26; ++d) {
    // Bit d stands for letter 'A' + d; with only the initial mapping the mask is 4.
    if (t.slots[static_cast<std::size_t>(d)].mapped) mask |= 1u << d;
  }
  return mask;
}

bool DriveMapping(int drive, std::string& hostRoot, int& driveType) {
  if (drive < 0 || drive > 25) return false;
  DriveTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  const DriveSlot& s = t.slots[static_cast<std::size_t>(drive)];
  if (!s.mapped) return false;
  hostRoot = s.root;
  driveType = s.type;
  return true;
}

String ExpandFileName(StringView name) {
  if (name.empty() || name.find(u'\0') != StringView::npos) return String();
  const bool trailing = IsSep(name.back());
  if (name.size() >= 2 && name[1] == u':') {
    const int d = DriveOfLetter(name[0]);
    if (d < 0) return String();
    std::vector<String> comps;
    {
      DriveTable& t = Table();
      std::lock_guard<std::mutex> lock(t.mu);
      const DriveSlot& s = t.slots[static_cast<std::size_t>(d)];
      if (!s.mapped) return String();
      // "D:x" and "D:" start from the drive's current folder, "D:\x" from its root. comps is
      // copied, so the lock is released before the folding.
      if (name.size() == 2 || !IsSep(name[2])) comps = s.current;
    }
    AppendComponents(comps, name.substr(2));
    return LibName(d, comps, trailing);
  }
  if (name[0] == u'\\') {
    if (name.size() >= 2 && name[1] == u'\\') return String();  // network share
    // The current drive: the one whose folder holds the working directory.
    std::size_t rootLength = 0;
    // The result is empty when no mapped drive contains the working directory.
    const int d = DriveOfHost(HostComponents(WorkingDirectory()), rootLength);
    if (d < 0) return String();
    std::vector<String> comps;
    AppendComponents(comps, name);
    return LibName(d, comps, trailing);
  }
  // A host name, absolute or relative to the working directory; `\` in a
  // relative name separates as well.
  std::vector<std::string> comps;
  if (name[0] != u'/') comps = HostComponents(WorkingDirectory());
  std::vector<String> rel;
  std::size_t i = 0;
  while (i <= name.size()) {
    std::size_t j = i;
    while (j < name.size() && !IsSep(name[j])) ++j;
    // Components are turned into host bytes first, so "." and ".." are compared the same way as in
    // HostComponents.
    const std::string c = StringToHostName(name.substr(i, j - i));
    if (c == "..") {
      if (!comps.empty()) comps.pop_back();
    } else if (!c.empty() && c != ".") {
      comps.push_back(c);
    }
    i = j + 1;
  }
  return HostToLibComponents(comps, trailing);
}

String HostToLib(const std::string& hostPath) {
  if (hostPath.empty() || hostPath[0] != '/' || hostPath.find('\0') != std::string::npos) return String();
  return HostToLibComponents(HostComponents(hostPath), hostPath.back() == '/');
}

namespace {

// Walks the components of a canonical name below its drive's folder,
// finding each one without regard to case. `spelled` receives the
// components as found (or as given once one is missing); `allFound` tells
// whether every one exists.
bool ResolveComponents(const String& lib, std::string& host, std::vector<String>& spelled, bool& allFound,
                       int& drive) {
  std::vector<String> comps;
  std::string root;
  int type = -1;
  // This fails when the name is empty, is not canonical, or lies on an unmapped drive.
  if (lib.empty() || !SplitLib(lib, drive, comps) || !DriveMapping(drive, root, type)) return false;
  std::string cur = root;
  bool parentExists = true;
  spelled.clear();
  for (const String& comp : comps) {
    const std::string given = JoinHost(cur, StringToHostName(comp));
    if (parentExists) {
      struct stat st;
      // lstat finds the entry itself, so a symbolic link counts as existing even when its target
      // does not.
      if (::lstat(given.c_str(), &st) == 0) {
        cur = given;
        spelled.push_back(comp);
        continue;
      }
      const std::string found = FindFolded(cur, comp);
      if (!found.empty()) {
        cur = JoinHost(cur, found);
        spelled.push_back(HostNameToString(found));
        continue;
      }
      // From here on the components are taken as given, without touching the disk, since nothing
      // below a missing folder can exist.
      parentExists = false;
    }
    cur = given;
    spelled.push_back(comp);
  }
  // A canonical name ending in a backslash keeps a trailing '/' on the host path, except for the
  // drive root itself.
  if (lib.back() == u'\\' && !comps.empty()) cur += '/';
  host = std::move(cur);
  allFound = parentExists;
  return true;
}

}  // namespace

bool TranslateToHost(StringView name, std::string& host, int& errorCode) {
  host.clear();
  if (name.empty()) {
    // Error 2 is for an empty name; 3 is for an embedded NUL or a name that cannot be resolved to
    // a mapped drive.
    errorCode = 2;
    return false;
  }
  if (name.find(u'\0') != StringView::npos) {
    errorCode = 3;
    return false;
  }
  const bool hasDrive = name.size() >= 2 && name[1] == u':';
  // Only a name with neither a drive prefix nor a backslash takes this path.
  if (!hasDrive && name.find(u'\\') == StringView::npos) {
    // A host name stays as it is when it exists so spelled; otherwise it is
    // looked up ignoring case like any other name.
    host = StringToHostName(name);
    errorCode = 0;
    struct stat st;
    if (::lstat(host.c_str(), &st) == 0) return true;
    // A new entry in a folder that exists as spelled needs no lookup.
    const std::size_t slash = host.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
    // The parent checked is "." for a bare name and "/" for a name directly under the root.
    if (::lstat(parent.c_str(), &st) == 0) return true;
    std::string resolved;
    std::vector<String> spelled;
    bool allFound = false;
    int drive = -1;
    // When the case-blind lookup does not find every component, the name is kept as spelled; this
    // path reports success in every case.
    if (ResolveComponents(ExpandFileName(name), resolved, spelled, allFound, drive) && allFound) {
      host = std::move(resolved);
    }
    return true;
  }
  std::vector<String> spelled;
  bool allFound = false;
  int drive = -1;
  if (!ResolveComponents(ExpandFileName(name), host, spelled, allFound, drive)) {
    errorCode = 3;
    return false;
  }
  errorCode = 0;
  return true;
}

bool LongPathName(StringView name, String& longName) {
  longName.clear();
  const String lib = ExpandFileName(name);
  std::string host;
  std::vector<String> spelled;
  bool allFound = false;
  int drive = -1;
  if (!ResolveComponents(lib, host, spelled, allFound, drive) || !allFound) return false;
  // Unlike TranslateToHost, this fails unless every component exists, and the result carries each
  // component as it is spelled on disk.
  longName = LibName(drive, spelled, lib.back() == u'\\');
  return true;
}

std::string HostPathOf(StringView name) {
  std::string host;
  int code = 0;
  // The error code is dropped; a failed translation yields an empty string, because
  // TranslateToHost clears host first.
  TranslateToHost(name, host, code);
  return host;
}

TScopedDriveMapping::TScopedDriveMapping(Char letter, const std::string& hostRoot, int driveType)
    : drive_(DriveOfLetter(letter)), wasMapped_(false), oldType_(-1) {
  // A letter outside A..Z leaves every drive untouched, and the destructor then does nothing
  // either.
  if (drive_ < 0) return;
  {
    DriveTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mu);
    const DriveSlot& s = t.slots[static_cast<std::size_t>(drive_)];
    wasMapped_ = s.mapped;
    oldRoot_ = s.root;
    oldType_ = s.type;
    // The current folder is saved as a canonical name, so that SetDriveCurrentDir can take it
    // back.
    oldCurrent_ = LibName(drive_, s.current, false);
  }
  MapDrive(letter, hostRoot, driveType);
}

TScopedDriveMapping::~TScopedDriveMapping() {
  if (drive_ < 0) return;
  const Char letter = static_cast<Char>(u'A' + drive_);
  // A drive that was unmapped before is unmapped again.
  if (!wasMapped_) {
    UnmapDrive(letter);
    return;
  }
  // MapDrive clears the current folder, so that folder is restored only after remapping; oldRoot_
  // is already absolute, so the working directory plays no part.
  MapDrive(letter, oldRoot_, oldType_);
  SetDriveCurrentDir(letter, oldCurrent_);
}

}  // namespace qmx

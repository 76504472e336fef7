/*
 * Carries out the library's file operations on a POSIX host. Each public function first turns a
 * library name into a host path with TranslateToHost, directly or through the local Translate
 * wrapper, and then calls stat, lstat, opendir, rename, mkdir, statfs or a similar call. Listings
 * split a mask into its folder part and its name part. Each host entry is matched against the name
 * part with a case-ignoring wildcard matcher, and AttrOf derives its attribute bits and entry data
 * from one or two stat calls. Failures come back as false, as -1, or as the numeric error codes
 * the header describes. The system and Windows folders live in one mutex-guarded static record, so
 * readers and SetSystemFolders can run on different threads.
 */
#include "qmx/platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "qmx/platform/locale_case.h"
#include "qmx/platform/path_mapper.h"

extern char** environ;

namespace qmx {

namespace {

// Index of the first character of the name part of a mask: after the last
// `\` or `/`, or after "X:".
std::size_t MaskNameStart(StringView mask) {
  // Example: for "C:\dir\*.txt" the last separator is at index 6, so the name part starts at 7;
  // "C:*.txt" has no separator and starts at 2; "*.txt" starts at 0.
  const std::size_t sep = mask.find_last_of(u"\\/");
  if (sep != StringView::npos) return sep + 1;
  if (mask.size() >= 2 && mask[1] == u':') return 2;
  return 0;
}

// Compares code units exactly, so callers upper-case both sides first. `?` takes any one unit and
// `*` takes any run, including an empty one.
bool WildcardMatch(StringView name, StringView mask) {
  // Iterative matching with one backtrack point for the last `*`.
  std::size_t n = 0, m = 0, starM = StringView::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == u'?' || (mask[m] != u'*' && mask[m] == name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == u'*') {
      starM = m++;
      starN = n;
    } else if (starM != StringView::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  // Trailing stars match an empty rest, so "abc" fits "abc*". An empty mask fits only an empty
  // name.
  return m == mask.size();
}

// `knownNoLink`: the folder listing already said the entry is no link, so
// one stat tells everything.
std::int32_t AttrOf(const std::string& host, const std::string& entryName, TDirEntry* entry,
                    bool knownNoLink = false) {
  struct stat lst;
  struct stat st;
  bool isLink = false;
  bool resolved = false;
  // With knownNoLink only stat runs and isLink stays false. Otherwise lstat decides whether the
  // entry is a link, and stat follows it.
  if (knownNoLink) {
    if (::stat(host.c_str(), &st) != 0) return -1;
    resolved = true;
  } else {
    if (::lstat(host.c_str(), &lst) != 0) return -1;
    isLink = S_ISLNK(lst.st_mode);
    resolved = !isLink || ::stat(host.c_str(), &st) == 0;
    // When the entry is not a link, or its target cannot be reached, st takes the lstat data.
    // Size, time and identity then describe the entry itself.
    if (!isLink) st = lst;
    if (!resolved) st = lst;
  }
  std::int32_t attr = 0;
  if (!resolved) {
    attr |= faSysFile;  // a dangling link
  } else if (S_ISDIR(st.st_mode)) {
    attr |= faDirectory;
  } else if (S_ISREG(st.st_mode)) {
    attr |= faArchive;
  } else {
    attr |= faSysFile;
  }
  // Read-only looks only at the owner's write bit and is never set for a dangling link.
  if (resolved && (st.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
  // Example: ".profile" gets faHidden, while "." and ".." do not.
  if (!entryName.empty() && entryName[0] == '.' && entryName != "." && entryName != "..") attr |= faHidden;
  if (entry != nullptr) {
    entry->Attr = attr;
    // Size counts only regular files; folders, devices and FIFOs report 0.
    entry->Size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
    // Example: 2 s and 5 ns give 2000000005.
    entry->ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    entry->IsLink = isLink;
    // For a resolved link these come from the target, so two links to one file share the same
    // pair.
    entry->Device = st.st_dev;
    entry->Inode = st.st_ino;
  }
  return attr;
}

// Strips trailing slashes, keeping a lone "/", then takes the text after the last slash. Example:
// "/a/b//" gives "b", "b" gives "b", and "/" gives an empty string.
std::string LastHostComponent(const std::string& host) {
  std::string h = host;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  const std::size_t slash = h.find_last_of('/');
  return slash == std::string::npos ? h : h.substr(slash + 1);
}

bool Translate(StringView name, std::string& host, int& code) { return TranslateToHost(name, host, code); }

// The host folders behind SystemDirectory and WindowsDirectory; mu guards both strings.
struct SystemFolders {
  std::mutex mu;
  std::string system = "/usr/lib";
  std::string windows = "/usr";
};

SystemFolders& Folders() {
  // A function-local static is built once, on first use, even when first calls run concurrently.
  static SystemFolders folders;
  return folders;
}

String LibFolderOf(const std::string& host) {
  String lib = HostToLib(host);
  if (lib.size() > 3 && lib.back() == u'\\') lib.pop_back();
  return lib;
}

}  // namespace

bool MatchesMask(StringView name, StringView mask) {
  if (mask == u"*" || mask == u"*.*") return true;  // every name, dotless ones too
  // Both sides are upper-cased by the locale rules before matching.
  const String n = LocaleUpperCase(name);
  const String m = LocaleUpperCase(mask);
  if (WildcardMatch(n, m)) return true;
  // A dotless name gets a second try with a dot appended. Example: "FILE" fails "FILE." at first
  // but "FILE." then matches; "FILE.C" gets no second try.
  return n.find(u'.') == String::npos && WildcardMatch(n + u".", m);
}

bool ListDirectory(StringView mask, TListFilter filter, std::vector<TDirEntry>& entries) {
  // Clearing first means any early false return leaves the list empty.
  entries.clear();
  const std::size_t start = MaskNameStart(mask);
  const StringView dirPart = mask.substr(0, start);
  const StringView pattern = mask.substr(start);
  // With no folder part, the current working folder is read.
  std::string host = ".";
  int code = 0;
  bool root = false;
  if (!dirPart.empty()) {
    if (!Translate(dirPart, host, code)) return false;
    const String lib = ExpandFileName(dirPart);
    // A folder part that expands to three units is a drive root, where "." and ".." are skipped.
    root = lib.size() == 3;  // "X:\"
  }
  DIR* d = ::opendir(host.c_str());
  if (d == nullptr) return false;
  // Entries keep readdir order; nothing sorts them.
  while (const dirent* e = ::readdir(d)) {
    const std::string raw = e->d_name;
    if (root && (raw == "." || raw == "..")) continue;
    if (raw.find('\\') != std::string::npos) continue;  // no library name for it
    const String name = HostNameToString(raw);
    if (!MatchesMask(name, pattern)) continue;
    TDirEntry entry;
    entry.Name = name;
    // DT_LNK or DT_UNKNOWN forces the lstat path in AttrOf. Any other d_type lets a single stat
    // do.
    const bool noLink = e->d_type != DT_LNK && e->d_type != DT_UNKNOWN;
    // An entry that cannot be stat'ed, for example one removed after readdir, is dropped silently.
    if (AttrOf(host + "/" + raw, raw, &entry, noLink) < 0) continue;
    // Example: a FIFO (faSysFile) or ".hidden" (faHidden) shows only under kAny. kArchive also
    // drops folders, including links that lead to folders.
    if (filter != TListFilter::kAny && (entry.Attr & (faHidden | faSysFile)) != 0) continue;
    if (filter == TListFilter::kArchive && (entry.Attr & faDirectory) != 0) continue;
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  return true;
}

std::int32_t FileGetAttr(StringView name) {
  std::string host;
  int code = 0;
  if (!Translate(name, host, code)) return -1;
  // Links are followed. The hidden test uses the last host component after trailing slashes are
  // stripped.
  return AttrOf(host, LastHostComponent(host), nullptr);
}

bool FileSetReadOnly(StringView name, bool readOnly) {
  std::string host;
  int code = 0;
  struct stat st;
  if (!Translate(name, host, code) || ::stat(host.c_str(), &st) != 0) return false;
  // Keeps the permission, setuid, setgid and sticky bits, and drops the file-type bits.
  mode_t mode = st.st_mode & 07777;
  // Setting clears the write bit of owner, group and others; clearing adds only the owner's write
  // bit. Example: 0664 becomes 0444, and 0444 becomes 0644.
  mode = readOnly ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  return ::chmod(host.c_str(), mode) == 0;
}

bool FileSystemDeleteFile(StringView name, int& errorCode) {
  std::string host;
  if (!Translate(name, host, errorCode)) return false;
  struct stat st;
  // lstat, so a link is judged and removed itself, not its target.
  if (::lstat(host.c_str(), &st) != 0) {
    // A missing entry gives 2; any other lstat failure gives 3.
    errorCode = errno == ENOENT ? 2 : 3;
    return false;
  }
  // Folders are refused. A non-link without the owner's write bit is refused even where unlink
  // would succeed.
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)) {
    errorCode = 5;
    return false;
  }
  if (::unlink(host.c_str()) != 0) {
    errorCode = errno == ENOENT ? 2 : 5;
    return false;
  }
  errorCode = 0;
  return true;
}

bool FileSystemRename(StringView oldName, StringView newName, int& errorCode) {
  std::string from;
  if (!Translate(oldName, from, errorCode)) return false;
  struct stat src;
  // lstat keeps a link's own device and inode, which the blocking scan below compares against.
  if (::lstat(from.c_str(), &src) != 0) {
    errorCode = 2;
    return false;
  }
  // The read-only rule applies only to non-link files; folders and links are renamed whatever
  // their mode.
  if (!S_ISDIR(src.st_mode) && !S_ISLNK(src.st_mode) && (src.st_mode & S_IWUSR) == 0) {
    errorCode = 5;
    return false;
  }
  // The new name keeps its own spelling: its folder is looked up, the last
  // component is not (a case-only rename would otherwise find the old entry).
  String target(newName);
  while (target.size() > 1 && (target.back() == u'\\' || target.back() == u'/')) target.pop_back();
  const std::size_t start = MaskNameStart(target);
  const String lastName = target.substr(start);
  std::string folder = ".";
  // Only the folder part is translated; with no folder part the current folder is used.
  if (start > 0 && !Translate(StringView(target).substr(0, start), folder, errorCode)) return false;
  if (lastName.empty() || lastName == u"." || lastName == u"..") {
    errorCode = 3;
    return false;
  }
  // Avoids a doubled slash when the folder is "/".
  const std::string to = folder + (folder.back() == '/' ? "" : "/") + StringToHostName(lastName);
  // Any other entry that matches the new name, exactly or ignoring case,
  // blocks the rename.
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) {
    errorCode = 3;
    return false;
  }
  bool blocked = false;
  while (const dirent* e = ::readdir(d)) {
    const std::string raw = e->d_name;
    if (raw == "." || raw == "..") continue;
    if (!LocaleSameText(HostNameToString(raw), lastName)) continue;
    struct stat other;
    const std::string otherPath = folder + "/" + raw;
    // Example: renaming "a.txt" to "A.TXT" finds "a.txt" itself, whose device and inode equal src,
    // so it does not block. "other.txt" matched by "OTHER.txt" does block. Entries that lstat
    // cannot read are passed over.
    if (::lstat(otherPath.c_str(), &other) == 0 && (other.st_dev != src.st_dev || other.st_ino != src.st_ino)) {
      blocked = true;
    }
  }
  ::closedir(d);
  if (blocked) {
    errorCode = 183;
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    // A missing path component gives 3; any other rename failure gives 5.
    errorCode = errno == ENOENT ? 3 : 5;
    return false;
  }
  errorCode = 0;
  return true;
}

bool CreateDir(StringView name) {
  std::string host;
  int code = 0;
  // Mode 0777 is narrowed by the process umask.
  return Translate(name, host, code) && ::mkdir(host.c_str(), 0777) == 0;
}

bool ForceDirectories(StringView name) {
  std::string host;
  int code = 0;
  if (!Translate(name, host, code)) return false;
  struct stat st;
  // Calls mkdir on each prefix ending before a `/` and then on the full path, passing over EEXIST.
  // Example: "/t/x/y" tries "/t", then "/t/x", then "/t/x/y".
  for (std::size_t i = 1; i <= host.size(); ++i) {
    if (i < host.size() && host[i] != '/') continue;
    const std::string part = host.substr(0, i);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  // The final stat is needed because EEXIST is also reported when a plain file holds the name.
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveDir(StringView name) {
  std::string host;
  int code = 0;
  return Translate(name, host, code) && ::rmdir(host.c_str()) == 0;
}

int DriveTypeOf(int drive) {
  std::string root;
  int type = -1;
  if (!DriveMapping(drive, root, type)) return kDriveNoRootDir;
  // A non-negative type stored with the mapping takes precedence over file-system detection.
  if (type >= 0) return type;
  struct statfs fs;
  if (::statfs(root.c_str(), &fs) != 0) return kDriveNoRootDir;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x01021994UL:  // tmpfs
    case 0x858458F6UL:  // ramfs
      return kDriveRamDisk;
    case 0x6969UL:        // NFS
    case 0x517BUL:        // SMB
    case 0xFF534D42UL:    // CIFS
    case 0xFE534D42UL:    // SMB2
    case 0x65735546UL:    // FUSE
      return kDriveRemote;
    case 0x9660UL:      // ISO 9660
    case 0x15013346UL:  // UDF
      return kDriveCdRom;
    // Any unlisted file-system type counts as fixed.
    default:
      return kDriveFixed;
  }
}

bool DriveFreeSpace(int drive, std::uint32_t& sectorsPerCluster, std::uint32_t& bytesPerSector,
                    std::uint32_t& freeClusters) {
  std::string root;
  int type = -1;
  struct statvfs vfs;
  if (!DriveMapping(drive, root, type) || ::statvfs(root.c_str(), &vfs) != 0) return false;
  bytesPerSector = 512;
  const unsigned long frsize = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  // The cluster is the fragment size, or the block size when that is 0, counted in 512-byte
  // sectors and at least 1. Example: 4096-byte fragments give 8.
  sectorsPerCluster = static_cast<std::uint32_t>(frsize / 512 == 0 ? 1 : frsize / 512);
  // Counts blocks available to unprivileged users, saturating at 0xFFFFFFFF on very large volumes.
  freeClusters = vfs.f_bavail > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(vfs.f_bavail);
  return true;
}

String SystemDirectory() {
  SystemFolders& f = Folders();
  // The lock covers reading the host string while LibFolderOf maps it to a library name.
  std::lock_guard<std::mutex> lock(f.mu);
  return LibFolderOf(f.system);
}

String WindowsDirectory() {
  SystemFolders& f = Folders();
  std::lock_guard<std::mutex> lock(f.mu);
  return LibFolderOf(f.windows);
}

void SetSystemFolders(const std::string& systemHost, const std::string& windowsHost) {
  SystemFolders& f = Folders();
  std::lock_guard<std::mutex> lock(f.mu);
  f.system = systemHost.empty() ? "/usr/lib" : systemHost;
  f.windows = windowsHost.empty() ? "/usr" : windowsHost;
}

String TempDirectory() {
  // Only absolute paths that name an existing folder count, so a relative or unset TMPDIR falls
  // back to /tmp.
  auto isDir = [](const char* p) {
    struct stat st;
    return p != nullptr && p[0] == '/' && ::stat(p, &st) == 0 && S_ISDIR(st.st_mode);
  };
  const char* tmp = std::getenv("TMPDIR");
  std::string host;
  if (isDir(tmp)) {
    host = tmp;
  } else if (isDir("/tmp")) {
    host = "/tmp";
  } else {
    return String();
  }
  // Separators are added on both the host side and the library side, so a non-empty result ends
  // with `\`.
  if (host.back() != '/') host += '/';
  String lib = HostToLib(host);
  if (!lib.empty() && lib.back() != u'\\') lib += u'\\';
  return lib;
}

std::vector<String> EnvironmentBlock() {
  std::vector<String> block;
  // Reads the process environment at call time and converts each "NAME=VALUE" string like a host
  // name.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) block.push_back(HostNameToString(*e));
  return block;
}


}  // namespace qmx

namespace qmx {

bool FileIdentity(StringView name, std::uint64_t& device, std::uint64_t& inode) {
  std::string host;
  int code = 0;
  struct stat st;
  // stat follows links, so a link and its target report the same pair.
  if (!TranslateToHost(name, host, code) || ::stat(host.c_str(), &st) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

bool IsSymbolicLink(StringView name) {
  std::string host;
  int code = 0;
  struct stat st;
  if (!TranslateToHost(name, host, code)) return false;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

namespace {

// Maps errno values onto the codes this layer reports; any unlisted errno becomes 5.
int IoCodeOf(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EEXIST: return 80;
    case EMFILE: case ENFILE: return 4;
    case ENOSPC: case EDQUOT: return 101;
    default: return 5;
  }
}

}  // namespace

bool CreateNewFile(StringView name, int& handle, int& errorCode) {
  std::string host;
  handle = -1;
  if (!TranslateToHost(name, host, errorCode)) return false;
  // O_EXCL with O_CREAT fails with EEXIST, hence code 80, when any entry of that name exists.
  // O_CLOEXEC keeps the descriptor out of executed child programs.
  const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    errorCode = IoCodeOf(errno);
    return false;
  }
  // The caller owns the descriptor and releases it with CloseFileHandle.
  handle = fd;
  errorCode = 0;
  return true;
}

// Negative handles are rejected without calling close.
bool CloseFileHandle(int handle) { return handle >= 0 && ::close(handle) == 0; }

}  // namespace qmx

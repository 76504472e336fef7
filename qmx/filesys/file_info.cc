/*
 * Answers questions about folders, drives and files by listing directories, probing with a
 * short-lived file, and reading the drive table, the environment and the class registry; it also
 * renames entries to one letter case down a tree. The read-only checks share CreateProbe, which
 * only creates a new file and returns its name and open handle; the caller then closes and deletes
 * it. DOSToWinPath and SetAllFilenameCase walk paths through ListDirectory. GetProgAssoc chains up
 * to three registry reads through OpenCommand.
 */
#include "qmx/filesys/file_info.h"

#include <cmath>
#include <vector>

#include "qmx/filesys/internal/fs_names.h"
#include "qmx/filesys/paths.h"
#include "qmx/platform/class_registry.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/file_system.h"
#include "qmx/platform/locale_case.h"
#include "qmx/platform/path_mapper.h"

namespace qmx {

namespace {

// True when the text holds '*' or '?', making it a pattern rather than a name to look up.
bool HasWildcard(StringView s) { return s.find_first_of(u"*?") != StringView::npos; }

// Creates the probe file in `dir` (which ends with a separator or is
// empty). A file that already has the probe's name is never touched: the
// next free variant of the name is used instead. Returns the probe's name,
// or an empty text when no file could be created.
String CreateProbe(StringView dir, int& handle) {
  // Up to 100 names are tried: the plain name, then the name with its last two characters replaced
  // by n as two digits, so n = 7 ends in "07" and n = 42 in "42". Any failure code other than 80
  // ends the search with an empty result.
  for (int n = 0; n < 100; ++n) {
    String name(dir);
    name += kReadOnlyProbeName;
    if (n > 0) {
      name.resize(name.size() - 2);  // "$%$LO%$.$" + two digits
      name += static_cast<Char>(u'0' + n / 10);
      name += static_cast<Char>(u'0' + n % 10);
    }
    int code = 0;
    if (CreateNewFile(name, handle, code)) return name;
    if (code != 80) return String();  // exists: try the next name
  }
  return String();
}

// found separates a missing key from a key whose default value is empty; the key is closed before
// returning either way.
String OpenCommand(TClassRegistry& reg, StringView key, bool& found) {
  found = false;
  const TClassRegistry::TKey k = reg.OpenKey(key);
  if (k == 0) return String();
  found = true;
  String value = reg.ReadDefault(k);
  reg.CloseKey(k);
  return value;
}

// Past 4096 nested calls the subtree is skipped silently. The same name mask is used in every
// folder, so a subfolder is entered only when its own name matches.
void SetCaseIn(StringView dir, StringView nameMask, bool upper, int depth) {
  if (depth > 4096) return;  // deeper than any real tree
  std::vector<TDirEntry> entries;
  ListDirectory(String(dir) + String(nameMask), TListFilter::kAny, entries);
  for (const TDirEntry& e : entries) {
    if (e.Name == u"." || e.Name == u"..") continue;
    // Only ASCII letters change, e.g. "One.TXT" becomes "ONE.TXT"; a name already in the target
    // case is not renamed.
    const String newName = upper ? AsciiUpperCase(e.Name) : AsciiLowerCase(e.Name);
    String current = e.Name;
    if (newName != e.Name) {
      int code = 0;
      if (FileSystemRename(String(dir) + e.Name, String(dir) + newName, code)) {
        current = newName;
      } else if (code != 183) {
        throw EInOutError(code, u"Cannot rename \"" + String(dir) + e.Name + u"\" to \"" + newName + u"\"");
      }
      // 183: another entry already has that name; this one keeps its own.
    }
    // Only entries whose attribute is exactly faDirectory, and that are not links, are descended,
    // through the name held in current.
    if (e.Attr == faDirectory && !e.IsLink) {
      String sub = String(dir) + current;
      sub += detail::SeparatorFor(dir);
      SetCaseIn(sub, nameMask, upper, depth + 1);
    }
  }
}

}  // namespace

String DOSToWinPath(StringView path) {
  const String expanded = ExpandFileName(path);
  // Fewer than three characters cannot hold "X:\", so the path is returned as given.
  if (expanded.size() < 3) return String(path);
  String result = expanded.substr(0, 2);  // "X:"
  // Each component is looked up under the result so far and spelled as listed: "data\SUB DIR"
  // becomes "Data\Sub Dir".
  StringView work = StringView(expanded).substr(3);
  while (!work.empty()) {
    const std::size_t sep = work.find(u'\\');
    const StringView comp = work.substr(0, sep);
    std::vector<TDirEntry> found;
    if (comp.empty() || HasWildcard(comp) ||
        !ListDirectory(result + u"\\" + String(comp), TListFilter::kDirectory, found) || found.empty()) {
      break;
    }
    result += u'\\';
    result += found.front().Name;
    // After the last component sep is npos, so work becomes empty and the loop ends.
    work = sep == StringView::npos ? StringView() : work.substr(sep + 1);
  }
  // What could not be looked up stays as written, so the drive and the
  // folders already converted are never lost.
  if (!work.empty()) {
    result += u'\\';
    result += work;
  } else if (expanded.back() == u'\\') {
    result += u'\\';
  }
  return result;
}

void SetAllFilenameCase(StringView mask, bool upper) {
  // The whole mask is lower-cased, then split into folder and name mask: "T:\MIXED\*.TXT" gives
  // "t:\mixed\" and "*.txt".
  const String lower = AsciiLowerCase(mask);
  const std::size_t start = detail::NameStartOf(lower);
  SetCaseIn(StringView(lower).substr(0, start), StringView(lower).substr(start), upper, 0);
}

bool DirExists(StringView dir) {
  if (dir.empty()) return false;
  const std::int32_t attr = FileGetAttr(dir);
  // A negative attribute means the name could not be queried.
  return attr >= 0 && (attr & faDirectory) != 0;
}

bool DirEmpty(StringView dir) {
  std::vector<TDirEntry> entries;
  // A failed listing leaves entries empty, so a missing folder reports true.
  ListDirectory(detail::WithTrailingSeparator(dir) + u"*.*", TListFilter::kAny, entries);
  for (const TDirEntry& e : entries) {
    if (!e.Name.empty() && e.Name != u"." && e.Name != u"..") return false;
  }
  return true;
}

bool DirIsReadOnly(StringView dir) {
  int handle = -1;
  const String probe = CreateProbe(detail::WithTrailingSeparator(dir), handle);
  if (probe.empty()) return true;
  if (!CloseFileHandle(handle)) throw EInOutError(5, u"Cannot close \"" + probe + u"\"");
  int code = 0;
  if (!FileSystemDeleteFile(probe, code)) throw EInOutError(code, u"Cannot delete \"" + probe + u"\"");
  return false;
}

bool DiskIsReadOnly(Byte drive) {
  // Drive 0 is 'A', so 19 gives "T:\". Here a probe that cannot be closed or deleted counts as
  // read-only instead of raising.
  if (drive > 25) return true;
  String root;
  root += static_cast<Char>(u'A' + drive);
  root += u":\\";
  int handle = -1;
  const String probe = CreateProbe(root, handle);
  if (probe.empty()) return true;
  const bool closed = CloseFileHandle(handle);
  int code = 0;
  const bool deleted = FileSystemDeleteFile(probe, code);
  return !(closed && deleted);
}

Integer GetDiskDriveType(Byte drive) {
  if (drive > 25) return 0;
  return DriveTypeOf(drive);
}

void BuildDriveList(TStringList& list) {
  list.Clear();
  // Bit d stands for drive d: a mask of 0b101 yields "A:" and "C:".
  const std::uint32_t mask = LogicalDriveMask();
  for (int d = 0; d < 26; ++d) {
    if ((mask & (1u << d)) == 0) continue;
    String name;
    name += static_cast<Char>(u'A' + d);
    name += u':';
    list.Add(name);
  }
}

std::int64_t DiskFreeExtended(Byte drive) {
  std::uint32_t spc = 0, bps = 0, clusters = 0;
  if (drive > 25 || !DriveFreeSpace(drive, spc, bps, clusters)) return -1;
  // Computed in double because the product can exceed 32 bits: 8 × 512 × 3,000,000 is
  // 12,288,000,000.
  const double bytes = static_cast<double>(spc) * static_cast<double>(bps) * static_cast<double>(clusters);
  return static_cast<std::int64_t>(std::nearbyint(bytes));
}

String GetSystemDir() { return SystemDirectory(); }

String GetWindowsDir() { return WindowsDirectory(); }

String GetTempDir() {
  const String temp = TempDirectory();
  String longName;
  if (temp.empty() || !LongPathName(temp, longName)) return String();
  return longName;
}

String GetEnviroVar(StringView name) {
  String result;
  const std::size_t n = name.size();
  for (const String& entry : EnvironmentBlock()) {
    // The size check keeps entry[n] in range, and the '=' at position n rules out prefixes. The
    // loop never stops early, so the last match wins.
    if (entry.size() > n && entry[n] == u'=' && LocaleSameText(StringView(entry).substr(0, n), name)) {
      result = entry.substr(n + 1);
    }
  }
  return result;
}

Integer GetFileSize(StringView fileName) {
  std::vector<TDirEntry> entries;
  // An empty name, a failed listing or no match gives -1; a pattern takes the first entry listed.
  if (fileName.empty() || !ListDirectory(fileName, TListFilter::kAny, entries) || entries.empty()) return -1;
  const std::int64_t size = entries.front().Size;
  // Sizes that do not fit report the largest value rather than a wrapped one.
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<Integer>(size);
}

String GetProgAssoc(StringView extension) {
  TClassRegistry& reg = ClassRegistry();
  bool found = false;
  // First the extension's own open command; then the class that ".ext" names, e.g. "Doc.File";
  // then that class's open command.
  String result = OpenCommand(reg, u"." + String(extension) + u"\\shell\\open\\command", found);
  if (found) return result;
  result = OpenCommand(reg, u"." + String(extension), found);
  // A missing ".ext" key or an empty class name is returned as it stands, which is empty; a class
  // without an open command yields its name.
  if (!found || result.empty()) return result;
  const String command = OpenCommand(reg, result + u"\\shell\\open\\command", found);
  return found ? command : result;
}

}  // namespace qmx

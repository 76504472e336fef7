/*
 * Answers registry-style class keys from the XDG file-association databases: an ".ext" key gives
 * the MIME type from mime/globs2, and "<type>\shell\open\command" gives an open command built from
 * a desktop entry's Exec line. TMemoryClassRegistry keeps lowercased paths with default values and
 * hands out numbered handles whose values are captured when a key is opened. TXdgClassRegistry
 * overrides OpenKey to consult the files first and falls back to the memory keys. ClassRegistry()
 * returns the registry installed by the innermost TScopedClassRegistry, or else one process-wide
 * XDG registry built from the environment on first use.
 */
#include "qmx/platform/class_registry.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "qmx/platform/locale_case.h"

namespace qmx {

namespace {

// Strips spaces, tabs and carriage returns at both ends, so CRLF files read like LF files.
std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// Only A-Z are changed; other bytes, including UTF-8 sequences, pass through.
std::string LowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Items are trimmed and blank ones dropped: "a; ;b;" with ';' gives {"a", "b"}.
std::vector<std::string> SplitList(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  for (const char c : s) {
    if (c == sep) {
      if (!Trim(cur).empty()) parts.push_back(Trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!Trim(cur).empty()) parts.push_back(Trim(cur));
  return parts;
}

// The value of `key` in section `section` of a desktop-entry style file;
// false when the file, the section or the key is missing.
bool ReadIniValue(const std::string& file, const std::string& section, const std::string& key, std::string& value) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line, current;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    // A header sets the section for the lines that follow, so lines before any header belong to
    // section "".
    if (line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
      continue;
    }
    if (current != section) continue;
    const std::size_t eq = line.find('=');
    // Keys must match exactly, case included, and the first matching line in the section wins.
    if (eq == std::string::npos || Trim(line.substr(0, eq)) != key) continue;
    value = Trim(line.substr(eq + 1));
    return true;
  }
  return false;
}

// The Exec= line with the file placeholders as "%1" and the other field
// codes removed.
std::string CommandOfExec(const std::string& exec) {
  std::string out;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] != '%' || i + 1 >= exec.size()) {
      out += exec[i];
      continue;
    }
    const char code = exec[++i];
    if (code == '%') {
      out += '%';
    } else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
      out += "\"%1\"";
    } else if (!out.empty() && out.back() == ' ' && i + 1 < exec.size() && exec[i + 1] == ' ') {
      ++i;  // a dropped code takes one of its blanks with it
    }
  }
  return Trim(out);
}

// Holds the registry installed by TScopedClassRegistry; null means the host registry is used.
TClassRegistry*& Current() {
  static TClassRegistry* current = nullptr;
  return current;
}

}  // namespace

// ---- TMemoryClassRegistry ------------------------------------------------

void TMemoryClassRegistry::SetKey(StringView path, StringView defaultValue) {
  // Paths are stored lowercased so lookups ignore case; setting a path again replaces its value.
  keys_[LocaleLowerCase(path)] = String(defaultValue);
}

// Returns 0 when the path is unknown. The handle gets its own copy of the value, so a later SetKey
// does not change a key already open.
TClassRegistry::TKey TMemoryClassRegistry::OpenKey(StringView path) {
  const auto it = keys_.find(LocaleLowerCase(path));
  if (it == keys_.end()) return 0;
  const TKey key = next_++;
  open_[key] = it->second;
  return key;
}

// An unknown or closed handle reads as an empty String.
String TMemoryClassRegistry::ReadDefault(TKey key) {
  const auto it = open_.find(key);
  return it == open_.end() ? String() : it->second;
}

void TMemoryClassRegistry::CloseKey(TKey key) { open_.erase(key); }

// Gives a handle to a value that is not stored under any path, which is how the XDG answers are
// returned.
TClassRegistry::TKey TMemoryClassRegistry::OpenWithValue(String value) {
  const TKey key = next_++;
  open_[key] = std::move(value);
  return key;
}

// ---- TXdgClassRegistry ---------------------------------------------------

TXdgClassRegistry::TXdgClassRegistry(std::vector<std::string> dataDirs, std::vector<std::string> configDirs)
    : dataDirs_(std::move(dataDirs)), configDirs_(std::move(configDirs)) {}

// Each list puts the user directory first (XDG_*_HOME, or the default under HOME), then the system
// list split on ':'. With neither HOME nor XDG_*_HOME set there is no user directory.
std::unique_ptr<TXdgClassRegistry> TXdgClassRegistry::FromEnvironment() {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v == nullptr ? "" : v);
  };
  const std::string home = env("HOME");
  std::vector<std::string> data, config;
  const std::string dataHome = env("XDG_DATA_HOME");
  if (!dataHome.empty()) {
    data.push_back(dataHome);
  } else if (!home.empty()) {
    data.push_back(home + "/.local/share");
  }
  const std::string dataDirs = env("XDG_DATA_DIRS");
  for (const std::string& d : SplitList(dataDirs.empty() ? "/usr/local/share:/usr/share" : dataDirs, ':')) {
    data.push_back(d);
  }
  const std::string configHome = env("XDG_CONFIG_HOME");
  if (!configHome.empty()) {
    config.push_back(configHome);
  } else if (!home.empty()) {
    config.push_back(home + "/.config");
  }
  const std::string configDirs = env("XDG_CONFIG_DIRS");
  for (const std::string& d : SplitList(configDirs.empty() ? "/etc/xdg" : configDirs, ':')) config.push_back(d);
  return std::make_unique<TXdgClassRegistry>(std::move(data), std::move(config));
}

// Across all data directories the glob matching "*.<ext>" with the highest weight wins; ties keep
// the first seen, so earlier directories win them. A glob matches if it equals the pattern after
// ASCII or locale lowercasing. The result is empty when nothing matches.
String TXdgClassRegistry::MimeTypeOf(StringView extension) const {
  const std::string wanted = "*." + LowerAscii(ToUtf8(LocaleLowerCase(extension)));
  std::string best;
  long bestWeight = -1;
  for (const std::string& dir : dataDirs_) {
    std::ifstream in(dir + "/mime/globs2");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      // weight:type:glob[:flags]
      const std::size_t a = line.find(':');
      // A line with fewer than two ':' is skipped.
      const std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
      if (b == std::string::npos) continue;
      std::size_t c = line.find(':', b + 1);
      if (c == std::string::npos) c = line.size();
      const std::string glob = line.substr(b + 1, c - b - 1);
      if (LowerAscii(glob) != wanted && ToUtf8(LocaleLowerCase(FromUtf8(glob))) != wanted) continue;
      // A weight that does not parse reads as 0 and can still beat the starting -1.
      const long weight = std::strtol(line.substr(0, a).c_str(), nullptr, 10);
      if (weight > bestWeight) {
        bestWeight = weight;
        best = line.substr(a + 1, b - a - 1);
      }
    }
  }
  return FromUtf8(best);
}

// Searches mimeapps.list defaults in the config directories, then in each data directory's
// applications folder. Each listed id is tried in order, and the first whose desktop file exists
// in any data directory gives the command.
String TXdgClassRegistry::OpenCommandOf(StringView mimeType) const {
  const std::string type = ToUtf8(mimeType);
  auto execOf = [&](const std::string& desktopId, std::string& command) {
    for (const std::string& dir : dataDirs_) {
      std::string exec;
      if (ReadIniValue(dir + "/applications/" + desktopId, "Desktop Entry", "Exec", exec)) {
        command = CommandOfExec(exec);
        return true;
      }
    }
    return false;
  };
  std::vector<std::string> lists;
  for (const std::string& dir : configDirs_) lists.push_back(dir + "/mimeapps.list");
  for (const std::string& dir : dataDirs_) lists.push_back(dir + "/applications/mimeapps.list");
  std::string command;
  for (const std::string& list : lists) {
    std::string ids;
    if (!ReadIniValue(list, "Default Applications", type, ids)) continue;
    for (const std::string& id : SplitList(ids, ';')) {
      if (execOf(id, command)) return FromUtf8(command);
    }
  }
  // No default: the first desktop entry that lists the type.
  for (const std::string& dir : dataDirs_) {
    const std::string appDir = dir + "/applications";
    // Missing or unreadable directories are skipped.
    DIR* d = ::opendir(appDir.c_str());
    if (d == nullptr) continue;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      // The length check leaves out a file named only ".desktop".
      if (n.size() > 8 && n.compare(n.size() - 8, 8, ".desktop") == 0) names.push_back(n);
    }
    ::closedir(d);
    // Sorting makes the choice independent of directory listing order.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      std::string types;
      if (!ReadIniValue(appDir + "/" + n, "Desktop Entry", "MimeType", types)) continue;
      const std::vector<std::string> listed = SplitList(types, ';');
      // The type must match a listed entry exactly, case included.
      if (std::find(listed.begin(), listed.end(), type) == listed.end()) continue;
      std::string exec;
      if (ReadIniValue(appDir + "/" + n, "Desktop Entry", "Exec", exec)) return FromUtf8(CommandOfExec(exec));
    }
  }
  return String();
}

// "text/plain\shell\open\command" looks up the command for "text/plain", with the class in its
// original case. ".TXT" looks up the MIME type of "txt". Anything else, or a lookup that finds
// nothing, falls back to the memory keys.
TClassRegistry::TKey TXdgClassRegistry::OpenKey(StringView path) {
  // Keys are read from the files each time they are opened, so changes to
  // the database show at once; keys set in memory come after them.
  static constexpr StringView kOpen = u"\\shell\\open\\command";
  String lower = LocaleLowerCase(path);
  if (lower.size() > kOpen.size() && lower.compare(lower.size() - kOpen.size(), kOpen.size(), kOpen) == 0) {
    const StringView cls = StringView(path).substr(0, path.size() - kOpen.size());
    // A class starting with '.' is an extension, not a MIME type, so it gets no command from the
    // files.
    if (!cls.empty() && cls[0] != u'.') {
      const String command = OpenCommandOf(cls);
      if (!command.empty()) return OpenWithValue(command);
    }
  } else if (lower.size() > 1 && lower[0] == u'.' && lower.find(u'\\') == String::npos) {
    const String type = MimeTypeOf(lower.substr(1));
    if (!type.empty()) return OpenWithValue(type);
  }
  return TMemoryClassRegistry::OpenKey(path);
}

// ---- The registrations in use --------------------------------------------

TClassRegistry& ClassRegistry() {
  // An installed scoped registry always takes precedence over the host one.
  if (Current() != nullptr) return *Current();
  // Built once on first use, so the environment is read only at that moment.
  static const std::unique_ptr<TXdgClassRegistry> host = TXdgClassRegistry::FromEnvironment();
  return *host;
}

// Saving the previous registry lets scopes nest. The destructor restores it, so scopes must end in
// reverse order, and the registry must outlive its scope.
TScopedClassRegistry::TScopedClassRegistry(TClassRegistry& registry) : previous_(Current()) {
  Current() = &registry;
}

TScopedClassRegistry::~TScopedClassRegistry() { Current() = previous_; }

}  // namespace qmx

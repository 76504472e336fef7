// The class registrations: which program opens a kind of file.
//
// Keys are paths such as ".txt" (its default value is the file class) and
// "<class>\shell\open\command" (its default value is the command line that
// opens a file of the class, with "%1" for the file). The host backend
// builds them from the XDG shared MIME database and desktop entries:
// ".ext" gives the MIME type that `mime/globs2` assigns to "*.ext" (letter
// case ignored, the highest weight wins); "<type>\shell\open\command" gives
// the Exec= line of the type's default application (`mimeapps.list`, in
// XDG order, "Default Applications" first), or of the first desktop entry
// whose MimeType= lists the type; the file placeholders %f %F %u %U become
// "%1", the other field codes are dropped. ".ext\shell\open\command" never
// exists there.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qmx/platform/string.h"

namespace qmx {

class TClassRegistry {
 public:
  using TKey = int;  // 0: not opened

  virtual ~TClassRegistry() = default;
  // Opens a key for reading; 0 when it does not exist.
  virtual TKey OpenKey(StringView path) = 0;
  // The default value of an open key (empty when it has none).
  virtual String ReadDefault(TKey key) = 0;
  virtual void CloseKey(TKey key) = 0;
};

// Keys held in memory, for tests and for programs that bring their own.
class TMemoryClassRegistry : public TClassRegistry {
 public:
  // Adds or replaces a key (paths compare ignoring case).
  void SetKey(StringView path, StringView defaultValue);
  TKey OpenKey(StringView path) override;
  String ReadDefault(TKey key) override;
  void CloseKey(TKey key) override;
  int OpenKeys() const { return static_cast<int>(open_.size()); }

 protected:
  // Opens a key that holds `value` without storing it.
  TKey OpenWithValue(String value);

 private:
  std::map<String, String> keys_;
  std::map<TKey, String> open_;
  TKey next_ = 1;
};

// The registrations of the host's MIME database and desktop entries.
// `dataDirs` are searched for mime/globs2, applications/*.desktop and
// applications/mimeapps.list; `configDirs` for mimeapps.list, before the
// data folders. Both in order of precedence.
class TXdgClassRegistry : public TMemoryClassRegistry {
 public:
  TXdgClassRegistry(std::vector<std::string> dataDirs, std::vector<std::string> configDirs);
  // The folders the XDG base-directory variables name (with their defaults).
  static std::unique_ptr<TXdgClassRegistry> FromEnvironment();

  TKey OpenKey(StringView path) override;

 private:
  String MimeTypeOf(StringView extension) const;
  String OpenCommandOf(StringView mimeType) const;

  std::vector<std::string> dataDirs_;
  std::vector<std::string> configDirs_;
};

// The registrations in use (the host's unless a test put others in place).
TClassRegistry& ClassRegistry();

class TScopedClassRegistry {
 public:
  explicit TScopedClassRegistry(TClassRegistry& registry);
  ~TScopedClassRegistry();
  TScopedClassRegistry(const TScopedClassRegistry&) = delete;
  TScopedClassRegistry& operator=(const TScopedClassRegistry&) = delete;

 private:
  TClassRegistry* previous_;
};

}  // namespace qmx

// Fuzzes the functions that work on names only (no file access).
//
// Input (through FuzzedDataProvider): a maximum length for abridging
// (-16..239), a short text to insert, a default extension, then the path
// (each text one-byte or UTF-16 characters).
//
// Properties:
//  - StripPath and the folder part split the path: joined they give it
//    back, and the name part holds no `\` or `:`;
//  - StripExtension gives a prefix of the path that keeps its folder part;
//    what it removes is empty or begins with the only `.` it holds and
//    holds no `\` or `:`;
//  - ParentDir gives a prefix, empty or ending with `\` or `/`, shorter than
//    the path;
//  - IsRootDir is true only for at most three characters once blanks at
//    both ends are gone; ExtractDrive lies in -1..25 and is -1 exactly when
//    the second character is not `:`;
//  - AbridgeFilePath returns a path without a separator, or one shorter
//    than the maximum, unchanged; otherwise it grows by at most two
//    characters per separator, keeps the text after the last separator and
//    the text up to the first, and is shorter than the maximum or has no
//    folder name left but ".." between them;
//  - InsertBeforeFileExt adds exactly the inserted text, and removing it
//    gives the path back; EnsureDefaultFileExt gives the path or the path
//    followed by the extension (with at most one dot added);
//  - IsDOS83Path is true only for characters 33..126 and folder names of at
//    most eight characters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qmx/filesys/paths.h"
#include "qmx/strings/string_utils.h"

namespace {

using qmx::Char;
using qmx::Integer;
using qmx::String;
using qmx::StringView;

bool StartsWith(StringView s, StringView prefix) { return s.substr(0, prefix.size()) == prefix; }

void CheckSplit(const String& path) {
  const String dir = qmx::FileDirPart(path);
  const String name = qmx::StripPath(path);
  QMX_FUZZ_CHECK(dir + name == path);
  QMX_FUZZ_CHECK(name.find_first_of(u"\\:") == String::npos);

  const String stripped = qmx::StripExtension(path);
  QMX_FUZZ_CHECK(StartsWith(path, stripped) && StartsWith(stripped, dir));
  const StringView removed = StringView(path).substr(stripped.size());
  if (!removed.empty()) {
    QMX_FUZZ_CHECK(removed[0] == u'.' && removed.find(u'.', 1) == StringView::npos);
    QMX_FUZZ_CHECK(removed.find_first_of(u"\\:") == StringView::npos);
  }

  const String parent = qmx::ParentDir(path);
  QMX_FUZZ_CHECK(StartsWith(path, parent));
  QMX_FUZZ_CHECK(parent.empty() || parent.back() == u'\\' || parent.back() == u'/');
  QMX_FUZZ_CHECK(path.empty() || parent.size() < path.size());

  if (qmx::IsRootDir(path)) QMX_FUZZ_CHECK(qmx::StripLTBlanks(path).size() <= 3);
  const Integer drive = qmx::ExtractDrive(path);
  QMX_FUZZ_CHECK(drive >= -1 && drive <= 25);
  QMX_FUZZ_CHECK((drive == -1) == (path.size() < 2 || path[1] != u':'));
}

void CheckAbridge(const String& path, Integer maxLength) {
  const String result = qmx::AbridgeFilePath(path, maxLength);
  const Char sep = path.find(u'\\') != String::npos ? u'\\' : u'/';
  const std::size_t first = path.find(sep);
  if (first == String::npos || static_cast<Integer>(path.size()) < maxLength) {
    QMX_FUZZ_CHECK(result == path);
    return;
  }
  std::size_t seps = 0;
  for (const Char c : path) seps += c == sep;
  QMX_FUZZ_CHECK(result.size() <= path.size() + 2 * seps);
  const std::size_t last = path.rfind(sep);
  const StringView tail = StringView(path).substr(last);
  QMX_FUZZ_CHECK(result.size() >= tail.size() && StringView(result).substr(result.size() - tail.size()) == tail);
  QMX_FUZZ_CHECK(StartsWith(result, StringView(path).substr(0, first + 1)));
  if (static_cast<Integer>(result.size()) >= maxLength) {
    // Stopped with every folder between the first and last separator
    // turned into "..": the middle reads "..", "..\..", … (or is empty
    // when there is only one separator).
    if (first == last) {
      QMX_FUZZ_CHECK(result == path);
    } else {
      const StringView middle = StringView(result).substr(first + 1, result.size() - tail.size() - first - 1);
      QMX_FUZZ_CHECK(middle.size() % 3 == 2);
      for (std::size_t i = 0; i < middle.size(); i += 3) {
        QMX_FUZZ_CHECK(middle.substr(i, 2) == u"..");
        if (i + 2 < middle.size()) QMX_FUZZ_CHECK(middle[i + 2] == sep);
      }
    }
  }
}

void CheckInsertAndExt(const String& path, const String& text, const String& ext) {
  const String inserted = qmx::InsertBeforeFileExt(text, path);
  QMX_FUZZ_CHECK(inserted.size() == path.size() + text.size());
  const std::size_t at = inserted.size() == 0 ? 0 : [&] {
    std::size_t i = 0;
    while (i < path.size() && inserted[i] == path[i]) ++i;
    return i;
  }();
  String back = inserted;
  // The text sits at the first difference, or anywhere in a run of equal
  // characters before it; removing it at the place found must give the path.
  bool found = false;
  for (std::size_t i = at; i + 1 > 0 && !found; --i) {
    if (inserted.compare(i, text.size(), text) == 0) {
      String copy = inserted;
      copy.erase(i, text.size());
      found = copy == path;
    }
    if (i == 0) break;
  }
  QMX_FUZZ_CHECK(found);

  const String ensured = qmx::EnsureDefaultFileExt(path, ext);
  if (ensured != path) {
    QMX_FUZZ_CHECK(!ext.empty() && StartsWith(ensured, path));
    const StringView added = StringView(ensured).substr(path.size());
    QMX_FUZZ_CHECK(added == ext || (added.size() == ext.size() + 1 && added[0] == u'.' && added.substr(1) == ext));
  }
}

void CheckShortName(const String& path) {
  if (!qmx::IsDOS83Path(path)) return;
  std::size_t run = 0;
  for (const Char c : path) {
    QMX_FUZZ_CHECK(c >= 33 && c <= 126);
    if (c == u'\\') {
      QMX_FUZZ_CHECK(run <= 8);
      run = 0;
    } else {
      ++run;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const Integer maxLength = static_cast<Integer>(fdp.ConsumeIntegral<std::uint8_t>()) - 16;
  const String text = qmx::fuzz::ConsumeText(fdp, 8);
  const String ext = qmx::fuzz::ConsumeText(fdp, 8);
  const String path = qmx::fuzz::ConsumeText(fdp, 4096);
  CheckSplit(path);
  CheckAbridge(path, maxLength);
  CheckInsertAndExt(path, text, ext);
  CheckShortName(path);
  return 0;
}

#include "qmx/filesys/paths.h"

#include <cstddef>

#include "qmx/strings/string_utils.h"

namespace qmx {

namespace {

// Index just past the folder part: after the last `\` or `:`, 0 if none.
std::size_t NameStart(StringView name) {
  const std::size_t sep = name.find_last_of(u"\\:");
  return sep == StringView::npos ? 0 : sep + 1;
}

bool IsShortNameChar(Char c) {
  if (c < 33 || c > 126) return false;  // blank, controls, DEL and beyond ASCII
  switch (c) {
    case u'"': case u'*': case u'+': case u',': case u'/': case u';':
    case u'<': case u'=': case u'>': case u'?': case u'[': case u']': case u'|':
      return false;
    default:
      return true;
  }
}

}  // namespace

String FileDirPart(StringView fileName) { return String(fileName.substr(0, NameStart(fileName))); }

String StripExtension(StringView fileName) {
  const std::size_t start = NameStart(fileName);
  const std::size_t dot = fileName.find_last_of(u'.');
  if (dot == StringView::npos || dot < start) return String(fileName);
  return String(fileName.substr(0, dot));
}

String StripPath(StringView fileName) { return String(fileName.substr(NameStart(fileName))); }

String ParentDir(StringView path) {
  std::size_t n = path.size();
  auto isSep = [&](std::size_t pos) { return path[pos - 1] == u'\\' || path[pos - 1] == u'/'; };
  if (n > 0 && isSep(n)) --n;
  while (n > 0 && !isSep(n)) --n;
  return String(path.substr(0, n));
}

bool IsRootDir(StringView path) {
  const String s = StripLTBlanks(path);
  return s.size() <= 3 && s.find(u":\\") == 1;
}

Integer ExtractDrive(StringView path) {
  if (path.size() < 2 || path[1] != u':') return -1;
  Char c = path[0];
  if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - u'a' + u'A');
  if (c >= u'A' && c <= u'Z') return c - u'A';
  return 0;
}

String AbridgeFilePath(StringView path, Integer maxLength) {
  String result(path);
  const Char sep = path.find(u'\\') != StringView::npos ? u'\\' : u'/';
  std::size_t p = result.find(sep);  // 0-based here: the separator's index
  if (p == String::npos) return result;
  // Each round turns the folder name after the separator at p into ".." and
  // moves p to the separator after it. Lengths only grow by two per round
  // while p moves by three, so the loop ends even for "\\\\" runs.
  while (result.size() >= static_cast<std::size_t>(maxLength < 0 ? 0 : maxLength)) {
    std::size_t j = p + 1;
    while (j < result.size() && result[j] != sep) ++j;
    if (j >= result.size()) break;
    result.replace(p + 1, j - p - 1, u"..");
    p += 3;
  }
  return result;
}

String InsertBeforeFileExt(StringView text, StringView fileName) {
  String result(fileName);
  const std::size_t start = NameStart(fileName);
  const std::size_t dot = fileName.find(u'.', start);
  result.insert(dot == StringView::npos ? result.size() : dot, text);
  return result;
}

String EnsureDefaultFileExt(StringView fileName, StringView defaultExt) {
  if (defaultExt.empty() || fileName.find(u'.', NameStart(fileName)) != StringView::npos) {
    return String(fileName);
  }
  String result(fileName);
  if (defaultExt[0] != u'.') result += u'.';
  result += defaultExt;
  return result;
}

bool IsDOS83Path(StringView path) {
  for (const Char c : path) {
    if (!IsShortNameChar(c)) return false;
  }
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = path.find(u'\\', pos);
    if (end == StringView::npos) end = path.find(u'.', pos);
    const std::size_t pieceLength = end == StringView::npos ? path.size() - pos : end + 1 - pos;
    if (pieceLength > 9) return false;
    pos += pieceLength;
  }
  return true;
}

}  // namespace qmx

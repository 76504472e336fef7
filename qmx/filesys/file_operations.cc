#include "qmx/filesys/file_operations.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qmx/filesys/file_info.h"
#include "qmx/filesys/internal/fs_names.h"
#include "qmx/filesys/paths.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/file_ops.h"
#include "qmx/platform/file_system.h"
#include "qmx/platform/locale_case.h"
#include "qmx/platform/path_mapper.h"
#include "qmx/platform/trash.h"

namespace qmx {

namespace {

constexpr std::size_t kCopyBlock = 8192;
// The most the host is asked for in one read (a multiple of kCopyBlock).
constexpr std::int64_t kCopyChunk = 1 << 20;

// Set by AbortAnyFileCopying from any thread.
std::atomic<bool> gAbort{false};

// The running tree copy (one per process).
struct TreeCopyState {
  TTreeCopyFeedBack feedback;
  String currentName;
  Integer filesStarted = 0;
  std::int64_t lastBytes = 0;
  std::int64_t lastSize = 0;
};

TreeCopyState& Tree() {
  static TreeCopyState state;
  return state;
}

using Identity = std::pair<std::uint64_t, std::uint64_t>;

bool IsDot(const String& name) { return name == u"." || name == u".."; }

String ChildFolder(StringView dir, StringView name) {
  String out(dir);
  out += name;
  out += detail::SeparatorFor(dir);
  return out;
}

// The copy of one file; `dest` is final (not a folder to copy into).
// `sourceHost` and `destHost`, when given, are the host paths of the two
// names as a listing spelled them, used without another lookup. `reason`,
// when given, receives why the copy failed.
Integer CopyOneFile(StringView source, StringView dest, bool keepAttributes, const TFileCopyFeedBack& feedback,
                    const std::string* sourceHost = nullptr, const std::string* destHost = nullptr,
                    String* reason = nullptr) {
  auto because = [&](const String& text) {
    if (reason != nullptr) *reason = text;
  };
  because(String());
  TCopySource src;
  // A source that cannot be opened raises the platform's I/O error here,
  // before any progress is reported.
  if (!(sourceHost != nullptr ? src.OpenHostPath(*sourceHost, source) : src.Open(source))) {
    because(u"Cannot copy \"" + String(source) + u"\": " + src.Problem());
    if (feedback) feedback(0, 0);
    return -1;
  }
  const std::int64_t size = src.Size();
  if (feedback) feedback(0, size);
  // The copy's permission bits: the source's made writable when its
  // attributes are kept; otherwise, as for any new file, the source's less
  // the umask, while an existing file keeps its own. Set-id bits are never
  // copied: the copy belongs to whoever makes it.
  TReplacementOptions options;
  options.NewFileMode = keepAttributes ? ((src.Mode() & 0777u) | 0200u) : (src.Mode() & 0777u);
  options.NewFileLessUmask = !keepAttributes;
  options.ReplaceExistingMode = keepAttributes;
  // Copying a file onto itself (the same name, or a link to the same file)
  // would destroy it: refused as a destination that cannot be created.
  options.NotSameAs = std::make_pair(src.Device(), src.Inode());
  Integer status = 0;
  std::int64_t copied = 0;
  std::optional<TFileReplacement> out;
  try {
    if (destHost != nullptr) {
      out.emplace(*destHost, dest, options);
    } else {
      out.emplace(dest, options);
    }
  } catch (const EInOutError& e) {
    because(e.Message());
    status = -2;
  }
  bool aborted = false;
  if (status == 0) {
    // The copy advances in blocks of kCopyBlock bytes: one progress call
    // and one abort check per block. The bytes move in pieces of many
    // blocks (up to kCopyChunk), and the blocks of a piece are then
    // reported one by one; what a caller sees (progress, abort point,
    // partial file) is the same as block by block. A device or FIFO takes
    // one block at a time, since nothing written to it can be taken back.
    const std::int64_t pieceSize = out->InPlace() ? static_cast<std::int64_t>(kCopyBlock) : kCopyChunk;
    TCopyPiece piece;
    std::int64_t pos = 0;  // within the piece
    bool needPiece = true;
    for (;;) {
      if (needPiece) {
        piece = CopyFilePiece(src, *out, copied, pieceSize);
        pos = 0;
        needPiece = false;
      }
      const std::int64_t left = piece.Done - pos;
      if (piece.Failure != TCopyPiece::kNone && left < static_cast<std::int64_t>(kCopyBlock)) {
        // The block that failed: reported, and counted when it was read.
        if (feedback) feedback(copied, size);
        const bool readFailed = piece.Failure == TCopyPiece::kReadFailed;
        if (!readFailed) copied += std::min<std::int64_t>(kCopyBlock, piece.Read - pos);
        status = readFailed ? -4 : -3;
        because(FromUtf8(std::string(readFailed ? "Cannot read \"" : "Cannot write \"") +
                         ToUtf8(readFailed ? source : dest) + "\": " + std::strerror(piece.Errno)));
        break;
      }
      const std::int64_t n = std::min<std::int64_t>(kCopyBlock, left);
      if (feedback) feedback(copied, size);  // the count before this block
      pos += n;
      copied += n;
      if (n < static_cast<std::int64_t>(kCopyBlock)) break;  // the source ends
      if (gAbort.load()) {
        aborted = true;
        break;
      }
      if (pos == piece.Done) needPiece = true;
    }
  }
  try {
    if (status == 0) {
      // The length covers holes at the end of a sparse source, and cuts
      // what a piece moved beyond the block where an abort stopped.
      out->SetLength(copied);
      if (!aborted) {
        out->SetModifiedTime(src.ModifiedNs());
        out->Commit();
      } else if (out->TargetExisted()) {
        // The partial file replaces nothing that was there before, and it
        // does not pretend to be as new as the source.
        out->Discard();
      } else {
        out->Commit();
      }
    } else if (out) {
      out->Discard();
    }
  } catch (const EInOutError& e) {
    because(e.Message());
    status = -3;
  }
  if (feedback) feedback(copied, size);
  return status;
}

// True when `dest` is the folder `source` or lies inside it, whatever names
// either is reached by.
bool IsSameOrInside(StringView dest, StringView source) {
  std::uint64_t sdev = 0, sino = 0;
  if (!FileIdentity(source, sdev, sino)) return false;
  String host = ExpandFileName(dest);  // canonical "X:\…", ".." folded
  for (;;) {
    std::uint64_t dev = 0, ino = 0;
    if (FileIdentity(host, dev, ino) && dev == sdev && ino == sino) return true;
    const String parent = ParentDir(host);
    if (parent.empty() || parent.size() >= host.size()) return false;
    host = parent;
  }
}

void CopyTreeStep(const String& sourceLib, const String& destLib, bool keepAttributes, std::vector<Identity>& path,
                  const Identity& destRoot, const TFileCopyFeedBack& relay) {
  if (path.size() > 4096) return;
  const bool existed = DirExists(destLib);
  if (!existed) ForceDirectories(destLib);
  // Names already in the destination take the place of names that differ
  // only in letter case, as the file system would on the drives this
  // library serves.
  std::map<String, String> present;
  if (existed) {
    std::vector<TDirEntry> there;
    ListDirectory(destLib + u"*.*", TListFilter::kAny, there);
    for (const TDirEntry& e : there) present.emplace(LocaleUpperCase(e.Name), e.Name);
  }
  auto destNameOf = [&](const String& name) {
    const auto it = present.find(LocaleUpperCase(name));
    return it == present.end() ? name : it->second;
  };
  // The files of this folder are reached by host paths built from the
  // listing's own spelling, so each copy needs no name lookup.
  std::string sourceHost, destHost;
  int code = 0;
  const bool hosts = TranslateToHost(sourceLib, sourceHost, code) && TranslateToHost(destLib, destHost, code);
  if (!sourceHost.empty() && sourceHost.back() != '/') sourceHost += '/';
  if (!destHost.empty() && destHost.back() != '/') destHost += '/';
  std::vector<TDirEntry> entries;
  ListDirectory(sourceLib + u"*.*", TListFilter::kAny, entries);
  for (const TDirEntry& e : entries) {
    if (gAbort.load()) return;
    if (IsDot(e.Name)) continue;
    if ((e.Attr & faDirectory) != 0) {
      const Identity id{e.Device, e.Inode};
      // Never a folder twice on one path (link loops), never the
      // destination itself (a link into it).
      if (std::find(path.begin(), path.end(), id) != path.end() || id == destRoot) continue;
      path.push_back(id);
      CopyTreeStep(ChildFolder(sourceLib, e.Name), ChildFolder(destLib, destNameOf(e.Name)), keepAttributes, path,
                   destRoot, relay);
      path.pop_back();
    } else {
      TreeCopyState& t = Tree();
      const String destName = destNameOf(e.Name);
      t.currentName = destLib + destName;
      ++t.filesStarted;
      try {
        if (hosts) {
          const std::string from = sourceHost + StringToHostName(e.Name);
          const std::string to = destHost + StringToHostName(destName);
          CopyOneFile(sourceLib + e.Name, t.currentName, keepAttributes, relay, &from, &to);
        } else {
          CopyOneFile(sourceLib + e.Name, t.currentName, keepAttributes, relay);
        }
      } catch (const EInOutError&) {
        // Gone since the listing: like any failed file, it is skipped.
      }
      if (t.feedback) t.feedback(t.lastBytes, t.lastSize, t.currentName, t.filesStarted);
    }
  }
}

std::vector<String> SelectFiles(StringView mask) {
  std::vector<String> names;
  std::vector<TDirEntry> entries;
  ListDirectory(mask, TListFilter::kAny, entries);
  const StringView dirPart = mask.substr(0, detail::NameStartOf(mask));
  for (const TDirEntry& e : entries) {
    if (e.Name.empty() || e.Name[0] == u'.' || (e.Attr & (faVolumeID | faDirectory)) != 0) continue;
    names.push_back(String(dirPart) + e.Name);
  }
  return names;
}

bool OnPath(const std::vector<Identity>& path, const TDirEntry& e) {
  return std::find(path.begin(), path.end(), Identity{e.Device, e.Inode}) != path.end();
}

void ScanVisit(StringView mask, bool recurse, TStringList* list, const TScanFilesFeedback& feedback, Integer& count,
               std::vector<Identity>& path) {
  const String upper = AsciiUpperCase(mask);
  const std::size_t start = detail::NameStartOf(upper);
  const String dirPart = upper.substr(0, start);
  const String nameMask = upper.substr(start);
  if (feedback) feedback(dirPart, count);
  std::vector<TDirEntry> entries;
  ListDirectory(upper, TListFilter::kAny, entries);
  for (const TDirEntry& e : entries) {
    if ((e.Attr & faDirectory) != 0) continue;
    if (list != nullptr) list->Add(dirPart + e.Name);
    ++count;
  }
  if (!recurse || path.size() > 4096) return;
  ListDirectory(dirPart + u"*.*", TListFilter::kDirectory, entries);
  for (const TDirEntry& e : entries) {
    if ((e.Attr & faDirectory) == 0 || IsDot(e.Name) || OnPath(path, e)) continue;
    path.emplace_back(e.Device, e.Inode);
    ScanVisit(ChildFolder(dirPart, e.Name) + nameMask, recurse, list, feedback, count, path);
    path.pop_back();
  }
}

Integer Scan(StringView mask, bool recurse, TStringList* list, const TScanFilesFeedback& feedback) {
  Integer count = 0;
  std::vector<Identity> path;
  std::uint64_t dev = 0, ino = 0;
  const String dirPart(mask.substr(0, detail::NameStartOf(mask)));
  if (FileIdentity(dirPart.empty() ? String(u".") : dirPart, dev, ino)) path.emplace_back(dev, ino);
  ScanVisit(mask, recurse, list, feedback, count, path);
  return count;
}

String Detect(StringView name, std::vector<Identity>& path) {
  const String upper = AsciiUpperCase(name);
  const std::size_t start = detail::NameStartOf(upper);
  const String dirPart = upper.substr(0, start);
  const String namePart = upper.substr(start);
  std::vector<TDirEntry> entries;
  if (ListDirectory(upper, TListFilter::kArchive, entries) && !entries.empty()) return dirPart + entries.front().Name;
  if (path.size() > 4096) return String();
  ListDirectory(dirPart + u"*.*", TListFilter::kDirectory, entries);
  for (const TDirEntry& e : entries) {
    if (e.Attr != faDirectory || IsDot(e.Name) || OnPath(path, e)) continue;
    path.emplace_back(e.Device, e.Inode);
    String found = Detect(ChildFolder(dirPart, e.Name) + namePart, path);
    path.pop_back();
    if (!found.empty()) return found;
  }
  return String();
}

String DelTree(const String& dir, int depth) {
  if (depth > 4096) return dir;
  std::vector<TDirEntry> entries;
  ListDirectory(dir + u"*.*", TListFilter::kAny, entries);
  for (const TDirEntry& e : entries) {
    if (IsDot(e.Name)) continue;
    const String full = dir + e.Name;
    if ((e.Attr & faDirectory) != 0 && !e.IsLink) {
      String failed = DelTree(ChildFolder(dir, e.Name), depth + 1);
      if (!failed.empty()) return failed;
    } else {
      // Files, and links of any kind: a link goes, never what it leads to.
      int code = 0;
      if (!FileSystemDeleteFile(full, code)) return full;
    }
  }
  return RemoveDir(dir) ? String() : dir;
}

}  // namespace

Integer FileCopyFeedBk(StringView source, StringView dest, bool keepAttributes, const TFileCopyFeedBack& feedback,
                       String& reason) {
  gAbort.store(false);
  String target(dest);
  if (DirExists(dest)) target = detail::WithTrailingSeparator(dest) + String(source.substr(detail::NameStartOf(source)));
  return CopyOneFile(source, target, keepAttributes, feedback, nullptr, nullptr, &reason);
}

Integer FileCopyFeedBk(StringView source, StringView dest, bool keepAttributes, const TFileCopyFeedBack& feedback) {
  String reason;
  return FileCopyFeedBk(source, dest, keepAttributes, feedback, reason);
}

void AbortAnyFileCopying() { gAbort.store(true); }

void CopyFileTree(StringView sourceDir, StringView destDir, bool keepAttributes, const TTreeCopyFeedBack& feedback) {
  TreeCopyState& t = Tree();
  t.feedback = feedback;
  t.currentName.clear();
  t.filesStarted = 0;
  t.lastBytes = 0;
  t.lastSize = 0;
  gAbort.store(false);
  const String source = detail::WithTrailingSeparator(sourceDir);
  const String dest = detail::WithTrailingSeparator(destDir);
  if (AsciiLowerCase(source) == AsciiLowerCase(dest)) return;
  // A tree copied into itself would grow while it is read.
  if (IsSameOrInside(dest, source)) return;
  const TFileCopyFeedBack relay = [](std::int64_t bytes, std::int64_t size) {
    TreeCopyState& s = Tree();
    s.lastBytes = bytes;
    s.lastSize = size;
    if (s.feedback) s.feedback(bytes, size, s.currentName, s.filesStarted);
  };
  std::vector<Identity> path;
  std::uint64_t dev = 0, ino = 0;
  if (FileIdentity(source, dev, ino)) path.emplace_back(dev, ino);
  ForceDirectories(dest);
  Identity destRoot{0, 0};
  if (FileIdentity(dest, dev, ino)) destRoot = {dev, ino};
  CopyTreeStep(source, dest, keepAttributes, path, destRoot, relay);
}

String DelDirTree(StringView dir) {
  if (dir.empty()) return String();
  const String folder = detail::WithTrailingSeparator(dir);
  // A link to a folder is not the tree it leads to.
  if (IsSymbolicLink(folder)) return folder;
  return DelTree(folder, 0);
}

Integer DeleteFiles(StringView mask) {
  Integer deleted = 0;
  for (const String& name : SelectFiles(mask)) {
    int code = 0;
    if (FileSystemDeleteFile(name, code)) ++deleted;
  }
  return deleted;
}

Integer MoveToRecycleBin(StringView mask, const TRecycleFeedback& eachFile) {
  Integer moved = 0;
  for (const String& name : SelectFiles(mask)) {
    TRecycleResult result;
    result.Name = name;
    if (FileGetAttr(name) < 0) {
      result.Reason = u"it is gone";  // since the listing
    } else {
      const TTrashOutcome outcome = MoveFileToTrash(name);
      result.Moved = outcome.Moved;
      result.Trash = FromUtf8(outcome.Trash);
      result.Reason = FromUtf8(outcome.Reason);
    }
    if (result.Moved) ++moved;
    if (eachFile) eachFile(result);
  }
  return moved;
}

Integer MoveToRecycleBin(StringView mask) { return MoveToRecycleBin(mask, nullptr); }

void ScanFilesToStrList(StringView mask, bool recurse, TStringList* list, const TScanFilesFeedback& feedback) {
  if (list == nullptr) return;
  Scan(mask, recurse, list, feedback);
}

Integer CountFiles(StringView mask, bool recurse, const TScanFilesFeedback& feedback) {
  return Scan(mask, recurse, nullptr, feedback);
}

String FileDetect(StringView fileName) {
  std::vector<Identity> path;
  return Detect(fileName, path);
}

}  // namespace qmx

#include "qmx/filesys/file_operations.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qmx/filesys/file_info.h"
#include "qmx/filesys/internal/fs_names.h"
#include "qmx/filesys/paths.h"
#include "qmx/platform/dir_walk.h"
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
      if (aborted || src.SkippedHoles()) out->SetLength(copied);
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

String ReasonOfStatus(Integer status, const std::string& sourceHost) {
  switch (status) {
    case -1: {
      const int err = HostOpenForReadError(sourceHost);
      return err != 0 ? u"cannot open the file: " + SystemErrorText(err) : String(u"cannot open the file");
    }
    case -2: return u"cannot create the copy";
    case -3: return u"cannot write the copy";
    default: return u"cannot read the file";
  }
}

// One tree copy in progress.
struct TreeCopyWalk {
  bool keepAttributes;
  const TFileCopyFeedBack& relay;
  TTreeCopyReport& report;
  std::vector<THostFolderId> path;  // the source folders being copied
  THostFolderId destRoot;

  void Problem(const String& name, const String& reason) { report.NotCopied.push_back({name, reason}); }
};

// The names of the destination folder, for an existing copy: an entry goes
// to the entry of exactly its name; only when there is none, and no other
// source entry folds to the same name, to the one entry that differs from
// it in letter case alone.
class DestNames {
 public:
  DestNames(const std::vector<THostEntry>& source, const std::vector<THostEntry>& dest) {
    for (const THostEntry& e : dest) {
      exact_.insert(e.Name);
      folded_[Fold(e.Name)].push_back(e.Name);
    }
    if (dest.empty()) return;
    for (const THostEntry& e : source) ++sourceFolds_[Fold(e.Name)];
  }

  const std::string& For(const std::string& name) const {
    if (exact_.empty() || exact_.count(name) != 0) return name;
    const String fold = Fold(name);
    const auto twins = sourceFolds_.find(fold);
    if (twins != sourceFolds_.end() && twins->second > 1) return name;
    const auto it = folded_.find(fold);
    return it != folded_.end() && it->second.size() == 1 ? it->second.front() : name;
  }

 private:
  static String Fold(const std::string& host) { return LocaleUpperCase(HostNameToString(host)); }
  std::set<std::string> exact_;
  std::map<String, std::vector<std::string>> folded_;
  std::map<String, int> sourceFolds_;
};

// Copies the folder `srcHost` (a real folder, never reached through a
// link) into `dstHost`; both host paths end with '/', the library names
// with their separator.
void CopyTreeStep(const String& srcLib, const std::string& srcHost, const String& dstLib, const std::string& dstHost,
                  TreeCopyWalk& w) {
  int err = 0;
  std::vector<THostEntry> there;
  THostFolderId destId;
  const bool existed = ListHostFolder(dstHost, false, there, destId, err);
  if (!existed && !MakeHostFolder(dstHost, err)) {
    w.Problem(srcLib, u"cannot create the folder " + dstLib + u": " + SystemErrorText(err));
    return;
  }
  std::vector<THostEntry> entries;
  THostFolderId id;
  if (!ListHostFolder(srcHost, false, entries, id, err, w.path.empty())) {
    w.Problem(srcLib, u"cannot read the folder: " + SystemErrorText(err));
    if (entries.empty()) return;
  }
  // Never a folder twice on one path (bind mounts), never the copy itself.
  if (id == w.destRoot || std::find(w.path.begin(), w.path.end(), id) != w.path.end()) return;
  if (w.path.size() > 4096) {
    w.Problem(srcLib, u"the folders nest too deeply");
    return;
  }
  w.path.push_back(id);
  const DestNames dest(entries, there);
  for (const THostEntry& e : entries) {
    if (gAbort.load()) break;
    const String name = HostNameToString(e.Name);
    const std::string& destName = dest.For(e.Name);
    const String srcName = srcLib + name;
    const std::string from = srcHost + e.Name;
    const std::string to = dstHost + destName;
    switch (e.Kind) {
      case THostEntryKind::kFolder:
        CopyTreeStep(ChildFolder(srcLib, name), from + '/', ChildFolder(dstLib, HostNameToString(destName)),
                     to + '/', w);
        break;
      case THostEntryKind::kFile: {
        TreeCopyState& t = Tree();
        t.currentName = dstLib + HostNameToString(destName);
        ++t.filesStarted;
        Integer status = 0;
        try {
          status = CopyOneFile(srcName, t.currentName, w.keepAttributes, w.relay, &from, &to);
          if (status == 0) {
            ++w.report.FilesCopied;
          } else {
            w.Problem(srcName, ReasonOfStatus(status, from));
          }
        } catch (const EInOutError& ex) {
          // The source could not be opened at all: gone since the listing
          // (codes 2 and 3) or refused.
          w.Problem(srcName, (ex.ErrorCode == 2 || ex.ErrorCode == 3 ? u"the file vanished: " : u"") + ex.Message());
        }
        if (t.feedback) t.feedback(t.lastBytes, t.lastSize, t.currentName, t.filesStarted);
        break;
      }
      case THostEntryKind::kVanished:
        w.Problem(srcName, u"the entry vanished while the folder was read");
        break;
      default:
        // Links, FIFOs, devices: recreated, never read through.
        if (CopyHostSpecialEntry(from, to, w.keepAttributes, err)) {
          ++w.report.EntriesCopied;
        } else if (e.Kind == THostEntryKind::kSocket) {
          w.Problem(srcName, u"a socket is not copied");
        } else {
          w.Problem(srcName, u"cannot recreate the " +
                                 String(e.Kind == THostEntryKind::kLink   ? u"symbolic link"
                                        : e.Kind == THostEntryKind::kFifo ? u"FIFO"
                                                                          : u"device node") +
                                 u": " + SystemErrorText(err));
        }
        break;
    }
  }
  w.path.pop_back();
}

void MeasureStep(const std::string& host, int depth, TTreeTotals& totals,
                 const std::function<void(std::int64_t)>& counting) {
  std::vector<THostEntry> entries;
  THostFolderId id;
  int err = 0;
  ListHostFolder(host, true, entries, id, err, depth == 0);
  for (const THostEntry& e : entries) {
    if (e.Kind == THostEntryKind::kFile) {
      ++totals.Files;
      totals.Bytes += e.Size;
    }
  }
  if (counting) counting(totals.Files);
  if (depth > 4096) return;
  for (const THostEntry& e : entries) {
    if (e.Kind == THostEntryKind::kFolder) MeasureStep(host + e.Name + '/', depth + 1, totals, counting);
  }
}

// The host path of the library folder `dir`, ending with '/'.
bool HostFolderOf(StringView dir, std::string& host) {
  int code = 0;
  if (!TranslateToHost(dir, host, code)) return false;
  if (host.empty()) {
    host.assign("./");
  } else if (host.back() != '/') {
    host.push_back('/');
  }
  return true;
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

struct ScanWalk {
  String nameMask;  // upper-cased
  bool recurse;
  const std::function<void(const TFoundFile&)>& onFile;
  const TScanFilesFeedback& feedback;
  Integer count = 0;
  std::vector<THostFolderId> path;
};

// Visits one folder: `host` is its host path (ending with '/'), `dirPart`
// the upper-cased folder part of the mask that names it. Each folder is
// listed once; files and subfolders come from the same listing.
void ScanVisit(const std::string& host, const String& dirPart, ScanWalk& w) {
  std::vector<THostEntry> entries;
  THostFolderId id;
  int err = 0;
  // The folder the mask names may be a link; below it, links to folders are
  // followed as the folder attribute says, but never into a folder that is
  // already on the path.
  const bool listed = ListHostFolder(host, false, entries, id, err, true);
  if (listed && std::find(w.path.begin(), w.path.end(), id) != w.path.end()) return;
  if (w.feedback) w.feedback(dirPart, w.count);
  if (!listed) return;
  std::vector<std::pair<String, std::string>> folders;
  for (const THostEntry& e : entries) {
    if (e.Kind == THostEntryKind::kVanished || e.Name.find('\\') != std::string::npos) continue;
    bool folder = e.Kind == THostEntryKind::kFolder;
    if (e.Kind == THostEntryKind::kLink) folder = HostPathIsFolder(host + e.Name);
    const String name = HostNameToString(e.Name);
    if (folder) {
      if (w.recurse && name[0] != u'.') folders.emplace_back(name, e.Name);
      continue;
    }
    if (!MatchesMask(name, w.nameMask)) continue;
    if (w.onFile) w.onFile(TFoundFile{dirPart + name, host + e.Name});
    ++w.count;
  }
  if (folders.empty() || w.path.size() > 4096) return;
  w.path.push_back(id);
  for (const auto& [name, raw] : folders) {
    ScanVisit(host + raw + '/', AsciiUpperCase(ChildFolder(dirPart, name)), w);
  }
  w.path.pop_back();
}

Integer Scan(StringView mask, bool recurse, const std::function<void(const TFoundFile&)>& onFile,
             const TScanFilesFeedback& feedback) {
  const std::size_t start = detail::NameStartOf(mask);
  const String dirPart = AsciiUpperCase(mask.substr(0, start));
  ScanWalk w{AsciiUpperCase(mask.substr(start)), recurse, onFile, feedback, 0, {}};
  // The folder as the caller spelled it: an exact name wins over one that
  // differs only in letter case.
  std::string host("./");
  if (start > 0 && !HostFolderOf(mask.substr(0, start), host)) {
    if (feedback) feedback(dirPart, 0);
    return 0;
  }
  ScanVisit(host, dirPart, w);
  return w.count;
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

String DelTree(const String& dir, const std::string& host, int depth) {
  if (depth > 4096) return dir;
  std::vector<THostEntry> entries;
  THostFolderId id;
  int err = 0;
  // A link in place of a folder is never listed: the walk stays in the tree.
  ListHostFolder(host, false, entries, id, err);
  for (const THostEntry& e : entries) {
    if (e.Name.find('\\') != std::string::npos) continue;  // no library name for it
    const String name = HostNameToString(e.Name);
    if (e.Kind == THostEntryKind::kFolder) {
      String failed = DelTree(ChildFolder(dir, name), host + e.Name + '/', depth + 1);
      if (!failed.empty()) return failed;
    } else {
      // Files, and links of any kind: a link goes, never what it leads to.
      const String full = dir + name;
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

void CopyFileTree(StringView sourceDir, StringView destDir, bool keepAttributes, const TTreeCopyFeedBack& feedback,
                  TTreeCopyReport& report) {
  report = TTreeCopyReport();
  TreeCopyState& t = Tree();
  t.feedback = feedback;
  t.currentName.clear();
  t.filesStarted = 0;
  t.lastBytes = 0;
  t.lastSize = 0;
  gAbort.store(false);
  const String source = detail::WithTrailingSeparator(sourceDir);
  const String dest = detail::WithTrailingSeparator(destDir);
  std::string sourceHost, destHost;
  if (AsciiLowerCase(source) == AsciiLowerCase(dest)) {
    report.Refused = true;
    return;
  }
  if (!HostFolderOf(source, sourceHost) || !HostFolderOf(dest, destHost)) {
    report.NotCopied.push_back({source, u"the folder has no host path"});
    return;
  }
  // A tree copied into itself would grow while it is read: the real
  // folders are compared, so no link or spelling hides it.
  if (HostFolderWithin(destHost, sourceHost)) {
    report.Refused = true;
    return;
  }
  const TFileCopyFeedBack relay = [](std::int64_t bytes, std::int64_t size) {
    TreeCopyState& s = Tree();
    s.lastBytes = bytes;
    s.lastSize = size;
    if (s.feedback) s.feedback(bytes, size, s.currentName, s.filesStarted);
  };
  if (!ForceDirectories(dest)) {
    report.NotCopied.push_back({source, u"cannot create the folder " + dest});
    return;
  }
  TreeCopyWalk walk{keepAttributes, relay, report, {}, {}};
  std::vector<THostEntry> unused;
  int err = 0;
  ListHostFolder(destHost, false, unused, walk.destRoot, err, true);
  if (!HostPathIsFolder(sourceHost)) {
    // A missing source gives an empty destination, and says so.
    report.NotCopied.push_back({source, u"no such folder"});
    return;
  }
  CopyTreeStep(source, sourceHost, dest, destHost, walk);
}

void CopyFileTree(StringView sourceDir, StringView destDir, bool keepAttributes, const TTreeCopyFeedBack& feedback) {
  TTreeCopyReport report;
  CopyFileTree(sourceDir, destDir, keepAttributes, feedback, report);
}

TTreeTotals MeasureFileTree(StringView dir, const std::function<void(std::int64_t)>& counting) {
  TTreeTotals totals;
  std::string host;
  if (HostFolderOf(dir, host)) MeasureStep(host, 0, totals, counting);
  return totals;
}

String DelDirTree(StringView dir) {
  if (dir.empty()) return String();
  const String folder = detail::WithTrailingSeparator(dir);
  // A link to a folder is not the tree it leads to.
  std::string host;
  if (IsSymbolicLink(folder) || !HostFolderOf(folder, host)) return folder;
  return DelTree(folder, host, 0);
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
  Scan(mask, recurse, [list](const TFoundFile& f) { list->Add(f.Name); }, feedback);
}

Integer CountFiles(StringView mask, bool recurse, const TScanFilesFeedback& feedback) {
  return Scan(mask, recurse, nullptr, feedback);
}

Integer ScanFiles(StringView mask, bool recurse, const std::function<void(const TFoundFile&)>& onFile,
                  const TScanFilesFeedback& feedback) {
  return Scan(mask, recurse, onFile, feedback);
}

String FileDetect(StringView fileName) {
  std::vector<Identity> path;
  return Detect(fileName, path);
}

}  // namespace qmx

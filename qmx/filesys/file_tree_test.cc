// Tree copies, tree deletions and scans on real host trees: links never
// followed, special files, refusals by real identity, letter-case twins,
// every entry not copied reported, and a property test over random trees.
#include "qmx/testing/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "qmx/filesys/file_operations.h"
#include "qmx/platform/file_ops.h"
#include "qmx/platform/file_system.h"
#include "qmx/testing/mapped_drive.h"
#include "qmx/testing/special_files.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

// A snapshot of a host tree, links not followed: relative path -> what it
// is ("F:" + contents (size and hash when long), "D", "L:" + target text, "P" for a FIFO, "S" for a
// socket, "C:" + device numbers).
using Snapshot = std::map<std::string, std::string>;

Snapshot Snap(const fs::path& root) {
  Snapshot s;
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(root, ec))) return s;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string rel = p.lexically_relative(root).string();
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      s[rel] = "L:" + fs::read_symlink(p).string();
    } else if (S_ISDIR(st.st_mode)) {
      s[rel] = "D";
    } else if (S_ISFIFO(st.st_mode)) {
      s[rel] = "P";
    } else if (S_ISSOCK(st.st_mode)) {
      s[rel] = "S";
    } else if (S_ISCHR(st.st_mode)) {
      s[rel] = "C:" + std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
    } else {
      std::ifstream in(p, std::ios::binary);
      const std::string bytes(std::istreambuf_iterator<char>(in), {});
      // Short contents as they are, long ones by size and hash.
      s[rel] = "F:" + (bytes.size() <= 40 ? bytes
                                          : std::to_string(bytes.size()) + "#" +
                                                std::to_string(std::hash<std::string>()(bytes) % 1000000007));
    }
  }
  return s;
}

std::set<String> NamesOf(const TTreeCopyReport& r) {
  std::set<String> names;
  for (const TTreeEntryProblem& p : r.NotCopied) names.insert(p.Name);
  return names;
}

// Reads fail for files whose host path contains "unreadable": the walk
// must name them, also as root, where permission bits do not stop reads.
class FailByName : public TFileIo {
 public:
  long Read(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
    if (Unreadable(fd)) return Fail();
    return TFileIo::Read(fd, buffer, count, offset);
  }
  long CopyRange(int in, std::int64_t inOffset, int out, std::int64_t outOffset, std::size_t count) override {
    if (Unreadable(in)) return Fail();
    return TFileIo::CopyRange(in, inOffset, out, outOffset, count);
  }

 private:
  static bool Unreadable(int fd) {
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 && std::string(path, static_cast<std::size_t>(n)).find("unreadable") != std::string::npos;
  }
  static long Fail() {
    errno = EIO;
    return -1;
  }
};

class FileTreeTest : public ::testing::Test {
 protected:
  testing::MappedTempDrive t_;
};

// Each spelling below reaches the source or a place inside it: through the relative link, the
// absolute link, the "up" loop back to src, other letter case, or a ".." step. The copy must be
// refused, copy no file and leave the source snapshot unchanged.
TEST_F(FileTreeTest, ADestinationInsideTheSourceIsRefusedHoweverItIsSpelled) {
  t_.Write("src/a.txt", "a");
  t_.Write("src/sub/b.txt", "b");
  // A relative link's target is resolved from the link's own folder, so "alias" at the drive root
  // leads to src/sub.
  fs::create_directory_symlink("src/sub", t_.Host("alias"));     // relative link into the source
  fs::create_directory_symlink(t_.Host("src"), t_.Host("whole"));  // absolute link to it
  fs::create_directory_symlink("..", t_.Host("src/sub/up"));       // a way back up inside it
  const Snapshot before = Snap(t_.Host("src"));
  // "src/sub/../c" resolves to src/c, still inside the source; "SRC/Sub/new" differs only in
  // letter case from a path inside it.
  const char* refused[] = {"alias/copy", "alias", "whole/x", "src/sub/copy", "src/sub/up/again", "SRC/Sub/new",
                           "src/sub/../c"};
  for (const char* dest : refused) {
    SCOPED_TRACE(dest);
    TTreeCopyReport report;
    CopyFileTree(t_.Lib("src"), t_.Lib(dest), false, nullptr, report);
    EXPECT_TRUE(report.Refused);
    EXPECT_EQ(report.FilesCopied, 0);
    EXPECT_EQ(Snap(t_.Host("src")), before);
  }
  // Beside the source is fine, also when reached through a link to a
  // sibling folder.
  fs::create_directory(t_.Host("other"));
  // A link to a sibling folder is outside the source by real identity, so this copy must go ahead.
  fs::create_directory_symlink(t_.Host("other"), t_.Host("to-other"));
  TTreeCopyReport report;
  CopyFileTree(t_.Lib("src"), t_.Lib("to-other/copy"), false, nullptr, report);
  EXPECT_FALSE(report.Refused);
  // Two files: a.txt and sub/b.txt; the link src/sub/up is copied as a link, not walked, so it
  // adds no files.
  EXPECT_EQ(report.FilesCopied, 2);
  EXPECT_EQ(t_.Read("other/copy/sub/b.txt"), "b");
}

TEST_F(FileTreeTest, LinksAreRecreatedWithTheirTextAndNeverFollowed) {
  t_.Write("outside/secret.txt", "not to be copied");
  t_.Write("src/a.txt", "a");
  t_.Write("src/sub/b.txt", "b");
  const std::pair<const char*, std::string> links[] = {
      {"src/up", ".."},                                    // the tree's parent
      {"src/root", "/"},                                   // the whole machine
      {"src/out", t_.Host("outside").string()},            // a folder outside, absolute
      {"src/sub/dangling", "no/such/place"},               // leads nowhere
      {"src/to-file", "a.txt"},                            // a file inside
      {"src/sub/to-sibling", "../a.txt"},
  };
  // std::filesystem takes the target first and the link's path second.
  for (const auto& [name, target] : links) fs::create_symlink(target, t_.Host(name));
  TTreeCopyReport report;
  CopyFileTree(t_.Lib("src"), t_.Lib("dst"), true, nullptr, report);
  EXPECT_TRUE(report.NotCopied.empty());
  EXPECT_EQ(report.FilesCopied, 2);
  // The six entries match the six links; the two regular files are counted apart in FilesCopied.
  EXPECT_EQ(report.EntriesCopied, 6);
  // The copy is the source, entry for entry: links as links, nothing
  // beyond them.
  EXPECT_EQ(Snap(t_.Host("dst")), Snap(t_.Host("src")));
  for (const auto& [name, target] : links) {
    // substr(3) drops "src", so "src/sub/dangling" maps to "dst/sub/dangling".
    const fs::path copy = t_.Host("dst" + std::string(name).substr(3));
    EXPECT_TRUE(fs::is_symlink(copy)) << name;
    EXPECT_EQ(fs::read_symlink(copy).string(), target) << name;
  }
  // A second copy into the existing copy replaces the links with links.
  fs::remove(t_.Host("src/to-file"));
  fs::create_symlink("sub/b.txt", t_.Host("src/to-file"));
  CopyFileTree(t_.Lib("src"), t_.Lib("dst"), true, nullptr, report);
  EXPECT_TRUE(report.NotCopied.empty());
  EXPECT_EQ(fs::read_symlink(t_.Host("dst/to-file")).string(), "sub/b.txt");
  EXPECT_EQ(t_.Read("dst/a.txt"), "a");
}

TEST_F(FileTreeTest, SpecialFilesAreRecreatedOrNamed) {
  t_.Write("src/plain.txt", "p");
  ASSERT_EQ(::mkfifo(t_.Host("src/pipe").c_str(), 0640), 0);
  // The socket stays bound while this object lives, so the copy sees a live socket entry.
  testing::BoundSocket socket(t_.Host("src/sock"));
  ASSERT_TRUE(socket.Bound());
  // Creating a character device needs root, so the device case and its count are only checked
  // then: the FIFO alone gives 1, FIFO plus device gives 2.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod(t_.Host("src/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  }
  TTreeCopyReport report;
  CopyFileTree(t_.Lib("src"), t_.Lib("dst"), true, nullptr, report);
  EXPECT_EQ(report.FilesCopied, 1);
  EXPECT_EQ(report.EntriesCopied, root ? 2 : 1);
  // Only the socket is reported; the FIFO is recreated, not named.
  ASSERT_EQ(report.NotCopied.size(), 1u);
  EXPECT_EQ(report.NotCopied[0].Name, t_.Lib("src/sock"));
  EXPECT_EQ(report.NotCopied[0].Reason, u"a socket is not copied");
  struct stat st;
  ASSERT_EQ(::lstat(t_.Host("dst/pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // Masking with 07777 drops the file-type bits and keeps permission and special bits, so the
  // FIFO's 0640 must survive the copy.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(t_.Exists("dst/sock"));
  if (root) {
    EXPECT_EQ(Snap(t_.Host("dst"))["null"], "C:1,3");
  }
}

TEST_F(FileTreeTest, AnExactNameAlwaysWinsOverALetterCaseMatch) {
  // Each case lists files in the source, files already in the destination, and the destination
  // snapshot both copies must produce.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> source, existing;
    Snapshot after;
  } cases[] = {
      {"twins in source and copy",
       {{"README", "new upper"}, {"readme", "new lower"}},
       {{"README", "old upper"}, {"readme", "old lower"}},
       {{"README", "F:new upper"}, {"readme", "F:new lower"}}},
      {"twins in the source, one spelling in the copy",
       {{"README", "new upper"}, {"readme", "new lower"}},
       {{"Readme", "old"}},
       {{"README", "F:new upper"}, {"readme", "F:new lower"}, {"Readme", "F:old"}}},
      {"one name, the copy spelled otherwise: that entry is reused",
       {{"README", "new"}},
       {{"Readme", "old"}},
       {{"Readme", "F:new"}}},
      {"one name, two spellings in the copy: neither is guessed",
       {{"README", "new"}},
       {{"Readme", "old 1"}, {"readme", "old 2"}},
       {{"README", "F:new"}, {"Readme", "F:old 1"}, {"readme", "F:old 2"}}},
      {"folders: twins stay apart",
       {{"Dir/x", "upper"}, {"dir/x", "lower"}},
       {{"dir/x", "old"}},
       {{"Dir", "D"}, {"Dir/x", "F:upper"}, {"dir", "D"}, {"dir/x", "F:lower"}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // n is bumped only in the second name, so every case gets its own pair s0/d0, s1/d1 and so on.
    const std::string src = "s" + std::to_string(n), dst = "d" + std::to_string(n++);
    for (const auto& [name, bytes] : c.source) t_.Write(src + "/" + name, bytes);
    for (const auto& [name, bytes] : c.existing) t_.Write(dst + "/" + name, bytes);
    TTreeCopyReport report;
    CopyFileTree(t_.Lib(src), t_.Lib(dst), false, nullptr, report);
    EXPECT_TRUE(report.NotCopied.empty());
    EXPECT_EQ(Snap(t_.Host(dst)), c.after);
    // Copying again changes nothing.
    CopyFileTree(t_.Lib(src), t_.Lib(dst), false, nullptr, report);
    EXPECT_EQ(Snap(t_.Host(dst)), c.after);
  }
}

TEST_F(FileTreeTest, EveryEntryNotCopiedIsNamedWithItsReason) {
  t_.Write("src/good.txt", "good");
  t_.Write("src/unreadable.txt", "data");
  t_.Write("src/blocked/inner.txt", "i");
  // A file where the copy needs a folder makes creating dst/blocked fail with "Not a directory";
  // the walk must report that and still reach later/.
  t_.Write("dst/blocked", "a file where the source has a folder");
  t_.Write("src/later/z.txt", "z");
  FailByName io;
  // The failing io is in effect while this guard lives.
  TScopedFileIo guard(io);
  TTreeCopyReport report;
  CopyFileTree(t_.Lib("src"), t_.Lib("dst"), false, nullptr, report);
  // Two files: good.txt and later/z.txt; unreadable.txt fails its read and blocked/inner.txt is
  // never reached.
  EXPECT_EQ(report.FilesCopied, 2);
  std::map<String, String> reasons;
  for (const auto& p : report.NotCopied) reasons[p.Name] = p.Reason;
  // Folder entries are named with a trailing backslash, and the reason carries the destination
  // path plus the system's error text.
  EXPECT_EQ(reasons, (std::map<String, String>{
                         {t_.Lib("src/unreadable.txt"), u"cannot read the file"},
                         {t_.Lib("src/blocked\\"), u"cannot create the folder " + t_.Lib("dst/blocked\\") +
                                                        u": Not a directory"},
                     }));
  EXPECT_FALSE(t_.Exists("dst/unreadable.txt"));
  EXPECT_EQ(t_.Read("dst/later/z.txt"), "z");
  // The old signature still copies, and says nothing.
  CopyFileTree(t_.Lib("src"), t_.Lib("dst2"), false, nullptr);
  EXPECT_EQ(t_.Read("dst2/good.txt"), "good");
}

TEST_F(FileTreeTest, UnreadableEntriesAreNamedWherePermissionsCount) {
  // Reading ignores permission bits for root, so this test would prove nothing there.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads everything (the script tests drop privileges)";
  t_.Write("src/locked.txt", "x");
  t_.Write("src/closed/inner.txt", "y");
  fs::permissions(t_.Host("src/locked.txt"), fs::perms::none);
  fs::permissions(t_.Host("src/closed"), fs::perms::none);
  TTreeCopyReport report;
  CopyFileTree(t_.Lib("src"), t_.Lib("dst"), false, nullptr, report);
  // Permissions on the folder are restored so the drive's cleanup can enter it; the locked file
  // needs none, as removing it depends only on its folder.
  fs::permissions(t_.Host("src/closed"), fs::perms::owner_all);
  // Both a file and a folder are named, the folder again with its trailing backslash.
  EXPECT_EQ(NamesOf(report), (std::set<String>{t_.Lib("src/locked.txt"), t_.Lib("src/closed\\")}));
  for (const auto& p : report.NotCopied) EXPECT_THAT(ToUtf8(p.Reason), ::testing::HasSubstr("Permission denied"));
}

TEST_F(FileTreeTest, MeasureCountsWhatTheCopyCopies) {
  t_.Write("src/a", std::string(1000, 'a'));
  t_.Write("src/.h", std::string(10, 'h'));
  t_.Write("src/sub/b", std::string(24, 'b'));
  t_.Write("outside/big", std::string(5000, 'x'));
  fs::create_directory_symlink(t_.Host("outside"), t_.Host("src/out"));
  fs::create_symlink("a", t_.Host("src/alink"));
  std::vector<std::int64_t> seen;
  const TTreeTotals totals = MeasureFileTree(t_.Lib("src"), [&](std::int64_t n) { seen.push_back(n); });
  EXPECT_EQ(totals.Files, 3);
  // 1000 + 10 + 24 = 1034: the dot file counts, while the 5000-byte file behind the "out" link and
  // the "alink" link to "a" add nothing.
  EXPECT_EQ(totals.Bytes, 1034);
  ASSERT_FALSE(seen.empty());
  // The last progress value equals the final file total.
  EXPECT_EQ(seen.back(), 3);
  TTreeCopyReport report;
  CopyFileTree(t_.Lib("src"), t_.Lib("dst"), false, nullptr, report);
  // Measuring and copying must agree on which files count.
  EXPECT_EQ(report.FilesCopied, totals.Files);
}

TEST_F(FileTreeTest, ScanFilesGivesTheHostPathInItsRealCase) {
  t_.Write("Data/a.TXT", "");
  t_.Write("Data/Sub/b.txt", "");
  t_.Write("Data/sub2/Deeper/c.txt", "");
  t_.Write("Data/Sub/skip.dat", "");
  std::vector<std::pair<String, std::string>> found;
  // "DATA" in the pattern must match the host folder "Data" regardless of case; true walks
  // sub-folders too.
  const Integer n = ScanFiles(u"t:\\DATA\\*.txt", true,
                              [&](const TFoundFile& f) { found.emplace_back(f.Name, f.HostPath); }, nullptr);
  EXPECT_EQ(n, 3);
  std::sort(found.begin(), found.end());
  const std::string root = t_.Path().string();
  // Names come back with folder parts in capitals and the file part as on disk. After sorting,
  // "SUB2" precedes "SUB\\" because '2' sorts below '\\'.
  EXPECT_EQ(found, (std::vector<std::pair<String, std::string>>{
                       {u"T:\\DATA\\SUB2\\DEEPER\\c.txt", root + "/Data/sub2/Deeper/c.txt"},
                       {u"T:\\DATA\\SUB\\b.txt", root + "/Data/Sub/b.txt"},
                       {u"T:\\DATA\\a.TXT", root + "/Data/a.TXT"},
                   }));
  for (const auto& f : found) EXPECT_TRUE(fs::exists(f.second)) << f.second;
  // An exact spelling of the folder wins over one that differs in case.
  t_.Write("data/only-lower.txt", "");
  found.clear();
  ScanFiles(u"T:\\data\\*.txt", false, [&](const TFoundFile& f) { found.emplace_back(f.Name, f.HostPath); },
            nullptr);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].second, root + "/data/only-lower.txt");
}

// ---- Property test over random trees ----------------------------------------

// Builds a random tree below `root` and returns the entries (relative
// paths) a copy must report as not copied.
class RandomTree {
 public:
  // When permissionsCount is false (running as root), unreadable files rely on FailByName alone,
  // and no folders are locked.
  RandomTree(unsigned seed, const fs::path& root, const fs::path& outside, bool permissionsCount)
      : rng_(seed), root_(root), outside_(outside), permissionsCount_(permissionsCount) {}

  // Builds the tree from the root at depth 0.
  void Build() { Folder("", 0); }
  const std::set<std::string>& NotCopied() const { return notCopied_; }
  const std::vector<std::string>& Locked() const { return locked_; }

 private:
  // Uniform in [0, n-1]; n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  void Folder(const std::string& rel, int depth) {
    const fs::path dir = root_ / rel;
    fs::create_directories(dir);
    // Each folder gets 0 to 6 entries.
    const int count = Pick(7);
    for (int i = 0; i < count; ++i) {
      // Only nine base names exist (a0 to c2), so repeats and letter-case twins are frequent.
      const std::string base = std::string(1, static_cast<char>('a' + Pick(3))) + std::to_string(Pick(3));
      // Case twins: the same name in other letters, now and then.
      std::string name = base;
      // One time in three the first letter is raised, so "b2" may sit beside "B2".
      if (Pick(3) == 0) name[0] = static_cast<char>(name[0] - 'a' + 'A');
      const std::string child = rel.empty() ? name : rel + "/" + name;
      std::error_code ec;
      // A name already taken is skipped; symlink_status also sees a dangling link there.
      if (fs::exists(fs::symlink_status(dir / name, ec))) continue;
      // Below depth 3 the picks 7 and 8 fall to the folder branch; from depth 3 only 0 to 6 are
      // drawn, which bounds the tree's depth.
      switch (Pick(depth < 3 ? 9 : 7)) {
        case 0: case 1: case 2: {
          // Up to 19999 bytes plus the entry's own path, so contents differ per path and are often
          // long enough to be stored as size and hash.
          std::ofstream(dir / name, std::ios::binary) << std::string(static_cast<std::size_t>(Pick(20000)), 'x')
                                                      << child;
          break;
        }
        case 3:  // a link inside the tree, maybe up and back
          // The target is resolved from dir, so "../" + base names an entry beside dir, which may
          // or may not exist.
          fs::create_symlink(Pick(2) == 0 ? std::string("..") : "../" + base, dir / name);
          break;
        case 4:  // a link outside, absolute, to a folder or a file
          fs::create_symlink(Pick(2) == 0 ? outside_ : outside_ / "keep.txt", dir / name);
          break;
        case 5:
          // ASSERT_EQ is usable here because Folder returns void.
          ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
          break;
        case 6: {  // a file the walk cannot read
          // The name contains "unreadable", so FailByName fails its reads even as root; without
          // root its permissions are removed as well.
          const std::string unreadable = "unreadable-" + name;
          std::ofstream(dir / unreadable) << "u";
          const std::string unreadableRel = rel.empty() ? unreadable : rel + "/" + unreadable;
          // Expected names are paths relative to the root, matching what RelOfLib produces.
          notCopied_.insert(unreadableRel);
          if (permissionsCount_) {
            fs::permissions(dir / unreadable, fs::perms::none);
            locked_.push_back(unreadableRel);
          }
          break;
        }
        default:
          // One time in four, without root, a folder holding a file is locked; it is expected as
          // "child/" and remembered so its permissions can be restored later.
          if (permissionsCount_ && Pick(4) == 0) {
            fs::create_directories(dir / name);
            std::ofstream(dir / name / "hidden-inside") << "h";
            fs::permissions(dir / name, fs::perms::none);
            notCopied_.insert(child + "/");
            locked_.push_back(child);
          } else {
            Folder(child, depth + 1);
          }
          break;
      }
    }
  }

  std::mt19937 rng_;
  fs::path root_, outside_;
  bool permissionsCount_;
  std::set<std::string> notCopied_;
  std::vector<std::string> locked_;
};

// What the copy must hold: the source, entry for entry (links by their
// text), less what cannot be read (a folder that cannot be read is there,
// empty).
Snapshot Expected(const Snapshot& source, const std::set<std::string>& notCopied) {
  // Keeps each source entry that is neither named in notCopied nor lies under a folder named there
  // with a trailing slash.
  Snapshot want;
  for (const auto& [rel, what] : source) {
    bool left = notCopied.count(rel) != 0;
    // For notCopied "a1/", "a1/hidden-inside" is dropped by the prefix test, while "a1" itself is
    // not, as it lacks the slash.
    for (const std::string& n : notCopied) left = left || (n.back() == '/' && rel.rfind(n, 0) == 0);
    if (!left) want[rel] = what;
  }
  for (const std::string& n : notCopied) {
    // A locked folder is still created in the copy, so it is expected as an empty "D".
    if (!n.empty() && n.back() == '/') want[n.substr(0, n.size() - 1)] = "D";
  }
  return want;
}

// Strips the library-form prefix and turns backslashes into slashes: a reported folder ending in a
// backslash becomes, say, "b1/", the same form RandomTree records.
std::string RelOfLib(const String& lib, const String& prefix) {
  std::string rel = ToUtf8(lib.substr(prefix.size()));
  for (char& c : rel) {
    if (c == '\\') c = '/';
  }
  return rel;
}

TEST_F(FileTreeTest, RandomTreesAreCopiedAndDeletedAsTheModelSays) {
  // As root, permission bits do not stop reads, so only name-based failures are modelled.
  const bool permissionsCount = ::geteuid() != 0;
  t_.Write("outside/keep.txt", "outside");
  FailByName io;
  // Fixed seeds 1 to 40 make every tree the same on each run.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const std::string src = "src" + std::to_string(seed), dst = "dst" + std::to_string(seed);
    RandomTree tree(seed, t_.Host(src), t_.Host("outside"), permissionsCount);
    tree.Build();
    // Taken before copying, so any write through a link into "outside" would show.
    const Snapshot outsideBefore = Snap(t_.Host("outside"));
    TTreeCopyReport report;
    {
      // The failing io is installed only around the copy calls; snapshots and deletion below use
      // the plain io.
      TScopedFileIo guard(io);
      CopyFileTree(t_.Lib(src), t_.Lib(dst), true, nullptr, report);
    }
    std::set<std::string> reported;
    // Reported names are mapped back to paths relative to the source so they compare with the
    // model's set.
    for (const auto& p : report.NotCopied) reported.insert(RelOfLib(p.Name, t_.Lib(src + "/")));
    EXPECT_EQ(reported, tree.NotCopied());
    const Snapshot first = Snap(t_.Host(dst));
    // A second copy over the first changes nothing and mixes no twins.
    {
      TScopedFileIo guard(io);
      CopyFileTree(t_.Lib(src), t_.Lib(dst), true, nullptr, report);
    }
    const Snapshot second = Snap(t_.Host(dst));
    // Locked entries are opened up only after both copies, so Snap can read locked files and enter
    // locked folders when building the expected source snapshot.
    for (const std::string& rel : tree.Locked()) fs::permissions(t_.Host(src + "/" + rel), fs::perms::owner_all);
    const Snapshot source = Snap(t_.Host(src));
    // The first copy must match the model: source entry for entry, minus what could not be read.
    EXPECT_EQ(first, Expected(source, tree.NotCopied()));
    EXPECT_EQ(second, first);
    EXPECT_EQ(Snap(t_.Host("outside")), outsideBefore);
    // Deleting the copy removes it whole and nothing a link leads to.
    EXPECT_EQ(DelDirTree(t_.Lib(dst)), u"");
    EXPECT_FALSE(t_.Exists(dst));
    EXPECT_EQ(Snap(t_.Host("outside")), outsideBefore);
    // Deleting the copy must not reach back into the source, even through the copy's ".." links.
    EXPECT_EQ(Snap(t_.Host(src)), source);
    EXPECT_EQ(DelDirTree(t_.Lib(src)), u"");
    EXPECT_EQ(Snap(t_.Host("outside")), outsideBefore);
  }
}

}  // namespace
}  // namespace qmx

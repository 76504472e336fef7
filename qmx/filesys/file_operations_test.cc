#include "qmx/testing/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "qmx/filesys/file_operations.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/file_system.h"
#include "qmx/platform/trash.h"
#include "qmx/testing/mapped_drive.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::pair<Integer, Integer>>;

struct TreeCall {
  Integer bytes, size;
  String name;
  Integer files;
  bool operator==(const TreeCall&) const = default;
};

std::string Bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

std::int64_t MTimeNs(const fs::path& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void SetMTime(const fs::path& p, std::int64_t sec) {
  struct timespec t[2];
  t[0].tv_sec = sec;
  t[0].tv_nsec = 0;
  t[1].tv_sec = sec;
  t[1].tv_nsec = 123456789;
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
}

// Leftover temporary files of a copy in a host folder.
int StrayFiles(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().find(".part") != std::string::npos) ++n;
  }
  return n;
}

class FileCopyTest : public ::testing::Test {
 protected:
  testing::MappedTempDrive t_;
};

TEST_F(FileCopyTest, FeedbackSequenceFollowsTheBlocks) {
  const struct {
    std::size_t size;
    Calls calls;
  } cases[] = {
      {0, {{0, 0}, {0, 0}, {0, 0}}},
      {1, {{0, 1}, {0, 1}, {1, 1}}},
      {8192, {{0, 8192}, {0, 8192}, {8192, 8192}, {8192, 8192}}},
      {10000, {{0, 10000}, {0, 10000}, {8192, 10000}, {10000, 10000}}},
      {16385, {{0, 16385}, {0, 16385}, {8192, 16385}, {16384, 16385}, {16385, 16385}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string content = Bytes(c.size);
    t_.Write("src.bin", content);
    SetMTime(t_.Host("src.bin"), 1000000000);
    Calls calls;
    EXPECT_EQ(FileCopyFeedBk(t_.Lib("src.bin"), t_.Lib("dst.bin"), false,
                             [&](Integer b, Integer s) { calls.emplace_back(b, s); }),
              0);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(t_.Read("dst.bin"), content);
    EXPECT_EQ(MTimeNs(t_.Host("dst.bin")), MTimeNs(t_.Host("src.bin")));
    EXPECT_EQ(StrayFiles(t_.Path()), 0);
  }
}

TEST_F(FileCopyTest, IntoAFolderUnderItsOwnNameAndIgnoringCase) {
  t_.Write("a/Report.TXT", "data");
  t_.MakeDir("Out");
  // The new file takes the source's name as the caller wrote it.
  EXPECT_EQ(FileCopyFeedBk(u"t:\\A\\report.txt", u"T:\\out", false, nullptr), 0);
  EXPECT_EQ(t_.Read("Out/report.txt"), "data");
  // An existing file of another letter case is the one replaced.
  t_.Write("Out/Copy.txt", "old");
  EXPECT_EQ(FileCopyFeedBk(t_.Lib("a/Report.TXT"), u"T:\\OUT\\COPY.TXT", false, nullptr), 0);
  EXPECT_EQ(t_.Read("Out/Copy.txt"), "data");
  EXPECT_FALSE(t_.Exists("Out/COPY.TXT"));
}

TEST_F(FileCopyTest, KeepAttributesDropsOnlyReadOnly) {
  t_.Write("ro.txt", "x");
  SetMTime(t_.Host("ro.txt"), 1200000000);
  fs::permissions(t_.Host("ro.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_exec);
  ASSERT_NE(FileGetAttr(t_.Lib("ro.txt")) & faReadOnly, 0);
  ASSERT_EQ(FileCopyFeedBk(t_.Lib("ro.txt"), t_.Lib("keep.txt"), true, nullptr), 0);
  EXPECT_EQ(FileGetAttr(t_.Lib("keep.txt")), faArchive);
  EXPECT_EQ(fs::status(t_.Host("keep.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_exec);
  EXPECT_EQ(MTimeNs(t_.Host("keep.txt")), MTimeNs(t_.Host("ro.txt")));
  ASSERT_EQ(FileCopyFeedBk(t_.Lib("ro.txt"), t_.Lib("plain.txt"), false, nullptr), 0);
  EXPECT_EQ(fs::status(t_.Host("plain.txt")).permissions() & fs::perms::others_exec, fs::perms::none);
}

TEST_F(FileCopyTest, StatusCodesAndTheFilesThatStayIntact) {
  t_.Write("src.txt", "source");
  t_.Write("ro.txt", "protected");
  fs::permissions(t_.Host("ro.txt"), fs::perms::owner_read);
  fs::create_hard_link(t_.Host("src.txt"), t_.Host("link.txt"));
  ASSERT_EQ(::mkfifo(t_.Host("pipe").c_str(), 0600), 0);
  const struct {
    String source, dest;
    Integer status;
  } cases[] = {
      {t_.Lib("src.txt"), t_.Lib("src.txt"), -2},         // onto itself
      {t_.Lib("src.txt"), u"t:\\SRC.TXT", -2},            // the same, other letters
      {t_.Lib("src.txt"), t_.Lib(""), -2},                // into its own folder
      {t_.Lib("src.txt"), t_.Lib("link.txt"), -2},        // a hard link to it
      {t_.Lib("src.txt"), t_.Lib("ro.txt"), -2},          // read-only destination
      {t_.Lib("src.txt"), t_.Lib("no/such/dir.txt"), -2}, // missing folder
      {t_.Lib("src.txt"), u"Q:\\x.txt", -2},              // unmapped drive
      {t_.Lib("pipe"), t_.Lib("pipe-copy"), -1},          // not a file: never blocks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.source) + " -> " + ::testing::PrintToString(c.dest));
    Calls calls;
    EXPECT_EQ(FileCopyFeedBk(c.source, c.dest, true, [&](Integer b, Integer s) { calls.emplace_back(b, s); }),
              c.status);
    if (c.status == -2) {
      EXPECT_EQ(calls, (Calls{{0, 6}, {0, 6}}));
    }
  }
  EXPECT_EQ(t_.Read("src.txt"), "source");
  EXPECT_EQ(t_.Read("ro.txt"), "protected");
  EXPECT_FALSE(t_.Exists("pipe-copy"));
  EXPECT_EQ(StrayFiles(t_.Path()), 0);
  // A missing source is an I/O error, not a status.
  EXPECT_THROW(FileCopyFeedBk(t_.Lib("missing.txt"), t_.Lib("x.txt"), false, nullptr), EInOutError);
  EXPECT_THROW(FileCopyFeedBk(t_.Lib(""), t_.Lib("x.txt"), false, nullptr), EInOutError);
}

// File transfer that fails after a number of successful calls.
class FailingIo : public TFileIo {
 public:
  FailingIo(bool failReads, int goodCalls) : failReads_(failReads), goodCalls_(goodCalls) {}
  long Read(int fd, void* buffer, std::size_t count) override {
    if (failReads_ && goodCalls_-- <= 0) return -1;
    return TFileIo::Read(fd, buffer, count);
  }
  long Write(int fd, const void* buffer, std::size_t count) override {
    if (!failReads_ && goodCalls_-- <= 0) return -1;
    return TFileIo::Write(fd, buffer, count);
  }

 private:
  bool failReads_;
  int goodCalls_;
};

// The progress calls of a copy of `size` bytes that stops after `blocks`
// blocks of 8192 bytes with `final` bytes counted.
Calls BlockCalls(Integer size, int blocks, Integer final) {
  Calls calls{{0, size}};
  for (int k = 0; k < blocks; ++k) calls.emplace_back(k * 8192, size);
  calls.emplace_back(final, size);
  return calls;
}

TEST_F(FileCopyTest, ReadAndWriteFailuresLeaveTheOldDestination) {
  // Large enough for several host reads and writes (of up to 1 MiB each);
  // the second one fails.
  constexpr Integer kSize = 5 * (1 << 19) + 1000;
  const std::string content = Bytes(kSize);
  t_.Write("big.bin", content);
  const struct {
    bool failReads;
    Integer status;
    Calls calls;
  } cases[] = {
      // The second read fails: the 129th block finds nothing.
      {true, -4, BlockCalls(kSize, 129, 1 << 20)},
      // The second write fails when the third megabyte is about to be read;
      // two megabytes were read and count as copied.
      {false, -3, BlockCalls(kSize, 256, 2 << 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    for (const bool existing : {true, false}) {
      if (existing) {
        t_.Write("dst.bin", "previous contents");
      } else {
        fs::remove(t_.Host("dst.bin"));
      }
      FailingIo io(c.failReads, 1);
      TScopedFileIo guard(io);
      Calls calls;
      EXPECT_EQ(FileCopyFeedBk(t_.Lib("big.bin"), t_.Lib("dst.bin"), false,
                               [&](Integer b, Integer s) { calls.emplace_back(b, s); }),
                c.status);
      EXPECT_EQ(calls, c.calls);
      if (existing) {
        EXPECT_EQ(t_.Read("dst.bin"), "previous contents");
      } else {
        EXPECT_FALSE(t_.Exists("dst.bin"));
      }
      EXPECT_EQ(StrayFiles(t_.Path()), 0);
    }
  }
}

TEST_F(FileCopyTest, AbortFromTheFeedbackKeepsAPartialNewFileOnly) {
  const std::string content = Bytes(100000);
  t_.Write("big.bin", content);
  SetMTime(t_.Host("big.bin"), 1000000000);
  Calls calls;
  auto abortAt = [&](Integer b, Integer s) {
    calls.emplace_back(b, s);
    if (b == 16384) AbortAnyFileCopying();
  };
  EXPECT_EQ(FileCopyFeedBk(t_.Lib("big.bin"), t_.Lib("part.bin"), false, abortAt), 0);
  EXPECT_EQ(calls, (Calls{{0, 100000}, {0, 100000}, {8192, 100000}, {16384, 100000}, {24576, 100000}}));
  EXPECT_EQ(t_.Read("part.bin"), content.substr(0, 24576));
  EXPECT_NE(MTimeNs(t_.Host("part.bin")), MTimeNs(t_.Host("big.bin")));
  // An existing destination is not replaced by a partial copy.
  t_.Write("old.bin", "old");
  EXPECT_EQ(FileCopyFeedBk(t_.Lib("big.bin"), t_.Lib("old.bin"), false, abortAt), 0);
  EXPECT_EQ(t_.Read("old.bin"), "old");
  EXPECT_EQ(StrayFiles(t_.Path()), 0);
  // An abort while nothing runs is forgotten.
  AbortAnyFileCopying();
  EXPECT_EQ(FileCopyFeedBk(t_.Lib("big.bin"), t_.Lib("full.bin"), false, nullptr), 0);
  EXPECT_EQ(t_.Read("full.bin"), content);
}

TEST_F(FileCopyTest, AbortFromAnotherThread) {
  const std::string content = Bytes(200000);
  t_.Write("big.bin", content);
  std::atomic<bool> requested{false};
  std::atomic<bool> done{false};
  std::thread other([&] {
    while (!requested.load()) std::this_thread::yield();
    AbortAnyFileCopying();
    done.store(true);
  });
  Integer last = 0;
  const Integer status = FileCopyFeedBk(t_.Lib("big.bin"), t_.Lib("part.bin"), false, [&](Integer b, Integer) {
    last = b;
    if (b == 40960) {
      requested.store(true);
      while (!done.load()) std::this_thread::yield();
    }
  });
  other.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(last, 49152);
  EXPECT_EQ(t_.Read("part.bin").size(), 49152u);
}

class TreeTest : public ::testing::Test {
 protected:
  testing::MappedTempDrive t_;
};

TEST_F(TreeTest, CopyFileTreeCopiesEverythingAndReportsEachFile) {
  t_.Write("src/a.txt", "alpha");
  t_.Write("src/.hidden", "h");
  t_.Write("src/sub/b.txt", std::string(9000, 'b'));
  t_.MakeDir("src/empty");
  std::vector<TreeCall> calls;
  CopyFileTree(t_.Lib("src"), t_.Lib("dst"), false, [&](Integer b, Integer s, const String& n, Integer f) {
    calls.push_back({b, s, n, f});
  });
  EXPECT_EQ(t_.Read("dst/a.txt"), "alpha");
  EXPECT_EQ(t_.Read("dst/.hidden"), "h");
  EXPECT_EQ(t_.Read("dst/sub/b.txt"), std::string(9000, 'b'));
  EXPECT_TRUE(fs::is_directory(t_.Host("dst/empty")));
  // Per file: the copy's four or more calls, then one more after it.
  std::vector<TreeCall> forB;
  for (const auto& c : calls) {
    if (c.name == t_.Lib("dst/sub/b.txt")) forB.push_back(c);
  }
  ASSERT_EQ(forB.size(), 5u);
  const Integer n = forB[0].files;
  EXPECT_EQ(forB, (std::vector<TreeCall>{{0, 9000, t_.Lib("dst/sub/b.txt"), n},
                                          {0, 9000, t_.Lib("dst/sub/b.txt"), n},
                                          {8192, 9000, t_.Lib("dst/sub/b.txt"), n},
                                          {9000, 9000, t_.Lib("dst/sub/b.txt"), n},
                                          {9000, 9000, t_.Lib("dst/sub/b.txt"), n}}));
  EXPECT_EQ(calls.back().files, 3);
}

TEST_F(TreeTest, CopyFileTreeRefusalsAndOddTrees) {
  t_.Write("src/a.txt", "a");
  // Same folder in other letters: nothing happens.
  CopyFileTree(t_.Lib("src"), u"T:\\SRC\\", false, nullptr);
  EXPECT_EQ(fs::directory_iterator(t_.Host("src")) == fs::directory_iterator(), false);
  EXPECT_FALSE(t_.Exists("SRC"));
  // Into itself: refused, the tree does not grow.
  CopyFileTree(t_.Lib("src"), t_.Lib("src/inner/copy"), false, nullptr);
  EXPECT_FALSE(t_.Exists("src/inner"));
  fs::create_directory_symlink(t_.Host("src"), t_.Host("alias"));
  CopyFileTree(t_.Lib("src"), t_.Lib("alias/x"), false, nullptr);
  EXPECT_FALSE(t_.Exists("src/x"));
  // A link loop inside the source is copied as the link it is.
  fs::create_directory_symlink(t_.Host("src"), t_.Host("src/loop"));
  CopyFileTree(t_.Lib("src"), t_.Lib("out"), false, nullptr);
  EXPECT_EQ(t_.Read("out/a.txt"), "a");
  EXPECT_TRUE(fs::is_symlink(t_.Host("out/loop")));
  EXPECT_EQ(fs::read_symlink(t_.Host("out/loop")), t_.Host("src"));
  // A missing source gives an empty destination.
  CopyFileTree(t_.Lib("nothing"), t_.Lib("empty-out"), false, nullptr);
  EXPECT_TRUE(fs::is_directory(t_.Host("empty-out")));
  EXPECT_TRUE(fs::is_empty(t_.Host("empty-out")));
}

TEST_F(TreeTest, AbortStopsTheTreeCopy) {
  for (int i = 0; i < 20; ++i) t_.Write("src/f" + std::to_string(i) + ".txt", "x");
  Integer files = 0;
  CopyFileTree(t_.Lib("src"), t_.Lib("dst"), false, [&](Integer, Integer, const String&, Integer f) {
    files = f;
    if (f == 3) AbortAnyFileCopying();
  });
  EXPECT_EQ(files, 3);
  EXPECT_EQ(std::distance(fs::directory_iterator(t_.Host("dst")), fs::directory_iterator()), 3);
}

TEST_F(TreeTest, DelDirTree) {
  t_.Write("tree/a.txt", "a");
  t_.Write("tree/sub/deep/b.txt", "b");
  t_.Write("outside/keep.txt", "keep");
  fs::create_directory_symlink(t_.Host("outside"), t_.Host("tree/sub/link"));
  EXPECT_EQ(DelDirTree(t_.Lib("tree")), u"");
  EXPECT_FALSE(t_.Exists("tree"));
  EXPECT_EQ(t_.Read("outside/keep.txt"), "keep");

  t_.Write("ro/a/x.txt", "x");
  t_.Write("ro/a/locked.txt", "l");
  fs::permissions(t_.Host("ro/a/locked.txt"), fs::perms::owner_read);
  EXPECT_EQ(DelDirTree(u"T:\\ro"), u"T:\\ro\\a\\locked.txt");
  EXPECT_TRUE(t_.Exists("ro/a/locked.txt"));

  EXPECT_EQ(DelDirTree(u""), u"");
  EXPECT_EQ(DelDirTree(u"T:\\missing"), u"T:\\missing\\");
  // A link to a folder is not deleted as a tree.
  fs::create_directory_symlink(t_.Host("outside"), t_.Host("linkdir"));
  EXPECT_EQ(DelDirTree(t_.Lib("linkdir")), u"T:\\linkdir\\");
  EXPECT_EQ(t_.Read("outside/keep.txt"), "keep");
}

TEST_F(TreeTest, DeleteFilesSkipsDotNamesAndFolders) {
  t_.Write("d/a.txt", "1");
  t_.Write("d/B.TXT", "2");
  t_.Write("d/.config", "3");
  t_.Write("d/c.dat", "4");
  t_.MakeDir("d/dir.txt");
  EXPECT_EQ(DeleteFiles(u"t:\\D\\*.txt"), 2);
  EXPECT_FALSE(t_.Exists("d/a.txt"));
  EXPECT_FALSE(t_.Exists("d/B.TXT"));
  EXPECT_TRUE(t_.Exists("d/dir.txt"));
  EXPECT_EQ(DeleteFiles(u"T:\\d\\*"), 1);  // c.dat; never .config
  EXPECT_TRUE(t_.Exists("d/.config"));
  EXPECT_EQ(DeleteFiles(u"T:\\missing\\*"), 0);
}

TEST_F(TreeTest, MoveToRecycleBinWritesFilesAndInfo) {
  testing::TempDir trash;
  TScopedTrashFolder useTrash((trash.Path() / "Trash").string());
  t_.Write("d/note 1.txt", "one");
  t_.Write("d/.dot.txt", "dot");
  EXPECT_EQ(MoveToRecycleBin(u"T:\\d\\*.txt"), 1);
  EXPECT_FALSE(t_.Exists("d/note 1.txt"));
  const fs::path files = trash.Path() / "Trash" / "files";
  const fs::path info = trash.Path() / "Trash" / "info";
  std::ifstream moved(files / "note 1.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), "one");
  std::ifstream in(info / "note 1.txt.trashinfo");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string encoded = t_.Path().string() + "/d/note%201.txt";
  EXPECT_THAT(text, ::testing::StartsWith("[Trash Info]\nPath=" + encoded + "\nDeletionDate="));
  EXPECT_THAT(text, ::testing::MatchesRegex(".*DeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\n"));
  // A second file of the same name gets the next free name.
  t_.Write("d/note 1.txt", "two");
  EXPECT_EQ(MoveToRecycleBin(t_.Lib("d/note 1.txt")), 1);
  EXPECT_TRUE(fs::exists(files / "note 1.txt.2"));
  EXPECT_TRUE(fs::exists(info / "note 1.txt.2.trashinfo"));
  EXPECT_EQ(MoveToRecycleBin(u"T:\\d\\none*"), 0);
}

TEST(RecycleBinTest, AFileOnAnotherFileSystemGoesToThatFileSystemsTrash) {
  // /dev/shm is a file system of its own on most hosts; the home trash is
  // put below /tmp, so the move crosses file systems.
  struct stat shm, tmp;
  if (::stat("/dev/shm", &shm) != 0 || ::stat("/tmp", &tmp) != 0 || shm.st_dev == tmp.st_dev ||
      ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  }
  testing::TempDir home;
  TScopedTrashFolder useTrash((home.Path() / "Trash").string());
  char pattern[] = "/dev/shm/qmx-trash-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string name = dir.filename().string() + ".txt";
  std::ofstream(dir / name) << "shm";
  const fs::path top = "/dev/shm";
  const fs::path trash = top / (".Trash-" + std::to_string(::getuid()));
  EXPECT_EQ(MoveToRecycleBin(FromUtf8((dir / name).string())), 1);
  EXPECT_FALSE(fs::exists(dir / name));
  EXPECT_TRUE(fs::exists(trash / "files" / name));
  std::ifstream in(trash / "info" / (name + ".trashinfo"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The path is relative to the top of that file system.
  EXPECT_THAT(text, ::testing::StartsWith("[Trash Info]\nPath=" + dir.filename().string() + "/" + name + "\n"));
  EXPECT_TRUE(fs::is_empty(home.Path()) || !fs::exists(home.Path() / "Trash" / "files" / name));
  fs::remove(trash / "files" / name);
  fs::remove(trash / "info" / (name + ".trashinfo"));
  fs::remove_all(dir);
}

TEST_F(TreeTest, ScanAndCountWalkTheSameTree) {
  t_.Write("data/a.txt", "");
  t_.Write("data/b.dat", "");
  t_.Write("data/Sub/c.TXT", "");
  t_.Write("data/Sub/Deeper/d.txt", "");
  t_.Write("data/.hid/e.txt", "");
  std::vector<std::pair<String, Integer>> visits;
  auto feedback = [&](const String& dir, Integer count) { visits.emplace_back(dir, count); };
  EXPECT_EQ(CountFiles(u"T:\\data\\*.txt", true, feedback), 3);
  EXPECT_EQ(visits, (std::vector<std::pair<String, Integer>>{
                        {u"T:\\DATA\\", 0}, {u"T:\\DATA\\SUB\\", 1}, {u"T:\\DATA\\SUB\\DEEPER\\", 2}}));
  EXPECT_EQ(CountFiles(u"T:\\data\\*.txt", false, nullptr), 1);
  TStringList list{u"kept"};
  ScanFilesToStrList(u"t:\\data\\*.txt", true, &list, nullptr);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[0], u"kept");
  EXPECT_EQ(list[1], u"T:\\DATA\\a.txt");
  EXPECT_EQ(list[2], u"T:\\DATA\\SUB\\c.TXT");
  EXPECT_EQ(list[3], u"T:\\DATA\\SUB\\DEEPER\\d.txt");
  visits.clear();
  ScanFilesToStrList(u"T:\\data\\*.txt", true, nullptr, feedback);
  EXPECT_TRUE(visits.empty());
  // A link loop is entered once.
  fs::create_directory_symlink(t_.Host("data"), t_.Host("data/Sub/back"));
  EXPECT_EQ(CountFiles(u"T:\\data\\*.txt", true, nullptr), 3);
}

TEST_F(TreeTest, FileDetectSearchesPlainFoldersOnly) {
  t_.Write("root/plain/deep/target.bin", "");
  t_.Write("root/.hidden/only-hidden.bin", "");
  t_.Write("root/locked/only-locked.bin", "");
  fs::permissions(t_.Host("root/locked"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(FileDetect(u"T:\\root\\target.bin"), u"T:\\ROOT\\PLAIN\\DEEP\\target.bin");
  EXPECT_EQ(FileDetect(u"T:\\root\\targ*.*"), u"T:\\ROOT\\PLAIN\\DEEP\\target.bin");
  EXPECT_EQ(FileDetect(u"T:\\root\\only-hidden.bin"), u"");
  EXPECT_EQ(FileDetect(u"T:\\root\\only-locked.bin"), u"");
  EXPECT_EQ(FileDetect(u"T:\\root\\plain"), u"");  // folders are not files
  EXPECT_EQ(FileDetect(u"T:\\missing\\x"), u"");
  fs::permissions(t_.Host("root/locked"), fs::perms::owner_all);
}

}  // namespace
}  // namespace qmx

#include "qmx/testing/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "qmx/filesys/file_operations.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/file_ops.h"
#include "qmx/platform/file_system.h"
#include "qmx/platform/trash.h"
#include "qmx/testing/mapped_drive.h"
#include "qmx/testing/special_files.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::pair<std::int64_t, std::int64_t>>;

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
    if (e.path().filename().string().rfind(".~qmx", 0) == 0) ++n;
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
                             [&](std::int64_t b, std::int64_t s) { calls.emplace_back(b, s); }),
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
}

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets the umask for the lifetime of the object.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

// The copy's bits are those it ends with from its creation on: a reader
// never finds the bytes of a private source in a world-readable file, not
// even while the copy runs or after it is killed.
TEST_F(FileCopyTest, PermissionBitsAreFinalFromTheStart) {
  const ScopedUmask umask(022);
  const struct {
    const char* what;
    mode_t source;
    mode_t existing;  // 0: no destination yet
    bool keep;
    mode_t expected;
  } cases[] = {
      {"new, the source's bits less the umask", 0606, 0, false, 0604},
      {"new, a private source stays private", 0600, 0, false, 0600},
      {"new, kept and made writable", 0444, 0, true, 0644},
      {"new, kept; set-id bits are not copied", 04755, 0, true, 0755},
      {"existing file keeps its own bits", 0644, 0600, false, 0600},
      {"existing file takes the kept source's bits", 0640, 0604, true, 0640},
  };
  const std::string content = Bytes(3 * 8192 + 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(t_.Host("dst.bin"));
    t_.Write("src.bin", content);
    ASSERT_EQ(::chmod(t_.Host("src.bin").c_str(), c.source), 0);
    if (c.existing != 0) {
      t_.Write("dst.bin", "old");
      ASSERT_EQ(::chmod(t_.Host("dst.bin").c_str(), c.existing), 0);
    }
    // While the bytes move, the file being written already has the final
    // read bits (the owner may write it until the end).
    std::vector<mode_t> seen;
    EXPECT_EQ(FileCopyFeedBk(t_.Lib("src.bin"), t_.Lib("dst.bin"), c.keep,
                             [&](std::int64_t bytes, std::int64_t) {
                               if (bytes != 8192) return;
                               for (const auto& e : fs::directory_iterator(t_.Path())) {
                                 if (e.path().filename().string().rfind(".~qmx", 0) == 0) seen.push_back(ModeOf(e.path()));
                               }
                             }),
              0);
    EXPECT_EQ(seen, std::vector<mode_t>{static_cast<mode_t>((c.expected & 0777) | 0200)});
    EXPECT_EQ(ModeOf(t_.Host("dst.bin")), c.expected);
    EXPECT_EQ(t_.Read("dst.bin"), content);
  }
}

// The destination's kind decides how it is written: a link's target is
// replaced and the link stays; a FIFO or a device is written in place and
// stays what it is; a socket, or a FIFO that no process reads, is refused.
TEST_F(FileCopyTest, LinksFifosDevicesAndSocketsAsDestinations) {
  t_.Write("src.txt", "new data");
  t_.Write("real/target.txt", "old");
  fs::create_symlink("real/target.txt", t_.Host("link"));
  fs::create_symlink(t_.Host("link"), t_.Host("link2"));
  fs::create_symlink("real/fresh.txt", t_.Host("dangling"));
  for (const char* link : {"link", "link2"}) {
    SCOPED_TRACE(link);
    t_.Write("real/target.txt", "old");
    EXPECT_EQ(FileCopyFeedBk(t_.Lib("src.txt"), t_.Lib(link), false, nullptr), 0);
    EXPECT_TRUE(fs::is_symlink(t_.Host(link)));
    EXPECT_EQ(t_.Read("real/target.txt"), "new data");
  }
  EXPECT_EQ(FileCopyFeedBk(t_.Lib("src.txt"), t_.Lib("dangling"), false, nullptr), 0);
  EXPECT_TRUE(fs::is_symlink(t_.Host("dangling")));
  EXPECT_EQ(t_.Read("real/fresh.txt"), "new data");
  EXPECT_EQ(StrayFiles(t_.Path()), 0);
  EXPECT_EQ(StrayFiles(t_.Host("real")), 0);

  // A FIFO without a reader: refused at once, never waited on.
  ASSERT_EQ(::mkfifo(t_.Host("fifo").c_str(), 0600), 0);
  String reason;
  EXPECT_EQ(FileCopyFeedBk(t_.Lib("src.txt"), t_.Lib("fifo"), false, nullptr, reason), -2);
  EXPECT_NE(reason.find(u"no process reads the FIFO"), String::npos) << ToUtf8(reason);
  // With a reader it gets the bytes, and stays a FIFO.
  const int reader = ::open(t_.Host("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(FileCopyFeedBk(t_.Lib("src.txt"), t_.Lib("fifo"), true, nullptr, reason), 0) << ToUtf8(reason);
  char got[64] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 8);
  EXPECT_EQ(std::string(got), "new data");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(t_.Host("fifo")));
  EXPECT_EQ(ModeOf(t_.Host("fifo")), 0600u);

  // A socket is no file to write.
  const testing::BoundSocket sock(t_.Host("sock"));
  ASSERT_TRUE(sock.Bound());
  EXPECT_EQ(FileCopyFeedBk(t_.Lib("src.txt"), t_.Lib("sock"), false, nullptr, reason), -2);
  EXPECT_NE(reason.find(u"socket"), String::npos) << ToUtf8(reason);
  EXPECT_TRUE(fs::is_socket(t_.Host("sock")));

  // Device nodes made here (the null and the full device), where the
  // process may make them.
  if (::mknod(t_.Host("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      ::mknod(t_.Host("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make device nodes here";
  }
  ASSERT_EQ(::chmod(t_.Host("null").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(t_.Host("full").c_str(), 0666), 0);
  EXPECT_EQ(FileCopyFeedBk(t_.Lib("src.txt"), t_.Lib("null"), true, nullptr, reason), 0) << ToUtf8(reason);
  EXPECT_EQ(FileCopyFeedBk(t_.Lib("src.txt"), t_.Lib("full"), true, nullptr, reason), -3);
  EXPECT_NE(reason.find(u"No space left on device"), String::npos) << ToUtf8(reason);
  for (const char* node : {"null", "full"}) {
    SCOPED_TRACE(node);
    EXPECT_TRUE(fs::is_character_file(t_.Host(node)));
    EXPECT_EQ(ModeOf(t_.Host(node)), 0666u);
  }
  EXPECT_EQ(StrayFiles(t_.Path()), 0);
}

// A sparse source keeps its holes, and counts past 2 GiB are exact.
TEST_F(FileCopyTest, SparseFilesKeepTheirHolesAndCountIn64Bits) {
  constexpr std::int64_t kSize = (std::int64_t{5} << 29) + 12345;  // 2.5 GiB and a bit
  const struct {
    std::int64_t at;
    std::string bytes;
  } data[] = {{0, "head"}, {std::int64_t{1} << 30, Bytes(20000)}, {kSize - 3, "end"}};
  {
    const int fd = ::open(t_.Host("sparse.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (const auto& d : data) {
      ASSERT_EQ(::pwrite(fd, d.bytes.data(), d.bytes.size(), d.at), static_cast<ssize_t>(d.bytes.size()));
    }
    ::close(fd);
  }
  struct stat src {};
  ASSERT_EQ(::stat(t_.Host("sparse.bin").c_str(), &src), 0);
  ASSERT_EQ(src.st_size, kSize);
  if (src.st_blocks * 512 > (4 << 20)) GTEST_SKIP() << "this file system keeps no holes";
  std::pair<std::int64_t, std::int64_t> last{-1, -1};
  std::int64_t calls = 0;
  EXPECT_EQ(FileCopyFeedBk(t_.Lib("sparse.bin"), t_.Lib("copy.bin"), false,
                           [&](std::int64_t b, std::int64_t s) {
                             last = {b, s};
                             ++calls;
                           }),
            0);
  EXPECT_EQ(last, std::make_pair(kSize, kSize));
  EXPECT_EQ(calls, 1 + (kSize / 8192 + 1) + 1);  // start, every block, end
  struct stat dst {};
  ASSERT_EQ(::stat(t_.Host("copy.bin").c_str(), &dst), 0);
  EXPECT_EQ(dst.st_size, kSize);
  EXPECT_LE(dst.st_blocks, src.st_blocks + 64);  // the holes stayed holes
  const int fd = ::open(t_.Host("copy.bin").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  for (const auto& d : data) {
    // The data and the zeros of the holes around it.
    const std::int64_t from = std::max<std::int64_t>(d.at - 8, 0);
    std::string back(static_cast<std::size_t>(d.at - from) + d.bytes.size() + 8, 'x');
    const ssize_t n = ::pread(fd, back.data(), back.size(), from);
    back.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    const bool atEnd = d.at + static_cast<std::int64_t>(d.bytes.size()) == kSize;
    EXPECT_EQ(back, std::string(static_cast<std::size_t>(d.at - from), '\0') + d.bytes + std::string(atEnd ? 0 : 8, '\0'))
        << d.at;
  }
  ::close(fd);
}

// The bytes move inside the kernel in pieces of at most 1 MiB; where the
// file systems refuse that, through the buffer, with the same result.
class CountingIo : public TFileIo {
 public:
  explicit CountingIo(int refusal) : refusal_(refusal) {}
  long Read(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
    ++reads;
    return TFileIo::Read(fd, buffer, count, offset);
  }
  long CopyRange(int in, std::int64_t inOffset, int out, std::int64_t outOffset, std::size_t count) override {
    ++ranges;
    largest = std::max(largest, count);
    if (refusal_ != 0) {
      errno = refusal_;
      return -1;
    }
    return TFileIo::CopyRange(in, inOffset, out, outOffset, count);
  }
  int reads = 0, ranges = 0;
  std::size_t largest = 0;

 private:
  int refusal_;
};

TEST_F(FileCopyTest, BytesMoveInTheKernelOrThroughTheBuffer) {
  const std::string content = Bytes((5 << 20) / 2 + 777);
  t_.Write("src.bin", content);
  for (const int refusal : {0, EXDEV, EINVAL, ENOSYS, EOPNOTSUPP}) {
    SCOPED_TRACE(refusal);
    fs::remove(t_.Host("dst.bin"));
    CountingIo io(refusal);
    TScopedFileIo guard(io);
    Calls calls;
    EXPECT_EQ(FileCopyFeedBk(t_.Lib("src.bin"), t_.Lib("dst.bin"), false,
                             [&](std::int64_t b, std::int64_t s) { calls.emplace_back(b, s); }),
              0);
    EXPECT_EQ(t_.Read("dst.bin"), content);
    EXPECT_EQ(calls.size(), 1 + (content.size() / 8192 + 1) + 1);
    EXPECT_LE(io.largest, std::size_t{1} << 20);
    if (refusal == 0) {
      EXPECT_EQ(io.ranges, 3);  // three pieces
      EXPECT_EQ(io.reads, 0);
    } else {
      EXPECT_EQ(io.ranges, 1);  // asked once, then never again
      EXPECT_GE(io.reads, 3);
    }
  }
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
    EXPECT_EQ(FileCopyFeedBk(c.source, c.dest, true, [&](std::int64_t b, std::int64_t s) { calls.emplace_back(b, s); }),
              c.status);
    if (c.status == -2) {
      EXPECT_EQ(calls, (Calls{{0, 6}, {0, 6}}));
    }
  }
  EXPECT_EQ(t_.Read("src.txt"), "source");
  EXPECT_EQ(t_.Read("ro.txt"), "protected");
  EXPECT_FALSE(t_.Exists("pipe-copy"));
  EXPECT_EQ(StrayFiles(t_.Path()), 0);
  // A source that cannot be opened is an I/O error, not a status.
  EXPECT_THROW(FileCopyFeedBk(t_.Lib("missing.txt"), t_.Lib("x.txt"), false, nullptr), EInOutError);
  EXPECT_THROW(FileCopyFeedBk(t_.Lib(""), t_.Lib("x.txt"), false, nullptr), EInOutError);
  EXPECT_FALSE(t_.Exists("x.txt"));
}

// A source the process may not read raises the platform's I/O error, which
// names the file and the reason; nothing is created.
TEST_F(FileCopyTest, AnUnreadableSourceRaisesTheIoError) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  t_.Write("secret.txt", "secret");
  ASSERT_EQ(::chmod(t_.Host("secret.txt").c_str(), 0200), 0);
  try {
    FileCopyFeedBk(t_.Lib("secret.txt"), t_.Lib("copy.txt"), false, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 5);
    EXPECT_NE(e.Message().find(t_.Lib("secret.txt")), String::npos) << e.what();
    EXPECT_NE(e.Message().find(u"Permission denied"), String::npos) << e.what();
  }
  EXPECT_FALSE(t_.Exists("copy.txt"));
}

// File transfer that fails after a number of successful calls: the reads
// (in the kernel or through the buffer) with EIO, or the writes with
// ENOSPC.
class FailingIo : public TFileIo {
 public:
  FailingIo(bool failReads, int goodCalls) : failReads_(failReads), goodCalls_(goodCalls) {}
  long Read(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
    if (failReads_ && goodCalls_-- <= 0) return Fail(EIO);
    return TFileIo::Read(fd, buffer, count, offset);
  }
  long Write(int fd, const void* buffer, std::size_t count, std::int64_t offset) override {
    if (!failReads_ && goodCalls_-- <= 0) {
      errno = ENOSPC;
      return 0;  // nothing written
    }
    return TFileIo::Write(fd, buffer, count, offset);
  }
  long CopyRange(int in, std::int64_t inOffset, int out, std::int64_t outOffset, std::size_t count) override {
    if (goodCalls_-- <= 0) return Fail(failReads_ ? EIO : ENOSPC);
    return TFileIo::CopyRange(in, inOffset, out, outOffset, count);
  }

 private:
  static long Fail(int err) {
    errno = err;
    return -1;
  }
  bool failReads_;
  int goodCalls_;
};

// The progress calls of a copy of `size` bytes that stops after `blocks`
// blocks of 8192 bytes with `final` bytes counted.
Calls BlockCalls(std::int64_t size, int blocks, std::int64_t final) {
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
      // The second write fails: the 129th block was read, and counts, but
      // could not be written.
      {false, -3, BlockCalls(kSize, 129, (1 << 20) + 8192)},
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
                               [&](std::int64_t b, std::int64_t s) { calls.emplace_back(b, s); }),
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
  auto abortAt = [&](std::int64_t b, std::int64_t s) {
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
  std::int64_t last = 0;
  const Integer status = FileCopyFeedBk(t_.Lib("big.bin"), t_.Lib("part.bin"), false, [&](std::int64_t b, std::int64_t) {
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

// Each file's fate reaches the caller: where a moved file went, and why
// another was not moved (a name too long for its record in the trash).
TEST_F(TreeTest, MoveToRecycleBinTellsWhatBecameOfEachFile) {
  testing::TempDir trash;
  const std::string home = (trash.Path() / "Trash").string();
  TScopedTrashFolder useTrash(home);
  const std::string longName = std::string(247, 'n') + ".txt";  // 251 bytes: no room for ".trashinfo"
  t_.Write("d/a.txt", "a");
  t_.Write("d/" + longName, "long");
  t_.Write("d/b.txt", "b");
  std::vector<TRecycleResult> results;
  EXPECT_EQ(MoveToRecycleBin(u"T:\\d\\*.txt", [&](const TRecycleResult& r) { results.push_back(r); }), 2);
  ASSERT_EQ(results.size(), 3u);
  std::sort(results.begin(), results.end(),
            [](const TRecycleResult& x, const TRecycleResult& y) { return x.Name.size() < y.Name.size(); });
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(results[i].Moved);
    EXPECT_EQ(results[i].Trash, FromUtf8(home));
    EXPECT_EQ(results[i].Reason, u"");
  }
  EXPECT_EQ(results[0].Name.substr(0, 5), u"T:\\d\\");
  EXPECT_EQ(results[2].Name, u"T:\\d\\" + FromUtf8(longName));
  EXPECT_FALSE(results[2].Moved);
  EXPECT_EQ(results[2].Trash, u"");
  EXPECT_NE(results[2].Reason.find(u"File name too long"), String::npos) << ToUtf8(results[2].Reason);
  EXPECT_EQ(t_.Read("d/" + longName), "long");  // left where it was
  EXPECT_FALSE(t_.Exists("d/a.txt"));
  EXPECT_FALSE(t_.Exists("d/b.txt"));
}

// Sets (or, with nullptr, removes) an environment variable for the
// lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A user whose data folder does not exist yet still has a trash: it is
// made with its parents, each readable by the user alone.
TEST_F(TreeTest, TheHomeTrashIsMadeWithItsParents) {
  testing::TempDir home;
  for (const bool viaXdg : {false, true}) {
    SCOPED_TRACE(viaXdg);
    const fs::path data = viaXdg ? home.Path() / "xdg" / "data" : home.Path() / ".local" / "share";
    const ScopedEnv homeVar("HOME", home.Path().c_str());
    const ScopedEnv xdg("XDG_DATA_HOME", viaXdg ? data.c_str() : nullptr);
    ASSERT_FALSE(fs::exists(data));
    t_.Write("d/note.txt", "note");
    std::vector<TRecycleResult> results;
    EXPECT_EQ(MoveToRecycleBin(t_.Lib("d/note.txt"), [&](const TRecycleResult& r) { results.push_back(r); }), 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Trash, FromUtf8((data / "Trash").string())) << ToUtf8(results[0].Reason);
    EXPECT_TRUE(fs::exists(data / "Trash" / "files" / "note.txt"));
    EXPECT_TRUE(fs::exists(data / "Trash" / "info" / "note.txt.trashinfo"));
    for (fs::path p = data / "Trash"; p != home.Path(); p = p.parent_path()) {
      SCOPED_TRACE(p.string());
      EXPECT_EQ(ModeOf(p), 0700u);
    }
  }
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
  std::vector<TRecycleResult> results;
  EXPECT_EQ(MoveToRecycleBin(FromUtf8((dir / name).string()), [&](const TRecycleResult& r) { results.push_back(r); }),
            1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Trash, FromUtf8(trash.string()));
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

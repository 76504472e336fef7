/*
 * Exercises the stream classes. A parameterized fixture runs one shared contract for reading,
 * writing, seeking and resizing on both a memory stream and a file stream. Separate suites then
 * cover file open modes and error messages, CopyFrom between stream kinds, saving and loading of
 * memory streams, and the one-byte-per-character text view of string streams. The last suite
 * checks the file stream's read-ahead by driving it in step with a memory stream used as a model.
 * Each test that touches the disk makes its own TempDir and builds file names from it through
 * NameOf.
 */
#include "qmx/testing/test_support.h"

#include "qmx/platform/stream.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "qmx/platform/exceptions.h"

namespace qmx {
namespace {

using ::qmx::testing::TempDir;

// Converts a filesystem path to the library's UTF-16 String by decoding its narrow form as UTF-8.
String NameOf(const std::filesystem::path& path) { return FromUtf8(path.string()); }

// Returns n bytes cycling through 'a'..'z': byte i is 'a' + i % 26, so byte 27 is 'b'.
std::string PatternBytesForSave(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// The streams share one contract for reading, writing, seeking and resizing;
// each case runs against a memory stream and a file stream.
class StreamContractTest : public ::testing::TestWithParam<bool> {
 protected:
  // A true parameter selects a file stream created afresh with fmCreate, so it starts at size 0
  // like the empty memory stream and every case begins from the same state.
  void SetUp() override {
    if (GetParam()) {
      stream_ = std::make_unique<TFileStream>(NameOf(dir_.File("contract.bin")), fmCreate);
    } else {
      stream_ = std::make_unique<TMemoryStream>();
    }
  }
  TStream& S() { return *stream_; }

  // Declared before stream_: members are destroyed in reverse order, so the stream is destroyed
  // before the directory object.
  TempDir dir_;
  std::unique_ptr<TStream> stream_;
};

// At position 4 of a 6-byte stream, asking for 10 bytes yields only the 2 that remain and moves to
// the end. Read reports a short count instead of raising, and a zero or negative count reads
// nothing.
TEST_P(StreamContractTest, ShortReadAtTheEnd) {
  S().WriteBuffer("abcdef", 6);
  EXPECT_EQ(S().Position(), 6);
  EXPECT_EQ(S().Size(), 6);
  S().SetPosition(4);
  char buf[10] = {};
  EXPECT_EQ(S().Read(buf, 10), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(S().Position(), 6);
  EXPECT_EQ(S().Read(buf, 10), 0);
  EXPECT_EQ(S().Read(buf, 0), 0);
  EXPECT_EQ(S().Read(buf, -3), 0);
}

// Unlike Read, ReadBuffer demands the full count. From position 1 only 2 of the 3 bytes exist, so
// it raises EReadError with the generic message.
TEST_P(StreamContractTest, ReadBufferRaisesOnShortRead) {
  S().WriteBuffer("abc", 3);
  S().SetPosition(1);
  char buf[8] = {};
  try {
    S().ReadBuffer(buf, 3);
    FAIL() << "no EReadError";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Stream read error");
  }
  // After rewinding to 0 all 3 bytes are available, so the same request succeeds.
  S().SetPosition(0);
  S().ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  S().ReadBuffer(buf, 0);  // nothing asked, nothing raised
}

// Seek returns the new position: 3, then 3+2=5, then 5-4=1, then size 10 minus 1 = 9, where the
// last byte is read.
TEST_P(StreamContractTest, SeekOrigins) {
  S().WriteBuffer("0123456789", 10);
  EXPECT_EQ(S().Seek(3, soFromBeginning), 3);
  EXPECT_EQ(S().Seek(2, soFromCurrent), 5);
  EXPECT_EQ(S().Seek(-4, soFromCurrent), 1);
  EXPECT_EQ(S().Seek(-1, soFromEnd), 9);
  char c = 0;
  S().ReadBuffer(&c, 1);
  EXPECT_EQ(c, '9');
  // Before the start: refused, position kept.
  S().SetPosition(4);
  // From position 4, moving back 5 would reach -1, and from the end 10-11 is also -1. Both seeks
  // return -1 and leave the position at 4.
  EXPECT_EQ(S().Seek(-5, soFromCurrent), -1);
  EXPECT_EQ(S().Seek(-11, soFromEnd), -1);
  EXPECT_EQ(S().Position(), 4);
}

TEST_P(StreamContractTest, SeekPastEndThenWriteFillsZeros) {
  S().WriteBuffer("ab", 2);
  // Seeking 5 past a 2-byte end gives position 7 without growing the stream. The one-byte write at
  // 7 then makes the size 8 and fills positions 2..6 with zero bytes.
  EXPECT_EQ(S().Seek(5, soFromEnd), 7);
  char buf[4] = {};
  EXPECT_EQ(S().Read(buf, 4), 0);  // nothing beyond the end
  EXPECT_EQ(S().Size(), 2);
  S().WriteBuffer("Z", 1);
  EXPECT_EQ(S().Size(), 8);
  std::string all(8, 'x');
  S().SetPosition(0);
  S().ReadBuffer(all.data(), 8);
  EXPECT_EQ(all, std::string("ab\0\0\0\0\0Z", 8));
}

TEST_P(StreamContractTest, SetSizeTruncatesAndExtends) {
  S().WriteBuffer("abcdefgh", 8);
  // Truncating to 3 pulls a position of 8 back to the new end. Extending to 6 from position 1
  // keeps the position and appends zero bytes after "abc".
  S().SetSize(3);
  EXPECT_EQ(S().Size(), 3);
  EXPECT_EQ(S().Position(), 3);  // was beyond the new end
  S().SetPosition(1);
  S().SetSize(6);
  EXPECT_EQ(S().Size(), 6);
  EXPECT_EQ(S().Position(), 1);  // inside: stays
  std::string all(6, 'x');
  S().SetPosition(0);
  S().ReadBuffer(all.data(), 6);
  EXPECT_EQ(all, std::string("abc\0\0\0", 6));
  S().SetSize(-1);  // ignored
  EXPECT_EQ(S().Size(), 6);
}

TEST_P(StreamContractTest, OverwriteInTheMiddleKeepsSize) {
  S().WriteBuffer("abcdef", 6);
  S().SetPosition(2);
  // Writing 2 bytes at position 2 replaces bytes 2 and 3 in place; the size stays 6 because the
  // write ends inside the stream.
  S().WriteBuffer("XY", 2);
  EXPECT_EQ(S().Size(), 6);
  EXPECT_EQ(S().Position(), 4);
  std::string all(6, ' ');
  S().SetPosition(0);
  S().ReadBuffer(all.data(), 6);
  EXPECT_EQ(all, "abXYef");
}

// Runs every contract case with the parameter false and true; the name generator labels them
// Memory and File in the test output.
INSTANTIATE_TEST_SUITE_P(MemoryAndFile, StreamContractTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("File") : std::string("Memory");
                         });

// ---- File stream ---------------------------------------------------------

TEST(FileStreamTest, CreateWritesAndReopenReads) {
  TempDir dir;
  const String name = NameOf(dir.File("a.bin"));
  {
    // Scoped so the writer is closed before ReadFileBytes checks the bytes on disk and the file is
    // reopened.
    TFileStream out(name, fmCreate);
    EXPECT_EQ(out.FileName(), name);
    out.WriteBuffer("hello", 5);
  }
  EXPECT_EQ(testing::ReadFileBytes(dir.File("a.bin")), "hello");
  TFileStream in(name, fmOpenRead);
  EXPECT_EQ(in.Size(), 5);
  char buf[5];
  in.ReadBuffer(buf, 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
}

TEST(FileStreamTest, CreateEmptiesAnExistingFile) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("old.bin"), "old contents");
  // fmCreate truncates an existing file: 12 bytes of old content become a stream of size 0.
  TFileStream s(NameOf(dir.File("old.bin")), fmCreate);
  EXPECT_EQ(s.Size(), 0);
}

TEST(FileStreamTest, OpenWriteKeepsContentsAndOverwritesFromStart) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("w.bin"), "123456");
  {
    // fmOpenWrite opens without truncating, so writing 2 bytes at position 0 overwrites only the
    // first two of six bytes, giving "ab3456".
    TFileStream s(NameOf(dir.File("w.bin")), fmOpenWrite | fmShareDenyWrite);
    s.WriteBuffer("ab", 2);
    char c;
    EXPECT_THROW(s.Read(&c, 1), EReadError);  // write-only: a read is an error
  }
  EXPECT_EQ(testing::ReadFileBytes(dir.File("w.bin")), "ab3456");
}

TEST(FileStreamTest, OpenReadWriteReadsAndWrites) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("rw.bin"), "xyz");
  TFileStream s(NameOf(dir.File("rw.bin")), fmOpenReadWrite);
  char c;
  // After reading one byte the position is 1, so the write replaces the second byte, not the
  // first: reads and writes share one position.
  s.ReadBuffer(&c, 1);
  EXPECT_EQ(c, 'x');
  s.WriteBuffer("Q", 1);
  s.SetPosition(0);
  char buf[3];
  s.ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "xQz");
}

TEST(FileStreamTest, MissingFileRaisesOpenErrorNamingFileAndReason) {
  TempDir dir;
  const String name = NameOf(dir.File("missing.bin"));
  try {
    TFileStream s(name, fmOpenRead);
    FAIL() << "no EFOpenError";
  } catch (const EFOpenError& e) {
    // The open error quotes the caller's file name and appends the system's reason for the
    // failure.
    EXPECT_EQ(e.Message(), u"Cannot open file \"" + name + u"\". No such file or directory");
  }
}

TEST(FileStreamTest, CreateInMissingFolderRaisesCreateError) {
  TempDir dir;
  // The parent folders do not exist, so creation fails and raises EFCreateError rather than
  // EFOpenError.
  const String name = NameOf(dir.File("no/such/dir/x.bin"));
  try {
    TFileStream s(name, fmCreate);
    FAIL() << "no EFCreateError";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), u"Cannot create file \"" + name + u"\". No such file or directory");
  }
}

TEST(FileStreamTest, DirectoryIsNotAFileStream) {
  TempDir dir;
  // Opening a directory for reading raises EFOpenError in the constructor instead of yielding a
  // stream.
  EXPECT_THROW(TFileStream(NameOf(dir.Path()), fmOpenRead), EFOpenError);
}

TEST(FileStreamTest, WriteOnReadOnlyStreamRaisesWriteError) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("ro.bin"), "data");
  TFileStream s(NameOf(dir.File("ro.bin")), fmOpenRead);
  // Write on a read-only stream returns 0 bytes written. WriteBuffer turns that short count into
  // EWriteError, SetSize raises too, and the file keeps its data.
  EXPECT_EQ(s.Write("x", 1), 0);
  try {
    s.WriteBuffer("x", 1);
    FAIL() << "no EWriteError";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), u"Stream write error");
  }
  EXPECT_THROW(s.SetSize(1), EStreamError);
  EXPECT_EQ(testing::ReadFileBytes(dir.File("ro.bin")), "data");
}

TEST(FileStreamTest, FullDeviceRaisesWriteError) {
  // Skipped where the device is missing or not writable; where it exists, a write to it fails,
  // which must surface as EWriteError.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TFileStream s(u"/dev/full", fmOpenWrite);
  EXPECT_THROW(s.WriteBuffer("abc", 3), EWriteError);
}

// A read that fails is an error naming the file, never a short count that a
// caller would take for the end of the file.
TEST(FileStreamTest, FailingReadRaisesReadErrorNamingTheFile) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("wo.bin"), "data");
  struct Case {
    const char* what;
    String name;
    std::uint16_t mode;
  };
  // Each case pairs a trace label with a file name and an open mode; the write-only case runs on
  // every system.
  std::vector<Case> cases = {{"write-only stream", NameOf(dir.File("wo.bin")), fmOpenWrite}};
  // Offset 0 of a process's memory is unmapped: read(2) fails with EIO.
  if (::access("/proc/self/mem", R_OK) == 0) cases.push_back({"unmapped memory", u"/proc/self/mem", fmOpenRead});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFileStream s(c.name, c.mode);
    char buffer[16];
    try {
      s.Read(buffer, sizeof buffer);
      FAIL() << "no EReadError";
    } catch (const EReadError& e) {
      const String prefix = u"Cannot read file \"" + c.name + u"\". ";
      // Only the prefix is compared, because the reason text that follows comes from the system
      // and differs between the cases.
      EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix);
      EXPECT_GT(e.Message().size(), prefix.size());  // the system's reason follows
    }
    // ReadBuffer raises the same error type, so a failed read is never taken for a short read.
    EXPECT_THROW(s.ReadBuffer(buffer, 4), EReadError);
  }
}

// SaveToFile replaces the file as a whole: when the new contents cannot be
// written (here a file-size limit plays the full disk), the old ones stay,
// and the message names the caller's file.
TEST(MemoryStreamTest, AFailedSaveToFileKeepsTheOldFile) {
  TempDir dir;
  const auto path = dir.File("data.bin");
  testing::WriteFileBytes(path, "old contents");
  TMemoryStream big;
  // 64 KiB of data, far over the 4096-byte limit set below, so the save must fail partway through.
  const std::string bytes = PatternBytesForSave(64 * 1024);
  big.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));

  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Ignoring SIGXFSZ makes an over-limit write return an error instead of ending the process.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered, so the saved limits can be put back afterwards.
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  String message;
  bool raised = false;
  try {
    big.SaveToFile(NameOf(path));
  } catch (const EWriteError& e) {
    raised = true;
    message = e.Message();
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(raised);
  EXPECT_EQ(testing::ReadFileBytes(path), "old contents");
  // The message must not contain ".~", so it does not name a helper file used during the save; a
  // failing check prints it as UTF-8.
  EXPECT_EQ(message.find(u".~"), String::npos) << ToUtf8(message);
  std::size_t entries = 0;
  // Counts regular files only: after the failed save the directory must hold just data.bin.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1u);  // no temporary file left
  // With the limit restored, the same save succeeds and replaces the file with all 64 KiB.
  big.SaveToFile(NameOf(path));
  EXPECT_EQ(testing::ReadFileBytes(path), bytes);
}

TEST(FileStreamTest, NonAsciiNamesReachTheHostAsUtf8) {
  TempDir dir;
  // The name mixes in characters outside ASCII; the file must appear on disk under their UTF-8
  // bytes.
  const String name = NameOf(dir.Path()) + u"/Gr\u00fc\u00dfe \u20ac.bin";
  { TFileStream s(name, fmCreate); s.WriteBuffer("1", 1); }
  EXPECT_EQ(testing::ReadFileBytes(dir.Path() / "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac.bin"), "1");
}

// ---- Copying ---------------------------------------------------------------

std::string PatternBytes(std::size_t n) {
  std::string s(n, '\0');
  // Pseudo-random bytes from a fixed 32-bit recurrence, taking the top byte of each state.
  // Unsigned arithmetic wraps modulo 2^32, and the same n always gives the same bytes.
  std::uint32_t x = 12345;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

TEST(CopyFromTest, LargeCopyBetweenFileAndMemory) {
  TempDir dir;
  const std::string bytes = PatternBytes((3u << 20) + 12345);  // several blocks and a tail
  testing::WriteFileBytes(dir.File("big.bin"), bytes);
  TFileStream file(NameOf(dir.File("big.bin")), fmOpenRead);
  file.SetPosition(777);  // count 0 copies from the start regardless
  TMemoryStream mem;
  // CopyFrom returns the number of bytes copied; with count 0 this is the whole source size.
  EXPECT_EQ(mem.CopyFrom(file, 0), static_cast<std::int64_t>(bytes.size()));
  ASSERT_EQ(mem.Size(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(std::memcmp(mem.Memory(), bytes.data(), bytes.size()), 0);

  TFileStream copy(NameOf(dir.File("copy.bin")), fmCreate);
  mem.SetPosition(0);
  EXPECT_EQ(copy.CopyFrom(mem, 0), static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("copy.bin")), bytes);
}

TEST(CopyFromTest, PartialCopyFromThePosition) {
  TStringStream src(std::string_view("0123456789"));
  src.SetPosition(3);
  TStringStream dst;
  // With count 4 the copy starts at the source position 3, takes "3456" and leaves the source at
  // 3+4=7. A negative count copies nothing.
  EXPECT_EQ(dst.CopyFrom(src, 4), 4);
  EXPECT_EQ(dst.Bytes(), "3456");
  EXPECT_EQ(src.Position(), 7);
  EXPECT_EQ(dst.CopyFrom(src, -2), 0);
  EXPECT_EQ(dst.Bytes(), "3456");
}

TEST(CopyFromTest, CopyingMoreThanTheSourceHoldsRaisesReadError) {
  TStringStream src(std::string_view("abc"));
  TMemoryStream dst;
  // Asking for 10 bytes when only 3 exist raises EReadError instead of copying a shorter amount.
  EXPECT_THROW(dst.CopyFrom(src, 10), EReadError);
}

TEST(CopyFromTest, EmptySourceCopiesNothing) {
  TMemoryStream src, dst;
  // Count 0 on an empty source copies zero bytes without raising.
  EXPECT_EQ(dst.CopyFrom(src, 0), 0);
  EXPECT_EQ(dst.Size(), 0);
}

// ---- Memory stream ---------------------------------------------------------

TEST(MemoryStreamTest, ClearEmptiesAndRewinds) {
  TMemoryStream m;
  m.WriteBuffer("abc", 3);
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
}

TEST(MemoryStreamTest, ManySmallWritesKeepOrder) {
  TMemoryStream m;
  // Each byte is i truncated to 8 bits, so the sampled byte 9973 must hold 9973 mod 256 = 245.
  for (int i = 0; i < 100000; ++i) {
    const auto b = static_cast<std::uint8_t>(i);
    m.WriteBuffer(&b, 1);
  }
  ASSERT_EQ(m.Size(), 100000);
  for (int i = 0; i < 100000; i += 9973) EXPECT_EQ(m.Memory()[i], static_cast<std::uint8_t>(i));
}

TEST(MemoryStreamTest, SaveAndLoadThroughFilesAndStreams) {
  TempDir dir;
  const String name = NameOf(dir.File("mem.bin"));
  TMemoryStream m;
  m.WriteBuffer("payload", 7);
  m.SetPosition(3);  // saving takes everything regardless of the position
  m.SaveToFile(name);
  EXPECT_EQ(testing::ReadFileBytes(dir.File("mem.bin")), "payload");

  TMemoryStream back;
  // The 24-byte previous content is longer than the file, so the size 7 shows that LoadFromFile
  // replaces the content rather than overwriting its start.
  back.WriteBuffer("previous content, longer", 24);
  back.LoadFromFile(name);
  EXPECT_EQ(back.Size(), 7);
  EXPECT_EQ(back.Position(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.Memory()), 7), "payload");

  TStringStream target(std::string_view(">>"));
  // Seeking to the end of ">>" makes SaveToStream append, giving ">>payload".
  target.Seek(0, soFromEnd);
  m.SaveToStream(target);
  EXPECT_EQ(target.Bytes(), ">>payload");

  TMemoryStream fromStream;
  target.SetPosition(5);
  fromStream.LoadFromStream(target);  // whole stream, from its start
  // 9 = the 2 bytes of ">>" plus the 7 of "payload", although the source stood at position 5.
  EXPECT_EQ(fromStream.Size(), 9);
}

TEST(MemoryStreamTest, LoadFromMissingFileRaisesAndKeepsContent) {
  TempDir dir;
  TMemoryStream m;
  m.WriteBuffer("keep", 4);
  EXPECT_THROW(m.LoadFromFile(NameOf(dir.File("nope"))), EFOpenError);
  // The failed open leaves the earlier 4 bytes in place.
  EXPECT_EQ(m.Size(), 4);
}

TEST(MemoryStreamTest, BaseStreamCannotBeResized) {
  // A stream that supplies only Read, Write and Seek. The base SetSize raises, and WriteBuffer
  // raises because Write reports 0 bytes written.
  struct NullStream : TStream {
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return 0; }
  } s;
  EXPECT_THROW(s.SetSize(10), EStreamError);
  EXPECT_THROW(s.WriteBuffer("a", 1), EWriteError);
}

// ---- String stream ---------------------------------------------------------

TEST(StringStreamTest, TextIsOneWindows1252BytePerCharacter) {
  TStringStream s(StringView(u"A\u00e9\u20ac\u4e00"));  // é, euro sign, a CJK character
  // One byte per UTF-16 character. A character that has a Windows-1252 byte maps to it; the CJK
  // character has none and becomes '?', which DataString then reads back as '?'.
  EXPECT_EQ(s.Bytes(), std::string("A\xe9\x80?"));
  EXPECT_EQ(s.DataString(), u"A\u00e9\u20ac?");
  EXPECT_EQ(s.Position(), 0);
}

TEST(StringStreamTest, EveryByteSurvivesTheTextRoundTrip) {
  std::string all(256, '\0');
  // All 256 byte values. Converting to text and back must return each one unchanged, since every
  // byte maps to its own character.
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  TStringStream raw{std::string_view(all)};
  const String text = raw.DataString();
  ASSERT_EQ(text.size(), 256u);
  TStringStream again{StringView(text)};
  EXPECT_EQ(again.Bytes(), all);
}

TEST(StringStreamTest, WriteAndReadStrings) {
  TStringStream s;
  s.WriteString(u"line \u00c4");
  s.WriteString(u"!");
  EXPECT_EQ(s.DataString(), u"line \u00c4!");
  // Reading 10 from position 5 returns the 2 characters left, then nothing; a negative count also
  // gives an empty string.
  s.SetPosition(5);
  EXPECT_EQ(s.ReadString(10), u"\u00c4!");
  EXPECT_EQ(s.ReadString(10), u"");
  EXPECT_EQ(s.ReadString(-1), u"");
}


// ---- File stream read-ahead ------------------------------------------------
// Small reads come from a read-ahead block; what the stream reports and
// where its writes land must be what they would be without it.

// A long run of mixed operations on a file stream and on a memory stream
// (which has no read-ahead) gives the same results, positions and bytes.
// The file is larger than one read-ahead block, and the offsets land inside
// the block, just outside it, before the start and past the end.
TEST(FileStreamReadAheadTest, MixedOperationsMatchAMemoryStream) {
  TempDir dir;
  TFileStream file(NameOf(dir.File("model.bin")), fmCreate);
  TMemoryStream memory;
  // A fixed seed makes every run perform the same operations, so a failing step can be reproduced
  // from its number.
  std::mt19937 rng(20261213);
  std::vector<std::uint8_t> seed(200000);
  for (auto& b : seed) b = static_cast<std::uint8_t>(rng());
  // Both streams receive the same 200000 bytes before the operations start.
  file.WriteBuffer(seed.data(), static_cast<std::int64_t>(seed.size()));
  memory.WriteBuffer(seed.data(), static_cast<std::int64_t>(seed.size()));
  file.SetPosition(0);
  memory.SetPosition(0);

  // Returns a value in 0..n-1 from the shared generator.
  const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<std::uint8_t> a(100000), b(100000);
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // The roll picks the operation: 0-44 read, 45-59 write, 60-89 seek, 90-92 resize, 93-99 size
    // check.
    const int op = pick(100);
    if (op < 45) {
      // Mostly short reads, now and then one larger than the block.
      const std::int64_t n = pick(10) == 0 ? 65536 + pick(30000) : 1 + pick(600);
      const std::int64_t got = file.Read(a.data(), n);
      // Reads are compared first by count and then over the bytes actually returned.
      ASSERT_EQ(got, memory.Read(b.data(), n));
      ASSERT_EQ(std::memcmp(a.data(), b.data(), static_cast<std::size_t>(got)), 0);
    } else if (op < 60) {
      const std::int64_t n = 1 + pick(300);
      for (std::int64_t i = 0; i < n; ++i) a[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rng());
      ASSERT_EQ(file.Write(a.data(), n), memory.Write(a.data(), n));
    } else if (op < 90) {
      // Casts 0, 1 or 2 to a TSeekOrigin.
      const auto origin = static_cast<TSeekOrigin>(pick(3));
      std::int64_t offset = 0;
      switch (pick(4)) {
        case 0: offset = pick(1200) - 600; break;                  // near the position
        case 1: offset = pick(140000) - 70000; break;              // a block away
        // From the end the offset is negated so it lands at or before the end; other origins move
        // forward by up to 250000.
        case 2: offset = origin == soFromEnd ? -pick(250000) : pick(250000); break;
        default: offset = -(1 + pick(300000)); break;              // often before the start
      }
      ASSERT_EQ(file.Seek(offset, origin), memory.Seek(offset, origin)) << origin << " " << offset;
    } else if (op < 93) {
      const std::int64_t size = pick(260000);
      // Sizes up to 260000 can both truncate and extend the original 200000 bytes.
      file.SetSize(size);
      memory.SetSize(size);
    } else {
      ASSERT_EQ(file.Size(), memory.Size());
    }
    // Checked after every step, so a drift in position is caught at the step that causes it.
    ASSERT_EQ(file.Position(), memory.Position());
  }
  ASSERT_EQ(file.Size(), memory.Size());
  file.SetPosition(0);
  std::vector<std::uint8_t> whole(static_cast<std::size_t>(file.Size()));
  // The final contents are read back through the file stream itself and compared byte for byte
  // with the model.
  file.ReadBuffer(whole.data(), file.Size());
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), memory.Memory()));
}

// Each case reads three bytes of "0123456789" (filling the read-ahead block)
// and then does one thing.
struct AfterReadCase {
  const char* name;
  // Runs on the stream after the three-byte read and may make its own check on a return value.
  std::function<void(TFileStream&)> act;
  std::int64_t position;  // Position() afterwards
  std::string rest;       // what reading on from there gives
  std::string contents;   // the file afterwards
};

TEST(FileStreamReadAheadTest, PositionAndContentsAfterAShortRead) {
  // Expectations follow from position 3 after the read. Writing "AB" covers 3 and 4, leaving
  // position 5. Seeking back 3 reaches 0, and writing "Z" moves to 1. SetSize(2) pulls the
  // position back to 2, while sizes 5 and 12 leave it at 3.
  const AfterReadCase cases[] = {
      {"nothing", [](TFileStream&) {}, 3, "3456789", "0123456789"},
      {"seek back in the block", [](TFileStream& s) { EXPECT_EQ(s.Seek(-2, soFromCurrent), 1); }, 1, "123456789",
       "0123456789"},
      {"seek to the start", [](TFileStream& s) { EXPECT_EQ(s.Seek(0, soFromBeginning), 0); }, 0, "0123456789",
       "0123456789"},
      {"seek from the end", [](TFileStream& s) { EXPECT_EQ(s.Seek(-4, soFromEnd), 6); }, 6, "6789", "0123456789"},
      {"seek before the start", [](TFileStream& s) { EXPECT_EQ(s.Seek(-5, soFromCurrent), -1); }, 3, "3456789",
       "0123456789"},
      {"seek past the end", [](TFileStream& s) { EXPECT_EQ(s.Seek(20, soFromBeginning), 20); }, 20, "",
       "0123456789"},
      {"write", [](TFileStream& s) { s.WriteBuffer("AB", 2); }, 5, "56789", "012AB56789"},
      {"write after a seek back", [](TFileStream& s) { s.Seek(-3, soFromCurrent); s.WriteBuffer("Z", 1); }, 1,
       "123456789", "Z123456789"},
      {"truncate before the position", [](TFileStream& s) { s.SetSize(2); }, 2, "", "01"},
      {"truncate after the position", [](TFileStream& s) { s.SetSize(5); }, 3, "34", "01234"},
      {"extend", [](TFileStream& s) { s.SetSize(12); }, 3, std::string("3456789\0\0", 9),
       std::string("0123456789\0\0", 12)},
  };
  for (const AfterReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory and file for each case, so earlier writes cannot carry over into later
    // cases.
    TempDir dir;
    testing::WriteFileBytes(dir.File("d.bin"), "0123456789");
    {
      // Scoped so the stream is closed before the file is checked on disk.
      TFileStream s(NameOf(dir.File("d.bin")), fmOpenReadWrite);
      char head[3];
      s.ReadBuffer(head, 3);
      c.act(s);
      EXPECT_EQ(s.Position(), c.position);
      char rest[32];
      const std::int64_t n = s.Read(rest, sizeof rest);
      EXPECT_EQ(std::string(rest, static_cast<std::size_t>(n)), c.rest);
      // The read must advance the position by exactly the number of bytes it returned.
      EXPECT_EQ(s.Position(), c.position + n);
    }
    EXPECT_EQ(testing::ReadFileBytes(dir.File("d.bin")), c.contents);
  }
}

TEST(FileStreamReadAheadTest, HandleStandsAtThePosition) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("h.bin"), "abcdefgh");
  TFileStream s(NameOf(dir.File("h.bin")), fmOpenRead);
  char c;
  s.ReadBuffer(&c, 1);
  s.ReadBuffer(&c, 1);
  // After two one-byte reads the descriptor itself must stand at offset 2, not at the end of a
  // read-ahead block, so code that uses Handle() directly sees the logical position.
  EXPECT_EQ(::lseek(s.Handle(), 0, SEEK_CUR), 2);
  char next = 0;
  // Reading through the descriptor moves it to 3 without the stream taking part.
  ASSERT_EQ(::read(s.Handle(), &next, 1), 1);
  EXPECT_EQ(next, 'c');
  // The stream goes on from where the descriptor was moved.
  s.ReadBuffer(&c, 1);
  EXPECT_EQ(c, 'd');
  // 3 from the direct read plus the one byte the stream then read.
  EXPECT_EQ(s.Position(), 4);
}

TEST(FileStreamReadAheadTest, BytesAppendedAfterTheEndAreRead) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("g.bin"), "ab");
  TFileStream s(NameOf(dir.File("g.bin")), fmOpenRead);
  char buf[8];
  EXPECT_EQ(s.Read(buf, 8), 2);
  // At the end a read returns 0; after another writer appends "cd", the next read must still
  // return those bytes.
  EXPECT_EQ(s.Read(buf, 8), 0);
  {
    std::ofstream more(dir.File("g.bin"), std::ios::binary | std::ios::app);
    more << "cd";
  }
  ASSERT_EQ(s.Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "cd");
  EXPECT_EQ(s.Position(), 4);
}

TEST(FileStreamReadAheadTest, PipeIsReadWithoutReadAhead) {
  TempDir dir;
  const std::string fifo = dir.File("fifo").string();
  // A FIFO has no file offset, which is why the stream reads it without read-ahead.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Read and write at once, so that opening does not wait for a partner.
  TFileStream s(FromUtf8(fifo), fmOpenReadWrite);
  // The written bytes wait in the pipe until they are read back through the same stream.
  s.WriteBuffer("hello", 5);
  char buf[3];
  ASSERT_EQ(s.Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "hel");
  EXPECT_EQ(s.Position(), -1);  // a pipe has no position
  // The first read took only 3 of the 5 bytes from the pipe, leaving 2 for this one.
  ASSERT_EQ(s.Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "lo");
}

TEST(FileStreamReadAheadTest, ReadFailureRaisesReadErrorNamingFileAndReason) {
  // The first page of a process's memory is never mapped: reading it from
  // offset 0 fails with an I/O error.
  if (::access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc/self/mem";
  TFileStream s(u"/proc/self/mem", fmOpenRead);
  // A 1-byte read, which goes through the read-ahead path, and a 1 MiB read larger than a block
  // must both report the same error.
  for (const std::int64_t count : {std::int64_t{1}, std::int64_t{1} << 20}) {
    SCOPED_TRACE(count);
    std::vector<char> buf(static_cast<std::size_t>(count));
    try {
      s.Read(buf.data(), count);
      FAIL() << "no EReadError";
    } catch (const EReadError& e) {
      // The expected reason is the system's text for EIO, converted from UTF-8.
      EXPECT_EQ(e.Message(), u"Cannot read file \"/proc/self/mem\". " + FromUtf8(std::strerror(EIO)));
    }
  }
}

}  // namespace
}  // namespace qmx

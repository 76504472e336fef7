/*
 * Tests the XDG-backed class registry against a small MIME database and set of desktop entries
 * written into a temporary folder. The fixture builds that tree anew for each test and constructs
 * the registry over it. Each lookup goes through `Read`, which opens, reads and closes a key in
 * that order, so a test can also check that no key is left open. The last test swaps the
 * process-wide registry for an in-memory one and checks that the swap is undone at scope exit.
 */
#include "qmx/testing/test_support.h"

#include <filesystem>
#include <fstream>

#include "qmx/platform/class_registry.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

// The parent folders are created first because the stream does not create them; otherwise the
// write would silently fail.
void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// `found` reports whether `OpenKey` returned a nonzero key. Every key that is opened is closed
// before returning, which is what lets the test check `OpenKeys()` against 0 at the end.
String Read(TClassRegistry& reg, StringView key, bool& found) {
  const auto k = reg.OpenKey(key);
  found = k != 0;
  if (!found) return String();
  String value = reg.ReadDefault(k);
  reg.CloseKey(k);
  return value;
}

// A small MIME database and desktop entries: a user data folder with its
// own globs, a system one, and a configuration folder choosing defaults.
class XdgRegistryTest : public ::testing::Test {
 protected:
  // The user folder is passed before the system one, so both databases are searched. Its globs2
  // only adds `.UPX`, so the `.upx` case can only pass if the user database is read.
  void SetUp() override {
    const fs::path sys = dir_.Path() / "sys";
    const fs::path user = dir_.Path() / "user";
    const fs::path config = dir_.Path() / "config";
    WriteText(sys / "mime/globs2",
              "# comment\n"
              "50:text/plain:*.txt\n"
              "50:image/x-sample:*.smp\n"
              "80:application/x-weighted:*.wgt\n"
              "40:text/x-lighter:*.wgt\n"
              "50:application/x-orphan:*.orp\n"
              "50:text/x-listed:*.lst\n"
              "malformed line\n");
    // The pattern is upper case yet the test looks up ".upx", so lookups are expected to ignore
    // letter case even for a line with this flag.
    WriteText(user / "mime/globs2", "60:text/x-upper:*.UPX:cs\n");
    WriteText(sys / "applications/viewer.desktop",
              "[Desktop Entry]\nName=Viewer\nExec=viewer --open %f\nMimeType=image/x-sample;text/plain;\n");
    WriteText(sys / "applications/editor.desktop",
              "[Desktop Entry]\nName=Editor\nExec=editor %U --new-window %i %%\nMimeType=text/plain;\n"
              "[Desktop Action Other]\nExec=wrong\n");
    WriteText(sys / "applications/lister.desktop",
              "[Desktop Entry]\nExec=lister %F\nMimeType=text/x-listed;\n");
    // The default list names a missing entry first. The expected text/plain command shows it is
    // skipped in favour of editor.desktop, and that viewer.desktop from Added Associations is not
    // chosen.
    WriteText(config / "mimeapps.list",
              "[Added Associations]\ntext/plain=viewer.desktop;\n"
              "[Default Applications]\ntext/plain=missing.desktop;editor.desktop;\n");
    reg_ = std::make_unique<TXdgClassRegistry>(std::vector<std::string>{user.string(), sys.string()},
                                               std::vector<std::string>{config.string()});
  }

  testing::TempDir dir_;
  std::unique_ptr<TXdgClassRegistry> reg_;
};

// The editor case shows the Exec rewriting: %U becomes "%1" in quotes, %i is dropped together with
// its space, and %% becomes a single %.
TEST_F(XdgRegistryTest, KeysComeFromGlobsAndDesktopEntries) {
  const struct {
    const char16_t* key;
    bool found;
    const char16_t* value;
  } cases[] = {
      {u".txt", true, u"text/plain"},
      {u".TXT", true, u"text/plain"},
      {u".wgt", true, u"application/x-weighted"},  // the higher weight
      {u".upx", true, u"text/x-upper"},            // the user's database too
      {u".none", false, u""},
      {u".txt\\shell\\open\\command", false, u""},
      // The configured default, skipping an entry that does not exist.
      {u"text/plain\\shell\\open\\command", true, u"editor \"%1\" --new-window %"},
      // No default: the first entry that lists the type.
      {u"image/x-sample\\shell\\open\\command", true, u"viewer --open \"%1\""},
      {u"text/x-listed\\Shell\\Open\\Command", true, u"lister \"%1\""},
      {u"application/x-orphan\\shell\\open\\command", false, u""},
      {u"", false, u""},
      {u".", false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(String(c.key)));
    bool found = false;
    EXPECT_EQ(Read(*reg_, c.key, found), c.value);
    EXPECT_EQ(found, c.found);
  }
  // Each `Read` closed what it opened, including the lookups that failed, so no key may stay open.
  EXPECT_EQ(reg_->OpenKeys(), 0);
}

// The appended glob is seen by the next lookup without rebuilding the registry, so nothing read
// from globs2 is cached between lookups.
TEST_F(XdgRegistryTest, ChangesToTheDatabaseShowAtOnce) {
  bool found = false;
  EXPECT_EQ(Read(*reg_, u".late", found), u"");
  std::ofstream(dir_.Path() / "sys/mime/globs2", std::ios::app) << "50:text/x-late:*.late\n";
  EXPECT_EQ(Read(*reg_, u".late", found), u"text/x-late");
}

// After the scope ends, the scoped registry's destructor must have put back the previous registry,
// so the global no longer points at `mem`.
TEST(ClassRegistryTest, ScopedRegistryReplacesTheHostOne) {
  TMemoryClassRegistry mem;
  mem.SetKey(u".abc", u"x");
  {
    TScopedClassRegistry use(mem);
    EXPECT_EQ(&ClassRegistry(), &mem);
  }
  EXPECT_NE(&ClassRegistry(), &mem);
}

}  // namespace
}  // namespace qmx

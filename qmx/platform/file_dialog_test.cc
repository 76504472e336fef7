/*
 * Tests the scripted save-dialog backend, which replays queued steps one Execute at a time and
 * records where a run differs from its expectation. It also tests the desktop backend's failure
 * without a display, and FileExists and ResolvedFileName on a temporary folder mapped to drive T.
 * Each dialog test installs its script with TScopedSaveDialogBackend before calling Execute.
 */
#include "qmx/testing/test_support.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "qmx/platform/file_dialog.h"
#include "qmx/platform/path_mapper.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

TEST(ScriptedSaveDialog, ReplaysStepsRunByRun) {
  TScriptedSaveDialog script;
  // The steps are split at each ending step. Run 1 types a name and accepts, run 2 selects type 2
  // and cancels, run 3 fails with code 2, and run 4 finds nothing left.
  script.Expect({.Title = u"First", .TypedName = u"start.txt"})
      .Type(u"a.txt")
      .Accept()
      .SelectType(2)
      .Cancel()
      .Fail(2);
  TScopedSaveDialogBackend use(script);
  TFileSaveDialog dialog;
  dialog.SetTitle(u"First");
  dialog.SetFileName(u"start.txt");
  dialog.FileTypes() = {{u"A", u"*.a"}, {u"B", u"*.b"}};
  int typeChanges = 0;
  // The index is already 2 when the handler fires, because the backend stores it before the event.
  dialog.OnTypeChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &dialog);
    EXPECT_EQ(dialog.FileTypeIndex(), 2);
    ++typeChanges;
  };

  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), u"a.txt");
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(CommDlgExtendedError(), 0u);  // a cancel is no failure
  // Only run 2's SelectType fires the event, so the count is one after two runs.
  EXPECT_EQ(typeChanges, 1);

  EXPECT_FALSE(dialog.Execute());
  // Fail(2) sets the same extended code that the desktop dialog reports when it has no display.
  EXPECT_EQ(CommDlgExtendedError(), 2u);

  EXPECT_FALSE(dialog.Execute());  // no steps left: cancels and says so
  EXPECT_EQ(script.Runs(), 4);
  ASSERT_EQ(script.Mismatches().size(), 1u);
  EXPECT_EQ(script.Mismatches()[0], u"run 4: no steps left, cancelled");
}

TEST(ScriptedSaveDialog, ReportsWhatDiffersFromTheExpectation) {
  TScriptedSaveDialog script;
  script.Expect({.FileTypeIndex = 3, .Title = u"Wanted"}).Cancel();
  TScopedSaveDialogBackend use(script);
  TFileSaveDialog dialog;
  dialog.SetTitle(u"Shown");
  dialog.Execute();
  // Two fields differ, giving two mismatches: the type index first, then the title. An index never
  // set reads as 1.
  ASSERT_EQ(script.Mismatches().size(), 2u);
  EXPECT_EQ(script.Mismatches()[0], u"run 1: type index is \"1\", expected \"3\"");
  EXPECT_EQ(script.Mismatches()[1], u"run 1: title is \"Shown\", expected \"Wanted\"");
}

// Outside Execute, TypedName is empty and SetTypedName does nothing. During the run, OnTypeChange
// sees the typed "x", and its change to "y" becomes the accepted FileName.
TEST(ScriptedSaveDialog, NameFieldOnlyExistsWhileRunning) {
  TFileSaveDialog dialog;
  dialog.SetTypedName(u"ignored");
  EXPECT_EQ(dialog.TypedName(), u"");
  TScriptedSaveDialog script;
  script.Type(u"x").SelectType(1).Accept();
  TScopedSaveDialogBackend use(script);
  String seen;
  dialog.OnTypeChange = [&](TObject*) {
    seen = dialog.TypedName();
    dialog.SetTypedName(u"y");
  };
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(seen, u"x");
  EXPECT_EQ(dialog.FileName(), u"y");
  EXPECT_EQ(dialog.TypedName(), u"");
}

// Without a display the desktop dialog reports code 2 (and never loads GTK).
TEST(DesktopSaveDialog, FailsWithCodeTwoWithoutDisplay) {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  // Both values are saved, so the environment can be restored; a variable that was unset stays
  // unset.
  const std::string oldX = x ? x : "", oldW = w ? w : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  TFileSaveDialog dialog;
  dialog.SetFileName(u"keep.txt");
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(CommDlgExtendedError(), 2u);
  // The failed run leaves FileName as it was.
  EXPECT_EQ(dialog.FileName(), u"keep.txt");
  if (x) ::setenv("DISPLAY", oldX.c_str(), 1);
  if (w) ::setenv("WAYLAND_DISPLAY", oldW.c_str(), 1);
}

TEST(FileExists, TellsFilesFromFoldersAndMissingNames) {
  testing::TempDir dir;
  TScopedDriveMapping t(u'T', dir.Path().string());
  std::ofstream(dir.File("f.txt")) << "x";
  fs::create_directories(dir.Path() / "sub");
  EXPECT_TRUE(FileExists(u"T:\\f.txt"));
  // The names differ only in case and still match.
  EXPECT_TRUE(FileExists(u"t:\\F.TXT"));  // names ignore case
  EXPECT_FALSE(FileExists(u"T:\\sub"));
  EXPECT_FALSE(FileExists(u"T:\\missing.txt"));
  EXPECT_FALSE(FileExists(u""));
  EXPECT_FALSE(FileExists(u"Q:\\f.txt"));
}

TEST(ResolvedFileName, FoldsDotsAndResolvesLinksOfExistingParts) {
  testing::TempDir dir;
  TScopedDriveMapping t(u'T', dir.Path().string());
  fs::create_directories(dir.Path() / "real" / "in");
  fs::create_symlink(dir.Path() / "real", dir.Path() / "alias");
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"T:\\real\\in", u"T:\\real\\in"},
      {u"T:\\alias\\in\\", u"T:\\real\\in\\"},
      {u"T:\\alias\\new\\file.txt", u"T:\\real\\new\\file.txt"},
      {u"T:\\x\\..\\alias", u"T:\\real"},
      {u"T:\\", u"T:\\"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.in));
    EXPECT_EQ(ResolvedFileName(c.in), c.out);
  }
}

}  // namespace
}  // namespace qmx

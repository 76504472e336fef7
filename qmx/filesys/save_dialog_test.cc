/*
 * Tests TUnivSaveDialog against a scripted save-dialog backend. Each script lists the steps a user
 * takes (typing, picking a type, accepting, cancelling, failing) and the settings it expects when
 * the dialog opens. It reports mismatches and how many times it was shown. The fixture maps a
 * temporary folder as drive T:, holding data\exists.txt, so the overwrite checks meet a real file.
 * Tests that loop over cases install a fresh script per case. Handler and parameter tests compare
 * raised messages through RaisedMessage.
 */
#include "qmx/testing/test_support.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "qmx/filesys/save_dialog.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/path_mapper.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

// A dialog on a temporary folder mapped as T:, answered by a script.
class SaveDialogTest : public ::testing::Test {
 protected:
  // The name "SaveDlg" appears at the start of every raised message the tests compare.
  SaveDialogTest() {
    dlg_.SetName(u"SaveDlg");
    fs::create_directories(dir_.Path() / "data");
    // data\exists.txt is the existing file that the overwrite and forbidden-folder tests choose.
    std::ofstream(dir_.File("data/exists.txt")) << "old";
  }

  // The message of the EQMXFileSysError that `run` raises ("" when none).
  template <class F>
  static String RaisedMessage(F run) {
    // Only EQMXFileSysError is caught here; any other exception ends the test.
    try {
      run();
    } catch (const EQMXFileSysError& e) {
      return e.Message();
    }
    return u"";
  }

  // Declaration order is construction order, so the folder exists before t_ maps it as T:.
  testing::TempDir dir_;
  TScopedDriveMapping t_{u'T', dir_.Path().string()};
  TScriptedSaveDialog script_;
  TScopedSaveDialogBackend backend_{script_};
  TUnivSaveDialog dlg_;
};

TEST_F(SaveDialogTest, StartsWithTheDocumentedValues) {
  TUnivSaveDialog fresh;
  EXPECT_EQ(fresh.Parameters(), u"");
  EXPECT_EQ(fresh.FileName(), u"");
  EXPECT_TRUE(fresh.UseStandardDialog());
  EXPECT_EQ(fresh.FilterIndex(), 1);
  EXPECT_EQ(fresh.ForbiddenDir(), u"");
  // An empty std::function converts to false, so this checks that no handler is assigned.
  EXPECT_FALSE(fresh.OnFileSelect || fresh.OnFileCheck || fresh.OnOverwrite || fresh.OnForbiddenDir);
}

TEST_F(SaveDialogTest, ConfiguresTheStandardDialogFromTheParameters) {
  dlg_.SetParameters(u"filter=\"Text files|*.txt|All files|*.*\" ext=\"txt\" caption=\"Save results\" "
                     u"initialdir=\"T:\\data\"");
  dlg_.SetFilterIndex(2);
  dlg_.SetFileName(u"T:\\data\\start.txt");
  // Expect compares the settings the dialog opens with. Its name field starts out as the
  // component's file name.
  script_
      .Expect({.FileTypes = std::vector<TFileType>{{u"Text files", u"*.txt"}, {u"All files", u"*.*"}},
               .FileTypeIndex = 2,
               .Title = u"Save results",
               .DefaultFolder = u"T:\\data",
               .FileName = u"T:\\data\\start.txt",
               .TypedName = u"T:\\data\\start.txt"})
      .Type(u"T:\\data\\new.txt")
      .Accept();
  EXPECT_TRUE(dlg_.Execute());
  EXPECT_EQ(dlg_.FileName(), u"T:\\data\\new.txt");
  // gtest builds the message after << only when the check fails, so front() is read only from a
  // non-empty list.
  EXPECT_TRUE(script_.Mismatches().empty()) << ToUtf8(script_.Mismatches().front());
  EXPECT_TRUE(script_.Finished());
}

TEST_F(SaveDialogTest, FilterMakesOneTypePerWholePair) {
  const struct {
    const char16_t* filter;
    std::vector<TFileType> types;
  } cases[] = {
      {u"Text|*.txt|All", {{u"Text", u"*.txt"}}},
      {u"Text|*.txt|All|*.*", {{u"Text", u"*.txt"}, {u"All", u"*.*"}}},
      {u"||x|", {{u"", u""}, {u"x", u""}}},
      {u"", {}},
      {u"Only", {}},
  };
  // Only whole name|mask pairs become types. A trailing name without a mask is dropped, and empty
  // pieces still pair up ("||x|" gives two types). "" and "Only" give none.
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.filter));
    TScriptedSaveDialog script;
    TScopedSaveDialogBackend use(script);
    // dlg_ is shared, so each case replaces the whole parameter text.
    dlg_.SetParameters(u"filter=\"" + String(c.filter) + u"\"");
    script.Expect({.FileTypes = c.types}).Cancel();
    EXPECT_FALSE(dlg_.Execute());
    EXPECT_TRUE(script.Mismatches().empty()) << ToUtf8(script.Mismatches().front());
  }
}

TEST_F(SaveDialogTest, CancelStillTakesNameAndTypeFromTheDialog) {
  dlg_.SetParameters(u"filter=\"Text|*.txt|CSV|*.csv\"");
  dlg_.SetFileName(u"T:\\a.txt");
  script_.Type(u"T:\\b.txt").SelectType(2).Cancel();
  EXPECT_FALSE(dlg_.Execute());
  // The scripted dialog keeps its file name on cancel; the type follows.
  EXPECT_EQ(dlg_.FileName(), u"T:\\a.txt");
  // The filter index follows the dialog's selected type even though the pass was cancelled.
  EXPECT_EQ(dlg_.FilterIndex(), 2);
}

TEST_F(SaveDialogTest, ForcedExtensionReplacesTheChosenOne) {
  dlg_.SetParameters(u"ext=\"csv\"");
  // The typed ".txt" is replaced, not kept beside the forced extension.
  script_.Type(u"T:\\data\\report.txt").Accept();
  EXPECT_TRUE(dlg_.Execute());
  EXPECT_EQ(dlg_.FileName(), u"T:\\data\\report.csv");
}

TEST_F(SaveDialogTest, DialogFailureRaisesWithTheCodeInHex) {
  const struct {
    std::uint32_t code;
    const char16_t* message;
  } cases[] = {
      {2, u"Component \"SaveDlg\": Error in standard dialog (errnum = $0002)."},
      {0x3002, u"Component \"SaveDlg\": Error in standard dialog (errnum = $3002)."},
      {0xFFFF, u"Component \"SaveDlg\": Error in standard dialog (errnum = $FFFF)."},
  };
  for (const auto& c : cases) {
    TScriptedSaveDialog script;
    TScopedSaveDialogBackend use(script);
    dlg_.SetFileName(u"T:\\keep.txt");
    dlg_.SetFilterIndex(1);
    // The failure follows a changed name and type. The expected messages show codes below 0x1000
    // padded to four hex digits.
    script.Type(u"T:\\other.txt").SelectType(3).Fail(c.code);
    EXPECT_EQ(RaisedMessage([&] { dlg_.Execute(); }), c.message);
    // The raise comes before the dialog's name and type are taken.
    EXPECT_EQ(dlg_.FileName(), u"T:\\keep.txt");
    EXPECT_EQ(dlg_.FilterIndex(), 1);
  }
}

TEST_F(SaveDialogTest, ExistingFileWithoutOverwriteHandlerRaises) {
  script_.Type(u"T:\\data\\exists.txt").Accept();
  EXPECT_EQ(RaisedMessage([&] { dlg_.Execute(); }), u"Component \"SaveDlg\": Overwrite dialog is not assigned");
  // The name is stored before the overwrite check raises.
  EXPECT_EQ(dlg_.FileName(), u"T:\\data\\exists.txt");
}

TEST_F(SaveDialogTest, OverwriteRepliesDecide) {
  struct Case {
    TModalResult reply;
    bool result;
    int runs;
    const char16_t* fileName;
  } cases[] = {
      {mrYes, true, 1, u"T:\\data\\exists.txt"},
      {mrCancel, false, 1, u"T:\\data\\exists.txt"},
      // No: the dialog comes again; the second pass picks a new file.
      {mrNo, true, 2, u"T:\\data\\fresh.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    TScriptedSaveDialog script;
    TScopedSaveDialogBackend use(script);
    // Two passes are scripted. Only the mrNo case uses the second, where fresh.txt does not exist
    // and is accepted without asking.
    script.Type(u"T:\\data\\exists.txt").Accept().Type(u"T:\\data\\fresh.txt").Accept();
    std::vector<String> asked;
    dlg_.OnOverwrite = [&](TObject* sender, const String& name, TModalResult& reply) {
      EXPECT_EQ(sender, &dlg_);
      EXPECT_EQ(reply, mrNo);  // the proposed answer
      asked.push_back(name);
      reply = c.reply;
    };
    EXPECT_EQ(dlg_.Execute(), c.result);
    // Runs counts how many times the dialog was shown.
    EXPECT_EQ(script.Runs(), c.runs);
    EXPECT_EQ(dlg_.FileName(), c.fileName);
    // In every case only the existing file was asked about.
    EXPECT_EQ(asked, std::vector<String>{u"T:\\data\\exists.txt"});
  }
}

TEST_F(SaveDialogTest, OverwriteReplyOtherThanYesNoCancelRaises) {
  // mrOk, mrNone and 42 all reach the raising default of the overwrite switch.
  for (TModalResult reply : {TModalResult{mrOk}, TModalResult{mrNone}, TModalResult{42}}) {
    TScriptedSaveDialog script;
    TScopedSaveDialogBackend use(script);
    script.Type(u"T:\\data\\exists.txt").Accept();
    dlg_.OnOverwrite = [reply](TObject*, const String&, TModalResult& r) { r = reply; };
    EXPECT_EQ(RaisedMessage([&] { dlg_.Execute(); }),
              u"Component \"SaveDlg\": Invalid reply argument from overwrite dialog");
  }
}

TEST_F(SaveDialogTest, ForbiddenDirectoryRepliesDecide) {
  struct Case {
    std::optional<TModalResult> reply;  // nullopt: no handler
    bool result;
    int runs;
  } cases[] = {
      {std::nullopt, true, 1},  // no handler: the proposed Yes goes on
      {mrYes, true, 1},
      {mrCancel, false, 1},
      {mrNo, true, 2},  // anything else shows the dialog again
      {mrOk, true, 2},
  };
  // Both scripted names lie in T:, but only the first lies in data.
  dlg_.SetForbiddenDir(u"T:\\data");
  for (const Case& c : cases) {
    // The case without a handler is traced as -1.
    SCOPED_TRACE(c.reply.value_or(-1));
    TScriptedSaveDialog script;
    TScopedSaveDialogBackend use(script);
    script.Type(u"T:\\data\\new.txt").Accept().Type(u"T:\\elsewhere.txt").Accept();
    std::vector<String> paths;
    // dlg_ is shared, so the handler from the previous case is removed first.
    dlg_.OnForbiddenDir = nullptr;
    if (c.reply) {
      dlg_.OnForbiddenDir = [&](TObject*, const String& path, TModalResult& reply) {
        EXPECT_EQ(reply, mrYes);
        paths.push_back(path);
        reply = *c.reply;
      };
    }
    EXPECT_EQ(dlg_.Execute(), c.result);
    EXPECT_EQ(script.Runs(), c.runs);
    if (c.reply) {
      // The second pass of the repeating cases uses T:\elsewhere.txt, which is not forbidden and
      // is accepted.
      EXPECT_EQ(paths.front(), u"T:\\data\\");  // the folder part of the name
    }
  }
}

TEST_F(SaveDialogTest, ForbiddenDirectoryYesStillChecksOverwriting) {
  dlg_.SetForbiddenDir(u"T:\\data");
  dlg_.OnForbiddenDir = [](TObject*, const String&, TModalResult& r) { r = mrYes; };
  script_.Type(u"T:\\data\\exists.txt").Accept();
  // Yes only passes the folder check. The overwrite check still runs and raises, since OnOverwrite
  // is not set.
  EXPECT_EQ(RaisedMessage([&] { dlg_.Execute(); }), u"Component \"SaveDlg\": Overwrite dialog is not assigned");
}

TEST_F(SaveDialogTest, ForbiddenDirComparesCanonicalNames) {
  fs::create_directories(dir_.Path() / "database");
  fs::create_directories(dir_.Path() / "other");
  fs::create_symlink(dir_.Path() / "data", dir_.Path() / "link");
  // Mixed case on both sides shows that both names are lowered before comparison.
  dlg_.SetForbiddenDir(u"t:\\DATA");
  const struct {
    const char16_t* path;
    bool forbidden;
  } cases[] = {
      {u"T:\\data\\", true},
      {u"T:\\Data\\sub\\", true},
      {u"T:\\database\\", true},  // only the start of the text is compared
      {u"T:\\other\\", false},
      {u"T:\\other\\..\\data\\", true},
      {u"T:/other/../data/", true},
      {u"T:\\link\\", true},  // a link into the forbidden folder
      {u"T:\\link\\missing\\deeper\\", true},
      {u"T:\\", false},
      {u"", false},
  };
  // "T:\" fails because its canonical form is shorter than the forbidden name. The link cases pass
  // because the link resolves into data, even for parts below it that do not exist.
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.path));
    EXPECT_EQ(dlg_.IsForbiddenDir(c.path), c.forbidden);
  }
  dlg_.SetForbiddenDir(u"");
  // An empty ForbiddenDir turns the check off.
  EXPECT_FALSE(dlg_.IsForbiddenDir(u"T:\\data\\"));
  // A forbidden folder given through a link or with ".." is made canonical too.
  dlg_.SetForbiddenDir(u"T:\\other\\..\\link");
  EXPECT_TRUE(dlg_.IsForbiddenDir(u"T:\\data\\x\\"));
  EXPECT_FALSE(dlg_.IsForbiddenDir(u"T:\\other\\"));
}

TEST_F(SaveDialogTest, TypeChangeGivesTheTypedNameTheNewExtension) {
  const struct {
    const char16_t* fileName;  // the component's name when the dialog opens
    const char16_t* typed;     // nullptr: nothing typed
    Integer type;
    const char16_t* expected;  // the name field afterwards
  } cases[] = {
      {u"", u"report.txt", 2, u"report.csv"},
      {u"", u"report", 2, u"report.csv"},
      {u"", u"my.report.txt", 2, u"my.report.csv"},
      {u"", u"report.txt", 3, u"report.txt"},          // "*.*": nothing happens
      {u"", u"report.txt", 4, u"report.htm"},          // the first of several masks
      {u"T:\\data\\old.txt", u"", 2, u"old.csv"},      // empty field: the dialog's name, name part only
      {u"", u"", 2, u""},                              // nothing to rename
      {u"", u"T:\\data\\x.txt", 2, u"x.csv"},          // the field keeps the name part only
      {u"", u"report.txt", 9, u"report.txt"},          // no such type
  };
  // Type 1 is Text, 2 is CSV, 3 is All ("*.*"), and 4 is HTML with two masks; type 9 does not
  // exist.
  dlg_.SetParameters(u"filter=\"Text|*.txt|CSV|*.csv|All|*.*|HTML|*.htm;*.html\"");
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(String(c.typed) + u" type " + FromUtf8(std::to_string(c.type))));
    TScriptedSaveDialog script;
    TScopedSaveDialogBackend use(script);
    dlg_.SetFileName(c.fileName);
    // Expect here checks the name field after the type change. The pass is then cancelled, so the
    // result of Execute is not checked.
    script.Type(c.typed).SelectType(c.type).Expect({.TypedName = String(c.expected)}).Cancel();
    dlg_.Execute();
    EXPECT_TRUE(script.Mismatches().empty()) << ToUtf8(script.Mismatches().front());
  }
}

// ---- Without the standard dialog ---------------------------------------------

TEST_F(SaveDialogTest, FileSelectEventIsRequiredWithoutTheStandardDialog) {
  dlg_.SetUseStandardDialog(false);
  EXPECT_EQ(RaisedMessage([&] { dlg_.Execute(); }), u"Component \"SaveDlg\": File select dialog is not assigned");
  // The raise comes before any dialog is shown.
  EXPECT_EQ(script_.Runs(), 0);
}

TEST_F(SaveDialogTest, FileSelectEventChoosesAndFileCheckDecidesExistence) {
  dlg_.SetUseStandardDialog(false);
  // width is a name only a handler would read; the ext attribute has no effect on this path.
  dlg_.SetParameters(u"ext=\"csv\" width=\"12\"");
  dlg_.SetFileName(u"T:\\proposed.txt");
  int selects = 0;
  dlg_.OnFileSelect = [&](TObject* sender, const String& params, TModalResult& action, String& name) {
    EXPECT_EQ(sender, &dlg_);
    EXPECT_EQ(params, u"ext=\"csv\" width=\"12\"");
    EXPECT_EQ(action, mrCancel);  // the proposed answer
    // Only the very first call sees the proposed name. Later calls see the name written back
    // before.
    if (selects++ == 0) {
      EXPECT_EQ(name, u"T:\\proposed.txt");
    }
    name = u"T:\\data\\exists.txt";
    action = mrOk;
  };
  // Without OnFileCheck the file counts as new, even though it exists, and
  // the forced extension is the standard dialog's alone.
  EXPECT_TRUE(dlg_.Execute());
  EXPECT_EQ(dlg_.FileName(), u"T:\\data\\exists.txt");

  std::vector<String> checked;
  dlg_.OnFileCheck = [&](TObject*, const String& name, bool& exists) {
    // The check event starts from false on each call.
    EXPECT_FALSE(exists);
    checked.push_back(name);
    exists = true;
  };
  int overwrites = 0;
  // The first reply, mrNo, makes Execute ask OnFileSelect again; the second, mrCancel, gives up.
  // So both events run twice.
  dlg_.OnOverwrite = [&](TObject*, const String&, TModalResult& r) { r = ++overwrites == 1 ? mrNo : mrCancel; };
  EXPECT_FALSE(dlg_.Execute());
  EXPECT_EQ(overwrites, 2);
  EXPECT_EQ(checked.size(), 2u);
  // Both Execute calls went through OnFileSelect only.
  EXPECT_EQ(script_.Runs(), 0);  // the standard dialog was never shown
}

TEST_F(SaveDialogTest, FileSelectOtherThanOkCancels) {
  dlg_.SetUseStandardDialog(false);
  for (TModalResult action : {TModalResult{mrCancel}, TModalResult{mrYes}, TModalResult{mrNone}}) {
    // The name is written even when the action cancels, and the component keeps it.
    dlg_.OnFileSelect = [action](TObject*, const String&, TModalResult& a, String& name) {
      a = action;
      name = u"T:\\chosen.txt";
    };
    // mrYes and mrNone cancel just as mrCancel does, since only mrOk accepts.
    EXPECT_FALSE(dlg_.Execute());
    EXPECT_EQ(dlg_.FileName(), u"T:\\chosen.txt");
  }
}

// ---- Parameter extraction ----------------------------------------------------

TEST_F(SaveDialogTest, ExtractParamAsStringFindsNamesInAnyCase) {
  dlg_.SetParameters(u"Caption=\"Save it\" width=\"12\"");
  // Names match in any case, and a missing name gives an empty string rather than a raise.
  EXPECT_EQ(dlg_.ExtractParamAsString(u"caption"), u"Save it");
  EXPECT_EQ(dlg_.ExtractParamAsString(u"WIDTH"), u"12");
  EXPECT_EQ(dlg_.ExtractParamAsString(u"height"), u"");
}

TEST_F(SaveDialogTest, ExtractParamAsIntReadsLeadingNumber) {
  const struct {
    const char16_t* value;
    Integer expected;
  } cases[] = {
      {u" -17px", -17},
      {u"abc", 0},
      {u"+42", 42},
      {u"   ", 0},
      {u"- 5", 0},
      {u"007", 7},
      {u"2147483647", 2147483647},
      {u"-2147483648", -2147483647 - 1},
      {u"99999999999", 2147483647},        // saturates
      {u"-99999999999", -2147483647 - 1},  // saturates
      {u"12.9", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.value));
    // Each value is wrapped as the width attribute. The cases cover leading blanks and a sign,
    // digits that stop at the first other character, and saturation at both limits.
    dlg_.SetParameters(u"width=\"" + String(c.value) + u"\"");
    EXPECT_EQ(dlg_.ExtractParamAsInt(u"width"), c.expected);
  }
}

TEST_F(SaveDialogTest, ExtractParamAsDoubleFollowsItsScanner) {
  const struct {
    const char16_t* value;
    double expected;
  } cases[] = {
      {u"2,5", 2.5},
      {u"2.5", 2.5},
      {u"  1e3", 1000},
      {u"12abc", 12},
      {u"1.2.3", 0},
      {u"1,000.5", 0},
      {u"-", 0},
      {u"+", 0},
      {u"abc", 0},
      {u"e5", 0},
      {u".", 0},
      {u"5.", 5},
      {u".25", 0.25},
      {u"-3.25 x", -3.25},
      {u"1 2", 1},
      {u"1.5e+3", 1500},
      {u"1.5E-2", 0.015},
      {u"1.e2", 100},
      {u"2E", 2},  // a dangling exponent marker is dropped
      {u"2E-", 2},
      {u"2e5x", 200000},
      {u"1e308", 1e308},
      {u"1e309", 1.7e308},
      {u"-1e999", -1.7e308},
      {u"1e5000", 1.7e308},
      {u"1e-5000", 0},
      {u"1e-320", 1e-320},
      {u"0e99999", 0},
      {u"1.8e308", 1.7e308},
      {u"+1", 1},
      {u"1e2.5", 100},
      {u"1-", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.value));
    dlg_.SetParameters(u"v=\"" + String(c.value) + u"\"");
    // The cases follow the reader's table. "1,000.5" fails on the second separator. "1e309"
    // overflows and is clamped to 1.7e308. "1e5000" still overflows after its exponent digits are
    // cut, and "1e-320" keeps its tiny value.
    EXPECT_EQ(dlg_.ExtractParamAsDouble(u"v"), c.expected);
  }
}

TEST_F(SaveDialogTest, MissingOrEmptyParameterRaises) {
  dlg_.SetParameters(u"empty=\"\" x=\"1\"");
  // Width is absent, and empty is present but empty. Both raise the same message, which names the
  // parameter as passed.
  for (const char16_t* name : {u"Width", u"empty"}) {
    const String expected = u"Component \"SaveDlg\": " + String(name) + u" is not specified in property Parameters";
    EXPECT_EQ(RaisedMessage([&] { dlg_.ExtractParamAsInt(name); }), expected);
    EXPECT_EQ(RaisedMessage([&] { dlg_.ExtractParamAsDouble(name); }), expected);
  }
}

}  // namespace
}  // namespace qmx

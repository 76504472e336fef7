// Tour step: passwords and the save dialog, answered by a scripted user.
#include <filesystem>
#include <fstream>
#include <string>

#include "qmx/filesys/password.h"
#include "qmx/filesys/save_dialog.h"
#include "qmx/platform/path_mapper.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

void RunSaveDialogStep(TourContext& tour) {
  std::string report = "Passwords and the save dialog\n\n";
  auto note = [&](const std::string& line) {
    tour.Line(line);
    report += line + "\n";
  };

  // Each tuple gives a length and the mixed and symbols flags. The four combinations are printed
  // and their lengths checked.
  for (const auto& [length, mixed, symbols] :
       {std::tuple{8, false, false}, std::tuple{9, false, false}, std::tuple{14, true, false},
        std::tuple{12, true, true}}) {
    const String pw = InventPassword(length, mixed, symbols);
    note("InventPassword(" + std::to_string(length) + (mixed ? ", mixed" : "") + (symbols ? ", symbols" : "") +
         ") = " + ToUtf8(pw));
    tour.Check(static_cast<int>(pw.size()) == length, "the password has the length asked for");
  }
  // Out-of-range lengths are clamped rather than rejected: 20 gives 14 and 2 gives 4.
  tour.Check(InventPassword(20).size() == 14 && InventPassword(2).size() == 4, "lengths are limited to 4..14");

  // The dialog works in a folder of the tour mapped as drive S:.
  const std::filesystem::path folder = tour.Folder() / "save-dialog";
  std::filesystem::create_directories(folder / "locked");
  std::ofstream(folder / "existing.txt") << "kept\n";
  // The mapping object lives until the function returns, which covers the Execute call below.
  TScopedDriveMapping drive(u'S', folder.string());

  TScriptedSaveDialog user;
  // The script makes three runs of the dialog. In the third, choosing type 2 is expected to change
  // the typed name to "results.csv" before the full path is typed and accepted.
  user.Expect({.Title = u"Save results", .DefaultFolder = u"S:\\"})
      .Type(u"S:\\locked\\a.txt")
      .Accept()  // a forbidden folder: the handler says No
      .Type(u"S:\\existing.txt")
      .Accept()  // an existing file: the handler says No
      .Type(u"results.txt")
      .SelectType(2)  // the name follows the type: results.csv
      .Expect({.TypedName = u"results.csv"})
      .Type(u"S:\\results.csv")
      .Accept();
  TScopedSaveDialogBackend backend(user);
  TUnivSaveDialog dialog;
  dialog.SetName(u"TourSaveDialog");
  // The caption and initial folder here are what the script's first Expect checks. The filter's
  // second pair is the CSV type selected as index 2.
  dialog.SetParameters(u"filter=\"Text files|*.txt|CSV files|*.csv\" caption=\"Save results\" initialdir=\"S:\\\"");
  dialog.SetForbiddenDir(u"S:\\locked");
  // Replying mrNo makes the dialog ask again, which is why the run count checked below is 3.
  dialog.OnForbiddenDir = [&](TObject*, const String& path, TModalResult& reply) {
    note("  forbidden folder " + ToUtf8(path) + ": choose again");
    reply = mrNo;
  };
  dialog.OnOverwrite = [&](TObject*, const String& name, TModalResult& reply) {
    note("  " + ToUtf8(name) + " exists: choose again");
    reply = mrNo;
  };
  const bool accepted = dialog.Execute();
  note("Execute = " + std::string(accepted ? "true" : "false") + ", FileName = " + ToUtf8(dialog.FileName()) +
       ", FilterIndex = " + std::to_string(dialog.FilterIndex()) + ", dialog shown " +
       std::to_string(user.Runs()) + " times");
  tour.Check(accepted && dialog.FileName() == u"S:\\results.csv" && dialog.FilterIndex() == 2 && user.Runs() == 3,
             "the dialog asks again after a forbidden folder and an existing file");
  tour.Check(user.Mismatches().empty(), "the dialog showed what its parameters say");
  // The same parameter parser is reused for numbers with leading spaces, a decimal comma and
  // trailing units. The results are only printed, not checked.
  dialog.SetParameters(u"v=\"  1,5e3kg\" n=\" -17px\"");
  note("ExtractParamAsDouble(\"  1,5e3kg\") = " + std::to_string(dialog.ExtractParamAsDouble(u"v")) +
       ", ExtractParamAsInt(\" -17px\") = " + std::to_string(dialog.ExtractParamAsInt(u"n")));
  tour.WriteFile("save-dialog.txt", report);
}

}  // namespace

QMX_TOUR_STEP(125, "Passwords and the save dialog", &RunSaveDialogStep);

}  // namespace qmx::tool

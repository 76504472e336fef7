// qmx save-dialog: asks for a file name with the desktop save dialog.
#include <ostream>
#include <string>

#include "qmx/filesys/save_dialog.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/path_mapper.h"
#include "tools/qmx/shared/command.h"

namespace qmx::tool {
namespace {

int RunSaveDialog(const Args& args, std::ostream& out, std::ostream& err) {
  // The default attribute string. --params replaces it whole, so a filter or caption not repeated
  // in the new string is absent.
  String params = u"filter=\"All files|*.*\" caption=\"Save as\"";
  bool driveForm = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // --params needs a following argument; without one it falls to the error branch, as any
    // unknown argument does.
    if (args[i] == "--params" && i + 1 < args.size()) {
      params = FromUtf8(args[++i]);
    } else if (args[i] == "--drive-form") {
      driveForm = true;
    } else {
      err << "qmx save-dialog: unexpected argument '" << args[i] << "' (see qmx save-dialog --help)\n";
      return 2;
    }
  }
  TUnivSaveDialog dialog;
  dialog.SetName(u"SaveDialog");
  dialog.SetParameters(params);
  // The command only names a file; an existing one is reported, not touched.
  bool exists = false;
  // Replying mrYes lets the dialog accept an existing file's name. The flag only records that case
  // for the note printed at the end.
  dialog.OnOverwrite = [&exists](TObject*, const String&, TModalResult& reply) {
    exists = true;
    reply = mrYes;
  };
  try {
    // A false return is taken as the user cancelling, which gives exit 1.
    if (!dialog.Execute()) {
      err << "qmx save-dialog: cancelled\n";
      return 1;
    }
  } catch (const EQMXError& e) {
    err << "qmx save-dialog: " << e.what() << '\n';
    // When CommDlgExtendedError gives 2 after the exception, an extra line names the likely cause
    // of no dialog being shown.
    if (CommDlgExtendedError() == 2) err << "qmx save-dialog: no display, or GTK 3 cannot start\n";
    return 2;
  }
  // The host path by default, so that the name can be handed to other
  // programs; the library's drive form on request.
  const std::string host = HostPathOf(dialog.FileName());
  // When HostPathOf gives an empty string, the library's form is printed instead, whether or not
  // --drive-form was given.
  out << (driveForm || host.empty() ? ToUtf8(dialog.FileName()) : host) << '\n';
  // The note about an existing file goes to the error stream after the name, so standard output
  // holds only the path and the exit code is still 0.
  if (exists) err << "qmx save-dialog: the file exists\n";
  return 0;
}

}  // namespace

// Registers the command with no value-option list, since RunSaveDialog reads its arguments by
// hand.
QMX_COMMAND("save-dialog", "ask for a file name with the desktop save dialog",
            "usage: qmx save-dialog [--drive-form] [--params 'name=\"value\" ...']\n\n"
            "Opens the desktop save dialog and prints the chosen file's path (with\n"
            "--drive-form the library's name instead, X:\\... with the default drive\n"
            "table, where C: is /). The parameters are attributes\n"
            "name=\"value\" separated by blanks:\n"
            "  filter      file types: display name and mask alternating, split at |\n"
            "              (default \"All files|*.*\")\n"
            "  ext         extension (without dot) put on every chosen name, whatever\n"
            "              type is picked: with ext=\"txt\" the name data.csv becomes\n"
            "              data.txt; leave it out when the name should follow the type\n"
            "  caption     title of the dialog window (default \"Save as\")\n"
            "  initialdir  folder shown first\n"
            "Picking another type changes the typed name's extension to the type's.\n"
            "Examples:\n"
            "  --params 'filter=\"Text|*.txt|CSV|*.csv\"'\n"
            "      the typed name data.txt becomes data.csv when CSV is picked\n"
            "  --params 'filter=\"CSV|*.csv\" ext=\"csv\"'\n"
            "      always a .csv name, whatever is typed\n\n"
            "Exits 1 when the user cancels, 2 on a usage error or when no dialog can\n"
            "be shown (no display, or GTK 3 missing).\n",
            &RunSaveDialog);

}  // namespace qmx::tool

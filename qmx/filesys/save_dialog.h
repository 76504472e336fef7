// TUnivSaveDialog: asks for the name of a file to save.
//
// The component either shows the platform's save dialog, configured from
// its `Parameters` text, or hands the whole choice to `OnFileSelect`. Around
// the choice it makes two checks of its own, each answered through an event:
// a forbidden folder (`ForbiddenDir`, `OnForbiddenDir`) and the overwriting
// of an existing file (`OnFileCheck`, `OnOverwrite`).
//
// `Parameters` holds attributes name="value" separated by blanks (names
// compared without regard to case). The standard dialog reads four:
//   filter      file types: display name and mask alternating, split at "|"
//   ext         extension forced onto the chosen name (without dot)
//   caption     title of the dialog window
//   initialdir  folder shown first
// e.g.  filter="Text files|*.txt|All files|*.*" ext="txt" caption="Save"
// A file-selection handler may read names of its own with the
// `ExtractParamAs…` functions.
//
// Errors raise `EQMXFileSysError` with the message `Component "<Name>": …`.
#pragma once

#include <functional>

#include "qmx/foundation/types.h"
#include "qmx/platform/component.h"
#include "qmx/platform/file_dialog.h"
#include "qmx/platform/string.h"

namespace qmx {

// The file-selection handler: reads the proposed name from
// `SelectedFileName`, writes the chosen one back and sets `UserAction` to
// mrOk (1) to accept; anything else cancels.
using TOnFileSelectEvent = std::function<void(TObject* Sender, const String& Parameters, TModalResult& UserAction,
                                              String& SelectedFileName)>;
// Decides whether `FileName` exists (without the standard dialog).
using TOnFileCheckEvent = std::function<void(TObject* Sender, const String& FileName, bool& FileDoesExist)>;
// Answers mrYes (overwrite), mrNo (choose again) or mrCancel (give up).
using TOnOverwriteEvent = std::function<void(TObject* Sender, const String& FileName, TModalResult& OverwriteReply)>;
// Answers mrYes (go on), mrCancel (give up) or anything else (choose again).
using TOnForbiddenDirEvent =
    std::function<void(TObject* Sender, const String& Path, TModalResult& ForbiddenDirReply)>;

class TUnivSaveDialog : public TCommonDialog {
 public:
  explicit TUnivSaveDialog(TComponent* owner = nullptr);

  const String& Parameters() const { return FParams; }
  void SetParameters(StringView value) { FParams = String(value); }
  const String& FileName() const { return FFileName; }
  void SetFileName(StringView value) { FFileName = String(value); }
  bool UseStandardDialog() const { return FUseStdDiag; }
  void SetUseStandardDialog(bool value) { FUseStdDiag = value; }
  Integer FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(Integer value) { FFilterIndex = value; }
  const String& ForbiddenDir() const { return FForbiddenDir; }
  void SetForbiddenDir(StringView value) { FForbiddenDir = String(value); }

  TOnFileSelectEvent OnFileSelect;
  TOnFileCheckEvent OnFileCheck;
  TOnOverwriteEvent OnOverwrite;
  TOnForbiddenDirEvent OnForbiddenDir;

  // Runs the dialog until a name is accepted (true, the name in `FileName`)
  // or the user gives up (false). `FileName` and `FilterIndex` follow the
  // standard dialog on every pass, also when the user cancels. Raises when
  // the standard dialog fails ("Error in standard dialog (errnum = $0002)."),
  // when `OnFileSelect` is needed but missing, when an existing file needs
  // `OnOverwrite` and it is missing, and on an overwrite reply other than
  // mrYes, mrNo and mrCancel.
  bool Execute() override;

  // The value of attribute `parName` of `Parameters`; empty when missing.
  String ExtractParamAsString(StringView parName) const;
  // The value read as an integer: leading blanks, an optional sign, then
  // the digits up to the first other character (0 without digits); the
  // value saturates at the limits of Integer. Raises when the attribute is
  // missing or empty.
  Integer ExtractParamAsInt(StringView parName) const;
  // The value read as a floating-point number ("." and "," both separate
  // the decimals, an exponent may follow); 0 for a value that cannot be
  // read; limited to ±1.7e308. Raises when the attribute is missing or
  // empty.
  double ExtractParamAsDouble(StringView parName) const;

  // True when `path` lies in or below `ForbiddenDir` or merely begins with
  // its text ("c:\data" also forbids "c:\database"), compared without
  // regard to case after both names are made canonical (expanded, "." and
  // ".." folded, links of existing parts resolved). False for an empty path
  // or an empty `ForbiddenDir`.
  bool IsForbiddenDir(StringView path) const;

  // The standard dialog's handler for a change of file type: the name in the
  // dialog's name field (or its file name when the field is empty) gets the
  // extension of the newly selected type; a type "*.*" changes nothing.
  void SaveDiagTypeChange(TObject* sender);

 private:
  enum class TPassEnd { kContinue, kAccepted, kGivenUp };
  TPassEnd OverwriteCheck(bool standardDialog);
  void RunStandardDialog(TModalResult& userAction);
  String RequiredParam(StringView parName) const;

  String FParams;
  String FFileName;
  bool FUseStdDiag = true;
  Integer FFilterIndex = 1;
  String FForbiddenDir;
  TFileSaveDialog* SDiag = nullptr;  // exists only while a pass runs
};

}  // namespace qmx

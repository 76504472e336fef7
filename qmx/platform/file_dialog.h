// The platform's file-save dialog.
//
// `TFileSaveDialog` holds what a save dialog shows (a list of file types,
// the selected type counted from 1, a title, a folder and a file name) and
// runs through a backend that the process chooses at run time:
// - the desktop dialog (GTK 3), when the library was built with it; it is
//   loaded only when a dialog is first shown, so the library loads and works
//   on machines without a display or without GTK. Without a display, or when
//   GTK cannot start, a run fails with the extended error code 2;
// - `TScriptedSaveDialog`, which replays the steps a user would take (tests,
//   demonstrations);
// - any other `TSaveDialogBackend` a caller installs with
//   `TScopedSaveDialogBackend`.
// While a run is in progress, `TypedName`/`SetTypedName` read and replace the
// name in the dialog's name field, and `OnTypeChange` fires whenever the user
// selects another file type.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "qmx/platform/component.h"
#include "qmx/platform/events.h"
#include "qmx/platform/scalar_types.h"
#include "qmx/platform/string.h"

namespace qmx {

// The result of a modal dialog or of a reply to a question.
using TModalResult = Integer;
enum : TModalResult {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrYes = 6,
  mrNo = 7,
};

// One entry of the dialog's list of file types: the text shown and the
// masks, several separated by ";" ("*.htm;*.html").
struct TFileType {
  String DisplayName;
  String FileMask;
};

class TFileSaveDialog : public TComponent {
 public:
  explicit TFileSaveDialog(TComponent* owner = nullptr);
  ~TFileSaveDialog() override;

  std::vector<TFileType>& FileTypes() { return fileTypes_; }
  const std::vector<TFileType>& FileTypes() const { return fileTypes_; }
  // The selected type, counted from 1 (0 or out of range: the first).
  Integer FileTypeIndex() const { return fileTypeIndex_; }
  void SetFileTypeIndex(Integer index) { fileTypeIndex_ = index; }
  const String& Title() const { return title_; }
  void SetTitle(StringView title) { title_ = String(title); }
  const String& DefaultFolder() const { return defaultFolder_; }
  void SetDefaultFolder(StringView folder) { defaultFolder_ = String(folder); }
  const String& FileName() const { return fileName_; }
  void SetFileName(StringView name) { fileName_ = String(name); }

  // Fires while the dialog runs, after the user selected another type
  // (`FileTypeIndex` already tells the new one).
  TNotifyEvent OnTypeChange;

  // The name in the dialog's name field while it runs; empty otherwise.
  String TypedName() const;
  // Replaces the name in the name field (ignored when no run is going on).
  void SetTypedName(StringView name);

  // Shows the dialog modally. True when the user accepted a name (then in
  // `FileName`, the selected type in `FileTypeIndex`); false when the user
  // cancelled or the dialog failed, which `CommDlgExtendedError` tells
  // apart (0 for a cancel).
  bool Execute();

  // For backends: the name field of the running dialog.
  struct TNameField {
    std::function<String()> Read;
    std::function<void(StringView)> Write;
  };
  void AttachNameField(TNameField field) { nameField_ = std::move(field); }
  void DetachNameField() { nameField_ = TNameField{}; }

 private:
  std::vector<TFileType> fileTypes_;
  Integer fileTypeIndex_ = 1;
  String title_;
  String defaultFolder_;
  String fileName_;
  TNameField nameField_;
};

// The extended error code of the last dialog run of this thread: 0 when it
// ended normally (accepted or cancelled), 2 when no dialog could be shown.
std::uint32_t CommDlgExtendedError();

// What shows the dialog.
class TSaveDialogBackend {
 public:
  virtual ~TSaveDialogBackend() = default;
  // Shows `dialog`. On OK: stores the chosen name and type in the dialog and
  // returns true. Otherwise returns false with `errorCode` 0 for a cancel or
  // the failure's code (2: no dialog can be shown).
  virtual bool Run(TFileSaveDialog& dialog, std::uint32_t& errorCode) = 0;
};

// The backend in use: the installed one, else the desktop dialog.
TSaveDialogBackend& SaveDialogBackend();

// True when the library was built with the desktop (GTK 3) dialog.
bool HasDesktopSaveDialog();

// Puts `backend` in place for the lifetime of the object.
class TScopedSaveDialogBackend {
 public:
  explicit TScopedSaveDialogBackend(TSaveDialogBackend& backend);
  ~TScopedSaveDialogBackend();
  TScopedSaveDialogBackend(const TScopedSaveDialogBackend&) = delete;
  TScopedSaveDialogBackend& operator=(const TScopedSaveDialogBackend&) = delete;

 private:
  TSaveDialogBackend* previous_;
};

// A backend that replays a user's steps, run after run. Each run takes steps
// up to and including the next `Accept`, `Cancel` or `Fail`; a run that
// finds no steps left cancels (and notes the mismatch). At the start of a
// run the name field holds the dialog's `FileName`.
class TScriptedSaveDialog : public TSaveDialogBackend {
 public:
  // What the dialog must show when the step is reached; a field left
  // unset is not checked.
  struct TExpected {
    std::optional<std::vector<TFileType>> FileTypes{};
    std::optional<Integer> FileTypeIndex{};
    std::optional<String> Title{};
    std::optional<String> DefaultFolder{};
    std::optional<String> FileName{};   // the dialog's FileName
    std::optional<String> TypedName{};  // the name field
  };

  TScriptedSaveDialog& Expect(TExpected expected);
  // Selects type k (from 1) and fires the dialog's OnTypeChange.
  TScriptedSaveDialog& SelectType(Integer k);
  // Replaces the text of the name field.
  TScriptedSaveDialog& Type(StringView name);
  // Accepts: the dialog's FileName becomes the name field's text.
  TScriptedSaveDialog& Accept();
  TScriptedSaveDialog& Cancel();
  TScriptedSaveDialog& Fail(std::uint32_t errorCode);

  bool Run(TFileSaveDialog& dialog, std::uint32_t& errorCode) override;

  // How many runs started; the differences found by `Expect` steps and
  // runs that found no steps, one line each.
  int Runs() const { return runs_; }
  const std::vector<String>& Mismatches() const { return mismatches_; }
  bool Finished() const { return next_ == steps_.size(); }

 private:
  enum class TKind { kExpect, kSelectType, kType, kAccept, kCancel, kFail };
  struct TStep {
    TKind Kind = TKind::kCancel;
    TExpected Expected{};
    Integer Index = 0;
    String Text{};
    std::uint32_t Code = 0;
  };
  static TStep Step(TKind kind) {
    TStep s;
    s.Kind = kind;
    return s;
  }
  TScriptedSaveDialog& Add(TStep step);
  void Check(const TFileSaveDialog& dialog, const String& typed, const TExpected& expected);

  std::vector<TStep> steps_;
  std::size_t next_ = 0;
  int runs_ = 0;
  std::vector<String> mismatches_;
};

// True when `name` is an existing file (not a folder); links are followed.
bool FileExists(StringView name);

// The canonical form of `name` for comparisons: expanded ("X:\…", "." and
// ".." folded), with every symbolic link of the part that exists resolved.
// Empty when the name cannot be expanded.
String ResolvedFileName(StringView name);

// Called with the desktop dialog's widget (a GtkWidget*) right before it
// runs; tests answer the dialog from here. Empty: nothing is called.
void SetDesktopSaveDialogShowHook(std::function<void(void* widget)> hook);

}  // namespace qmx

/*
 * Runs save dialogs through a replaceable backend and resolves file names against the host.
 * Execute uses the backend installed by TScopedSaveDialogBackend, or else the desktop one. That
 * backend attaches a name field for the run, and Execute always detaches it afterwards. The
 * outcome's error code is kept per thread for CommDlgExtendedError. TScriptedSaveDialog queues
 * steps through chainable builders and consumes them across runs with a cursor that persists
 * between runs. FileExists and ResolvedFileName map library names to host paths and query the
 * host.
 */
#include "qmx/platform/file_dialog.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "qmx/platform/path_mapper.h"

namespace qmx {

namespace detail {
// The desktop backend (file_dialog_gtk.cc), or a backend that always fails
// with code 2 when the library was built without it.
TSaveDialogBackend& DesktopSaveDialogBackend();
bool DesktopSaveDialogBuiltIn();
}  // namespace detail

namespace {

// Kept per thread, so each thread's CommDlgExtendedError sees its own last run; the installed
// backend below is shared by all threads.
thread_local std::uint32_t lastDialogError = 0;
TSaveDialogBackend* installedBackend = nullptr;

// Joins the entries as "name|mask|name|mask", e.g. "Text|*.txt|Web|*.htm;*.html", so two lists
// compare as one string.
String DescribeTypes(const std::vector<TFileType>& types) {
  String text;
  for (const TFileType& t : types) {
    if (!text.empty()) text += u"|";
    text += t.DisplayName + u"|" + t.FileMask;
  }
  return text;
}

}  // namespace

TFileSaveDialog::TFileSaveDialog(TComponent* owner) : TComponent(owner) {}
TFileSaveDialog::~TFileSaveDialog() = default;

String TFileSaveDialog::TypedName() const { return nameField_.Read ? nameField_.Read() : String(); }

void TFileSaveDialog::SetTypedName(StringView name) {
  if (nameField_.Write) nameField_.Write(name);
}

// The field is detached on both the normal and the throwing path, since a backend's accessors may
// refer to state of the finished run; after a throw the last error code is left unchanged.
bool TFileSaveDialog::Execute() {
  std::uint32_t code = 0;
  bool ok = false;
  try {
    ok = SaveDialogBackend().Run(*this, code);
  } catch (...) {
    DetachNameField();
    throw;
  }
  DetachNameField();
  lastDialogError = ok ? 0 : code;
  return ok;
}

std::uint32_t CommDlgExtendedError() { return lastDialogError; }

TSaveDialogBackend& SaveDialogBackend() {
  return installedBackend != nullptr ? *installedBackend : detail::DesktopSaveDialogBackend();
}

bool HasDesktopSaveDialog() { return detail::DesktopSaveDialogBuiltIn(); }

// Saves the previous backend so that nested scopes restore it in reverse order.
TScopedSaveDialogBackend::TScopedSaveDialogBackend(TSaveDialogBackend& backend)
    : previous_(installedBackend) {
  installedBackend = &backend;
}

TScopedSaveDialogBackend::~TScopedSaveDialogBackend() { installedBackend = previous_; }

// ---- Scripted backend ----------------------------------------------------------

TScriptedSaveDialog& TScriptedSaveDialog::Add(TStep step) {
  steps_.push_back(std::move(step));
  return *this;
}

TScriptedSaveDialog& TScriptedSaveDialog::Expect(TExpected expected) {
  TStep s = Step(TKind::kExpect);
  s.Expected = std::move(expected);
  return Add(std::move(s));
}

TScriptedSaveDialog& TScriptedSaveDialog::SelectType(Integer k) {
  TStep s = Step(TKind::kSelectType);
  s.Index = k;
  return Add(std::move(s));
}

TScriptedSaveDialog& TScriptedSaveDialog::Type(StringView name) {
  TStep s = Step(TKind::kType);
  s.Text = String(name);
  return Add(std::move(s));
}

TScriptedSaveDialog& TScriptedSaveDialog::Accept() { return Add(Step(TKind::kAccept)); }
TScriptedSaveDialog& TScriptedSaveDialog::Cancel() { return Add(Step(TKind::kCancel)); }

TScriptedSaveDialog& TScriptedSaveDialog::Fail(std::uint32_t errorCode) {
  TStep s = Step(TKind::kFail);
  s.Code = errorCode;
  return Add(std::move(s));
}

void TScriptedSaveDialog::Check(const TFileSaveDialog& dialog, const String& typed,
                                const TExpected& expected) {
  // Prefixes each mismatch with the run number, e.g. run 2: title is "A", expected "B".
  const String where = u"run " + FromUtf8(std::to_string(runs_)) + u": ";
  auto differ = [&](const char* field, const String& want, const String& got) {
    if (want != got)
      mismatches_.push_back(where + FromUtf8(field) + u" is \"" + got + u"\", expected \"" + want + u"\"");
  };
  if (expected.FileTypes) differ("file types", DescribeTypes(*expected.FileTypes), DescribeTypes(dialog.FileTypes()));
  // The type index is compared as decimal text.
  if (expected.FileTypeIndex)
    differ("type index", FromUtf8(std::to_string(*expected.FileTypeIndex)),
           FromUtf8(std::to_string(dialog.FileTypeIndex())));
  if (expected.Title) differ("title", *expected.Title, dialog.Title());
  if (expected.DefaultFolder) differ("folder", *expected.DefaultFolder, dialog.DefaultFolder());
  if (expected.FileName) differ("file name", *expected.FileName, dialog.FileName());
  if (expected.TypedName) differ("typed name", *expected.TypedName, typed);
}

bool TScriptedSaveDialog::Run(TFileSaveDialog& dialog, std::uint32_t& errorCode) {
  ++runs_;
  errorCode = 0;
  // The name field starts from FileName; the lambdas capture this local, which lives only while
  // Run does.
  String typed = dialog.FileName();
  dialog.AttachNameField({[&typed] { return typed; }, [&typed](StringView s) { typed = String(s); }});
  // next_ persists across runs, so the next run resumes right after this run's final step.
  while (next_ < steps_.size()) {
    const TStep& step = steps_[next_++];
    switch (step.Kind) {
      case TKind::kExpect:
        Check(dialog, typed, step.Expected);
        break;
      case TKind::kSelectType:
        dialog.SetFileTypeIndex(step.Index);
        // The index is set before the event fires, so handlers read the new type.
        FireEvent(dialog.OnTypeChange, &dialog);
        break;
      case TKind::kType:
        typed = step.Text;
        break;
      case TKind::kAccept:
        // Only Accept writes the typed name back; Cancel and Fail leave FileName as it was.
        dialog.SetFileName(typed);
        return true;
      case TKind::kCancel:
        return false;
      case TKind::kFail:
        errorCode = step.Code;
        return false;
    }
  }
  // Running out of steps is recorded and acts as a cancel with code 0.
  mismatches_.push_back(u"run " + FromUtf8(std::to_string(runs_)) + u": no steps left, cancelled");
  return false;
}

// ---- Files -------------------------------------------------------------------

bool FileExists(StringView name) {
  const std::string host = HostPathOf(name);
  struct stat st;
  // An empty host path counts as missing; stat follows links, and folders are rejected.
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

String ResolvedFileName(StringView name) {
  const String expanded = ExpandFileName(name);
  if (expanded.empty()) return expanded;
  // When the expanded name has no host path, it is returned as is.
  std::string host = HostPathOf(expanded);
  if (host.empty()) return expanded;
  // Resolve the longest part that exists; the rest is kept as written
  // (it cannot hold links, since it does not exist).
  std::string rest;
  while (true) {
    char resolved[PATH_MAX];
    // Example: for "/home/u/new/f.txt" where only /home/u exists, the loop moves "f.txt" and then
    // "new" into rest. realpath then resolves /home/u, and rest is appended back.
    if (::realpath(host.c_str(), resolved) != nullptr) {
      std::string full = resolved;
      // Avoids a double slash when the resolved part is the root.
      if (!rest.empty()) full += (full == "/" ? "" : "/") + rest;
      String lib = HostToLib(full);
      if (lib.empty()) return expanded;
      // The result keeps a trailing backslash exactly when the expanded name had one, except that
      // a root of three characters or fewer, such as "X:\", is never trimmed.
      const bool trailing = expanded.back() == u'\\';
      if (trailing && lib.back() != u'\\') lib += u'\\';
      if (!trailing && lib.size() > 3 && lib.back() == u'\\') lib.pop_back();
      return lib;
    }
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    const std::size_t slash = host.rfind('/');
    // Gives up at the root or at a path without a slash, returning the expanded name.
    if (slash == std::string::npos || host.size() <= 1) return expanded;
    rest = rest.empty() ? host.substr(slash + 1) : host.substr(slash + 1) + "/" + rest;
    // A slash at position 0 keeps "/", so the root is tried next.
    host.erase(slash == 0 ? 1 : slash);
  }
}

}  // namespace qmx

// The desktop save dialog: GTK 3's file chooser in save mode.
//
// GTK is loaded with dlopen the first time a dialog is shown, so the library
// itself does not depend on it: a program on a machine without GTK's
// run-time libraries, or without a display, still loads the library, and
// its dialog runs fail with the extended error code 2.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "qmx/platform/file_dialog.h"
#include "qmx/platform/path_mapper.h"

#ifndef QMX_WITH_GTK
// QMX_WITH_GTK defaults to 0, so a build that does not define it never includes the GTK headers
// and gets the backend that always fails with code 2.
#define QMX_WITH_GTK 0
#endif

#if QMX_WITH_GTK
#include <dlfcn.h>
#include <gtk/gtk.h>
#endif

namespace qmx {

namespace {

// The extended error code Run reports whenever no dialog can be shown: no display, GTK missing or
// incomplete, or no widget created.
constexpr std::uint32_t kNoDialog = 2;

// One function-local hook shared by every run. It stays empty until SetDesktopSaveDialogShowHook
// sets it, and Run calls it with the widget just before the modal loop starts.
std::function<void(void*)>& ShowHook() {
  static std::function<void(void*)> hook;
  return hook;
}

#if QMX_WITH_GTK

// The GTK, GObject and GLib functions the dialog uses, looked up in
// libgtk-3 (which brings the other two).
struct TGtkApi {
  // Each field has the exact type of the GTK function it stands for, so calls through it are
  // checked against the headers while the symbols are only resolved at run time.
  decltype(&gtk_init_check) init_check;
  decltype(&gtk_file_chooser_dialog_new) dialog_new;
  decltype(&gtk_file_chooser_set_do_overwrite_confirmation) set_overwrite_confirmation;
  decltype(&gtk_file_filter_new) filter_new;
  decltype(&gtk_file_filter_set_name) filter_set_name;
  decltype(&gtk_file_filter_add_pattern) filter_add_pattern;
  decltype(&gtk_file_chooser_add_filter) add_filter;
  decltype(&gtk_file_chooser_set_filter) set_filter;
  decltype(&gtk_file_chooser_get_filter) get_filter;
  decltype(&gtk_file_chooser_set_current_folder) set_current_folder;
  decltype(&gtk_file_chooser_set_current_name) set_current_name;
  decltype(&gtk_file_chooser_get_current_name) get_current_name;
  decltype(&gtk_file_chooser_get_filename) get_filename;
  decltype(&gtk_window_set_title) set_title;
  decltype(&gtk_dialog_run) dialog_run;
  decltype(&gtk_widget_destroy) widget_destroy;
  decltype(&gtk_events_pending) events_pending;
  decltype(&gtk_main_iteration) main_iteration;
  decltype(&g_signal_connect_data) signal_connect_data;
  decltype(&g_free) free;
};

// Stores dlsym's result, cast to the field's pointer type, and reports whether the symbol was
// found.
template <class F>
bool Lookup(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(::dlsym(lib, name));
  return f != nullptr;
}

// Loads GTK and starts it once; null when either fails (the answer is kept).
const TGtkApi* Gtk() {
  // The lambda runs on the first call only, and its result is kept even when null, so a failed
  // load or init is never retried. The library is never closed, so the pointers stay valid for the
  // rest of the process.
  static const TGtkApi* api = [] () -> const TGtkApi* {
    // RTLD_NOW resolves libgtk-3's symbols at load, so an incomplete install fails here rather
    // than in the middle of a dialog.
    void* lib = ::dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (lib == nullptr) return nullptr;
    // Static, so the returned pointer outlives the lambda.
    static TGtkApi a;
    // The && chain stops at the first missing symbol and leaves the later fields unset; the null
    // return below then hides the struct.
    const bool found =
        Lookup(lib, "gtk_init_check", a.init_check) &&
        Lookup(lib, "gtk_file_chooser_dialog_new", a.dialog_new) &&
        Lookup(lib, "gtk_file_chooser_set_do_overwrite_confirmation", a.set_overwrite_confirmation) &&
        Lookup(lib, "gtk_file_filter_new", a.filter_new) &&
        Lookup(lib, "gtk_file_filter_set_name", a.filter_set_name) &&
        Lookup(lib, "gtk_file_filter_add_pattern", a.filter_add_pattern) &&
        Lookup(lib, "gtk_file_chooser_add_filter", a.add_filter) &&
        Lookup(lib, "gtk_file_chooser_set_filter", a.set_filter) &&
        Lookup(lib, "gtk_file_chooser_get_filter", a.get_filter) &&
        Lookup(lib, "gtk_file_chooser_set_current_folder", a.set_current_folder) &&
        Lookup(lib, "gtk_file_chooser_set_current_name", a.set_current_name) &&
        Lookup(lib, "gtk_file_chooser_get_current_name", a.get_current_name) &&
        Lookup(lib, "gtk_file_chooser_get_filename", a.get_filename) &&
        Lookup(lib, "gtk_window_set_title", a.set_title) &&
        Lookup(lib, "gtk_dialog_run", a.dialog_run) &&
        Lookup(lib, "gtk_widget_destroy", a.widget_destroy) &&
        Lookup(lib, "gtk_events_pending", a.events_pending) &&
        Lookup(lib, "gtk_main_iteration", a.main_iteration) &&
        Lookup(lib, "g_signal_connect_data", a.signal_connect_data) &&
        Lookup(lib, "g_free", a.free);
    // gtk_init_check returns false when GTK cannot open a display; that also yields null.
    if (!found || !a.init_check(nullptr, nullptr)) return nullptr;
    return &a;
  }();
  return api;
}

// True when DISPLAY or WAYLAND_DISPLAY is set and non-empty. Run checks this before Gtk(), so
// without a display GTK is never loaded.
bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

// Copies a GTK-allocated string and releases it with g_free; a null text gives an empty string.
std::string TakeGString(const TGtkApi& gtk, gchar* text) {
  std::string s = text != nullptr ? text : "";
  if (text != nullptr) gtk.free(text);
  return s;
}

// Splits "*.htm; *.html" into its masks.
std::vector<std::string> SplitMasks(const String& masks) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The <= lets the piece after the last ';' be read. For "*.htm; *.html" (size 13) the pieces are
  // "*.htm", then " *.html" trimmed to "*.html", and then start becomes 14 and the loop ends.
  // Empty pieces, as from ";;" or an empty string, are dropped.
  while (start <= masks.size()) {
    std::size_t end = masks.find(u';', start);
    if (end == String::npos) end = masks.size();
    String m = masks.substr(start, end - start);
    while (!m.empty() && m.front() == u' ') m.erase(0, 1);
    while (!m.empty() && m.back() == u' ') m.pop_back();
    if (!m.empty()) out.push_back(ToUtf8(m));
    start = end + 1;
  }
  return out;
}

// Changes only ASCII letters; bytes of multibyte UTF-8 characters pass through unchanged.
std::string AsciiCase(std::string s, bool upper) {
  for (char& c : s) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Lives on Run's stack. Its address is given to the notify::filter handler and the name-field
// lambdas, which is why Run detaches the name field and destroys the widget before returning.
struct TRunState {
  const TGtkApi* gtk;
  TFileSaveDialog* dialog;
  GtkFileChooser* chooser;
  std::vector<GtkFileFilter*> filters;
};

// Maps the chooser's current filter back to a 1-based index by its position in filters. When
// nothing matches, the dialog's current index is kept.
Integer SelectedType(const TRunState& run) {
  GtkFileFilter* current = run.gtk->get_filter(run.chooser);
  for (std::size_t i = 0; i < run.filters.size(); ++i)
    if (run.filters[i] == current) return static_cast<Integer>(i + 1);
  return run.dialog->FileTypeIndex();
}

// Stores the new index on the dialog before firing OnTypeChange, so the handlers already read the
// new type.
void OnFilterChanged(GObject*, GParamSpec*, gpointer data) {
  auto* run = static_cast<TRunState*>(data);
  run->dialog->SetFileTypeIndex(SelectedType(*run));
  FireEvent(run->dialog->OnTypeChange, run->dialog);
}

class TGtkSaveDialog : public TSaveDialogBackend {
 public:
  // Returns true only when the user accepts and GTK gives a non-empty filename. A cancel leaves
  // errorCode at 0; only a dialog that cannot be shown sets kNoDialog.
  bool Run(TFileSaveDialog& dialog, std::uint32_t& errorCode) override {
    errorCode = 0;
    const TGtkApi* gtk = HaveDisplay() ? Gtk() : nullptr;
    if (gtk == nullptr) {
      errorCode = kNoDialog;
      return false;
    }
    GtkWidget* widget = gtk->dialog_new(ToUtf8(dialog.Title()).c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE,
                                        "_Cancel", GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT,
                                        static_cast<const char*>(nullptr));
    if (widget == nullptr) {
      errorCode = kNoDialog;
      return false;
    }
    // The widget is cast with reinterpret_cast rather than GTK's cast macros, which call type
    // functions that are not among the looked-up symbols.
    TRunState run{gtk, &dialog, reinterpret_cast<GtkFileChooser*>(widget), {}};
    // The component asks about existing files itself.
    gtk->set_overwrite_confirmation(run.chooser, FALSE);
    // One filter per file type, in order, so filters[i] belongs to type index i+1.
    for (const TFileType& type : dialog.FileTypes()) {
      GtkFileFilter* filter = gtk->filter_new();
      gtk->filter_set_name(filter, ToUtf8(type.DisplayName).c_str());
      for (const std::string& mask : SplitMasks(type.FileMask)) {
        // "*.Txt" adds "*.txt", "*.TXT" and "*.Txt", so names match in either case; a mask already
        // all lower case adds just two patterns.
        const std::string lower = AsciiCase(mask, false), upper = AsciiCase(mask, true);
        gtk->filter_add_pattern(filter, lower.c_str());
        if (upper != lower) gtk->filter_add_pattern(filter, upper.c_str());
        if (mask != lower && mask != upper) gtk->filter_add_pattern(filter, mask.c_str());
      }
      gtk->add_filter(run.chooser, filter);  // the chooser takes the filter
      run.filters.push_back(filter);
    }
    // An index outside 1..count, such as 0 or 5 with two types, selects the first filter.
    const Integer index = dialog.FileTypeIndex();
    if (!run.filters.empty())
      gtk->set_filter(run.chooser, run.filters[index >= 1 && static_cast<std::size_t>(index) <= run.filters.size()
                                                   ? static_cast<std::size_t>(index - 1)
                                                   : 0]);
    // Folder: the one of the given file name when it has one, else the
    // default folder. The name field gets the name part.
    String name = dialog.FileName();
    // "C:\\out\\a.txt" splits into folder "C:\\out\\" and name "a.txt". A bare name keeps the
    // default folder.
    const std::size_t split = name.find_last_of(u"\\/:");
    String folder = dialog.DefaultFolder();
    if (split != String::npos) {
      folder = name.substr(0, split + 1);
      name.erase(0, split + 1);
    }
    if (!folder.empty()) {
      // An empty host path leaves the chooser in GTK's own starting folder.
      const std::string host = HostPathOf(folder);
      if (!host.empty()) gtk->set_current_folder(run.chooser, host.c_str());
    }
    gtk->set_current_name(run.chooser, ToUtf8(name).c_str());
    // Both lambdas capture run by reference, so DetachNameField must remove them before run goes
    // out of scope.
    dialog.AttachNameField({[&run] { return FromUtf8(TakeGString(*run.gtk, run.gtk->get_current_name(run.chooser))); },
                            [&run](StringView s) { run.gtk->set_current_name(run.chooser, ToUtf8(s).c_str()); }});
    gtk->signal_connect_data(widget, "notify::filter", G_CALLBACK(OnFilterChanged), &run, nullptr,
                             static_cast<GConnectFlags>(0));
    if (ShowHook()) ShowHook()(widget);
    // Blocks in a nested main loop until a button is pressed or the window is closed.
    const gint response = gtk->dialog_run(reinterpret_cast<GtkDialog*>(widget));
    bool accepted = false;
    if (response == GTK_RESPONSE_ACCEPT) {
      const std::string chosen = TakeGString(*gtk, gtk->get_filename(run.chooser));
      if (!chosen.empty()) {
        // The chosen host path is mapped back to a library name; when no mapping exists, the host
        // name is converted as it stands.
        String lib = HostToLib(chosen);
        dialog.SetFileName(lib.empty() ? HostNameToString(chosen) : lib);
        accepted = true;
      }
    }
    // Updated after every run, accepted or not, so the filter last chosen is kept.
    dialog.SetFileTypeIndex(SelectedType(run));
    dialog.DetachNameField();
    gtk->widget_destroy(widget);
    while (gtk->events_pending()) gtk->main_iteration();
    return accepted;
  }
};

#else

// Without the desktop dialog no dialog can be shown.
class TNoSaveDialog : public TSaveDialogBackend {
 public:
  // Fails with code 2, as the GTK backend does when no dialog can be shown.
  bool Run(TFileSaveDialog&, std::uint32_t& errorCode) override {
    errorCode = kNoDialog;
    return false;
  }
};

#endif  // QMX_WITH_GTK

}  // namespace

// An empty function switches the hook off again.
void SetDesktopSaveDialogShowHook(std::function<void(void* widget)> hook) { ShowHook() = std::move(hook); }

namespace detail {

// A single static backend, chosen at build time by QMX_WITH_GTK.
TSaveDialogBackend& DesktopSaveDialogBackend() {
#if QMX_WITH_GTK
  static TGtkSaveDialog backend;
#else
  static TNoSaveDialog backend;
#endif
  return backend;
}

// Tells whether the GTK backend was compiled in, not whether GTK can be loaded at run time.
bool DesktopSaveDialogBuiltIn() { return QMX_WITH_GTK != 0; }

}  // namespace detail
}  // namespace qmx

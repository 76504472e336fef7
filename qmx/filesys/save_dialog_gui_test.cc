// The real desktop save dialog, answered from a GLib timeout as a user
// would: it runs under a virtual display (xvfb-run -a) and skips where no
// display is available.
#include "qmx/testing/test_support.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "qmx/filesys/save_dialog.h"
#include "qmx/platform/path_mapper.h"

namespace qmx {
namespace {

struct TAnswer {
  GtkWidget* dialog = nullptr;
  std::string nameAfterTypeChange;
  int filters = 0;
  bool answered = false;
};

// The visible name entry of the chooser (the one holding the typed name).
void FindNameEntry(GtkWidget* w, gpointer out) {
  if (*static_cast<GtkWidget**>(out) != nullptr) return;
  if (GTK_IS_ENTRY(w) && gtk_widget_get_mapped(w) &&
      std::string(gtk_entry_get_text(GTK_ENTRY(w))).rfind("results", 0) == 0) {
    *static_cast<GtkWidget**>(out) = w;
    return;
  }
  if (GTK_IS_CONTAINER(w)) gtk_container_forall(GTK_CONTAINER(w), FindNameEntry, out);
}

gboolean AnswerDialog(gpointer data) {
  auto* answer = static_cast<TAnswer*>(data);
  answer->answered = true;
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(answer->dialog);
  // The user types a name, then picks the second file type: the typed
  // name's extension follows the type.
  gtk_file_chooser_set_current_name(chooser, "results.txt");
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  answer->filters = static_cast<int>(g_slist_length(filters));
  if (answer->filters >= 2) gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(g_slist_nth_data(filters, 1)));
  g_slist_free(filters);
  gchar* name = gtk_file_chooser_get_current_name(chooser);
  answer->nameAfterTypeChange = name != nullptr ? name : "";
  g_free(name);
  // GTK turns the Save button off while the name field is empty (it is when
  // the dialog opens) and on again from the key presses of a user typing;
  // names set by program leave it off, so the test turns it on as typing
  // would, then presses it.
  GtkWidget* save = gtk_dialog_get_widget_for_response(GTK_DIALOG(answer->dialog), GTK_RESPONSE_ACCEPT);
  GtkWidget* entry = nullptr;
  FindNameEntry(answer->dialog, &entry);
  if (save != nullptr && entry != nullptr) {
    gtk_widget_set_sensitive(save, TRUE);
    gtk_button_clicked(GTK_BUTTON(save));
  }
  return G_SOURCE_REMOVE;
}

// Closes the dialog if it is still open long after the answer: the test
// then fails instead of hanging.
gboolean GiveUp(gpointer data) {
  auto* answer = static_cast<TAnswer*>(data);
  if (GTK_IS_DIALOG(answer->dialog)) gtk_dialog_response(GTK_DIALOG(answer->dialog), GTK_RESPONSE_CANCEL);
  return G_SOURCE_REMOVE;
}

TEST(SaveDialogGui, TypeChangeRenamesAndTheAcceptedNameComesBack) {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if ((x == nullptr || *x == '\0') && (w == nullptr || *w == '\0'))
    GTEST_SKIP() << "no display: run this test under xvfb-run -a";
  testing::TempDir dir;
  TScopedDriveMapping t(u'T', dir.Path().string());
  TAnswer answer;
  guint giveUp = 0;
  SetDesktopSaveDialogShowHook([&](void* widget) {
    answer.dialog = static_cast<GtkWidget*>(widget);
    g_timeout_add(300, AnswerDialog, &answer);
    giveUp = g_timeout_add(20000, GiveUp, &answer);
  });
  TUnivSaveDialog dlg;
  dlg.SetName(u"SaveDlg");
  dlg.SetParameters(u"filter=\"Text files|*.txt|CSV files|*.csv;*.CSV\" caption=\"Save results\" initialdir=\"T:\\\"");
  const bool accepted = dlg.Execute();
  SetDesktopSaveDialogShowHook(nullptr);
  if (giveUp != 0) g_source_remove(giveUp);
  ASSERT_NE(answer.dialog, nullptr) << "the dialog was not shown (error " << CommDlgExtendedError() << ")";
  EXPECT_TRUE(answer.answered);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(answer.filters, 2);
  EXPECT_EQ(answer.nameAfterTypeChange, "results.csv");
  EXPECT_EQ(dlg.FileName(), u"T:\\results.csv");
  EXPECT_EQ(dlg.FilterIndex(), 2);
}

}  // namespace
}  // namespace qmx

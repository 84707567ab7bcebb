#include "framework/page_print.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "framework/gobject_ptr.h"

namespace vantrel::framework {
namespace {

constexpr guint kDialogPollMs = 100;
// A printer list that never arrives is given up on: the dialog is cancelled.
constexpr guint kDialogGiveUpPolls = 300;

// What one view keeps between prints; it lives as long as the view.
struct PrintMemory {
  PrintDialogAnswer answer = PrintDialogAnswer::by_user;
  GObjectPtr<GtkPrintSettings> last_settings;
  GObjectPtr<GtkPageSetup> last_page_setup;
};

const char kMemoryKey[] = "vantrel-page-print";

// Accepts the open print dialog once it has a printer selected.
struct DialogAcceptor {
  guint polls = 0;
};

gboolean accept_open_print_dialog(gpointer data) {
  auto* acceptor = static_cast<DialogAcceptor*>(data);
  acceptor->polls += 1;
  GList* toplevels = gtk_window_list_toplevels();
  GtkPrintUnixDialog* dialog = nullptr;
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    if (GTK_IS_PRINT_UNIX_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      dialog = GTK_PRINT_UNIX_DIALOG(item->data);
    }
  }
  g_list_free(toplevels);
  if (dialog == nullptr)
    return acceptor->polls < kDialogGiveUpPolls ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  if (gtk_print_unix_dialog_get_selected_printer(dialog) != nullptr) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    return G_SOURCE_REMOVE;
  }
  if (acceptor->polls >= kDialogGiveUpPolls) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void arm_dialog_acceptor() {
  auto acceptor = std::make_unique<DialogAcceptor>();
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, kDialogPollMs, &accept_open_print_dialog, acceptor.release(),
      [](gpointer data) { std::unique_ptr<DialogAcceptor>(static_cast<DialogAcceptor*>(data)); });
}

void remember_choice(WebKitPrintOperation* operation, gpointer data) {
  auto* memory = static_cast<PrintMemory*>(data);
  memory->last_settings = ref_object(webkit_print_operation_get_print_settings(operation));
  memory->last_page_setup = ref_object(webkit_print_operation_get_page_setup(operation));
}

void report_failure(WebKitPrintOperation*, GError* error, gpointer) {
  g_warning("printing the page failed: %s", error != nullptr ? error->message : "unknown error");
}

// The print signal: the operation starts from the last choice of this run;
// WebKit's own handler then runs the system print dialog for the frame that
// called print and prints to the printer chosen there.
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  auto* memory = static_cast<PrintMemory*>(data);
  if (memory->last_settings)
    webkit_print_operation_set_print_settings(operation, memory->last_settings.get());
  if (memory->last_page_setup)
    webkit_print_operation_set_page_setup(operation, memory->last_page_setup.get());
  // The choice is read when the job is handed over: a cancelled dialog
  // changes nothing.
  g_signal_connect(operation, "finished", G_CALLBACK(&remember_choice), memory);
  g_signal_connect(operation, "failed", G_CALLBACK(&report_failure), nullptr);
  if (memory->answer == PrintDialogAnswer::accept_preselected) arm_dialog_acceptor();
  return FALSE;
}

}  // namespace

PrintDialogAnswer print_dialog_answer_from_environment(bool automation) {
  const char* asked = std::getenv("VANTREL_TEST_PRINT_DIALOG");
  if (automation && asked != nullptr && std::string_view(asked) == "accept") {
    return PrintDialogAnswer::accept_preselected;
  }
  return PrintDialogAnswer::by_user;
}

void answer_page_print_calls(WebKitWebView* view, PrintDialogAnswer answer) {
  auto memory = std::make_unique<PrintMemory>();
  memory->answer = answer;
  PrintMemory* held = memory.get();
  g_object_set_data_full(G_OBJECT(view), kMemoryKey, memory.release(), [](gpointer data) {
    std::unique_ptr<PrintMemory>(static_cast<PrintMemory*>(data));
  });
  g_signal_connect(view, "print", G_CALLBACK(&on_print), held);
}

}  // namespace vantrel::framework

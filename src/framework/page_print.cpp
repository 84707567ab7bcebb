#include "framework/page_print.h"

#include <gtk/gtk.h>

#include <memory>

#include "framework/gobject_ptr.h"

namespace vantrel::framework {
namespace {

// What one view keeps between prints; it lives as long as the view.
struct PrintMemory {
  GObjectPtr<GtkPrintSettings> last_settings;
  GObjectPtr<GtkPageSetup> last_page_setup;
};

const char kMemoryKey[] = "vantrel-page-print";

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
  if (memory->last_settings) {
    webkit_print_operation_set_print_settings(operation, memory->last_settings.get());
  }
  if (memory->last_page_setup) {
    webkit_print_operation_set_page_setup(operation, memory->last_page_setup.get());
  }
  // The choice is read once the job is handed over: a cancelled dialog
  // changes nothing.
  g_signal_connect(operation, "finished", G_CALLBACK(&remember_choice), memory);
  g_signal_connect(operation, "failed", G_CALLBACK(&report_failure), nullptr);
  return FALSE;
}

}  // namespace

void answer_page_print_calls(WebKitWebView* view) {
  auto memory = std::make_unique<PrintMemory>();
  PrintMemory* held = memory.get();
  g_object_set_data_full(G_OBJECT(view), kMemoryKey, memory.release(), [](gpointer data) {
    std::unique_ptr<PrintMemory>(static_cast<PrintMemory*>(data));
  });
  g_signal_connect(view, "print", G_CALLBACK(&on_print), held);
}

}  // namespace vantrel::framework

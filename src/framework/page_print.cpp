#include "framework/page_print.h"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <utility>

#include "framework/gobject_ptr.h"

namespace vantrel::framework {
namespace {

// What one view keeps between prints; it lives as long as the view.
struct PrintMemory {
  GObjectPtr<GtkPrintSettings> last_settings;
  GObjectPtr<GtkPageSetup> last_page_setup;
};

const char kMemoryKey[] = "vantrel-page-print";

PrintMemory* memory_of(WebKitWebView* view) {
  return static_cast<PrintMemory*>(g_object_get_data(G_OBJECT(view), kMemoryKey));
}

void start_from_last_choice(WebKitPrintOperation* operation, const PrintMemory* memory) {
  if (memory == nullptr) return;
  if (memory->last_settings) {
    webkit_print_operation_set_print_settings(operation, memory->last_settings.get());
  }
  if (memory->last_page_setup) {
    webkit_print_operation_set_page_setup(operation, memory->last_page_setup.get());
  }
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
  start_from_last_choice(operation, memory);
  // The choice is read once the job is handed over: a cancelled dialog
  // changes nothing.
  g_signal_connect(operation, "finished", G_CALLBACK(&remember_choice), memory);
  g_signal_connect(operation, "failed", G_CALLBACK(&report_failure), nullptr);
  return FALSE;
}

// One print asked for by a command: it owns what the job needs (the
// operation and, for a document, its hidden view) until the job is handed
// over, fails or is cancelled, and answers exactly once.
class PrintJob {
 public:
  PrintJob(PrintMemory* memory, GtkWindow* parent, PrintDialog dialog, PrintDone done)
      : memory_(memory), parent_(parent), dialog_(dialog), done_(std::move(done)) {}
  ~PrintJob() {
    if (holder_ != nullptr) gtk_widget_destroy(holder_);
  }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Takes the hidden view's window; it goes with the job.
  void hold(GtkWidget* holder) { holder_ = holder; }

  // Runs the print of `view`; the job deletes itself when it has answered.
  static void start(std::unique_ptr<PrintJob> job, WebKitWebView* view) {
    PrintJob* self = job.release();
    self->operation_.reset(webkit_print_operation_new(view));
    WebKitPrintOperation* operation = self->operation_.get();
    start_from_last_choice(operation, self->memory_);
    g_signal_connect(operation, "failed", G_CALLBACK(&PrintJob::on_failed), self);
    g_signal_connect(operation, "finished", G_CALLBACK(&PrintJob::on_finished), self);
    if (self->dialog_ == PrintDialog::kSkip) {
      webkit_print_operation_print(operation);
      return;
    }
    if (webkit_print_operation_run_dialog(operation, self->parent_) ==
        WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
      self->answer(false);
    }
  }

  // Answers and goes; later signals of the operation find nothing.
  void answer(Result<bool> outcome) {
    if (operation_) g_signal_handlers_disconnect_by_data(operation_.get(), this);
    done_(std::move(outcome));
    // Not inside the operation's own signal: the job's references go on
    // the next turn of the main loop.
    g_idle_add(
        [](gpointer data) -> gboolean {
          delete static_cast<PrintJob*>(data);
          return G_SOURCE_REMOVE;
        },
        this);
  }

 private:
  static void on_failed(WebKitPrintOperation*, GError* failure, gpointer data) {
    auto* self = static_cast<PrintJob*>(data);
    self->failure_ = failure != nullptr ? failure->message : "Printing failed";
  }
  static void on_finished(WebKitPrintOperation* operation, gpointer data) {
    auto* self = static_cast<PrintJob*>(data);
    if (self->failure_) {
      self->answer(error(*self->failure_));
      return;
    }
    if (self->memory_ != nullptr) remember_choice(operation, self->memory_);
    self->answer(true);
  }

  PrintMemory* memory_;
  GtkWindow* parent_;
  PrintDialog dialog_;
  PrintDone done_;
  GObjectPtr<WebKitPrintOperation> operation_;
  GtkWidget* holder_ = nullptr;
  std::optional<std::string> failure_;
};

// The hidden document has loaded (or failed to): print it.
void on_document_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_data(view, data);
  PrintJob::start(std::unique_ptr<PrintJob>(static_cast<PrintJob*>(data)), view);
}

gboolean on_document_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar*, GError* failure,
                                 gpointer data) {
  g_signal_handlers_disconnect_by_data(view, data);
  std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
  job->answer(error(std::string("Could not load the document to print: ") +
                    (failure != nullptr ? failure->message : "unknown error")));
  job.release();  // answer() deletes it
  return TRUE;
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

void print_view(WebKitWebView* view, GtkWindow* parent, PrintDialog dialog, PrintDone done) {
  PrintJob::start(std::make_unique<PrintJob>(memory_of(view), parent, dialog, std::move(done)),
                  view);
}

void print_html(WebKitWebView* view, GtkWindow* parent, const std::string& html, PrintDialog dialog,
                PrintDone done) {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), FALSE);
  auto* document = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                                webkit_web_view_get_context(view), "settings",
                                                settings.get(), nullptr));
  // A view lays out only inside a window; this one is never on screen.
  GtkWidget* holder = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(holder), GTK_WIDGET(document));
  gtk_widget_show_all(holder);
  auto job = std::make_unique<PrintJob>(memory_of(view), parent, dialog, std::move(done));
  job->hold(holder);
  PrintJob* pending = job.release();  // owned by the load callbacks until it starts
  g_signal_connect(document, "load-changed", G_CALLBACK(&on_document_load), pending);
  g_signal_connect(document, "load-failed", G_CALLBACK(&on_document_load_failed), pending);
  webkit_web_view_load_html(document, html.c_str(), "about:blank");
}

}  // namespace vantrel::framework

#include "framework/page_print.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "build_settings.h"
#include "framework/gobject_ptr.h"
#include "platform/scheduler_deadline.h"

namespace vantrel::framework {
namespace {

struct FilterUnref {
  void operator()(WebKitUserContentFilter* filter) const {
    webkit_user_content_filter_unref(filter);
  }
};
using FilterPtr = std::unique_ptr<WebKitUserContentFilter, FilterUnref>;

// What one view keeps between prints; it lives as long as the view.
struct PrintMemory {
  GObjectPtr<GtkPrintSettings> last_settings;
  GObjectPtr<GtkPageSetup> last_page_setup;
  // The rules of documents printed from a hidden view, compiled once.
  FilterPtr document_rules;
};

// A document given to print is printed from what it carries: it may load
// data: addresses and the app's own embedded pages, nothing from the network
// or the disk.
constexpr std::array<std::string_view, 3> kCarriedSchemes = {"data", "about",
                                                             build::kEmbeddedScheme};

// Every load but those of kCarriedSchemes is blocked in the web process,
// before any request leaves it.
std::string document_rules_json() {
  std::string rules = R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}})";
  for (const std::string_view scheme : kCarriedSchemes) {
    rules += R"(,{"trigger":{"url-filter":"^)";
    rules += scheme;
    rules += R"(:"},"action":{"type":"ignore-previous-rules"}})";
  }
  return rules + "]";
}
constexpr char kDocumentRulesId[] = "vantrel-print-document";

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
// over, fails, is cancelled or runs out of time, and answers exactly once.
//
// From the moment the job goes to the printer (at once without the dialog,
// when the user confirms it with the dialog) it has the print scheduler's
// deadline, as every other print command has: a scheduler that stops
// answering would otherwise hold the command, and the page that awaits it,
// for good. At the deadline the job answers and ends: its signals are cut,
// so a late outcome reaches no one, and a document's hidden view goes with
// it. Without the dialog, WebKit looks the printer up inside its print call,
// in a main loop of the toolkit's own that runs until the scheduler has
// listed its printers; the deadline fires in that loop too, and the job
// stays until the call returns, since WebKit still uses the operation then.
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
      self->watch_deadline();
      self->in_print_call_ = true;
      webkit_print_operation_print(operation);
      self->in_print_call_ = false;
      if (self->answered_) self->go();
      return;
    }
    if (webkit_print_operation_run_dialog(operation, self->parent_) ==
        WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
      self->answer(false);
      return;
    }
    // The user's time in the dialog is not the scheduler's.
    self->watch_deadline();
  }

  // Answers and goes; later signals of the operation find nothing.
  void answer(Result<bool> outcome) {
    if (deadline_ != 0) g_source_remove(std::exchange(deadline_, 0));
    if (operation_) g_signal_handlers_disconnect_by_data(operation_.get(), this);
    done_(std::move(outcome));
    answered_ = true;
    if (!in_print_call_) go();
  }

 private:
  // Not inside the operation's own signal: the job's references go on the
  // next turn of the main loop.
  void go() {
    g_idle_add(
        [](gpointer data) -> gboolean {
          delete static_cast<PrintJob*>(data);
          return G_SOURCE_REMOVE;
        },
        this);
  }
  void watch_deadline() {
    deadline_ = g_timeout_add(static_cast<guint>(platform::kSchedulerDeadline.count()),
                              &PrintJob::on_deadline, this);
  }
  static gboolean on_deadline(gpointer data) {
    auto* self = static_cast<PrintJob*>(data);
    self->deadline_ = 0;
    self->answer(error(std::string(platform::kPagePrintFailed) +
                       platform::scheduler_timed_out_text(platform::kSchedulerDeadline)));
    return G_SOURCE_REMOVE;
  }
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
  guint deadline_ = 0;  // the scheduler's deadline while the job is with the printer
  bool in_print_call_ = false;
  bool answered_ = false;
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

// Set on a hidden view once its document's own load has been let through.
const char kDocumentStartedKey[] = "vantrel-print-document-started";

bool carried_scheme(const gchar* uri) {
  if (uri == nullptr) return false;
  const std::string_view address(uri);
  const std::string_view scheme = address.substr(0, address.find(':'));
  return std::ranges::find(kCarriedSchemes, scheme) != kCarriedSchemes.end();
}

// The hidden view's navigations: the document's own load goes ahead, and so
// do frames of what it carries while it loads; nothing else, a refresh or a
// link included, ever replaces it, and nothing it names is saved as a
// download.
gboolean on_document_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
  bool allowed = false;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    allowed = webkit_response_policy_decision_is_mime_type_supported(
        WEBKIT_RESPONSE_POLICY_DECISION(decision));
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (g_object_get_data(G_OBJECT(view), kDocumentStartedKey) == nullptr) {
      g_object_set_data(G_OBJECT(view), kDocumentStartedKey, GINT_TO_POINTER(1));
      allowed = true;
    } else if (webkit_web_view_is_loading(view)) {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      allowed =
          carried_scheme(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    }
  }
  if (allowed) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// Loads and prints `html` in a hidden view that holds `rules`.
void print_document(WebKitWebView* view, GtkWindow* parent, const std::string& html,
                    PrintDialog dialog, PrintDone done, WebKitUserContentFilter* rules) {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), FALSE);
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  webkit_user_content_manager_add_filter(content.get(), rules);
  auto* document = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_view_get_context(view),
                   "settings", settings.get(), "user-content-manager", content.get(), nullptr));
  g_signal_connect(document, "decide-policy", G_CALLBACK(&on_document_decide_policy), nullptr);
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

// Where the compiled rules are kept: the web context's cache folder.
std::string rules_folder(WebKitWebView* view) {
  WebKitWebsiteDataManager* data =
      webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view));
  const gchar* cache =
      data != nullptr ? webkit_website_data_manager_get_base_cache_directory(data) : nullptr;
  GObjectPtr<GFile> folder(g_file_new_build_filename(
      cache != nullptr ? cache : g_get_user_cache_dir(), "print-rules", nullptr));
  return g_file_peek_path(folder.get());
}

// A print waiting for the rules to be compiled.
struct PendingDocument {
  GObjectPtr<WebKitWebView> view;
  GtkWindow* parent;
  std::string html;
  PrintDialog dialog;
  PrintDone done;
  GObjectPtr<WebKitUserContentFilterStore> store;
};

void on_rules_compiled(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingDocument> pending(static_cast<PendingDocument*>(data));
  GError* failure = nullptr;
  FilterPtr rules(webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &failure));
  if (!rules) {
    // Without its rules the document is not loaded at all.
    pending->done(error(std::string("Could not load the document to print: ") +
                        (failure != nullptr ? failure->message : "unknown error")));
    if (failure != nullptr) g_error_free(failure);
    return;
  }
  if (PrintMemory* memory = memory_of(pending->view.get()))
    memory->document_rules.reset(webkit_user_content_filter_ref(rules.get()));
  print_document(pending->view.get(), pending->parent, pending->html, pending->dialog,
                 std::move(pending->done), rules.get());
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
  const PrintMemory* memory = memory_of(view);
  if (memory != nullptr && memory->document_rules) {
    print_document(view, parent, html, dialog, std::move(done), memory->document_rules.get());
    return;
  }
  const std::string folder = rules_folder(view);
  auto pending = std::make_unique<PendingDocument>(
      PendingDocument{ref_object(view), parent, html, dialog, std::move(done),
                      GObjectPtr<WebKitUserContentFilterStore>(
                          webkit_user_content_filter_store_new(folder.c_str()))});
  const std::string rules = document_rules_json();
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  WebKitUserContentFilterStore* store = pending->store.get();
  webkit_user_content_filter_store_save(store, kDocumentRulesId, source, nullptr,
                                        &on_rules_compiled, pending.release());
  g_bytes_unref(source);
}

}  // namespace vantrel::framework

// The GTK 3 + WebKitGTK 4.1 backend of our webview layer.
//
// Who is calling: the page API script (and the per-run secret inside it) is
// injected into the top frame only, and only into pages of our own origin and
// the maker's web origin, so frames, and pages of any other site the window
// may reach, cannot produce a message the router accepts. The origin of an
// accepted message is the URL of the document the engine last committed in
// the top frame (load-changed/COMMITTED), never anything the page sends.
// Script messages and load notifications reach us over the same connection
// from the web process, in order, so a message of the old document is never
// judged by the new document's URL. Each commit also counts as a new page, so
// that a callback the old document registered is never run in the new one.
#include <gtk/gtk.h>
#include <sodium.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "context/page_script_texts.h"
#include "framework/app.h"
#include "framework/call_router.h"
#include "framework/child_processes.h"
#include "framework/command_queue.h"
#include "framework/downloads.h"
#include "framework/gobject_ptr.h"
#include "framework/json_reader.h"
#include "framework/navigation_policy.h"
#include "framework/page_print.h"
#include "framework/page_server.h"
#include "framework/render_policy.h"
#include "platform/default_browser.h"
#include "platform/known_folders.h"

namespace vantrel::framework {
namespace {

// The page process ends about a tenth of a second after its window; under a
// heavy load it may take longer, and a hung one must not keep the program.
constexpr gint64 kPageProcessEndWaitUs = 3'000'000;
constexpr gulong kPageProcessEndPollUs = 10'000;

// Closing the window asks the page to finish what it still has on its way to
// the shell (a bill on its way to the protected copy, writes waiting for
// their quiet time): milliseconds as a rule, the time a large save's part
// takes at worst. A page that does not answer is not waited for longer.
constexpr guint kCloseSettleWaitMs = 4000;

// How long the end of the program waits for the storage, token and short
// commands it has taken (see CommandLanes::drain_for_exit).
constexpr std::chrono::milliseconds kExitCommandsWait{5000};

// What the window runs in the page before it closes (the body of an async
// function): the page API's own wait for the work the page registered.
std::string settle_before_close_body() {
  return std::string("const bridge = window[\"") + build::kBridgeInternalsGlobal +
         "\"];\n"
         "if (bridge && typeof bridge.settleBeforeClose === \"function\") {\n"
         "  await bridge.settleBeforeClose();\n"
         "}\n"
         "return null;";
}

// The share of the disk the pages' storage (the device store) may take: with
// it WebKit sets each origin's quota from the disk's size instead of 1 GiB.
// A browser app of the same engine allows 60 %.
constexpr gdouble kShopStorageShareOfDisk = 0.6;

// The web process's memory. Every page change is a new document, and what
// the documents before it left (their script objects and compiled code, the
// pictures drawn for printed receipts, freed allocator pages) stays in the
// process until WebKit's memory pressure handler frees it. With its
// defaults it acts only at a third of the RAM (at most 3 GB): the counter's
// web process grew by about 2-4 MB a bill, to 730 MB over a day of 300
// bills. Against this limit WebKit frees what is not needed (caches,
// garbage) above 250 MB and everything it can (compiled code too) above
// 350 MB, looking every 10 s; the process is never killed for its size.
// Lower levels bounded a day of bills no better and would have a large
// shop's counter, which works at 250-330 MB, freeing its compiled code over
// and over.
constexpr guint kWebProcessMemoryLimitMb = 1000;
constexpr gdouble kWebProcessConservativeShare = 0.25;
constexpr gdouble kWebProcessStrictShare = 0.35;
constexpr gdouble kWebProcessMemoryPollSeconds = 10;

WebKitHardwareAccelerationPolicy webkit_acceleration_of(Acceleration acceleration) {
  switch (acceleration) {
    case Acceleration::OnDemand:
      return WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
    case Acceleration::Always:
      return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    case Acceleration::Never:
      return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  }
  return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

// Runs `fn` on the GTK main loop's thread.
void post_to_ui(std::function<void()> fn) {
  auto boxed = std::make_unique<std::function<void()>>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed.release(),
      [](gpointer data) {
        std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data));
      });
}

// Runs `fn` on the UI thread and waits for its answer (a command on the
// worker asking the webview for something).
template <typename T>
T run_on_ui(std::function<T()> fn) {
  if (g_main_context_is_owner(g_main_context_default())) return fn();
  std::promise<T> promise;
  auto answer = promise.get_future();
  post_to_ui([&] { promise.set_value(fn()); });
  return answer.get();
}

// Automated test runs (WebDriver starts the program, and the test asks for
// it) print without the dialog, which nobody is there to answer; the print
// operation is the same.
PrintDialog print_dialog_for_run() {
  const bool automated = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  const bool asked = std::getenv("VANTREL_TEST_PRINT_WITHOUT_DIALOG") != nullptr;
  return automated && asked ? PrintDialog::kSkip : PrintDialog::kShow;
}

std::string random_secret() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string embedded_origin() {
  return std::string(build::kEmbeddedScheme) + "://" + build::kEmbeddedHost;
}

context::CallOrigin origin_of(const std::string& committed_url, std::uint64_t page) {
  const bool is_local = is_under_origin(committed_url, embedded_origin());
  context::CallOrigin origin;
  origin.kind = is_local ? context::CallOrigin::Kind::kLocal : context::CallOrigin::Kind::kRemote;
  origin.url = committed_url;
  origin.window_label = "main";
  origin.webview_label = "main";
  origin.page = page;
  return origin;
}

// A page's pending call: the engine's reply object, released on the UI thread
// however the call ends (a command's lane may let go of it last).
//
// It holds no JS context, and no answer is ever made as a JS value in this
// process (see GtkApp::answer).
struct PendingReply {
  explicit PendingReply(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
  ~PendingReply() {
    if (g_main_context_is_owner(g_main_context_default())) {
      webkit_script_message_reply_unref(reply);
    } else {
      post_to_ui([held = reply] { webkit_script_message_reply_unref(held); });
    }
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  WebKitScriptMessageReply* reply;
};

// The length of the message's text in the engine's characters, read without
// taking the text out (the string's own "length"); nullopt when the engine
// does not tell.
std::optional<double> message_length(JSCValue* value) {
  GObjectPtr<JSCValue> length(jsc_value_object_get_property(value, "length"));
  if (!length || !jsc_value_is_number(length.get())) return std::nullopt;
  return jsc_value_to_double(length.get());
}

// {"ok":true,"value":...} or {"ok":false,"error":"..."}, written straight
// from the result: a large reply (a shop snapshot) is copied once, not
// copied into a reply object and then dumped a character at a time. The
// text is valid UTF-8 without NUL characters (the JSON writer escapes
// control characters and replaces invalid bytes), as the engine takes it.
std::string reply_text(const Result<Json>& result) {
  std::string text;
  if (result.ok()) {
    text = R"({"ok":true,"value":)";
    append_json(text, result.value());
  } else {
    text = R"({"ok":false,"error":)";
    append_json(text, Json(result.error_text()));
  }
  text.push_back('}');
  return text;
}

// Hands a link that wants a new window to the desktop's default browser.
// An address the page may not show in our window but may hand to the
// desktop: https to the default browser, mailto: to the mail program.
// Anything else is refused here.
void open_outside(NavigationVerdict verdict, const std::string& url) {
  Status opened = ok_status();
  if (verdict == NavigationVerdict::kOpenOutside) {
    opened = platform::open_in_default_browser(url);
  } else if (verdict == NavigationVerdict::kOpenInMailProgram) {
    opened = platform::open_in_mail_program(url);
  } else {
    return;
  }
  if (!opened) g_warning("%s: %s", opened.error_text().c_str(), url.c_str());
}

// The program file as it is at start-up. Once an update has replaced it,
// /proc/self/exe names the old, deleted file; restarting must run the new one.
std::string own_program_path() {
  std::array<char, PATH_MAX> path{};
  const auto n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  return n > 0 ? std::string(path.data(), static_cast<std::size_t>(n)) : "/proc/self/exe";
}

std::vector<std::string> own_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string current;
  for (char c : all) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  return args;
}

class GtkApp final : public App, public AppControl, public MainWindow {
 public:
  GtkApp(context::AppContext context, std::vector<std::unique_ptr<Plugin>> plugins,
         AppCommandHandler handler, std::vector<TrustedCertificate> trusted_certificates,
         MessageLimit message_limit)
      : context_(std::move(context)),
        trusted_certificates_(std::move(trusted_certificates)),
        random_secret_holder_(random_secret()),
        program_path_(own_program_path()),
        router_(context_, std::move(plugins), std::move(handler), random_secret_holder_),
        message_limit_(std::move(message_limit)) {}

  Status create_window();
  [[noreturn]] void run() override {
    gtk_main();
    // The page's last writes (local storage, the indexed store) are handed
    // to WebKit's storage by its page process as the page goes; ending the
    // program before that process has ended loses them. So the main context
    // is served until it has, for a few seconds at most.
    const gint64 give_up_at = g_get_monotonic_time() + kPageProcessEndWaitUs;
    while (live_children_named(getpid(), kWebProcessName) > 0 &&
           g_get_monotonic_time() < give_up_at) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      g_usleep(kPageProcessEndPollUs);
    }
    // Window "main" is gone and with it the program. A change set in flight
    // still reaches the disk (for a few seconds at most).
    finish_commands();
    std::fflush(nullptr);
    // Without the destructors of objects that print workers may still use.
    std::_Exit(0);
  }

  // AppControl
  void exit(int code) override {
    post_to_ui([this, code] {
      finish_commands();
      std::fflush(nullptr);
      std::_Exit(code);
    });
  }
  void restart() override {
    post_to_ui([this, program = program_path_] {
      finish_commands();
      std::vector<std::string> args = own_command_line();
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      std::fflush(nullptr);
      execv(program.c_str(), argv.data());
      std::_Exit(1);  // exec failed: end rather than run on half torn down
    });
  }
  MainWindow* main_window() override { return webview_ != nullptr ? this : nullptr; }
  void evaluate_script(std::uint64_t page, std::string script) override {
    post_to_ui([this, page, script = std::move(script)] {
      if (webview_ == nullptr || page != page_) return;
      webkit_web_view_evaluate_javascript(webview_, script.c_str(),
                                          static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    });
  }
  Result<WindowSnapshot> window_snapshot() override {
    return run_on_ui<Result<WindowSnapshot>>([this]() -> Result<WindowSnapshot> {
      if (window_ == nullptr || webview_ == nullptr) return error("window \"main\" not found");
      return snapshot_of_window();
    });
  }
  Status toggle_maximize() override {
    return run_on_ui<Status>([this]() -> Status {
      if (window_ == nullptr) return error("window \"main\" not found");
      GtkWindow* window = GTK_WINDOW(window_);
      if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else if (gtk_window_get_resizable(window)) {
        gtk_window_maximize(window);
      }
      return ok_status();
    });
  }

  // MainWindow
  Result<std::string> current_url() override {
    return run_on_ui<Result<std::string>>([this]() -> Result<std::string> {
      if (webview_ == nullptr) return error("Main window not found");
      const char* uri = webkit_web_view_get_uri(webview_);
      if (uri == nullptr) return error("the webview has no URL yet");
      return std::string(uri);
    });
  }
  Status navigate(const std::string& url) override {
    return run_on_ui<Status>([this, url]() -> Status {
      if (webview_ == nullptr) return error("Main window not found");
      webkit_web_view_load_uri(webview_, url.c_str());
      return ok_status();
    });
  }
  // Waits on the command's lane until the dialog is closed and the job is
  // handed over; the UI thread stays free meanwhile.
  Result<bool> print_page(const std::optional<std::string>& html) override {
    auto promise = std::make_shared<std::promise<Result<bool>>>();
    auto answer = promise->get_future();
    post_to_ui([this, html, promise] {
      if (webview_ == nullptr) {
        promise->set_value(error("Main window not found"));
        return;
      }
      PrintDone done = [promise](Result<bool> outcome) { promise->set_value(std::move(outcome)); };
      GtkWindow* parent = window_ != nullptr ? GTK_WINDOW(window_) : nullptr;
      if (html) {
        print_html(webview_, parent, *html, print_dialog_for_run(), std::move(done));
      } else {
        print_view(webview_, parent, print_dialog_for_run(), std::move(done));
      }
    });
    return answer.get();
  }

 private:
  // Serves the UI thread until the commands the program has taken and must
  // finish have run (a command may be waiting for the UI thread meanwhile),
  // or until kExitCommandsWait has passed. Print jobs are left: nothing waits
  // for their answer, and a stalled printer must not keep the program alive.
  void finish_commands() {
    std::atomic<bool> drained = false;
    std::thread waiter([&] {
      lanes_.drain_for_exit(std::chrono::steady_clock::now() + kExitCommandsWait);
      drained = true;
      g_main_context_wakeup(nullptr);
    });
    while (!drained) g_main_context_iteration(nullptr, TRUE);
    waiter.join();
  }

  // Closing the window ends the program. The window goes from the screen at
  // once; the page, asked first, finishes what it still has on its way to the
  // shell, and the window is destroyed once it has (or after
  // kCloseSettleWaitMs).
  void close_when_settled();
  void finish_close();

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);

  void serve(WebKitURISchemeRequest* request);
  WindowSnapshot snapshot_of_window() const;
  void answer(std::shared_ptr<PendingReply> pending, const Result<Json>& result);
  std::string scripts_for_run() const;

  context::AppContext context_;
  std::vector<TrustedCertificate> trusted_certificates_;
  std::string random_secret_holder_;
  std::string program_path_;
  CallRouter router_;
  MessageLimit message_limit_;
  bool closing_ = false;              // UI thread only
  guint close_timer_ = 0;             // UI thread only
  GtkWidget* window_ = nullptr;       // owned by GTK as a toplevel
  WebKitWebView* webview_ = nullptr;  // owned by window_
  std::string committed_url_;         // UI thread only
  std::uint64_t page_ = 0;            // UI thread only: documents committed so far
  // Decompressed assets served lately (UI thread).
  AssetCache page_cache_{kPageCacheBytes};
  // Last member: its workers must stop before anything they use is destroyed.
  CommandLanes lanes_;
};

void GtkApp::close_when_settled() {
  if (window_ == nullptr || webview_ == nullptr || closing_) return;
  closing_ = true;
  // Hidden, the page also sends at once what waits for its quiet time.
  gtk_widget_hide(window_);
  close_timer_ = g_timeout_add(
      kCloseSettleWaitMs,
      [](gpointer self) -> gboolean {
        auto* app = static_cast<GtkApp*>(self);
        app->close_timer_ = 0;
        app->finish_close();
        return G_SOURCE_REMOVE;
      },
      this);
  const std::string body = settle_before_close_body();
  webkit_web_view_call_async_javascript_function(
      webview_, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer self) {
        // A page without the page API (another site), a page that failed or
        // one gone meanwhile has nothing more to finish.
        GError* failure = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &failure);
        if (value != nullptr) g_object_unref(value);
        if (failure != nullptr) g_error_free(failure);
        static_cast<GtkApp*>(self)->finish_close();
      },
      this);
}

void GtkApp::finish_close() {
  if (close_timer_ != 0) {
    g_source_remove(close_timer_);
    close_timer_ = 0;
  }
  if (window_ != nullptr) gtk_widget_destroy(window_);
}

void GtkApp::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<GtkApp*>(self)->serve(request);
}

void GtkApp::serve(WebKitURISchemeRequest* request) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const std::string origin = embedded_origin();
  auto fail = [&](const char* text) {
    GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text);
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
  };
  // The exact host only: "vantrel://app.localhost.evil/" is not ours.
  const bool ours = uri.compare(0, origin.size(), origin) == 0 &&
                    (uri.size() == origin.size() || uri[origin.size()] == '/' ||
                     uri[origin.size()] == '?' || uri[origin.size()] == '#');
  if (!ours || !context_.assets) {
    fail("Not an embedded page");
    return;
  }
  auto page = serve_page(*context_.assets, page_cache_, context_.config.content_security_policy,
                         std::string_view(uri).substr(origin.size()));
  if (!page) {
    fail("Not found");
    return;
  }
  // The bytes keep their share of the asset alive: a cached asset is handed
  // to WebKit without a copy.
  const std::vector<std::uint8_t>& body = *page->body;
  auto owner = std::make_unique<AssetBody>(page->body);
  GBytes* bytes = g_bytes_new_with_free_func(
      body.data(), body.size(), [](gpointer held) { delete static_cast<AssetBody*>(held); },
      owner.get());
  owner.release();  // now owned by `bytes`
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
  webkit_uri_scheme_response_set_content_type(response.get(), page->media_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", page->media_type.c_str());
  if (page->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                page->content_security_policy->c_str());
  }
  if (page->cache_control) {
    soup_message_headers_append(headers, "Cache-Control", page->cache_control->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean GtkApp::on_message(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer self_ptr) {
  auto* self = static_cast<GtkApp*>(self_ptr);
  auto pending = std::make_shared<PendingReply>(reply);
  if (!jsc_value_is_string(value)) {
    self->answer(pending, error(std::string(kInvalidMessageText)));
    return TRUE;
  }
  // A text longer than any command takes is answered before it leaves the
  // engine, by its length alone: taking it out copies it (up to three bytes a
  // character), and a page's text of some hundreds of megabytes ended the
  // program there.
  const auto length = message_length(value);
  if (!length || *length > static_cast<double>(self->message_limit_.max_chars)) {
    const std::string& refusal = self->message_limit_.refusal;
    self->answer(pending,
                 error(length && !refusal.empty() ? refusal : std::string(kInvalidMessageText)));
    return TRUE;
  }
  // The text leaves the engine once, as bytes of known length, and is read
  // in place from there on.
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (bytes == nullptr) {
    self->answer(pending, error(std::string(kInvalidMessageText)));
    return TRUE;
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  MessageText message(std::shared_ptr<GBytes>(bytes, &g_bytes_unref),
                      std::string_view(data != nullptr ? data : "", size));
  Responder respond = [self, pending](Result<Json> result) { self->answer(pending, result); };
  // Checked here, in arrival order, so that each call joins its lane in the
  // order the page made it; the arguments are read on the lane.
  auto admitted = self->router_.admit(std::move(message),
                                      origin_of(self->committed_url_, self->page_), respond);
  if (!admitted) return TRUE;
  const Lane lane = admitted->lane;
  self->lanes_.post(lane, [self, call = std::make_shared<AdmittedCall>(std::move(*admitted)),
                           respond = std::move(respond)] {
    self->router_.dispatch(std::move(*call), *self, respond);
  });
  return TRUE;
}

// Every answer, value or error, goes to the page as the text of the reply's
// error message, which the page API reads back (page_api.js): no answer is
// ever a JS value of this process. Both ways of making one failed. A value
// in the context its message came in holds a context that WebKit shares and
// lets go of; the last reference dropped late tore the engine down inside
// the toolkit's printer look-up. A value in a context of our own is one that
// WebKit's reply does not expect (it serialises values of its own shared
// context): answers of some hundred kilobytes and more made that way freed
// a buffer twice inside webkit_script_message_reply_return_value, and the
// engine's allocator ended the program. An error message is plain text that
// the reply copies as it is sent.
void GtkApp::answer(std::shared_ptr<PendingReply> pending, const Result<Json>& result) {
  auto text = std::make_shared<const std::string>(reply_text(result));
  post_to_ui([pending = std::move(pending), text = std::move(text)] {
    webkit_script_message_reply_return_error_message(pending->reply, text->c_str());
  });
}

void GtkApp::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  auto* app = static_cast<GtkApp*>(self);
  app->committed_url_ = uri != nullptr ? uri : "";
  ++app->page_;
}

// window.open() asks for a new web view here rather than through the new-window
// policy (which only links with a target see). The shell has one window: an
// https address goes to the default browser and no view is made.
GtkWidget* GtkApp::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string url = uri != nullptr ? uri : "";
  open_outside(new_window_verdict(url), url);
  return nullptr;
}

gboolean GtkApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses: the engine's defaults
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string url = uri != nullptr ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // The shell has one window; links that want another go to the browser.
    open_outside(new_window_verdict(url), url);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  const NavigationVerdict verdict = navigation_verdict(url, embedded_origin());
  if (verdict == NavigationVerdict::kAllow) return FALSE;
  if (verdict == NavigationVerdict::kOpenInMailProgram) {
    // The page stays; a new message opens in the mail program.
    open_outside(verdict, url);
  } else {
    g_message("navigation refused: %s", url.c_str());
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

WindowSnapshot GtkApp::snapshot_of_window() const {
  GtkWindow* window = GTK_WINDOW(window_);
  WindowSnapshot w;
  w.label = "main";
  const char* title = gtk_window_get_title(window);
  w.title = title != nullptr ? title : "";
  const int scale = gtk_widget_get_scale_factor(window_);
  w.scale_factor = scale;
  auto physical_position = [scale](int x, int y) { return PhysicalPosition{x * scale, y * scale}; };
  auto physical_size = [scale](int width, int height) {
    return PhysicalSize{width * scale, height * scale};
  };

  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  w.inner_size = physical_size(width, height);
  w.outer_size = w.inner_size;
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (gdk != nullptr) {
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    w.inner_position = physical_position(x, y);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    w.outer_position = physical_position(frame.x, frame.y);
    w.outer_size = physical_size(frame.width, frame.height);
    const GdkWindowState state = gdk_window_get_state(gdk);
    w.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    w.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    w.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
  }
  w.maximized = gtk_window_is_maximized(window);
  w.focused = gtk_window_is_active(window);
  w.decorated = gtk_window_get_decorated(window);
  w.resizable = gtk_window_get_resizable(window);
  // GTK has no separate switches: a window that can be resized can be
  // maximized, and every normal toplevel can be minimized.
  w.maximizable = w.resizable;
  w.minimizable = gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_NORMAL;
  w.closable = gtk_window_get_deletable(window);
  w.visible = gtk_widget_is_visible(window_);
  w.enabled = gtk_widget_is_sensitive(window_);

  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark,
               "gtk-theme-name", &theme_name, nullptr);
  const std::string theme = theme_name != nullptr ? theme_name : "";
  g_free(theme_name);
  const bool dark_theme = theme.ends_with("-dark") || theme.ends_with(":dark");
  w.theme = prefer_dark || dark_theme ? "dark" : "light";

  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkMonitor* current = gdk != nullptr ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  const int monitors = gdk_display_get_n_monitors(display);
  for (int i = 0; i < monitors; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    const int monitor_scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry{};
    GdkRectangle work{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    MonitorInfo info;
    const char* model = gdk_monitor_get_model(monitor);
    info.name = model != nullptr ? model : "Monitor " + std::to_string(i + 1);
    info.position = {geometry.x * monitor_scale, geometry.y * monitor_scale};
    info.size = {geometry.width * monitor_scale, geometry.height * monitor_scale};
    info.work_area_position = {work.x * monitor_scale, work.y * monitor_scale};
    info.work_area_size = {work.width * monitor_scale, work.height * monitor_scale};
    info.scale_factor = monitor_scale;
    if (monitor == current) w.current_monitor = w.monitors.size();
    if (monitor == primary) w.primary_monitor = w.monitors.size();
    w.monitors.push_back(std::move(info));
  }
  if (GdkSeat* seat = gdk_display_get_default_seat(display); seat != nullptr) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat); pointer != nullptr) {
      int x = 0;
      int y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      w.cursor_position = physical_position(x, y);
    }
  }

  GtkAllocation area{};
  gtk_widget_get_allocation(GTK_WIDGET(webview_), &area);
  w.webview_position = physical_position(area.x, area.y);
  w.webview_size = physical_size(area.width, area.height);
  return w;
}

void GtkApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                   gpointer self_ptr) {
  auto* self = static_cast<GtkApp*>(self_ptr);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->context_.config.product_name.c_str());
  const auto& v = self->context_.package_info.version;
  webkit_application_info_set_version(info, v.major, v.minor, v.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer app) -> WebKitWebView* {
                     return static_cast<GtkApp*>(app)->webview_;
                   }),
                   self);
}

std::string GtkApp::scripts_for_run() const {
  return replace_all(context_.page_scripts.page_api, context::scripts::kIpcSecretPlaceholder,
                     random_secret_holder_);
}

Status GtkApp::create_window() {
  const context::WindowSettings* settings = nullptr;
  for (const auto& w : context_.config.windows) {
    if (w.label == "main") settings = &w;
  }
  if (settings == nullptr) return error("no window \"main\" is configured");

  // Persistent storage (IndexedDB, local storage) under the user's XDG folders,
  // named by the application identifier, so it survives restarts.
  // The XDG rules, not GLib's: a relative $XDG_DATA_HOME must not put the
  // website data under the current directory.
  const std::string data_dir =
      (platform::xdg_base_dir(platform::XdgBase::data).value_or(g_get_user_data_dir()) /
       context_.config.identifier)
          .native();
  const std::string cache_dir =
      (platform::xdg_base_dir(platform::XdgBase::cache).value_or(g_get_user_cache_dir()) /
       context_.config.identifier)
          .native();
  // WebKit's default quota per origin is 1 GiB, and a store over it fails
  // every write: a wholesaler's year of bills and catalogue with its indexes
  // is about that size, so the shop's data may take a share of the disk.
  GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(),
      "origin-storage-ratio", kShopStorageShareOfDisk, nullptr));
  const std::unique_ptr<WebKitMemoryPressureSettings,
                        decltype(&webkit_memory_pressure_settings_free)>
      memory_pressure(webkit_memory_pressure_settings_new(), &webkit_memory_pressure_settings_free);
  webkit_memory_pressure_settings_set_memory_limit(memory_pressure.get(), kWebProcessMemoryLimitMb);
  webkit_memory_pressure_settings_set_conservative_threshold(memory_pressure.get(),
                                                             kWebProcessConservativeShare);
  webkit_memory_pressure_settings_set_strict_threshold(memory_pressure.get(),
                                                       kWebProcessStrictShare);
  webkit_memory_pressure_settings_set_kill_threshold(memory_pressure.get(), 0);
  webkit_memory_pressure_settings_set_poll_interval(memory_pressure.get(),
                                                    kWebProcessMemoryPollSeconds);
  GObjectPtr<WebKitWebContext> web_context(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(),
                   "memory-pressure-settings", memory_pressure.get(), nullptr)));

  save_downloads_to_downloads_folder(web_context.get());
  webkit_web_context_register_uri_scheme(web_context.get(), build::kEmbeddedScheme,
                                         &GtkApp::on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, build::kEmbeddedScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, build::kEmbeddedScheme);
  for (const auto& trusted : trusted_certificates_) {
    GError* err = nullptr;
    GObjectPtr<GTlsCertificate> certificate(
        g_tls_certificate_new_from_file(trusted.pem_file.c_str(), &err));
    if (!certificate) {
      std::string why = err != nullptr ? err->message : "unreadable";
      g_clear_error(&err);
      return error("cannot read the certificate " + trusted.pem_file + ": " + why);
    }
    for (const auto& host : trusted.hosts) {
      webkit_web_context_allow_tls_certificate_for_host(web_context.get(), certificate.get(),
                                                        host.c_str());
    }
  }

  // WebKit's own launcher variable: set only by a WebDriver that starts us.
  const bool automation = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  if (automation) {
    webkit_web_context_set_automation_allowed(web_context.get(), TRUE);
    g_signal_connect(web_context.get(), "automation-started",
                     G_CALLBACK(&GtkApp::on_automation_started), this);
  }

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  const std::string page_api = scripts_for_run();
  const std::string plugin_scripts[] = {page_api, context_.page_scripts.notification,
                                        context_.page_scripts.process,
                                        context_.page_scripts.updater};
  // The page API, and the per-run secret in it, go only into pages of our
  // own origin and the maker's web origin; a page of any other site that
  // the window reaches gets neither.
  const std::vector<std::string> patterns =
      page_api_url_patterns(embedded_origin(), build::kMakerWebHost);
  std::vector<const char*> allow_list;
  for (const auto& p : patterns) allow_list.push_back(p.c_str());
  allow_list.push_back(nullptr);
  if (context_.config.page_api_global) {
    for (const auto& text : plugin_scripts) {
      WebKitUserScript* script = webkit_user_script_new(
          text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list.data(), nullptr);
      webkit_user_content_manager_add_script(content.get(), script);
      webkit_user_script_unref(script);
    }
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content.get(), context::scripts::kIpcHandlerName, nullptr);
  const std::string signal =
      std::string("script-message-with-reply-received::") + context::scripts::kIpcHandlerName;
  g_signal_connect(content.get(), signal.c_str(), G_CALLBACK(&GtkApp::on_message), this);

  GObjectPtr<WebKitSettings> web_settings(webkit_settings_new());
  webkit_settings_set_user_agent(web_settings.get(), settings->user_agent.c_str());
  // Every move between the built-in pages is a full page load. A page left
  // for the back/forward cache is frozen with whatever it had under way: an
  // IndexedDB transaction it opened while unloading (the last save of the
  // shop to this PC) then never ends, and every later write of the shop's
  // local store (the next bill, the sync's outbox marks) waits behind it for
  // good. A page that is left is torn down instead, which ends its
  // transactions.
  webkit_settings_set_enable_page_cache(web_settings.get(), FALSE);
  const RenderPolicy render = render_policy_for_this_machine();
  webkit_settings_set_hardware_acceleration_policy(web_settings.get(),
                                                   webkit_acceleration_of(render.acceleration));
  // WebKit takes its scrollbar style from the toolkit's settings; a machine
  // that allows overlay scrollbars keeps its own choice.
  GtkSettings* toolkit_settings = gtk_settings_get_default();
  if (!render.overlay_scrollbars() && toolkit_settings != nullptr &&
      g_object_class_find_property(G_OBJECT_GET_CLASS(toolkit_settings), "gtk-overlay-scrolling") !=
          nullptr) {
    g_object_set(toolkit_settings, "gtk-overlay-scrolling", FALSE, nullptr);
  }
  g_message("rendering: %s", render.reason.c_str());

  webview_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(),
                                          "user-content-manager", content.get(), "settings",
                                          web_settings.get(), "is-controlled-by-automation",
                                          automation ? TRUE : FALSE, nullptr));
  g_signal_connect(webview_, "load-changed", G_CALLBACK(&GtkApp::on_load_changed), this);
  g_signal_connect(webview_, "decide-policy", G_CALLBACK(&GtkApp::on_decide_policy), this);
  g_signal_connect(webview_, "create", G_CALLBACK(&GtkApp::on_create), this);
  // The page (window.close) or an automation session asks to close: the
  // window goes, and with it the program.
  g_signal_connect(webview_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     static_cast<GtkApp*>(self)->close_when_settled();
                   }),
                   this);
  answer_page_print_calls(webview_);

  const auto& icon = context_.default_window_icon;
  GObjectPtr<GdkPixbuf> icon_pixbuf(
      gdk_pixbuf_new_from_data(icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, context::kIconSize,
                               context::kIconSize, context::kIconSize * 4, nullptr, nullptr));
  gtk_window_set_default_icon(icon_pixbuf.get());

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, settings->label.c_str());
  gtk_window_set_title(GTK_WINDOW(window_), settings->title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), settings->width, settings->height);
  GdkGeometry hints{};
  hints.min_width = settings->min_width;
  hints.min_height = settings->min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webview_));
  // The user closes the window: the same, once the page has settled.
  g_signal_connect(window_, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     static_cast<GtkApp*>(self)->close_when_settled();
                     return TRUE;
                   }),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* app = static_cast<GtkApp*>(self);
                     app->webview_ = nullptr;
                     app->window_ = nullptr;
                     gtk_main_quit();
                   }),
                   this);

  const std::string start_url = embedded_origin() + "/" + settings->url;
  webkit_web_view_load_uri(webview_, start_url.c_str());
  gtk_widget_show_all(window_);
  return ok_status();
}

}  // namespace

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(AppCommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::trust_certificate(TrustedCertificate certificate) {
  trusted_certificates_.push_back(std::move(certificate));
  return *this;
}

Builder& Builder::message_limit(MessageLimit limit) {
  message_limit_ = std::move(limit);
  return *this;
}

Result<std::unique_ptr<App>> Builder::build(context::AppContext context) && {
  if (sodium_init() < 0) return error("libsodium could not be initialised");
  if (!gtk_init_check(nullptr, nullptr)) return error("cannot open display");
  auto app = std::make_unique<GtkApp>(std::move(context), std::move(plugins_), std::move(handler_),
                                      std::move(trusted_certificates_), std::move(message_limit_));
  if (auto created = app->create_window(); !created) return created.error();
  return std::unique_ptr<App>(std::move(app));
}

}  // namespace vantrel::framework

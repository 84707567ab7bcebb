// Our webview application layer: a builder that takes plugins and the
// application's command handler, and an application that opens the configured
// window and runs the event loop. The GTK + WebKitGTK backend lives in
// gtk_app.cpp; nothing outside this folder sees GTK or WebKit.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/app_context.h"
#include "framework/plugin.h"
#include "lib/invoke_handler.h"
#include "lib/main_window.h"
#include "lib/result.h"

namespace vantrel::framework {

// The application's handler for commands that belong to no plugin.
// `args` is handed over so that a command can take large strings out of it
// without copying them.
using AppCommandHandler = std::function<bool(std::string_view command, Json args,
                                             MainWindow* main_window, const Responder& respond)>;

inline constexpr std::string_view kFrameworkVersion = "1.0.0";

// A server certificate that pages may be shown with although no authority of
// the system vouches for it. Test builds only: a local TLS server.
struct TrustedCertificate {
  std::string pem_file;
  std::vector<std::string> hosts;
};

// The longest message a page may post, in the engine's characters (UTF-16
// code units), and the text a longer one is answered with. A longer message is
// refused before its text is taken out of the engine: the copy (up to three
// bytes a character) is what a page's huge argument must never reach.
struct MessageLimit {
  // The engine's own bound for taking a text out (the copy's size must stay
  // under 2^31), where the application names none.
  std::size_t max_chars = (std::size_t{1} << 31) / 3 - 1;
  // Empty: the framework's own text for a message it cannot take.
  std::string refusal;
};

class App {
 public:
  virtual ~App() = default;
  // Runs the event loop; ends the process when it ends.
  [[noreturn]] virtual void run() = 0;
};

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(AppCommandHandler handler);
  Builder& trust_certificate(TrustedCertificate certificate);
  Builder& message_limit(MessageLimit limit);
  // Creates the configured windows. Fails with a text when the display or the
  // webview cannot be set up.
  Result<std::unique_ptr<App>> build(context::AppContext context) &&;

  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  AppCommandHandler handler_;
  std::vector<TrustedCertificate> trusted_certificates_;
  MessageLimit message_limit_;
};

}  // namespace vantrel::framework

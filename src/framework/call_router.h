// Takes one message from the page, checks who sent it and whether the calling
// page may use the command, and hands it to the plugin or the application's
// handler. Kept apart from the webview so that the rules can be tested alone.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/access_tables.h"
#include "context/app_context.h"
#include "framework/app.h"
#include "framework/plugin.h"

namespace vantrel::framework {

inline constexpr std::string_view kInvalidMessageText = "Invalid IPC message";
inline constexpr std::string_view kUnknownSenderText = "IPC message refused: unknown sender";

// "command {} not found": the framework's answer for a name nobody handles.
std::string command_not_found_text(std::string_view command);

class CallRouter {
 public:
  CallRouter(const context::AppContext& context, std::vector<std::unique_ptr<Plugin>> plugins,
             AppCommandHandler handler, std::string ipc_secret);

  // `message` is the JSON text the page API posted: {"t": secret, "cmd", "args"}.
  // Answers through `respond` exactly once.
  void route(std::string_view message, const context::CallOrigin& origin, AppControl& app,
             const Responder& respond) const;

  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

 private:
  const context::AppContext& context_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  AppCommandHandler handler_;
  std::string ipc_secret_;
};

}  // namespace vantrel::framework

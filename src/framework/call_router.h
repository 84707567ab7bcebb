// Takes one message from the page, checks who sent it and whether the calling
// page may use the command, and hands it to a plugin, the framework's core
// areas or the application's handler. Kept apart from the webview so that the
// rules can be tested alone.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/access_tables.h"
#include "context/app_context.h"
#include "framework/app.h"
#include "framework/core_commands.h"
#include "framework/plugin.h"
#include "framework/resource_table.h"

namespace vantrel::framework {

inline constexpr std::string_view kInvalidMessageText = "Invalid IPC message";
inline constexpr std::string_view kUnknownSenderText = "IPC message refused: unknown sender";

class CallRouter {
 public:
  CallRouter(const context::AppContext& context, std::vector<std::unique_ptr<Plugin>> plugins,
             AppCommandHandler handler, std::string ipc_secret);

  // `message` is the JSON text the page API posted: {"t": secret, "cmd", "args"}.
  // `origin` is what the engine knows of the calling frame. Answers through
  // `respond` exactly once (possibly later, from another thread).
  void route(std::string_view message, const context::CallOrigin& origin, AppControl& app,
             const Responder& respond);

  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

 private:
  const context::AppContext& context_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  AppCommandHandler handler_;
  std::string ipc_secret_;
  CoreCommands core_;
  ResourceTable resources_;
};

}  // namespace vantrel::framework

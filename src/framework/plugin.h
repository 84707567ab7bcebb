// A framework plugin: a named set of commands ("plugin:<name>|<command>").
// Its page script, which extends the page API, travels in the context.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "context/app_context.h"
#include "framework/resource_table.h"
#include "framework/window_snapshot.h"
#include "lib/invoke_handler.h"
#include "lib/json.h"
#include "lib/main_window.h"

namespace vantrel::framework {

// What the application lets a plugin do beyond answering its call. Every
// member may be called from any thread.
class AppControl {
 public:
  virtual ~AppControl() = default;
  // Ends the process with `code` once the calls already answered are flushed.
  virtual void exit(int code) = 0;
  // Starts the program again (from its file as it is now) and ends this process.
  virtual void restart() = 0;
  virtual MainWindow* main_window() = 0;
  // Runs `script` in the main webview, but only while it still shows the
  // document `page` (CallOrigin::page): a callback id means nothing to the
  // next page.
  virtual void evaluate_script(std::uint64_t page, std::string script) = 0;
  virtual Result<WindowSnapshot> window_snapshot() = 0;
  // Maximizes the main window, or restores it when it is maximized.
  virtual Status toggle_maximize() = 0;
};

struct PluginCall {
  std::string_view command;  // without the "plugin:<name>|" prefix
  const Json& args;
  const context::AppContext& context;
  AppControl& app;
  const context::CallOrigin& origin;
  ResourceTable& resources;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Answers through `respond` (now or later, from any thread) and returns
  // true when the plugin has `command`.
  virtual bool handle(const PluginCall& call, const Responder& respond) = 0;
};

// "plugin:<area>|<command>"
inline std::string command_key(std::string_view area, std::string_view command) {
  return "plugin:" + std::string(area) + "|" + std::string(command);
}

// "command {} not found": the framework's answer for a name nobody handles.
inline std::string command_not_found_text(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

// The answer of a granted command that has no meaning on this platform: an
// error naming the command, never a pretended success.
inline std::string unsupported_command_text(std::string_view key) {
  return "Command " + std::string(key) + " is not supported on this platform";
}

}  // namespace vantrel::framework

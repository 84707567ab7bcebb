// A framework plugin: a named set of commands ("plugin:<name>|<command>").
// Its page script, which extends the page API, travels in the context.
#pragma once

#include <string>
#include <string_view>

#include "context/app_context.h"
#include "lib/invoke_handler.h"
#include "lib/json.h"
#include "lib/main_window.h"

namespace vantrel::framework {

// What the application lets a plugin do beyond answering its call.
class AppControl {
 public:
  virtual ~AppControl() = default;
  // Ends the process with `code` once the calls already answered are flushed.
  virtual void exit(int code) = 0;
  // Starts the program again and ends this process.
  virtual void restart() = 0;
  virtual MainWindow* main_window() = 0;
};

struct PluginCall {
  std::string_view command;  // without the "plugin:<name>|" prefix
  const Json& args;
  const context::AppContext& context;
  AppControl& app;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Answers through `respond` and returns true when the plugin has `command`.
  virtual bool handle(const PluginCall& call, const Responder& respond) = 0;
};

}  // namespace vantrel::framework

// The framework's own command areas ("plugin:app|...", "plugin:event|...",
// "plugin:window|...", "plugin:webview|...", "plugin:path|...",
// "plugin:image|...", "plugin:menu|...", "plugin:tray|...",
// "plugin:resources|..."), present in every application.
#pragma once

#include <string_view>

#include "framework/core_events.h"
#include "framework/plugin.h"

namespace vantrel::framework {

class CoreCommands {
 public:
  // Answers through `respond` and returns true when `area` is a core area
  // that has `call.command`.
  bool handle(std::string_view area, const PluginCall& call, const Responder& respond);

 private:
  EventHub events_;
};

// The window and webview getters over one snapshot of the main window; nothing
// for a name that is no getter.
std::optional<Result<Json>> window_getter(std::string_view command, const Json& args,
                                          const WindowSnapshot& window);
std::optional<Result<Json>> webview_getter(std::string_view command, const Json& args,
                                           const WindowSnapshot& window);

}  // namespace vantrel::framework

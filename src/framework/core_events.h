// The "event" area: pages register listeners by callback id, and an emitted
// event runs each reached listener's callback in the page that registered it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "framework/plugin.h"

namespace vantrel::framework {

// Whom an event is for, or which events a listener hears.
struct EventTarget {
  enum class Kind { kAny, kAnyLabel, kApp, kWindow, kWebview, kWebviewWindow };
  Kind kind = Kind::kAny;
  std::string label;
};

// The script that runs callback `handler` of the page API with `event`.
std::string run_callback_script(std::uint32_t handler, const Json& event);

class EventHub {
 public:
  // The commands of the area: listen, unlisten, emit, emit_to; nothing for
  // any other name.
  std::optional<Result<Json>> handle(std::string_view command, const Json& args,
                                     const context::CallOrigin& origin, AppControl& app);

  // The application area's listeners (register_listener / remove_listener):
  // listeners whose target is the application itself.
  Result<Json> register_app_listener(const Json& args, const context::CallOrigin& origin);
  Result<Json> remove_app_listener(const Json& args);

  // Runs the callback of every listener of `event` that `target` reaches.
  void deliver(const EventTarget& target, std::string_view event, const Json& payload,
               AppControl& app);

 private:
  struct Listener {
    std::string event;
    EventTarget target;
    std::uint32_t handler = 0;
    std::uint64_t page = 0;
  };

  std::uint32_t add(Listener listener);
  // Listeners of earlier documents can never run again.
  void forget_pages_before(std::uint64_t page);

  std::mutex mutex_;
  std::map<std::uint32_t, Listener> listeners_;
  std::uint32_t next_event_id_ = 1;
  std::uint64_t newest_page_ = 0;
};

}  // namespace vantrel::framework

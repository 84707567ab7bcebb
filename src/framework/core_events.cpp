/*
 * Keeps the event listeners that pages register and turns emitted events into scripts for them.
 * Listen, register_listener and the emit commands read a checked event name and, where given, an
 * `EventTarget`. `add` stores each listener under a new id together with its page, and `deliver`
 * builds one runCallback script per matching listener for the app to run in that page. The
 * listener map, id counter and newest page are shared state guarded by `mutex_`. Listeners of
 * older pages are dropped once a listener from a newer page arrives.
 */
#include "framework/core_events.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "build_settings.h"
#include "framework/plugin_args.h"

namespace vantrel::framework {
namespace {

// Event names travel into scripts and listeners' lookups; a closed alphabet
// keeps them plain identifiers.
bool is_valid_event_name(std::string_view name) {
  // An empty name fails; "order:paid" passes, while "order paid" fails on the space.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

Result<std::string> read_event_name(const Json& args, std::string_view command) {
  auto name = read_string(args, command, "event");
  if (!name) return name;
  if (!is_valid_event_name(*name)) {
    return error(invalid_args_text(command, "event",
                                   "event names may hold only letters, digits, \"-\", \"/\", "
                                   "\":\" and \"_\""));
  }
  return name;
}

Result<EventTarget> read_target(const Json& args, std::string_view command) {
  const Json* value = find_arg(args, "target");
  // An absent or null target gives a default `EventTarget`, the same one emit uses.
  if (value == nullptr || value->is_null()) return EventTarget{};
  // A bare label means "whatever carries this label".
  if (value->is_string())
    return EventTarget{EventTarget::Kind::kAnyLabel, value->get<std::string>()};
  const std::string_view expected = "a label or {kind, label}";
  // For example, {"kind":5} fails here, while {"kind":"Window"} passes here and fails below for
  // want of a label.
  if (!value->is_object() || !value->contains("kind") || !(*value)["kind"].is_string()) {
    return error(invalid_args_text(command, "target", type_reason(*value, expected)));
  }
  static const std::pair<std::string_view, EventTarget::Kind> kKinds[] = {
      {"Any", EventTarget::Kind::kAny},
      {"AnyLabel", EventTarget::Kind::kAnyLabel},
      {"App", EventTarget::Kind::kApp},
      {"Window", EventTarget::Kind::kWindow},
      {"Webview", EventTarget::Kind::kWebview},
      {"WebviewWindow", EventTarget::Kind::kWebviewWindow},
  };
  const auto& kind = (*value)["kind"].get_ref<const std::string&>();
  for (const auto& [name, k] : kKinds) {
    if (name != kind) continue;
    EventTarget target{k, ""};
    // Any and App ignore a given label: {"kind":"App","label":"x"} yields App with an empty label.
    if (k == EventTarget::Kind::kAny || k == EventTarget::Kind::kApp) return target;
    if (!value->contains("label") || !(*value)["label"].is_string()) {
      return error(
          invalid_args_text(command, "target", "target kind " + kind + " needs a string `label`"));
    }
    target.label = (*value)["label"].get<std::string>();
    return target;
  }
  return error(invalid_args_text(command, "target", "unknown target kind \"" + kind + "\""));
}

bool has_label(const EventTarget& t) {
  return t.kind != EventTarget::Kind::kAny && t.kind != EventTarget::Kind::kApp;
}

// Whether an event sent to `to` reaches a listener registered for `heard`.
bool reaches(const EventTarget& to, const EventTarget& heard) {
  // Kinds other than Any and App are not compared, only labels. So an event emitted to Window
  // "main" reaches a listener registered for WebviewWindow "main" or AnyLabel "main". App reaches
  // only App, and Any reaches everything.
  if (to.kind == EventTarget::Kind::kAny || heard.kind == EventTarget::Kind::kAny) return true;
  if (to.kind == EventTarget::Kind::kApp || heard.kind == EventTarget::Kind::kApp) {
    return to.kind == heard.kind;
  }
  return has_label(to) && has_label(heard) && to.label == heard.label;
}

}  // namespace

// With the replace handler, invalid UTF-8 in a payload string is replaced instead of making dump
// throw.
std::string run_callback_script(std::uint32_t handler, const Json& event) {
  // ASCII-only JSON is a valid script literal whatever the payload holds.
  return std::string("window[\"") + build::kBridgeInternalsGlobal + "\"].runCallback(" +
         std::to_string(handler) + ", " +
         event.dump(-1, ' ', true, Json::error_handler_t::replace) + ");";
}

std::uint32_t EventHub::add(Listener listener) {
  std::lock_guard lock(mutex_);
  forget_pages_before(listener.page);
  const std::uint32_t id = next_event_id_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void EventHub::forget_pages_before(std::uint64_t page) {
  // Page numbers only move forward. Example: with listeners from page 3, one arriving from page 4
  // erases them all. A later add from page 3 is still stored, since only a newer page purges.
  if (page <= newest_page_) return;
  newest_page_ = page;
  std::erase_if(listeners_, [&](const auto& entry) { return entry.second.page < page; });
}

std::optional<Result<Json>> EventHub::handle(std::string_view command, const Json& args,
                                             const context::CallOrigin& origin, AppControl& app) {
  if (command == "listen") {
    auto event = read_event_name(args, command);
    if (!event) return Result<Json>(event.error());
    auto target = read_target(args, command);
    if (!target) return Result<Json>(target.error());
    auto handler = read_integer(args, command, "handler", 0, UINT32_MAX);
    if (!handler) return Result<Json>(handler.error());
    // The answer is the new id, which unlisten's `eventId` must name later.
    return Result<Json>(
        add(Listener{*event, *target, static_cast<std::uint32_t>(*handler), origin.page}));
  }
  if (command == "unlisten") {
    auto event = read_event_name(args, command);
    if (!event) return event.error();
    auto id = read_integer(args, command, "eventId", 0, UINT32_MAX);
    if (!id) return id.error();
    std::lock_guard lock(mutex_);
    // Unlistening twice, or after the listener's page went away, is no fault.
    if (auto it = listeners_.find(static_cast<std::uint32_t>(*id));
        it != listeners_.end() && it->second.event == *event) {
      // The id and the event name must both match; an id paired with another event's name leaves
      // the listener in place.
      listeners_.erase(it);
    }
    return Json(nullptr);
  }
  if (command == "emit" || command == "emit_to") {
    auto event = read_event_name(args, command);
    if (!event) return event.error();
    EventTarget target;
    if (command == "emit_to") {
      if (find_arg(args, "target") == nullptr) {
        return error(
            invalid_args_text(command, "target", "command emit_to missing required key target"));
      }
      auto read = read_target(args, command);
      if (!read) return read.error();
      target = *read;
    }
    const Json* payload = find_arg(args, "payload");
    // A missing payload is sent as null.
    deliver(target, *event, payload != nullptr ? *payload : Json(nullptr), app);
    return Json(nullptr);
  }
  return std::nullopt;
}

Result<Json> EventHub::register_app_listener(const Json& args, const context::CallOrigin& origin) {
  constexpr std::string_view kCommand = "register_listener";
  auto event = read_event_name(args, kCommand);
  if (!event) return event.error();
  auto handler = read_integer(args, kCommand, "handler", 0, UINT32_MAX);
  if (!handler) return handler.error();
  add(Listener{*event, EventTarget{EventTarget::Kind::kApp, ""},
               static_cast<std::uint32_t>(*handler), origin.page});
  return Json(nullptr);
}

Result<Json> EventHub::remove_app_listener(const Json& args) {
  constexpr std::string_view kCommand = "remove_listener";
  auto event = read_event_name(args, kCommand);
  if (!event) return event.error();
  auto handler = read_integer(args, kCommand, "id", 0, UINT32_MAX);
  if (!handler) return handler.error();
  std::lock_guard lock(mutex_);
  // Matches by handler number, not listener id, and only among App listeners. Every match goes, so
  // a handler registered twice for one event is removed both times.
  std::erase_if(listeners_, [&](const auto& entry) {
    const Listener& l = entry.second;
    return l.target.kind == EventTarget::Kind::kApp && l.event == *event &&
           l.handler == static_cast<std::uint32_t>(*handler);
  });
  return Json(nullptr);
}

void EventHub::deliver(const EventTarget& target, std::string_view event, const Json& payload,
                       AppControl& app) {
  std::vector<std::pair<std::uint64_t, std::string>> scripts;
  {
    // Scripts are built under the lock and run after it is released, so the hub stays free while
    // the app evaluates them.
    std::lock_guard lock(mutex_);
    for (const auto& [id, listener] : listeners_) {
      if (listener.event != event || !reaches(target, listener.target)) continue;
      Json message = Json::object();
      message["event"] = listener.event;
      // Each script carries its listener's own id, the one listen answered.
      message["id"] = id;
      message["payload"] = payload;
      scripts.emplace_back(listener.page, run_callback_script(listener.handler, message));
    }
  }
  for (auto& [page, script] : scripts) app.evaluate_script(page, std::move(script));
}

}  // namespace vantrel::framework

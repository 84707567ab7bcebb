/*
 * Carries out the "notification" plugin's commands through a DesktopNotifications service. handle
 * filters known command names and records the application, and run dispatches by name. notify,
 * show and batch validate the options, show them through the service and record each result in
 * shown_, keyed by the page's id, with the service's id beside it. The service's thread reports
 * closes and button presses to on_closed and on_action, which update shown_ and run the page's
 * listeners through emit_locked. mutex_ guards this shared state and is released around calls into
 * the service, because those callbacks take it too.
 */
#include "framework/plugins/notification_plugin.h"

#include <algorithm>
#include <climits>

#include "framework/core_events.h"
#include "framework/plugin_args.h"

namespace vantrel::framework {
namespace {

constexpr std::string_view kGranted = "granted";
// Bounds closed_early_; see on_closed.
constexpr std::size_t kMaxClosedEarly = 64;
constexpr std::string_view kDenied = "denied";

// Notification channels are an Android notion; the desktop has none.
constexpr std::string_view kChannelCommands[] = {"create_channel", "delete_channel",
                                                 "list_channels"};
// Events a page may listen to: a button of a notification was pressed, or a
// notification was shown.
constexpr std::string_view kListenableEvents[] = {"actionPerformed", "notification"};

// The page's options after validation; optional fields left out and fields set to null are treated
// alike.
struct NotificationOptions {
  std::optional<std::int32_t> id;
  std::string title;
  std::string body;
  std::string icon;
  std::optional<std::string> sound;
  bool silent = false;
  std::optional<std::string> action_type;
};

// Only the keys read here are looked at; others are ignored. `title` is required, and a non-null
// `schedule` fails even when every other field is valid.
Result<NotificationOptions> read_options(const Json& options, std::string_view command,
                                         std::string_view key) {
  const auto invalid = [&](std::string reason) {
    return error(invalid_args_text(command, key, reason));
  };
  if (!options.is_object()) return invalid(type_reason(options, "notification options"));
  NotificationOptions out;
  // The range is checked as long long before narrowing, so 2147483648 is rejected rather than
  // wrapped.
  if (const Json* id = find_arg(options, "id"); id != nullptr && !id->is_null()) {
    if (!id->is_number_integer() || id->get<long long>() < INT32_MIN ||
        id->get<long long>() > INT32_MAX) {
      return invalid("`id` must be a 32-bit integer");
    }
    out.id = id->get<std::int32_t>();
  }
  const Json* title = find_arg(options, "title");
  if (title == nullptr || !title->is_string()) return invalid("`title` must be a text");
  out.title = title->get<std::string>();
  // body and icon are optional texts that stay empty when missing or null.
  for (auto [name, field] : {std::pair{"body", &out.body}, {"icon", &out.icon}}) {
    const Json* value = find_arg(options, name);
    if (value == nullptr || value->is_null()) continue;
    if (!value->is_string()) return invalid(std::string("`") + name + "` must be a text");
    *field = value->get<std::string>();
  }
  if (const Json* sound = find_arg(options, "sound"); sound != nullptr && !sound->is_null()) {
    if (!sound->is_string()) return invalid("`sound` must be a text");
    out.sound = sound->get<std::string>();
  }
  if (const Json* silent = find_arg(options, "silent"); silent != nullptr && !silent->is_null()) {
    if (!silent->is_boolean()) return invalid("`silent` must be true or false");
    out.silent = silent->get<bool>();
  }
  if (const Json* type = find_arg(options, "actionTypeId"); type != nullptr && !type->is_null()) {
    if (!type->is_string()) return invalid("`actionTypeId` must be a text");
    out.action_type = type->get<std::string>();
  }
  // Nothing here keeps a notification for later; showing it now would
  // misstate what the page asked for.
  if (const Json* schedule = find_arg(options, "schedule");
      schedule != nullptr && !schedule->is_null()) {
    return error("Scheduled notifications are not supported on this platform");
  }
  return out;
}

// Entries may mix forms, e.g. [3, {"id": 4}] gives [3, 4]. One entry without an integer id in
// range fails the whole list.
Result<std::vector<std::int32_t>> read_ids(const Json& args, std::string_view command) {
  auto list = read_array(args, command, "notifications");
  if (!list) return list.error();
  std::vector<std::int32_t> ids;
  for (const Json& item : **list) {
    // Either a bare id or a notification object carrying one.
    const Json* id = item.is_object() ? find_arg(item, "id") : &item;
    if (id == nullptr || !id->is_number_integer() || id->get<long long>() < INT32_MIN ||
        id->get<long long>() > INT32_MAX) {
      return error(invalid_args_text(command, "notifications", "every entry needs an integer id"));
    }
    ids.push_back(id->get<std::int32_t>());
  }
  return ids;
}

}  // namespace

// The callbacks capture `this` and run on the service's thread. service_ is declared last, so it
// is destroyed first and its thread has stopped before the state they touch goes.
NotificationPlugin::NotificationPlugin(std::unique_ptr<DesktopNotifications> service)
    : service_(std::move(service)) {
  service_->set_events(DesktopNotificationEvents{
      [this](std::uint32_t id) { on_closed(id); },
      [this](std::uint32_t id, const std::string& action) { on_action(id, action); }});
}

// The channel commands are listed so that run answers them as unsupported rather than as not
// found. app_ is written under the lock because the service's thread reads it in emit_locked.
bool NotificationPlugin::handle(const PluginCall& call, const Responder& respond) {
  static constexpr std::string_view kCommands[] = {"batch",
                                                   "cancel",
                                                   "check_permissions",
                                                   "create_channel",
                                                   "delete_channel",
                                                   "get_active",
                                                   "get_pending",
                                                   "is_permission_granted",
                                                   "list_channels",
                                                   "notify",
                                                   "permission_state",
                                                   "register_action_types",
                                                   "register_listener",
                                                   "remove_active",
                                                   "request_permission",
                                                   "show"};
  if (std::find(std::begin(kCommands), std::end(kCommands), call.command) == std::end(kCommands)) {
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    app_ = &call.app;
  }
  respond(run(call));
  return true;
}

Result<Json> NotificationPlugin::run(const PluginCall& call) {
  const std::string_view command = call.command;
  const Json& args = call.args;
  if (std::find(std::begin(kChannelCommands), std::end(kChannelCommands), command) !=
      std::end(kChannelCommands)) {
    return error(unsupported_command_text(command_key("notification", command)));
  }
  // Permission is only whether the service answers now. Each query asks the service again, and
  // request_permission never prompts.
  if (command == "is_permission_granted") return Json(service_->server_name().ok());
  if (command == "request_permission" || command == "permission_state" ||
      command == "check_permissions") {
    return Json(std::string(service_->server_name().ok() ? kGranted : kDenied));
  }
  if (command == "notify" || command == "show") {
    auto options = read_value(args, command, "options");
    if (!options) return options.error();
    return notify(**options, command, call.context);
  }
  if (command == "batch") {
    auto list = read_array(args, command, "notifications");
    if (!list) return list.error();
    for (const Json& options : **list) {
      // Stops at the first failure and returns its error; notifications shown before it stay on
      // screen.
      if (auto shown = notify(options, command, call.context); !shown) return shown;
    }
    return Json(nullptr);
  }
  // Always empty, since read_options rejects every schedule.
  if (command == "get_pending") return Json::array();
  if (command == "cancel") {
    // Only scheduled notifications are pending, and none can be scheduled.
    auto ids = read_ids(args, command);
    if (!ids) return ids.error();
    return Json(nullptr);
  }
  if (command == "get_active") {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    for (const auto& [id, shown] : shown_) {
      list.push_back(Json{{"id", id}, {"title", shown.title}, {"body", shown.body}});
    }
    return list;
  }
  // Ids with no record are skipped. Service ids are gathered under the lock and closed without it.
  // The record is dropped here directly; if the service also signals the close, that report finds
  // no record and only enters closed_early_.
  if (command == "remove_active") {
    auto ids = read_ids(args, command);
    if (!ids) return ids.error();
    std::vector<std::uint32_t> service_ids;
    {
      std::lock_guard lock(mutex_);
      for (std::int32_t id : *ids) {
        if (auto it = shown_.find(id); it != shown_.end())
          service_ids.push_back(it->second.service_id);
      }
    }
    for (std::uint32_t service_id : service_ids) {
      if (auto closed = service_->close(service_id); !closed) return closed.error();
      on_closed(service_id);
    }
    return Json(nullptr);
  }
  // Every type is checked before any is stored, so one bad entry leaves action_types_ unchanged. A
  // repeated type id replaces the earlier buttons, within one call as well as across calls.
  if (command == "register_action_types") {
    auto types = read_array(args, command, "types");
    if (!types) return types.error();
    std::map<std::string, std::vector<ActionButton>> read;
    const auto invalid = [&] {
      return error(invalid_args_text(command, "types",
                                     "every type needs an `id` and `actions` of {id, title}"));
    };
    for (const Json& type : **types) {
      const Json* id = find_arg(type, "id");
      const Json* actions = find_arg(type, "actions");
      if (id == nullptr || !id->is_string() || actions == nullptr || !actions->is_array()) {
        return invalid();
      }
      std::vector<ActionButton> buttons;
      for (const Json& action : *actions) {
        const Json* action_id = find_arg(action, "id");
        const Json* title = find_arg(action, "title");
        if (action_id == nullptr || !action_id->is_string() || title == nullptr ||
            !title->is_string()) {
          return invalid();
        }
        buttons.push_back({action_id->get<std::string>(), title->get<std::string>()});
      }
      read[id->get<std::string>()] = std::move(buttons);
    }
    std::lock_guard lock(mutex_);
    for (auto& [id, buttons] : read) action_types_[id] = std::move(buttons);
    return Json(nullptr);
  }
  if (command == "register_listener") {
    auto event = read_string(args, command, "event");
    if (!event) return event.error();
    if (std::find(std::begin(kListenableEvents), std::end(kListenableEvents), *event) ==
        std::end(kListenableEvents)) {
      return error(
          invalid_args_text(command, "event", "unknown notification event \"" + *event + "\""));
    }
    // Handler ids range from 0 to UINT32_MAX. A page registering the same event twice keeps both
    // listeners.
    auto handler = read_integer(args, command, "handler", 0, UINT32_MAX);
    if (!handler) return handler.error();
    std::lock_guard lock(mutex_);
    // Listeners of a page that has gone can never run again.
    std::erase_if(listeners_, [&](const Listener& l) { return l.page < call.origin.page; });
    listeners_.push_back({*event, static_cast<std::uint32_t>(*handler), call.origin.page});
    return Json(nullptr);
  }
  return error(command_not_found_text(command_key("notification", command)));
}

// The page's id is either the one given or the lowest free id from next_id_ upward. For example,
// with 1 and 2 shown and next_id_ at 1, the loop picks 3 and leaves next_id_ at 4.
Result<Json> NotificationPlugin::notify(const Json& options_json, std::string_view command,
                                        const context::AppContext& context) {
  auto options = read_options(options_json, command, "options");
  if (!options) return options.error();

  DesktopNotification request;
  // Shown as the sender; the desktop file is named by the identifier, so the
  // desktop can group the program's notifications.
  request.app_name = context.config.product_name;
  request.desktop_entry = context.config.identifier;
  request.summary = options->title;
  request.body = options->body;
  request.icon = options->icon;
  request.sound_name = options->sound;
  request.suppress_sound = options->silent;
  std::int32_t id = 0;
  {
    std::lock_guard lock(mutex_);
    if (options->action_type) {
      auto type = action_types_.find(*options->action_type);
      if (type == action_types_.end()) {
        return error("Unknown notification action type \"" + *options->action_type + "\"");
      }
      // The buttons are copied while the lock is held, so a concurrent register_action_types
      // cannot change them mid-copy.
      for (const auto& button : type->second) request.actions.emplace_back(button.id, button.title);
    }
    if (options->id) {
      id = *options->id;
    } else {
      while (shown_.contains(next_id_)) ++next_id_;
      id = next_id_++;
    }
    // A page id that is still on screen is updated in place.
    if (auto it = shown_.find(id); it != shown_.end()) request.replaces_id = it->second.service_id;
  }

  // Not under the lock: the service's thread reports into this state.
  auto service_id = service_->show(request);
  // On failure no record is made, and the automatically chosen id is still used up.
  if (!service_id) return service_id.error();

  std::lock_guard lock(mutex_);
  // The service's thread can report the close between show returning and this lock being taken.
  // Then no record is made and no "notification" event is sent.
  if (auto early = std::find(closed_early_.begin(), closed_early_.end(), *service_id);
      early != closed_early_.end()) {
    closed_early_.erase(early);
    return Json(nullptr);
  }
  Shown shown{id, *service_id, options->title, options->body};
  // A replaced id overwrites its earlier record.
  shown_[id] = shown;
  emit_locked("notification", Json{{"id", id}, {"title", shown.title}, {"body", shown.body}});
  return Json(nullptr);
}

// Does nothing until handle has recorded app_. Scripts are sent while mutex_ is held.
void NotificationPlugin::emit_locked(std::string_view event, const Json& payload) {
  if (app_ == nullptr) return;
  for (const auto& listener : listeners_) {
    if (listener.event != event) continue;
    app_->evaluate_script(listener.page, run_callback_script(listener.handler, payload));
  }
}

// Removes every record with this service id.
void NotificationPlugin::on_closed(std::uint32_t service_id) {
  std::lock_guard lock(mutex_);
  const auto erased = std::erase_if(
      shown_, [&](const auto& entry) { return entry.second.service_id == service_id; });
  // A notification may close before its record exists (see notify). Other
  // unknown ids are not ours; only the latest few are kept.
  if (erased > 0) return;
  closed_early_.push_back(service_id);
  // The oldest entry is dropped first; the 65th unknown id pushes out the first one.
  if (closed_early_.size() > kMaxClosedEarly) closed_early_.pop_front();
}

// Only the first record with this service id raises an event. An action for a notification with no
// record is dropped.
void NotificationPlugin::on_action(std::uint32_t service_id, const std::string& action) {
  std::lock_guard lock(mutex_);
  for (const auto& [id, shown] : shown_) {
    if (shown.service_id != service_id) continue;
    emit_locked(
        "actionPerformed",
        Json{{"actionId", action},
             {"notification", Json{{"id", id}, {"title", shown.title}, {"body", shown.body}}}});
    return;
  }
}

}  // namespace vantrel::framework

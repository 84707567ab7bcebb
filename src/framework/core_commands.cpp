/*
 * Answers the framework's built-in command areas once the router has split a call into area and
 * command. `CoreCommands::handle` refuses unsupported areas and commands first. It passes app,
 * event, path and resources commands to their helpers and answers window and webview getters from
 * one snapshot of the main window per call. Every branch that returns true answers exactly once
 * through `respond`. Returning false leaves the area to the router, which then reports the command
 * as not found. The JSON builders give positions, sizes and monitors one shared shape across all
 * replies.
 */
#include "framework/core_commands.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>

#include "framework/app.h"
#include "framework/core_paths.h"
#include "framework/plugin_args.h"

namespace vantrel::framework {
namespace {

// Areas whose every command needs something this platform or this program
// does not have: no tray icon and no application menus exist, and images
// serve only as their icons.
constexpr std::array<std::string_view, 3> kUnsupportedAreas = {"image", "menu", "tray"};

// Window commands that name mobile platform objects.
constexpr std::array<std::string_view, 2> kUnsupportedWindowCommands = {"activity_name",
                                                                        "scene_identifier"};

Json position_json(const PhysicalPosition& p) { return Json{{"x", p.x}, {"y", p.y}}; }
Json size_json(const PhysicalSize& s) { return Json{{"width", s.width}, {"height", s.height}}; }

// `workArea` nests the same shapes, e.g.
// {"position":{"x":0,"y":0},"size":{"width":1920,"height":1040}}.
Json monitor_json(const MonitorInfo& m) {
  Json out = Json::object();
  out["name"] = m.name;
  out["size"] = size_json(m.size);
  out["position"] = position_json(m.position);
  out["workArea"] = Json{{"position", position_json(m.work_area_position)},
                         {"size", size_json(m.work_area_size)}};
  out["scaleFactor"] = m.scale_factor;
  return out;
}

// An absent index, or one past the list, answers null rather than an error. Example: a primary
// index of 2 with two monitors gives null.
Json monitor_at(const WindowSnapshot& w, std::optional<std::size_t> index) {
  if (!index || *index >= w.monitors.size()) return Json(nullptr);
  return monitor_json(w.monitors[*index]);
}

// Getters name their window by label; the calling window when none is given.
Status check_label(std::string_view command, const Json& args, const std::string& label) {
  // An absent `label` passes. A present one must equal the single window's label, since only the
  // main window is known here. A failed read is passed on unchanged.
  auto asked = read_optional_string(args, command, "label");
  if (!asked) return asked.error();
  if (asked->has_value() && **asked != label) return error("window \"" + **asked + "\" not found");
  return ok_status();
}

Result<Json> app_command(std::string_view command, const PluginCall& call, EventHub& events) {
  const auto& ctx = call.context;
  if (command == "version") return Json(ctx.package_info.version.text());
  if (command == "name") return Json(ctx.config.product_name);
  if (command == "identifier") return Json(ctx.config.identifier);
  if (command == "framework_version") return Json(std::string(kFrameworkVersion));
  // Nothing in this build records how it was packaged.
  if (command == "bundle_type") return Json(nullptr);
  if (command == "supports_multiple_windows") return Json(true);
  // Listener commands share the one `EventHub` that the event area also uses, so app listeners and
  // emitted events meet in the same table.
  if (command == "register_listener") return events.register_app_listener(call.args, call.origin);
  if (command == "remove_listener") return events.remove_app_listener(call.args);
  return error(command_not_found_text(command_key("app", command)));
}

Result<Json> resources_command(std::string_view command, const PluginCall& call) {
  if (command != "close") return error(command_not_found_text(command_key("resources", command)));
  // The id is read within 0..UINT32_MAX, then widened for the table. An id the table does not
  // hold, such as one closed twice, answers the invalid-resource error.
  auto rid = read_integer(call.args, command, "rid", 0, UINT32_MAX);
  if (!rid) return rid.error();
  if (!call.resources.close(static_cast<std::uint64_t>(*rid))) {
    return error(invalid_resource_text(static_cast<std::uint64_t>(*rid)));
  }
  return Json(nullptr);
}

std::string current_directory() {
  std::array<char, PATH_MAX> buffer{};
  // If getcwd fails, for instance when the directory is gone or its path exceeds the buffer, "/"
  // is answered.
  return getcwd(buffer.data(), buffer.size()) != nullptr ? buffer.data() : "/";
}

}  // namespace

std::optional<Result<Json>> window_getter(std::string_view command, const Json& args,
                                          const WindowSnapshot& w) {
  // Only one window exists, so the list holds just its label, and no label check applies.
  if (command == "get_all_windows") return Json::array({w.label});
  using Getter = std::function<Json(const WindowSnapshot&)>;
  // The table is built once, on the first call, and each lookup scans it in order.
  static const std::pair<std::string_view, Getter> kGetters[] = {
      {"title", [](const WindowSnapshot& s) { return Json(s.title); }},
      {"scale_factor", [](const WindowSnapshot& s) { return Json(s.scale_factor); }},
      {"inner_position", [](const WindowSnapshot& s) { return position_json(s.inner_position); }},
      {"outer_position", [](const WindowSnapshot& s) { return position_json(s.outer_position); }},
      {"inner_size", [](const WindowSnapshot& s) { return size_json(s.inner_size); }},
      {"outer_size", [](const WindowSnapshot& s) { return size_json(s.outer_size); }},
      {"is_fullscreen", [](const WindowSnapshot& s) { return Json(s.fullscreen); }},
      {"is_minimized", [](const WindowSnapshot& s) { return Json(s.minimized); }},
      {"is_maximized", [](const WindowSnapshot& s) { return Json(s.maximized); }},
      {"is_focused", [](const WindowSnapshot& s) { return Json(s.focused); }},
      {"is_decorated", [](const WindowSnapshot& s) { return Json(s.decorated); }},
      {"is_resizable", [](const WindowSnapshot& s) { return Json(s.resizable); }},
      {"is_maximizable", [](const WindowSnapshot& s) { return Json(s.maximizable); }},
      {"is_minimizable", [](const WindowSnapshot& s) { return Json(s.minimizable); }},
      {"is_closable", [](const WindowSnapshot& s) { return Json(s.closable); }},
      {"is_visible", [](const WindowSnapshot& s) { return Json(s.visible); }},
      {"is_enabled", [](const WindowSnapshot& s) { return Json(s.enabled); }},
      {"is_always_on_top", [](const WindowSnapshot& s) { return Json(s.always_on_top); }},
      {"theme", [](const WindowSnapshot& s) { return Json(s.theme); }},
      {"current_monitor", [](const WindowSnapshot& s) { return monitor_at(s, s.current_monitor); }},
      {"primary_monitor", [](const WindowSnapshot& s) { return monitor_at(s, s.primary_monitor); }},
      {"cursor_position", [](const WindowSnapshot& s) { return position_json(s.cursor_position); }},
      {"available_monitors",
       [](const WindowSnapshot& s) {
         Json list = Json::array();
         for (const auto& m : s.monitors) list.push_back(monitor_json(m));
         return list;
       }},
  };
  for (const auto& [name, getter] : kGetters) {
    if (name != command) continue;
    // The label is checked only after the name matched, so an unknown command is reported as not
    // found whatever label it carries.
    if (auto label = check_label(command, args, w.label); !label) return label.error();
    return getter(w);
  }
  if (command == "monitor_from_point") {
    auto x = read_number(args, command, "x");
    if (!x) return x.error();
    auto y = read_number(args, command, "y");
    if (!y) return y.error();
    // Each monitor's area is half-open: with a monitor at x 0 and width 1920, x 1919.5 falls
    // inside it and x 1920 does not. Where monitors overlap, the first one in list order wins. No
    // label is checked for this getter.
    for (const auto& m : w.monitors) {
      if (*x >= m.position.x && *x < m.position.x + m.size.width && *y >= m.position.y &&
          *y < m.position.y + m.size.height) {
        return monitor_json(m);
      }
    }
    return Json(nullptr);
  }
  return std::nullopt;
}

std::optional<Result<Json>> webview_getter(std::string_view command, const Json& args,
                                           const WindowSnapshot& w) {
  // The webview carries its window's label, so both fields hold the same value.
  if (command == "get_all_webviews") {
    return Json::array({Json{{"windowLabel", w.label}, {"label", w.label}}});
  }
  if (command == "webview_position" || command == "webview_size") {
    if (auto label = check_label(command, args, w.label); !label) return label.error();
    return command == "webview_position" ? position_json(w.webview_position)
                                         : size_json(w.webview_size);
  }
  return std::nullopt;
}

bool CoreCommands::handle(std::string_view area, const PluginCall& call, const Responder& respond) {
  const std::string_view command = call.command;
  const std::string key = command_key(area, command);
  // Unsupported areas are refused before any of their commands is looked at.
  if (std::find(kUnsupportedAreas.begin(), kUnsupportedAreas.end(), area) !=
      kUnsupportedAreas.end()) {
    respond(error(unsupported_command_text(key)));
    return true;
  }
  if (area == "app") {
    respond(app_command(command, call, events_));
    return true;
  }
  if (area == "event") {
    auto answer = events_.handle(command, call.args, call.origin, call.app);
    respond(answer ? std::move(*answer) : error(command_not_found_text(key)));
    return true;
  }
  if (area == "path") {
    auto answer = handle_path_command(command, call.args, call.context.config.identifier,
                                      current_base_directories(), current_directory());
    respond(answer ? std::move(*answer) : error(command_not_found_text(key)));
    return true;
  }
  if (area == "resources") {
    respond(resources_command(command, call));
    return true;
  }
  if (area == "window" || area == "webview") {
    if (std::find(kUnsupportedWindowCommands.begin(), kUnsupportedWindowCommands.end(), command) !=
        kUnsupportedWindowCommands.end()) {
      respond(error(unsupported_command_text(key)));
      return true;
    }
    if (command == "internal_toggle_maximize") {
      // Compared with the literal "main" rather than a snapshot's label, since no snapshot is
      // taken for this command.
      if (auto label = check_label(command, call.args, "main"); !label) {
        respond(label.error());
        return true;
      }
      auto toggled = call.app.toggle_maximize();
      respond(toggled ? Result<Json>(Json(nullptr)) : Result<Json>(toggled.error()));
      return true;
    }
    // Developer tools are not built into the shipped program.
    if (command == "internal_toggle_devtools") {
      respond(error(unsupported_command_text(key)));
      return true;
    }
    // One snapshot per call, so every field of one answer comes from the same moment. A failure to
    // take it is answered as the error.
    auto window = call.app.window_snapshot();
    if (!window) {
      respond(window.error());
      return true;
    }
    // The window area does not reach the webview getters, nor the reverse; a null result becomes
    // not found.
    auto answer = area == "window" ? window_getter(command, call.args, *window)
                                   : webview_getter(command, call.args, *window);
    respond(answer ? std::move(*answer) : error(command_not_found_text(key)));
    return true;
  }
  // Only areas outside the list above get here.
  return false;
}

}  // namespace vantrel::framework

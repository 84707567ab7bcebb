// The permission manifests that the framework's core areas and its plugins
// publish, and the application's own. Every area declares one allow- and one
// deny-permission per command; only the default sets are ever granted.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "context/access_tables_data.h"

namespace vantrel::context {
namespace {

// One permission area: the name it is registered under, and its commands split into those its
// default set allows and those it only declares.
struct AreaDeclaration {
  // Key of the area's manifest in the map; for core areas it is also the prefix of the
  // "<name>:default" entry in the core default set.
  std::string_view manifest;
  // Commands that the area's default set allows.
  std::initializer_list<std::string_view> granted;
  // Commands the area declares but leaves out of its default set: they stay
  // refused from every page.
  std::initializer_list<std::string_view> withheld;
};

// The core areas, in the order the "core" default set includes them.
const AreaDeclaration kCoreAreas[] = {
    {"core:path",
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
      "is_absolute"},
     {}},
    {"core:event", {"listen", "unlisten", "emit", "emit_to"}, {}},
    {"core:window",
     {"get_all_windows",
      "scale_factor",
      "inner_position",
      "outer_position",
      "inner_size",
      "outer_size",
      "is_fullscreen",
      "is_minimized",
      "is_maximized",
      "is_focused",
      "is_decorated",
      "is_resizable",
      "is_maximizable",
      "is_minimizable",
      "is_closable",
      "is_visible",
      "is_enabled",
      "is_always_on_top",
      "title",
      "current_monitor",
      "primary_monitor",
      "monitor_from_point",
      "available_monitors",
      "cursor_position",
      "theme",
      "activity_name",
      "scene_identifier",
      "internal_toggle_maximize"},
     {"create",
      "close",
      "destroy",
      "minimize",
      "unminimize",
      "maximize",
      "unmaximize",
      "toggle_maximize",
      "show",
      "hide",
      "set_focus",
      "center",
      "request_user_attention",
      "start_dragging",
      "start_resize_dragging",
      "set_title",
      "set_size",
      "set_min_size",
      "set_max_size",
      "set_size_constraints",
      "set_position",
      "set_resizable",
      "set_maximizable",
      "set_minimizable",
      "set_closable",
      "set_enabled",
      "set_decorations",
      "set_shadow",
      "set_effects",
      "set_always_on_top",
      "set_always_on_bottom",
      "set_visible_on_all_workspaces",
      "set_content_protected",
      "set_fullscreen",
      "set_simple_fullscreen",
      "set_focusable",
      "set_skip_taskbar",
      "set_cursor_grab",
      "set_cursor_visible",
      "set_cursor_icon",
      "set_cursor_position",
      "set_ignore_cursor_events",
      "set_icon",
      "set_progress_bar",
      "set_badge_count",
      "set_badge_label",
      "set_overlay_icon",
      "set_title_bar_style",
      "set_theme",
      "set_background_color"}},
    {"core:webview",
     {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"},
     {"create_webview", "create_webview_window", "set_webview_position", "set_webview_size",
      "set_webview_auto_resize", "webview_show", "webview_hide", "set_webview_focus",
      "set_webview_zoom", "print", "reparent", "webview_close", "clear_all_browsing_data",
      "set_webview_background_color"}},
    {"core:app",
     {"version", "name", "framework_version", "identifier", "bundle_type", "register_listener",
      "remove_listener", "supports_multiple_windows"},
     {"app_hide", "app_show", "default_window_icon", "set_app_theme", "set_dock_visibility",
      "fetch_data_store_identifiers", "remove_data_store"}},
    {"core:image", {"new", "from_bytes", "from_path", "rgba", "size"}, {}},
    {"core:resources", {"close"}, {}},
    {"core:menu",
     {"new",
      "append",
      "prepend",
      "insert",
      "remove",
      "remove_at",
      "items",
      "get",
      "popup",
      "create_default",
      "set_as_app_menu",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_as_help_menu_for_nsapp",
      "text",
      "set_text",
      "is_enabled",
      "set_enabled",
      "set_accelerator",
      "is_checked",
      "set_checked",
      "set_icon"},
     {}},
    {"core:tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
      "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
      "set_show_menu_on_left_click"},
     {}},
};

// Plugins have the same shape as core areas but are not referenced by the "core" default set; each
// of them grants every command it lists and withholds none.
const AreaDeclaration kPlugins[] = {
    {"notification",
     {"notify", "request_permission", "is_permission_granted", "register_action_types",
      "register_listener", "cancel", "get_pending", "remove_active", "get_active",
      "check_permissions", "show", "batch", "list_channels", "delete_channel", "create_channel",
      "permission_state"},
     {}},
    {"process", {"exit", "restart"}, {}},
    {"updater", {"check", "download", "install", "download_and_install"}, {}},
};

// Joins verb and command with a hyphen and turns every underscore into a hyphen, for example
// "allow" and "resolve_directory" become "allow-resolve-directory".
std::string permission_name(std::string_view verb, std::string_view command) {
  std::string name = std::string(verb) + "-" + std::string(command);
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

// Every command, granted or withheld, gets an allow-permission naming it in its allow list and a
// deny-permission naming it in its deny list. Only the allow names of granted commands go into the
// "default" set.
PermissionManifest area_manifest(const AreaDeclaration& area) {
  PermissionManifest manifest;
  PermissionSet defaults{"default", {}};
  auto declare = [&](std::string_view command) {
    const std::string allow = permission_name("allow", command);
    const std::string deny = permission_name("deny", command);
    // emplace leaves an existing entry in place, so if a command were listed twice in one area,
    // the first declaration would stay.
    manifest.permissions.emplace(allow, AppPermission{allow, {std::string(command)}, {}});
    manifest.permissions.emplace(deny, AppPermission{deny, {}, {std::string(command)}});
  };
  for (auto command : area.granted) {
    declare(command);
    defaults.permissions.push_back(permission_name("allow", command));
  }
  // Withheld commands get both permissions but stay out of the default set, so nothing granted by
  // default reaches them.
  for (auto command : area.withheld) declare(command);
  manifest.default_set = std::move(defaults);
  return manifest;
}

// Three permissions with allow lists only and no deny lists. default_set is not assigned here,
// unlike in area manifests.
PermissionManifest application_manifest() {
  PermissionManifest manifest;
  auto add = [&](std::string identifier, std::vector<std::string> allow) {
    manifest.permissions.emplace(identifier, AppPermission{identifier, std::move(allow), {}});
  };
  // Permission identifiers use hyphens while the commands they allow keep their underscores.
  add("navigate-app", {"navigate_bundled_path"});
  add("print",
      {"list_printers", "print_raw_spooler", "print_raw_tcp", "print_pdf_silent", "print_page"});
  add("shop-db",
      {"persist_shop_db", "save_shop_db", "append_shop_changes", "load_shop_db", "list_shop_orgs",
       "local_data_dir", "save_native_tokens", "load_native_tokens", "clear_native_tokens"});
  return manifest;
}

}  // namespace

// The map uses std::less<> so that lookups can be made with a string_view without building a
// std::string. The application's manifest is stored under "__app-acl__".
std::map<std::string, PermissionManifest, std::less<>> permission_manifests() {
  std::map<std::string, PermissionManifest, std::less<>> manifests;
  manifests.emplace("__app-acl__", application_manifest());

  // The core manifest declares no permissions of its own; its default set only names each core
  // area's default set, in kCoreAreas order, for example "core:window:default".
  PermissionManifest core;
  PermissionSet core_defaults{"default", {}};
  for (const auto& area : kCoreAreas) {
    core_defaults.permissions.push_back(std::string(area.manifest) + ":default");
    manifests.emplace(std::string(area.manifest), area_manifest(area));
  }
  core.default_set = std::move(core_defaults);
  manifests.emplace("core", std::move(core));

  // Plugins are registered under their bare names, such as "process". emplace would not replace a
  // manifest already stored under the same key.
  for (const auto& plugin : kPlugins) {
    manifests.emplace(std::string(plugin.manifest), area_manifest(plugin));
  }
  return manifests;
}

}  // namespace vantrel::context

/*
 * Builds and consults the command access tables. build_access_tables checks the maker web host,
 * gives every key of a compile-time-checked list the same two grants, and stores them with the
 * permission manifests. check_access decides a call in this order: a matching deny grant refuses,
 * a key missing from the allowed table is refused, and otherwise the call passes only if one of
 * its grants matches both the caller's labels and its origin kind. Remote origins are compared by
 * remote_url_matches.
 */
#include "context/access_tables.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "context/access_tables_data.h"

namespace vantrel::context {

namespace {
// What the default sets of "__app-acl__", "core", "notification", "process"
// and "updater" grant, resolved when the program is built.
constexpr std::array<std::string_view, 129> kKeysInByteOrder = {
    "append_shop_changes",
    "clear_native_tokens",
    "list_printers",
    "list_shop_orgs",
    "load_native_tokens",
    "load_shop_db",
    "local_data_dir",
    "navigate_bundled_path",
    "persist_shop_db",
    "plugin:app|bundle_type",
    "plugin:app|framework_version",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:notification|batch",
    "plugin:notification|cancel",
    "plugin:notification|check_permissions",
    "plugin:notification|create_channel",
    "plugin:notification|delete_channel",
    "plugin:notification|get_active",
    "plugin:notification|get_pending",
    "plugin:notification|is_permission_granted",
    "plugin:notification|list_channels",
    "plugin:notification|notify",
    "plugin:notification|permission_state",
    "plugin:notification|register_action_types",
    "plugin:notification|register_listener",
    "plugin:notification|remove_active",
    "plugin:notification|request_permission",
    "plugin:notification|show",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:process|exit",
    "plugin:process|restart",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|download_and_install",
    "plugin:updater|install",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|theme",
    "plugin:window|title",
    "print_page",
    "print_pdf_silent",
    "print_raw_spooler",
    "print_raw_tcp",
    "save_native_tokens",
    "save_shop_db",
};
// Both assertions run at compile time. A key out of byte order, or a repeated key, stops the build
// instead of being merged silently when the keys become map entries.
static_assert(std::is_sorted(kKeysInByteOrder.begin(), kKeysInByteOrder.end()));
static_assert(std::adjacent_find(kKeysInByteOrder.begin(), kKeysInByteOrder.end()) ==
              kKeysInByteOrder.end());
}  // namespace

// The exported copy of the checked list, which build_access_tables walks to fill the allowed
// table.
const std::array<std::string_view, 129> kAllowedCommandKeys = kKeysInByteOrder;

namespace {

constexpr std::string_view kLocalWindow = "main";

// Case folding covers ASCII only: just 'A'–'Z' are lowered and every other byte must match
// exactly. Because the four-iterator std::equal checks both ends, strings of different lengths
// never compare equal.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Compares whole strings exactly, with no wildcard handling, so an empty pattern list never
// matches.
bool label_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return p == label; });
}

// A grant applies when either the window label or the webview label is listed, and then only to
// its own origin kind. The grants built here list only window "main", so a call from "main" passes
// the label test whatever its webview label. A local grant never admits a remote page, and a
// remote grant never admits a local one.
bool grant_matches(const CommandGrant& grant, const CallOrigin& origin) {
  if (!label_matches(grant.window_patterns, origin.window_label) &&
      !label_matches(grant.webview_patterns, origin.webview_label)) {
    return false;
  }
  if (grant.origin == CommandGrant::Origin::kLocal) return origin.kind == CallOrigin::Kind::kLocal;
  return origin.kind == CallOrigin::Kind::kRemote && remote_url_matches(grant.remote, origin.url);
}

// Only lowercase letters, digits, dots and hyphens are accepted, with no empty labels.
// "shop.example" passes, while "Shop.example", ".shop", "shop..example", "shop.example:8443" and
// "" are refused.
bool is_valid_host(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.back() == '.' ||
      host.find("..") != std::string_view::npos) {
    return false;
  }
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

}  // namespace

// For "save_shop_db" this gives "Command save_shop_db not allowed by ACL". check_access returns
// the same text for every kind of refusal.
std::string acl_refusal_text(std::string_view command_key) {
  return "Command " + std::string(command_key) + " not allowed by ACL";
}

bool remote_url_matches(const RemoteUrlPattern& pattern, std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() < kScheme.size() || !equal_ignoring_case(url.substr(0, kScheme.size()), kScheme)) {
    return false;
  }
  std::string_view authority = url.substr(kScheme.size());
  // The authority ends at the first '/', '?', '#' or backslash. When none of them appears,
  // find_first_of returns npos and the whole remainder is kept.
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  // User name and password are not part of the origin.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  // The pattern's host is a name, so a bracketed address literal never matches
  // it and needs no parsing of its own.
  std::string_view host = authority;
  std::string_view port;
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  // Only the default https port: an explicit ":443" is the same origin.
  if (!port.empty() && port != "443") return false;
  return equal_ignoring_case(host, pattern.host);
}

// The host is checked before anything is built, so a bad host yields an exception and never a
// partial table.
AccessTables build_access_tables(std::string_view maker_web_host) {
  if (!is_valid_host(maker_web_host)) {
    throw std::invalid_argument("invalid maker web host \"" + std::string(maker_web_host) + "\"");
  }
  const std::vector<CommandGrant> grants = {
      CommandGrant{CommandGrant::Origin::kLocal, {}, {std::string(kLocalWindow)}, {}},
      CommandGrant{CommandGrant::Origin::kRemote,
                   RemoteUrlPattern{std::string(maker_web_host)},
                   {std::string(kLocalWindow)},
                   {}},
  };
  AccessTables tables;
  tables.manifests = permission_manifests();
  // The event commands are granted by two default sets and so carry the
  // same pair twice; one copy decides exactly as two would.
  for (auto key : kAllowedCommandKeys) tables.allowed.emplace(std::string(key), grants);
  tables.has_app_manifest = true;
  return tables;
}

std::optional<std::string> check_access(const AccessTables& tables, std::string_view command_key,
                                        const CallOrigin& origin) {
  // Bare-named commands skip the check only when the application declares no manifest, and plugin
  // commands are always checked. build_access_tables sets the flag, so tables built there never
  // take this path.
  if (!tables.has_app_manifest && !command_key.starts_with("plugin:")) return std::nullopt;
  // Deny wins over allow: a matching deny grant refuses the call even when an allow grant would
  // also match.
  if (auto denied = tables.denied.find(command_key); denied != tables.denied.end()) {
    for (const auto& grant : denied->second) {
      if (grant_matches(grant, origin)) return acl_refusal_text(command_key);
    }
  }
  auto allowed = tables.allowed.find(command_key);
  // A command with no allowed entry is refused, not passed through.
  if (allowed == tables.allowed.end()) return acl_refusal_text(command_key);
  for (const auto& grant : allowed->second) {
    if (grant_matches(grant, origin)) return std::nullopt;
  }
  return acl_refusal_text(command_key);
}

}  // namespace vantrel::context

// Which window and which page origin may call which command. Carried as data
// in the application context and consulted before any command runs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::context {

// Where a call comes from, as the browser engine knows it (never as the page
// claims it).
struct CallOrigin {
  enum class Kind { kLocal, kRemote };
  Kind kind = Kind::kLocal;
  // The page's URL as the engine committed it.
  std::string url;
  std::string window_label;
  std::string webview_label;
  // Counts the documents committed in the calling webview; a callback that a
  // page registered is only ever run in that same document.
  std::uint64_t page = 0;
};

// One permission of a manifest: the commands it allows or denies, named
// without the "plugin:<area>|" prefix.
struct AppPermission {
  std::string identifier;
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct PermissionSet {
  std::string identifier;
  // Permission identifiers; a reference to another manifest's set is written
  // "<manifest>:<set>".
  std::vector<std::string> permissions;
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, AppPermission, std::less<>> permissions;
};

// "https://<host>" with the default port; any path, query or fragment.
struct RemoteUrlPattern {
  std::string host;
};

struct CommandGrant {
  enum class Origin { kLocal, kRemote };
  Origin origin = Origin::kLocal;
  RemoteUrlPattern remote;  // remote grants only
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;

  friend bool operator==(const CommandGrant&, const CommandGrant&) = default;
};

inline bool operator==(const RemoteUrlPattern& a, const RemoteUrlPattern& b) {
  return a.host == b.host;
}

using CommandGrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct AccessTables {
  std::map<std::string, PermissionManifest, std::less<>> manifests;
  // Command key -> grants; ordered by key in byte order.
  CommandGrantTable allowed;
  CommandGrantTable denied;
  // The application declares permissions of its own, so its bare-named
  // commands are checked like every plugin command.
  bool has_app_manifest = true;
};

// The refusal text when no grant admits the call; nothing otherwise.
std::optional<std::string> check_access(const AccessTables& tables, std::string_view command_key,
                                        const CallOrigin& origin);

// "Command {} not allowed by ACL"
std::string acl_refusal_text(std::string_view command_key);

// Whether `url` (as the engine committed it) is a page of the pattern's origin.
bool remote_url_matches(const RemoteUrlPattern& pattern, std::string_view url);

}  // namespace vantrel::context

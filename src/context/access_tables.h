// Which window and which page origin may call which command. Carried as data
// in the application context and consulted before any command runs.
#pragma once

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
  // For remote pages: the page's URL as the engine committed it.
  std::string url;
  std::string window_label;
};

struct CommandGrant {
  enum class Origin { kLocal, kRemote };
  Origin origin = Origin::kLocal;
  // For remote grants: "https://<host>" (default port, any path/query/fragment).
  std::string remote_pattern;
  std::vector<std::string> window_patterns;
};

struct AccessTables {
  // Command key -> grants; ordered by key in byte order.
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
};

// The refusal text when no grant admits the call; nothing otherwise.
std::optional<std::string> check_access(const AccessTables& tables, std::string_view command_key,
                                        const CallOrigin& origin);

}  // namespace vantrel::context

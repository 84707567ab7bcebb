#include "context/access_tables.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "context/access_tables_data.h"

namespace vantrel::context {
namespace {

constexpr std::array<std::string_view, 13> kApplicationCommands = {
    "clear_native_tokens", "list_printers",      "list_shop_orgs",    "load_native_tokens",
    "load_shop_db",        "local_data_dir",     "navigate_bundled_path", "persist_shop_db",
    "print_pdf_silent",    "print_raw_spooler",  "print_raw_tcp",     "save_native_tokens",
    "save_shop_db",
};

// "https://host" with the default port: any path, query or fragment matches.
bool remote_url_matches(std::string_view pattern, std::string_view url) {
  if (url.substr(0, pattern.size()) != pattern) return false;
  if (url.size() == pattern.size()) return true;
  const char next = url[pattern.size()];
  return next == '/' || next == '?' || next == '#';
}

bool window_matches(const CommandGrant& grant, std::string_view label) {
  return std::any_of(grant.window_patterns.begin(), grant.window_patterns.end(),
                     [&](const std::string& p) { return p == label; });
}

bool grant_matches(const CommandGrant& grant, const CallOrigin& origin) {
  if (!window_matches(grant, origin.window_label)) return false;
  if (grant.origin == CommandGrant::Origin::kLocal) return origin.kind == CallOrigin::Kind::kLocal;
  return origin.kind == CallOrigin::Kind::kRemote &&
         remote_url_matches(grant.remote_pattern, origin.url);
}

}  // namespace

AccessTables build_access_tables(std::string_view maker_web_host) {
  const bool host_ok =
      !maker_web_host.empty() &&
      std::all_of(maker_web_host.begin(), maker_web_host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
      });
  if (!host_ok) {
    throw std::invalid_argument("invalid maker web host \"" + std::string(maker_web_host) + "\"");
  }
  const std::vector<CommandGrant> grants = {
      CommandGrant{CommandGrant::Origin::kLocal, "", {"main"}},
      CommandGrant{CommandGrant::Origin::kRemote, "https://" + std::string(maker_web_host), {"main"}},
  };
  AccessTables tables;
  for (auto key : kApplicationCommands) tables.allowed.emplace(std::string(key), grants);
  return tables;
}

std::optional<std::string> check_access(const AccessTables& tables, std::string_view command_key,
                                        const CallOrigin& origin) {
  std::string refusal = "Command " + std::string(command_key) + " not allowed by ACL";
  if (auto denied = tables.denied.find(command_key); denied != tables.denied.end()) {
    for (const auto& grant : denied->second) {
      if (grant_matches(grant, origin)) return refusal;
    }
  }
  auto allowed = tables.allowed.find(command_key);
  if (allowed == tables.allowed.end()) return refusal;
  for (const auto& grant : allowed->second) {
    if (grant_matches(grant, origin)) return std::nullopt;
  }
  return refusal;
}

}  // namespace vantrel::context

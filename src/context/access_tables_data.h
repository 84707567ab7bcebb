#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "context/access_tables.h"

namespace vantrel::context {

// The keys of the allowed-command table, in byte order.
extern const std::array<std::string_view, 129> kAllowedCommandKeys;

// The permission manifests of the application, the framework's core areas and
// the three plugins, by name.
std::map<std::string, PermissionManifest, std::less<>> permission_manifests();

// The access tables: the manifests, and the allowed-command table with its two
// grants per key (embedded pages in window "main"; pages of
// https://<maker_web_host> in window "main").
// Throws std::invalid_argument when the host does not form a valid pattern.
AccessTables build_access_tables(std::string_view maker_web_host);

}  // namespace vantrel::context

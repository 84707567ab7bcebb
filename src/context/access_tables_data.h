#pragma once

#include <string_view>

#include "context/access_tables.h"

namespace vantrel::context {

// The allowed-command table with its two grants per key (embedded pages in
// window "main"; pages of https://<maker_web_host> in window "main").
// Throws std::invalid_argument when the host does not form a valid pattern.
AccessTables build_access_tables(std::string_view maker_web_host);

}  // namespace vantrel::context

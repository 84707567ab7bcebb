// Answers the webview's requests for embedded pages from the compiled-in
// asset table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/page_assets.h"

namespace vantrel::framework {

struct PageResponse {
  std::string key;  // the asset key that was served
  std::vector<std::uint8_t> body;
  std::string media_type;
  // Set on HTML pages only.
  std::optional<std::string> content_security_policy;
};

// Finds the asset for a request path (the URL's path, query and fragment, as
// the webview asked), falling back to "/index.html"; nothing only when the
// table has no "/index.html" either.
std::optional<PageResponse> serve_page(const context::PageAssets& assets,
                                       std::string_view base_policy, std::string_view request_path);

// The media type served for an asset key, by extension.
std::string media_type_for(std::string_view key);

// The policy with the given hash sources added to its script-src (and
// style-src) directive.
std::string policy_with_hashes(std::string_view base_policy,
                               const std::vector<context::ScriptHash>& hashes);

}  // namespace vantrel::framework

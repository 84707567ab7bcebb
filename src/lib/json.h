#pragma once

// Ordered so that replies keep their keys in the order they are written
// ({"name":...,"is_default":...} is part of the page contract).
#include <nlohmann/json.hpp>

namespace vantrel {
using Json = nlohmann::ordered_json;
}  // namespace vantrel

#pragma once

#include <string>
#include <string_view>

namespace vantrel {

bool is_valid_utf8(std::string_view bytes);
// Invalid sequences become U+FFFD, so any path can be handed to the page.
std::string lossy_utf8(std::string_view bytes);

}  // namespace vantrel

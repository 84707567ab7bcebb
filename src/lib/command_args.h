// Reading a command's arguments from the call's JSON object, with the texts
// the pages see when an argument is missing or of the wrong type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.h"
#include "lib/result.h"

namespace vantrel {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view reason);

// A JSON string (null does not count).
Result<std::string> read_string_arg(const Json& args, std::string_view command,
                                    std::string_view key);
// A JSON string, or nothing when the key is absent or null.
Result<std::optional<std::string>> read_optional_string_arg(const Json& args,
                                                            std::string_view command,
                                                            std::string_view key);
// A JSON integer from 0 to 65535.
Result<std::uint16_t> read_port_arg(const Json& args, std::string_view command,
                                    std::string_view key);

}  // namespace vantrel

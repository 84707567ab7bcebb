// Reading a command's arguments from the call's JSON object, with the texts
// the pages see when an argument is missing or of the wrong type. The
// application's commands and the framework's plugins share them, so a page
// sees one form for every bad argument.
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
// The invalid-args text whose reason is "command {command} missing required key {key}".
std::string missing_key_text(std::string_view command, std::string_view key);
// "invalid type: {what arrived}, expected {expected}"
std::string type_reason(const Json& value, std::string_view expected);

// The value under `key`, or null when the key is absent (or `args` is no object).
const Json* find_arg(const Json& args, std::string_view key);

// A JSON string (null does not count).
Result<std::string> read_string_arg(const Json& args, std::string_view command,
                                    std::string_view key);
// The same string, moved out of `args` instead of copied (for large values).
Result<std::string> take_string_arg(Json& args, std::string_view command, std::string_view key);
// A JSON string, or nothing when the key is absent or null.
Result<std::optional<std::string>> read_optional_string_arg(const Json& args,
                                                            std::string_view command,
                                                            std::string_view key);
// A JSON integer within [min, max].
Result<std::int64_t> read_integer_arg(const Json& args, std::string_view command,
                                      std::string_view key, std::int64_t min, std::int64_t max);
// A JSON integer from 0 to 65535.
Result<std::uint16_t> read_port_arg(const Json& args, std::string_view command,
                                    std::string_view key);
// A JSON number (integer or not).
Result<double> read_number_arg(const Json& args, std::string_view command, std::string_view key);
// A present value of any type (absent or null is an error).
Result<const Json*> read_value_arg(const Json& args, std::string_view command,
                                   std::string_view key);
// A JSON array.
Result<const Json*> read_array_arg(const Json& args, std::string_view command,
                                   std::string_view key);

}  // namespace vantrel

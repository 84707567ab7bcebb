// Reading a framework or plugin command's arguments from the call's JSON
// object. The texts follow the application's own commands, so a page sees one
// form for every bad argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.h"
#include "lib/result.h"

namespace vantrel::framework {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view reason);
// "invalid type: {what arrived}, expected {expected}"
std::string type_reason(const Json& value, std::string_view expected);

// The value under `key`, or null when the key is absent (or `args` is no object).
const Json* find_arg(const Json& args, std::string_view key);

// A JSON string (null does not count).
Result<std::string> read_string(const Json& args, std::string_view command, std::string_view key);
// A JSON string, or nothing when the key is absent or null.
Result<std::optional<std::string>> read_optional_string(const Json& args, std::string_view command,
                                                        std::string_view key);
// A JSON integer within [min, max].
Result<std::int64_t> read_integer(const Json& args, std::string_view command, std::string_view key,
                                  std::int64_t min, std::int64_t max);
// A JSON number (integer or not).
Result<double> read_number(const Json& args, std::string_view command, std::string_view key);
// A present value of any type (absent or null is an error).
Result<const Json*> read_value(const Json& args, std::string_view command, std::string_view key);
// A JSON array.
Result<const Json*> read_array(const Json& args, std::string_view command, std::string_view key);

}  // namespace vantrel::framework

/*
 * Reads typed values out of a command's JSON arguments and builds the error texts for the ones
 * that are bad. Each reader looks the key up through find_arg and checks its JSON type. A failure
 * returns an error whose reason, from type_reason or missing_key_text, is wrapped by
 * invalid_args_text, so every bad argument reads "invalid args `key` for command `cmd`: reason".
 * read_port_arg narrows read_integer_arg, and take_string_arg falls back to read_string_arg only
 * to produce the same error.
 */
#include "lib/command_args.h"

#include <utility>

namespace vantrel {

// The missing-key reason goes inside the same frame, so command and key appear twice: "invalid
// args `path` for command `x`: command x missing required key path".
std::string missing_key_text(std::string_view command, std::string_view key) {
  return invalid_args_text(
      command, key,
      "command " + std::string(command) + " missing required key " + std::string(key));
}

std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

// Scalars are shown with their dumped value; strings keep their quotes and escapes, and the
// replace handler substitutes bytes that are not UTF-8 instead of throwing.
std::string type_reason(const Json& value, std::string_view expected) {
  std::string found;
  switch (value.type()) {
    case Json::value_t::null:
      found = "null";
      break;
    case Json::value_t::boolean:
      found = "boolean `" + value.dump() + "`";
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      found = "integer `" + value.dump() + "`";
      break;
    case Json::value_t::number_float:
      found = "floating point `" + value.dump() + "`";
      break;
    case Json::value_t::string:
      found = "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
      break;
    case Json::value_t::array:
      found = "sequence";
      break;
    case Json::value_t::object:
      found = "map";
      break;
    default:
      found = "unsupported value";
      break;
  }
  return "invalid type: " + found + ", expected " + std::string(expected);
}

const Json* find_arg(const Json& args, std::string_view key) {
  // A non-object `args` (an array, a string, null) makes every key count as absent.
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

Result<std::string> read_string_arg(const Json& args, std::string_view command,
                                    std::string_view key) {
  const Json* value = find_arg(args, key);
  if (value == nullptr) return error(missing_key_text(command, key));
  // Null fails here as a wrong type ("invalid type: null, expected a string"), not as a missing
  // key.
  if (!value->is_string()) {
    return error(invalid_args_text(command, key, type_reason(*value, "a string")));
  }
  return value->get<std::string>();
}

Result<std::string> take_string_arg(Json& args, std::string_view command, std::string_view key) {
  if (args.is_object()) {
    // The string is moved only when it is present and of string type, leaving the moved-from
    // string in `args`; every other case goes to read_string_arg for its error text.
    if (auto it = args.find(key); it != args.end() && it->is_string()) {
      return std::move(it->get_ref<std::string&>());
    }
  }
  return read_string_arg(args, command, key);
}

Result<std::optional<std::string>> read_optional_string_arg(const Json& args,
                                                            std::string_view command,
                                                            std::string_view key) {
  const Json* value = find_arg(args, key);
  // Absent and null both give an empty optional; only a present non-string value is an error.
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) {
    return error(invalid_args_text(command, key, type_reason(*value, "a string")));
  }
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::int64_t> read_integer_arg(const Json& args, std::string_view command,
                                      std::string_view key, std::int64_t min, std::int64_t max) {
  const Json* value = find_arg(args, key);
  if (value == nullptr) return error(missing_key_text(command, key));
  const std::string expected =
      "an integer from " + std::to_string(min) + " to " + std::to_string(max);
  // A non-negative JSON integer is held as unsigned, so it is compared with `max` unsigned and a
  // value above INT64_MAX cannot wrap negative. For a port, 70000 fails and gets "invalid value:
  // integer `70000`, expected an integer from 0 to 65535"; 3.0 gets "invalid type: floating point
  // `3.0`".
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    if (max >= 0 && n <= static_cast<std::uint64_t>(max)) return static_cast<std::int64_t>(n);
  } else if (value->is_number_integer()) {
    const auto n = value->get<std::int64_t>();
    if (n >= min && n <= max) return n;
  } else {
    return error(invalid_args_text(command, key, type_reason(*value, expected)));
  }
  return error(invalid_args_text(
      command, key, "invalid value: integer `" + value->dump() + "`, expected " + expected));
}

Result<double> read_number_arg(const Json& args, std::string_view command, std::string_view key) {
  const Json* value = find_arg(args, key);
  if (value == nullptr) return error(missing_key_text(command, key));
  // Integers pass as well and are converted to double.
  if (!value->is_number()) {
    return error(invalid_args_text(command, key, type_reason(*value, "a number")));
  }
  return value->get<double>();
}

Result<const Json*> read_value_arg(const Json& args, std::string_view command,
                                   std::string_view key) {
  const Json* value = find_arg(args, key);
  // Unlike the string readers, null counts as missing here and gets the missing-key text.
  if (value == nullptr || value->is_null()) return error(missing_key_text(command, key));
  return value;
}

Result<const Json*> read_array_arg(const Json& args, std::string_view command,
                                   std::string_view key) {
  const Json* value = find_arg(args, key);
  if (value == nullptr) return error(missing_key_text(command, key));
  if (!value->is_array()) {
    return error(invalid_args_text(command, key, type_reason(*value, "a sequence")));
  }
  return value;
}

Result<std::uint16_t> read_port_arg(const Json& args, std::string_view command,
                                    std::string_view key) {
  // The 0 to 65535 bound makes the narrowing cast below exact.
  auto port = read_integer_arg(args, command, key, 0, 65535);
  if (!port) return port.error();
  return static_cast<std::uint16_t>(*port);
}

}  // namespace vantrel

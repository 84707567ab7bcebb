#include "lib/command_args.h"

namespace vantrel {
namespace {

std::string missing_key_reason(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

// "invalid type: integer `5`, expected a string": names what arrived, so a
// developer can see at once which side is wrong.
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
      found = "string " + value.dump();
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
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

Result<std::string> read_string_arg(const Json& args, std::string_view command,
                                    std::string_view key) {
  const Json* value = find_arg(args, key);
  if (value == nullptr)
    return error(invalid_args_text(command, key, missing_key_reason(command, key)));
  if (!value->is_string())
    return error(invalid_args_text(command, key, type_reason(*value, "a string")));
  return value->get<std::string>();
}

Result<std::optional<std::string>> read_optional_string_arg(const Json& args,
                                                            std::string_view command,
                                                            std::string_view key) {
  const Json* value = find_arg(args, key);
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string())
    return error(invalid_args_text(command, key, type_reason(*value, "a string")));
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::uint16_t> read_port_arg(const Json& args, std::string_view command,
                                    std::string_view key) {
  const Json* value = find_arg(args, key);
  if (value == nullptr)
    return error(invalid_args_text(command, key, missing_key_reason(command, key)));
  constexpr std::string_view kExpected = "an integer from 0 to 65535";
  if (value->is_number_unsigned()) {
    auto n = value->get<std::uint64_t>();
    if (n <= 65535) return static_cast<std::uint16_t>(n);
  } else if (value->is_number_integer()) {
    auto n = value->get<std::int64_t>();
    if (n >= 0 && n <= 65535) return static_cast<std::uint16_t>(n);
  }
  if (value->is_number_integer() || value->is_number_unsigned()) {
    return error(invalid_args_text(
        command, key,
        "invalid value: integer `" + value->dump() + "`, expected " + std::string(kExpected)));
  }
  return error(invalid_args_text(command, key, type_reason(*value, kExpected)));
}

}  // namespace vantrel

// The framework's and plugins' commands read their arguments with the same
// readers (and texts) as the application's own commands.
#pragma once

#include "lib/command_args.h"

namespace vantrel::framework {

using vantrel::find_arg;
using vantrel::invalid_args_text;
using vantrel::type_reason;

inline constexpr auto read_string = &vantrel::read_string_arg;
inline constexpr auto read_optional_string = &vantrel::read_optional_string_arg;
inline constexpr auto read_integer = &vantrel::read_integer_arg;
inline constexpr auto read_number = &vantrel::read_number_arg;
inline constexpr auto read_value = &vantrel::read_value_arg;
inline constexpr auto read_array = &vantrel::read_array_arg;

}  // namespace vantrel::framework

// The application's one handler for its own native commands.
#pragma once

#include <functional>
#include <string_view>

#include "lib/command_context.h"
#include "lib/json.h"
#include "lib/result.h"

namespace vantrel {

// One-shot: called exactly once for every handled call.
using Responder = std::function<void(Result<Json>)>;

// Picks the command by its exact name, runs it to completion and answers
// through `respond`. Returns false, answering nothing, for a name that is not
// one of the application's commands (the framework then rejects the call).
bool invoke_handler(std::string_view command, Json args, CommandContext& ctx,
                    const Responder& respond);

// Whether `command` names one of the application's commands.
bool is_application_command(std::string_view command);

}  // namespace vantrel

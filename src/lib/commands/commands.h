// The bodies of the application's native commands. Each reads its own
// arguments (in the documented order) and answers a JSON value or one text.
#pragma once

#include "lib/command_context.h"
#include "lib/json.h"
#include "lib/result.h"

namespace vantrel::commands {

using CommandBody = Result<Json> (*)(const Json& args, CommandContext& ctx);

// Data folder.
Result<Json> local_data_dir(const Json& args, CommandContext& ctx);
Result<Json> list_shop_orgs(const Json& args, CommandContext& ctx);

}  // namespace vantrel::commands

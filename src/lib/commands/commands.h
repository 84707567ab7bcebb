// The bodies of the application's native commands. Each reads its own
// arguments (in the documented order) and answers a JSON value or one text.
#pragma once

#include "lib/command_context.h"
#include "lib/json.h"
#include "lib/result.h"

namespace vantrel::commands {

using CommandBody = Result<Json> (*)(const Json& args, CommandContext& ctx);
// For commands that carry large values: the body owns the arguments and
// takes its strings out of them instead of copying.
using OwningCommandBody = Result<Json> (*)(Json args, CommandContext& ctx);

// Data folder.
Result<Json> local_data_dir(const Json& args, CommandContext& ctx);
Result<Json> list_shop_orgs(const Json& args, CommandContext& ctx);

// Shop snapshot store.
Result<Json> persist_shop_db(const Json& args, CommandContext& ctx);
Result<Json> save_shop_db(Json args, CommandContext& ctx);
// A change set laid beside the snapshot (PathReply, as save_shop_db); when
// the journal has grown enough it is folded after the answer.
Result<Json> append_shop_changes(Json args, CommandContext& ctx);
Result<Json> load_shop_db(const Json& args, CommandContext& ctx);

// Session token file.
Result<Json> save_native_tokens(const Json& args, CommandContext& ctx);
Result<Json> load_native_tokens(const Json& args, CommandContext& ctx);
Result<Json> clear_native_tokens(const Json& args, CommandContext& ctx);

// Printing.
Result<Json> print_pdf_silent(const Json& args, CommandContext& ctx);
Result<Json> print_raw_spooler(const Json& args, CommandContext& ctx);
Result<Json> print_raw_tcp(const Json& args, CommandContext& ctx);
Result<Json> list_printers(const Json& args, CommandContext& ctx);
// What the main window shows, or a given HTML document, through the system
// print dialog.
Result<Json> print_page(const Json& args, CommandContext& ctx);

// Navigation between built-in pages.
Result<Json> navigate_bundled_path(const Json& args, CommandContext& ctx);

}  // namespace vantrel::commands

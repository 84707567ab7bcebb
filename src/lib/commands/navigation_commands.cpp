/*
 * Reads the "path" string and passes it, with the main window pointer that may be null, to
 * navigate_to_bundled_path; success answers JSON null, and any failure returns that call's error.
 */
#include "lib/command_args.h"
#include "lib/commands/commands.h"
#include "lib/navigation.h"

namespace vantrel::commands {

Result<Json> navigate_bundled_path(const Json& args, CommandContext& ctx) {
  auto path = read_string_arg(args, "navigate_bundled_path", "path");
  if (!path) return path.error();
  if (auto navigated = navigate_to_bundled_path(ctx.main_window, *path); !navigated) {
    return navigated.error();
  }
  return Json(nullptr);
}

}  // namespace vantrel::commands

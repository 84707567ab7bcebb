#include "lib/invoke_handler.h"

#include <array>
#include <utility>

#include "lib/commands/commands.h"

namespace vantrel {
namespace {

struct CommandEntry {
  std::string_view name;
  commands::CommandBody body;
};

// Matched exactly: whole string, case-sensitive, no trimming.
constexpr std::array kCommands = {
    CommandEntry{"local_data_dir", &commands::local_data_dir},
    CommandEntry{"list_shop_orgs", &commands::list_shop_orgs},
};

const CommandEntry* find_command(std::string_view name) {
  for (const auto& entry : kCommands) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace

bool is_application_command(std::string_view command) { return find_command(command) != nullptr; }

bool invoke_handler(std::string_view command, const Json& args, CommandContext& ctx,
                    const Responder& respond) {
  const CommandEntry* entry = find_command(command);
  if (entry == nullptr) return false;
  respond(entry->body(args, ctx));
  return true;
}

}  // namespace vantrel

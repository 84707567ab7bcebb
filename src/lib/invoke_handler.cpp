/*
 * Routes a native command call, by its exact name, to one body in a fixed table, runs it and
 * passes its reply to the responder. A table entry holds either a body that reads the arguments or
 * one that takes them over, and the visit picks the matching call form. Once the reply is sent,
 * any work the body left in the context's after_reply runs once and is cleared. An unknown name
 * returns false and the responder is never called.
 */
#include "lib/invoke_handler.h"

#include <array>
#include <type_traits>
#include <utility>
#include <variant>

#include "lib/commands/commands.h"

namespace vantrel {
namespace {

// Pairs a command name with its body; the variant lets a body either borrow the arguments or
// receive them by value.
struct CommandEntry {
  std::string_view name;
  std::variant<commands::CommandBody, commands::OwningCommandBody> body;
};

// Matched exactly: whole string, case-sensitive, no trimming.
constexpr std::array kCommands = {
    CommandEntry{"local_data_dir", &commands::local_data_dir},
    CommandEntry{"list_shop_orgs", &commands::list_shop_orgs},
    CommandEntry{"persist_shop_db", &commands::persist_shop_db},
    CommandEntry{"save_shop_db", &commands::save_shop_db},
    CommandEntry{"append_shop_changes", &commands::append_shop_changes},
    CommandEntry{"load_shop_db", &commands::load_shop_db},
    CommandEntry{"save_native_tokens", &commands::save_native_tokens},
    CommandEntry{"load_native_tokens", &commands::load_native_tokens},
    CommandEntry{"clear_native_tokens", &commands::clear_native_tokens},
    CommandEntry{"print_pdf_silent", &commands::print_pdf_silent},
    CommandEntry{"print_raw_spooler", &commands::print_raw_spooler},
    CommandEntry{"print_raw_tcp", &commands::print_raw_tcp},
    CommandEntry{"list_printers", &commands::list_printers},
    CommandEntry{"print_page", &commands::print_page},
    CommandEntry{"navigate_bundled_path", &commands::navigate_bundled_path},
};

// Linear scan in table order, so the first entry with an equal name wins. The pointer refers into
// the static table and stays valid for the life of the process.
const CommandEntry* find_command(std::string_view name) {
  for (const auto& entry : kCommands) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace

// Uses the same lookup as invoke_handler, so both always agree on which names are handled.
bool is_application_command(std::string_view command) { return find_command(command) != nullptr; }

bool invoke_handler(std::string_view command, Json args, CommandContext& ctx,
                    const Responder& respond) {
  const CommandEntry* entry = find_command(command);
  if (entry == nullptr) return false;
  // The arguments were handed over whole; a body that owns them may take
  // large strings out instead of copying them.
  auto reply = std::visit(
      [&](auto body) {
        // The branch is chosen at compile time for each alternative, so `args` is moved only into
        // a body that owns it.
        if constexpr (std::is_same_v<decltype(body), commands::OwningCommandBody>) {
          return body(std::move(args), ctx);
        } else {
          return body(args, ctx);
        }
      },
      entry->body);
  // The reply goes out before after_reply runs, so deferred work never delays the answer.
  // std::exchange clears the slot before the call, so the work cannot run twice.
  respond(std::move(reply));
  // Work a command left for after its answer.
  if (ctx.after_reply) std::exchange(ctx.after_reply, nullptr)();
  return true;
}

}  // namespace vantrel

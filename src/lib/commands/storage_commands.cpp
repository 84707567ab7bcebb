#include <cstdio>
#include <filesystem>

#include "lib/background_work.h"
#include "lib/command_args.h"
#include "lib/commands/commands.h"
#include "lib/utf8.h"
#include "storage/shop_store.h"
#include "storage/snapshot_merge.h"
#include "storage/token_file.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vantrel::commands {
namespace {

// A change set this large is a bulk save (a first sign-in's pull), not a bill.
constexpr std::size_t kBulkChangeSetBytes = std::size_t{1} << 20;

// Parsing a bulk change set or folding the whole shop frees many small
// blocks that the allocator would otherwise keep for the rest of a session
// that lasts all day (at a large shop, hundreds of megabytes): they are
// handed back to the system.
void release_freed_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// PathReply: {"path":"..."}; the page gets any path, so bytes that are not
// UTF-8 are replaced rather than refused.
Json respond_with_path(const std::filesystem::path& path) {
  Json reply = Json::object();
  reply["path"] = lossy_utf8(path.native());
  return reply;
}

}  // namespace

Result<Json> persist_shop_db(const Json& args, CommandContext& ctx) {
  auto org_id = read_string_arg(args, "persist_shop_db", "orgId");
  if (!org_id) return org_id.error();
  auto path = storage::persist_shop_db(ctx.services.folders, *org_id);
  if (!path) return path.error();
  return respond_with_path(*path);
}

Result<Json> save_shop_db(Json args, CommandContext& ctx) {
  auto org_id = read_string_arg(args, "save_shop_db", "orgId");
  if (!org_id) return org_id.error();
  // Snapshots run to tens of megabytes: the text is taken, not copied.
  auto data_base64 = take_string_arg(args, "save_shop_db", "dataBase64");
  if (!data_base64) return data_base64.error();
  auto path = storage::save_shop_db(ctx.services.folders, ctx.services.data_protection, *org_id,
                                    std::move(*data_base64));
  if (!path) return path.error();
  return respond_with_path(*path);
}

Result<Json> append_shop_changes(Json args, CommandContext& ctx) {
  auto org_id = read_string_arg(args, "append_shop_changes", "orgId");
  if (!org_id) return org_id.error();
  auto data_base64 = take_string_arg(args, "append_shop_changes", "dataBase64");
  if (!data_base64) return data_base64.error();
  const bool bulk = data_base64->size() > kBulkChangeSetBytes;
  auto appended = storage::append_shop_changes(ctx.services.folders, ctx.services.data_protection,
                                               *org_id, std::move(*data_base64));
  if (bulk) release_freed_memory();
  if (!appended) return appended.error();
  if (appended->fold_due) {
    // Not on the save's path: the change set is already safe in the
    // journal, and neither this answer nor the next bill's append may wait
    // for a rewrite of the whole shop. A fold that fails (or finds a whole
    // save made meanwhile) leaves the journal to a later one; the failure is
    // written to the log, since no answer is waiting for it. A journal that
    // cannot be folded does not grow past the stored bound: appends are then
    // refused, and the page shows their error.
    auto fold = [&services = ctx.services, org = *org_id] {
      // Asked again by appends made while a fold ran, which folded the
      // journal: nothing to do until it has grown again. A journal whose
      // size cannot be read is folded, which reports what is wrong.
      if (auto due = storage::shop_fold_due(services.folders, org); due && !*due) return;
      if (auto folded = storage::fold_shop_changes(services.folders, services.data_protection, org);
          !folded) {
        std::fprintf(stderr, "Could not fold the shop's journal (%s): %s\n", org.c_str(),
                     folded.error_text().c_str());
        std::fflush(stderr);
      }
      release_freed_memory();
    };
    if (ctx.background != nullptr) {
      ctx.background->post("fold " + *org_id, std::move(fold));
    } else {
      ctx.after_reply = std::move(fold);
    }
  }
  return respond_with_path(appended->path);
}

Result<Json> load_shop_db(const Json& args, CommandContext& ctx) {
  auto org_id = read_string_arg(args, "load_shop_db", "orgId");
  if (!org_id) return org_id.error();
  // The revision the page's store already holds, when it says: anything
  // but a whole number the page can count to is taken as not said, and the
  // whole copy answers.
  std::optional<long long> holds_revision;
  if (args.is_object() && args.contains("holdsRevision") &&
      args["holdsRevision"].is_number_integer()) {
    const Json& holds = args["holdsRevision"];
    if (holds.is_number_unsigned()) {
      if (holds.get<unsigned long long>() <=
          static_cast<unsigned long long>(storage::kMaxRevision)) {
        holds_revision = static_cast<long long>(holds.get<unsigned long long>());
      }
    } else if (holds.get<long long>() >= 0) {
      holds_revision = holds.get<long long>();
    }
  }
  auto snapshot = storage::load_shop_db(ctx.services.folders, ctx.services.data_protection, *org_id,
                                        holds_revision);
  if (!snapshot) return snapshot.error();
  if (!*snapshot) return Json(nullptr);
  return Json(std::move(**snapshot));
}

Result<Json> save_native_tokens(const Json& args, CommandContext& ctx) {
  auto payload = read_string_arg(args, "save_native_tokens", "payload");
  if (!payload) return payload.error();
  auto saved =
      storage::save_native_tokens(ctx.services.folders, ctx.services.data_protection, *payload);
  if (!saved) return saved.error();
  return Json(nullptr);
}

Result<Json> load_native_tokens(const Json& /*args*/, CommandContext& ctx) {
  auto tokens = storage::load_native_tokens(ctx.services.folders, ctx.services.data_protection);
  if (!tokens) return tokens.error();
  if (!*tokens) return Json(nullptr);
  // The page gets a JSON string, which cannot carry bytes that are not UTF-8.
  if (!is_valid_utf8(**tokens)) return error(std::string(storage::kTokensNotUtf8));
  return Json(std::move(**tokens));
}

Result<Json> clear_native_tokens(const Json& /*args*/, CommandContext& ctx) {
  auto cleared = storage::clear_native_tokens(ctx.services.folders);
  if (!cleared) return cleared.error();
  return Json(nullptr);
}

}  // namespace vantrel::commands

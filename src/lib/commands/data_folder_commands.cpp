#include <filesystem>
#include <system_error>

#include "lib/commands/commands.h"
#include "lib/utf8.h"
#include "storage/data_folder.h"

namespace vantrel::commands {

Result<Json> local_data_dir(const Json& /*args*/, CommandContext& ctx) {
  auto dir = storage::app_data_dir(ctx.services.folders);
  if (!dir) return dir.error();
  return Json(lossy_utf8(dir->native()));
}

Result<Json> list_shop_orgs(const Json& /*args*/, CommandContext& ctx) {
  namespace fs = std::filesystem;
  auto dir = storage::app_data_dir(ctx.services.folders);
  if (!dir) return dir.error();
  std::error_code ec;
  (void)fs::status(*dir, ec);
  if (ec) return Json::array();

  Json names = Json::array();
  fs::directory_iterator it(*dir, ec);
  if (ec) return error(ec.message());
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return error(ec.message());
    const fs::path& entry = it->path();
    std::error_code file_ec;
    // Only folders of its own: a link would have the files of a folder
    // outside the data folder looked at.
    if (!it->is_directory(file_ec) || it->is_symlink(file_ec)) continue;
    const bool has_store = fs::is_regular_file(entry / "shop.sqlite", file_ec) ||
                           fs::is_regular_file(entry / "shop.db", file_ec);
    if (!has_store) continue;
    const std::string name = entry.filename().native();
    // Names that are not valid UTF-8 cannot be organisation ids the web app
    // made, nor can the names of the shell's own files (an earlier version
    // let such a folder be made).
    if (!is_valid_utf8(name) || !storage::check_org_id(name)) continue;
    names.push_back(name);
  }
  if (ec) return error(ec.message());
  return names;
}

}  // namespace vantrel::commands

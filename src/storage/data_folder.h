// The per-user data folder, the per-organisation paths inside it, and
// whole-file replacement.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "platform/known_folders.h"

namespace vantrel::storage {

inline constexpr std::string_view kDataFolderName = "Tovani";
inline constexpr std::string_view kCouldNotResolveAppData = "Could not resolve AppData";
inline constexpr std::string_view kShopDbFileName = "shop.db";
inline constexpr std::string_view kShopSqliteFileName = "shop.sqlite";
inline constexpr std::string_view kInvalidOrgId =
    "Invalid organisation id: it must be a single folder name (not empty, not \".\" or \"..\", "
    "without \"/\", \"\\\", NUL or a drive prefix)";

// Resolves <roaming data>/Tovani and creates it (with parents) on every call.
Result<std::filesystem::path> app_data_dir(const platform::KnownFolders& folders);

// An organisation id becomes a folder name inside the data folder, so it must
// be exactly one plain path component; anything else could name a folder
// elsewhere on the disk.
Status check_org_id(std::string_view org_id);

// <data folder>/<orgId>/shop.db; creates the data folder and the organisation
// folder, not the file. A refused id touches nothing.
Result<std::filesystem::path> shop_db_path(const platform::KnownFolders& folders,
                                           std::string_view org_id);

// <data_folder>/<orgId>/shop.sqlite for an already resolved data folder;
// creates the organisation folder, not the file.
Result<std::filesystem::path> shop_sqlite_path(const std::filesystem::path& data_folder,
                                               std::string_view org_id);

// The temporary file `write_atomic` writes before it renames: the target with
// its extension replaced by "tmp" (shop.db -> shop.tmp).
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// Replaces `target` with `bytes` in one step: a reader sees the old or the new
// content, and after a power cut the disk holds one of them, never a torn or
// empty file. On failure the target is unchanged and the temporary file stays.
Status write_atomic(const std::filesystem::path& target, std::string_view bytes);

// The whole file, or nothing when it is absent or cannot be inspected; an
// error only when it is there but cannot be read.
Result<std::optional<std::string>> read_file_if_present(const std::filesystem::path& file);

}  // namespace vantrel::storage

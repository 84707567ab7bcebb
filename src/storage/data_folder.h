// The per-user data folder and the per-organisation paths inside it.
#pragma once

#include <filesystem>
#include <string_view>

#include "lib/result.h"
#include "platform/known_folders.h"

namespace vantrel::storage {

inline constexpr std::string_view kDataFolderName = "Tovani";
inline constexpr std::string_view kCouldNotResolveAppData = "Could not resolve AppData";

// Resolves <roaming data>/Tovani and creates it (with parents) on every call.
Result<std::filesystem::path> app_data_dir(const platform::KnownFolders& folders);

}  // namespace vantrel::storage

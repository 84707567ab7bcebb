// The signed-in session's token text, kept protected in one file per user
// (native-session.dat in the data folder). The text is opaque here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "storage/data_folder.h"

namespace vantrel::storage {

inline constexpr std::string_view kTokensNotUtf8 = "Stored session tokens are not valid UTF-8";

// Session tokens are a few kilobytes; a token file of more than 1 MiB is
// refused when saved, and so when read.
inline constexpr std::size_t kMaxTokenBytes = std::size_t{1} << 20;
inline constexpr std::string_view kMaxTokenSizeText = "1 MiB";
inline constexpr std::string_view kTokensTooLarge =
    "Session tokens are larger than the 1 MiB limit";

Status save_native_tokens(const platform::KnownFolders& folders,
                          const platform::DataProtection& protection, std::string_view payload);

// The stored bytes as they were saved (possibly empty), or nothing when no
// file, or an empty one, is there. The caller checks that they are UTF-8.
Result<std::optional<std::string>> load_native_tokens(const platform::KnownFolders& folders,
                                                      const platform::DataProtection& protection);

// Deletes the token file; nothing there is no error. Anything else at its
// name (a folder) is left and its I/O error text answered.
Status clear_native_tokens(const platform::KnownFolders& folders);

}  // namespace vantrel::storage

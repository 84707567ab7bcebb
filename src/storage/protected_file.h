// The stored form of everything the shell keeps for the web app: the 7-byte
// header "TVENC1" + line feed, then the blob of the user's data protection.
#pragma once

#include <string>
#include <string_view>

#include "lib/result.h"
#include "platform/data_protection.h"

namespace vantrel::storage {

inline constexpr std::string_view kSnapshotHeader{"TVENC1\n", 7};

// The web app and the files already on users' disks know these texts; they
// say "shop database" for the token file too.
inline constexpr std::string_view kCouldNotEncrypt =
    "Windows DPAPI could not encrypt the shop database";
inline constexpr std::string_view kCouldNotDecrypt =
    "Windows DPAPI could not decrypt the shop database";
inline constexpr std::string_view kNotASnapshot =
    "Shop database is not a Vantrel encrypted snapshot";

// "Shop data on this PC was modified or corrupted. ... ({detail})"
std::string modified_or_corrupted_text(std::string_view detail);

// Header + a fresh blob for `plain`.
Result<std::string> dpapi_protect(const platform::DataProtection& protection,
                                  std::string_view plain);

// The header always wins: a value that starts with it is decrypted or fails,
// even if it would also read as plain JSON. Only without the header is a
// value beginning with "{" taken as plain text, unchanged.
Result<std::string> dpapi_unprotect(const platform::DataProtection& protection,
                                    std::string_view stored);

// For the snapshot column: empty stays empty; failures get the wording that
// sends the user to a repair from the cloud.
Result<std::string> decode_stored_snapshot(const platform::DataProtection& protection,
                                           std::string_view value);

}  // namespace vantrel::storage

// The stored form of everything the shell keeps for the web app: the 7-byte
// header "TVENC1" + line feed, then the blob of the user's data protection.
#pragma once

#include <cstddef>
#include <span>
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

// A stored value is the header, then the blob: the plain bytes with this much
// before and after them.
inline constexpr std::size_t kStoredFront =
    kSnapshotHeader.size() + platform::DataProtection::kBlobFront;
inline constexpr std::size_t kStoredBack = platform::DataProtection::kBlobBack;
inline constexpr std::size_t kStoredOverhead = kStoredFront + kStoredBack;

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

// In-place forms for large values. `stored` holds kStoredFront spare bytes,
// the plain bytes, then kStoredBack spare bytes; on success it is the stored
// value (header and blob) for them.
Status dpapi_protect_in_place(const platform::DataProtection& protection, std::span<char> stored);

// Opens a stored value in place, with the same checks in the same order as
// dpapi_unprotect; answers where in `stored` the plain bytes now stand.
Result<std::span<char>> dpapi_unprotect_in_place(const platform::DataProtection& protection,
                                                 std::span<char> stored);

// For the snapshot column: empty stays empty; failures get the wording that
// sends the user to a repair from the cloud.
Result<std::string> decode_stored_snapshot(const platform::DataProtection& protection,
                                           std::string_view value);
Result<std::span<char>> decode_stored_snapshot_in_place(const platform::DataProtection& protection,
                                                        std::span<char> value);

}  // namespace vantrel::storage

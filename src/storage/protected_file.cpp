/*
 * Turns plain values into the stored form (the header, then a data-protection blob) and back,
 * either into a new string or inside a caller's buffer for large values. Reading takes a value
 * with the header as protected, or one without it that starts with "{" as plain text; anything
 * else is refused. The decode_stored_snapshot pair wraps the reading side for the snapshot column:
 * empty values stay empty, and failures are reworded to send the user to a repair from the cloud.
 */
#include "storage/protected_file.h"

namespace vantrel::storage {

std::string modified_or_corrupted_text(std::string_view detail) {
  return "Shop data on this PC was modified or corrupted. Sign in online and use Repair full "
         "catalog from cloud. (" +
         std::string(detail) + ")";
}

Result<std::string> dpapi_protect(const platform::DataProtection& protection,
                                  std::string_view plain) {
  auto blob = protection.protect(plain);
  if (!blob) return error(std::string(kCouldNotEncrypt));
  std::string stored;
  stored.reserve(kSnapshotHeader.size() + blob->size());
  stored.append(kSnapshotHeader);
  stored.append(*blob);
  return stored;
}

Result<std::string> dpapi_unprotect(const platform::DataProtection& protection,
                                    std::string_view stored) {
  if (stored.size() >= kSnapshotHeader.size() && stored.starts_with(kSnapshotHeader)) {
    auto plain = protection.unprotect(stored.substr(kSnapshotHeader.size()));
    if (!plain) return error(std::string(kCouldNotDecrypt));
    return std::move(*plain);
  }
  if (!stored.empty() && stored.front() == '{') return std::string(stored);
  return error(std::string(kNotASnapshot));
}

Status dpapi_protect_in_place(const platform::DataProtection& protection, std::span<char> stored) {
  // A span too short to hold the header and the blob's front and back room cannot be sealed, so it
  // is refused before anything in it changes.
  if (stored.size() < kStoredOverhead) return error(std::string(kCouldNotEncrypt));
  if (!protection.protect_in_place(stored.subspan(kSnapshotHeader.size()))) {
    return error(std::string(kCouldNotEncrypt));
  }
  // The header goes in only once protection has succeeded.
  kSnapshotHeader.copy(stored.data(), kSnapshotHeader.size());
  return ok_status();
}

Result<std::span<char>> dpapi_unprotect_in_place(const platform::DataProtection& protection,
                                                 std::span<char> stored) {
  const std::string_view view(stored.data(), stored.size());
  if (view.size() >= kSnapshotHeader.size() && view.starts_with(kSnapshotHeader)) {
    std::span<char> blob = stored.subspan(kSnapshotHeader.size());
    if (!protection.unprotect_in_place(blob)) return error(std::string(kCouldNotDecrypt));
    // The plain bytes start after the blob's front room; the whole overhead, front and back, comes
    // off the length.
    return blob.subspan(platform::DataProtection::kBlobFront,
                        blob.size() - platform::DataProtection::kBlobOverhead);
  }
  // Plain JSON without the header is answered as the whole span, where it already stands.
  if (!view.empty() && view.front() == '{') return stored;
  return error(std::string(kNotASnapshot));
}

Result<std::span<char>> decode_stored_snapshot_in_place(const platform::DataProtection& protection,
                                                        std::span<char> value) {
  // An empty value has neither the header nor a "{", so the call below would refuse it as not a
  // snapshot; it is answered as empty instead.
  if (value.empty()) return value;
  auto plain = dpapi_unprotect_in_place(protection, value);
  if (!plain) return error(modified_or_corrupted_text(plain.error_text()));
  return plain;
}

Result<std::string> decode_stored_snapshot(const platform::DataProtection& protection,
                                           std::string_view value) {
  if (value.empty()) return std::string();
  auto plain = dpapi_unprotect(protection, value);
  if (!plain) return error(modified_or_corrupted_text(plain.error_text()));
  return plain;
}

}  // namespace vantrel::storage

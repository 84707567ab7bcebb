/*
 * Saves, loads and deletes the session token file in the data folder. Each call first finds the
 * folder through app_data_dir and stops on its error. Saving limits the plain text to
 * kMaxTokenBytes, protects it with dpapi_protect and hands the result to write_atomic. Loading
 * reads no more than the stored bound, treats a missing or empty file as no tokens and unprotects
 * the rest.
 */
#include "storage/token_file.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "storage/data_folder.h"
#include "storage/protected_file.h"

namespace vantrel::storage {

Status save_native_tokens(const platform::KnownFolders& folders,
                          const platform::DataProtection& protection, std::string_view payload) {
  auto data_folder = app_data_dir(folders);
  if (!data_folder) return data_folder.error();
  const std::filesystem::path target = *data_folder / kTokenFileName;
  // The size is checked on the plain text, before protection adds anything to it.
  if (payload.size() > kMaxTokenBytes) return error(std::string(kTokensTooLarge));
  auto stored = dpapi_protect(protection, payload);
  if (!stored) return stored.error();
  return write_atomic(target, *stored);
}

Result<std::optional<std::string>> load_native_tokens(const platform::KnownFolders& folders,
                                                      const platform::DataProtection& protection) {
  auto data_folder = app_data_dir(folders);
  if (!data_folder) return data_folder.error();
  // The read bound adds kStoredOverhead to the plain limit, so a file saved at exactly 1 MiB still
  // reads.
  auto stored = read_file_if_present(*data_folder / kTokenFileName,
                                     kMaxTokenBytes + kStoredOverhead, kMaxTokenSizeText);
  if (!stored) return stored.error();
  if (!*stored || (*stored)->empty()) return std::optional<std::string>();
  auto plain = dpapi_unprotect(protection, **stored);
  if (!plain) return plain.error();
  return std::optional<std::string>(std::move(*plain));
}

Status clear_native_tokens(const platform::KnownFolders& folders) {
  auto data_folder = app_data_dir(folders);
  if (!data_folder) return data_folder.error();
  const std::filesystem::path target = *data_folder / kTokenFileName;
  std::error_code ec;
  // A failed existence check sets ec and answers false, so it is treated as no file.
  if (!std::filesystem::exists(target, ec)) return ok_status();
  // Only the file is deleted: a folder that stands at its name is not the
  // session's to remove, so it is reported ("Is a directory") and left.
  if (::unlink(target.c_str()) == 0) return ok_status();
  const int err = errno;
  // The file may disappear between the check and the unlink; that still counts as cleared.
  if (err == ENOENT) return ok_status();
  return error(std::system_category().message(err));
}

}  // namespace vantrel::storage

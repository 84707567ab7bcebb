// The per-user data folder, the per-organisation paths inside it, and
// whole-file replacement.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "lib/result.h"
#include "platform/known_folders.h"
#include "platform/user_key.h"

namespace vantrel::storage {

inline constexpr std::string_view kDataFolderName = "Tovani";
inline constexpr std::string_view kCouldNotResolveAppData = "Could not resolve AppData";
inline constexpr std::string_view kShopDbFileName = "shop.db";
inline constexpr std::string_view kShopSqliteFileName = "shop.sqlite";
inline constexpr std::string_view kTokenFileName = "native-session.dat";
inline constexpr std::string_view kInvalidOrgId =
    "Invalid organisation id: it must be a single folder name (not empty, not \".\" or \"..\", "
    "without \"/\", \"\\\", NUL or a drive prefix)";

inline constexpr std::string_view kReservedOrgId =
    "Invalid organisation id: it is the name of a file the app keeps in its data folder";

// The files the shell itself keeps directly in the data folder, which an
// organisation's folder must never take the place of: the session token file
// and its temporary file, and the data-protection key files (kept in the
// state folder, which may be the same folder).
inline constexpr std::array<std::string_view, 4> kDataFolderFileNames = {
    kTokenFileName, "native-session.tmp", platform::kKeyFileName, platform::kVaultMarkerFileName};

// What the page may send in one whole save: a snapshot of more than 256 MiB
// is refused when saved.
inline constexpr std::size_t kMaxSnapshotBytes = std::size_t{256} << 20;
inline constexpr std::string_view kMaxSnapshotSizeText = "256 MiB";
// What the shell's own copy may grow to, in the bytes it stores (the copy is
// kept compressed, see stored_frame.h). Bills reach it through the journal,
// a change set at a time, and a fold makes the snapshot row whatever size
// the shop has, so the copy outgrows a whole save's bound with the shop and
// must go on being folded and loaded. The stored row stays under SQLite's
// largest value (1,000,000,000 bytes). Nothing the shell reads is ever
// bigger: a bigger file can only be damage or something planted, and reading
// it whole would take memory without bound.
inline constexpr std::size_t kMaxStoredSnapshotBytes = std::size_t{768} << 20;
inline constexpr std::string_view kMaxStoredSnapshotSizeText = "768 MiB";
// What a load may hand the page, in the shop's own (uncompressed) bytes: the
// Base64 of it, inside the reply, stays under the 2^31 - 1 characters of one
// text on the page. A fold never makes a copy larger than this, and a copy
// stored larger (a frame declaring more) is refused by size, before it is
// opened.
inline constexpr std::size_t kMaxLoadedSnapshotBytes = std::size_t{1535} << 20;
inline constexpr std::string_view kMaxLoadedSnapshotSizeText = "1535 MiB";
// Room for the header and the protection around the largest stored snapshot.
inline constexpr std::size_t kMaxStoredFileBytes = kMaxStoredSnapshotBytes + 64;

// "Not a regular file: {path}": a link, pipe, device or socket where the
// shell keeps a file of its own; it is neither followed nor opened for reading.
std::string not_regular_file_text(const std::filesystem::path& file);
// "Not a folder of its own (links are not followed): {path}": a link or a
// file where an organisation's folder belongs.
std::string not_a_folder_text(const std::filesystem::path& folder);
// "File is larger than the {limit} limit: {path}".
std::string file_too_large_text(const std::filesystem::path& file, std::string_view limit);

// Resolves <roaming data>/Tovani and creates it (with parents) on every call.
Result<std::filesystem::path> app_data_dir(const platform::KnownFolders& folders);

// An organisation id becomes a folder name inside the data folder, so it must
// be exactly one plain path component; anything else could name a folder
// elsewhere on the disk. Nor may it be the name of one of the shell's own
// files there (kDataFolderFileNames): that folder would break the file.
Status check_org_id(std::string_view org_id);

// <data folder>/<orgId>/shop.db; creates the data folder and the organisation
// folder, not the file. A refused id touches nothing. The organisation folder
// must be a folder of its own: a link or anything else at its name is
// refused (not_a_folder_text), never followed.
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
// empty file. The temporary file is always a new file of its own: whatever
// stands at its name (left by a writer that died, or planted there, a link
// included) is removed, never written through. Writers of the same target,
// in this process or another, take turns. On failure the target is
// unchanged and the temporary file stays.
Status write_atomic(const std::filesystem::path& target, std::string_view bytes);

// An open file descriptor, closed when the object goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  FileDescriptor(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes the descriptor now.
  void reset();

 private:
  int fd_;
};

// Whether the folder a file is replaced in may be reached through a link as
// its last step: the data folder may (a user may have moved it), an
// organisation's folder never.
enum class FolderLinks { kFollow, kRefuse };

// write_atomic in two steps, so that the bytes can be on their way to the
// disk while the caller does other work before the target is replaced.
class PendingReplacement {
 public:
  // Creates and locks the temporary file, writes `bytes` to it and starts
  // writing them out to the disk.
  static Result<PendingReplacement> start(const std::filesystem::path& target,
                                          std::string_view bytes, FolderLinks folder_links);
  PendingReplacement(PendingReplacement&&) noexcept = default;
  PendingReplacement& operator=(PendingReplacement&&) = delete;
  PendingReplacement(const PendingReplacement&) = delete;
  // Waits until the bytes are on the disk, then renames the temporary file
  // over the target. Without it (or when it fails) the target is unchanged
  // and the temporary file stays.
  Status finish();

 private:
  PendingReplacement(FileDescriptor folder, FileDescriptor temp_fd, std::string temp,
                     std::string name)
      : folder_(std::move(folder)),
        temp_fd_(std::move(temp_fd)),
        temp_(std::move(temp)),
        name_(std::move(name)) {}
  FileDescriptor folder_;
  FileDescriptor temp_fd_;
  std::string temp_;
  std::string name_;
};

// Whether `file` may be handed to a library that opens it itself (SQLite):
// nothing when it is absent or cannot be inspected, true for a regular file,
// and the not-regular-file error for a link, pipe, device, socket or folder.
Result<bool> regular_file_exists(const std::filesystem::path& file);

// The files SQLite keeps beside a database and opens by itself: its rollback
// journal, write-ahead log and shared-memory index.
inline constexpr std::array<std::string_view, 3> kDatabaseSideFileSuffixes = {"-journal", "-wal",
                                                                              "-shm"};

// Each side file of `database` must be a regular file or absent before SQLite
// may open the database: SQLite opens them itself, and its open of a pipe
// waits for a writer that never comes. Anything else (a pipe, a link, a
// folder, a device) answers not_regular_file_text naming it.
Status check_database_side_files(const std::filesystem::path& database);

// An open regular file, for reading once.
class ReadableFile {
 public:
  ReadableFile(ReadableFile&&) noexcept = default;
  ReadableFile& operator=(ReadableFile&&) = delete;
  ReadableFile(const ReadableFile&) = delete;

  // Nothing when `file` is absent or cannot be inspected. A link is not
  // followed, and a pipe or device is refused before anything is read (an
  // error that says so), as is a file bigger than `max_bytes` (an error
  // naming `limit_text`).
  static Result<std::optional<ReadableFile>> open_if_present(const std::filesystem::path& file,
                                                             std::size_t max_bytes,
                                                             std::string_view limit_text);
  // The size the file had when it was opened.
  std::size_t size() const { return size_; }
  // Fills `into` from the current position; answers how many bytes it read,
  // fewer only when the file ends first.
  Result<std::size_t> read(std::span<char> into);

 private:
  ReadableFile(FileDescriptor fd, std::size_t size) : fd_(std::move(fd)), size_(size) {}
  FileDescriptor fd_;
  std::size_t size_;
};

// The whole file, or nothing when it is absent or cannot be inspected; an
// error when it is there but cannot be read, is not a regular file, or is
// bigger than `max_bytes`.
Result<std::optional<std::string>> read_file_if_present(
    const std::filesystem::path& file, std::size_t max_bytes = kMaxStoredFileBytes,
    std::string_view limit_text = kMaxStoredSnapshotSizeText);

}  // namespace vantrel::storage

#include "storage/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace vantrel::storage {
namespace {

namespace fs = std::filesystem;

std::string errno_text(int err) { return std::system_category().message(err); }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_reserved_file_name(std::string_view name) {
  for (std::string_view reserved : kDataFolderFileNames) {
    if (name == reserved) return true;
  }
  // The key file's own temporary files: "data-protection.key.<hex>".
  return name.starts_with(std::string(platform::kKeyFileName) + ".");
}

// The organisation's folder must be a folder of its own inside the data
// folder. A link there (to a folder elsewhere) would have every save and load
// of the organisation go outside the data folder, so it is refused and never
// followed, as is anything else that stands at the name.
Result<fs::path> org_folder(const fs::path& data_folder, std::string_view org_id) {
  if (auto checked = check_org_id(org_id); !checked) return checked.error();
  fs::path folder = data_folder / org_id;
  std::error_code ec;
  fs::create_directories(data_folder, ec);
  if (ec) return error(ec.message());
  FileDescriptor parent(::open(data_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent.valid()) return error(errno_text(errno));
  const std::string name(org_id);
  if (::mkdirat(parent.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
    return error(errno_text(errno));
  }
  FileDescriptor opened(
      ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!opened.valid()) {
    if (errno == ELOOP || errno == ENOTDIR) return error(not_a_folder_text(folder));
    return error(errno_text(errno));
  }
  return folder;
}

// Large files go down in pieces of this size: one write() of tens of
// megabytes was several times slower than the same bytes in 1 MiB writes
// (measured on ext4), while smaller pieces gain nothing more.
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), kWritePiece));
    if (written < 0) {
      if (errno == EINTR) continue;
      return error(errno_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return ok_status();
}

Status lock_exclusive(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return error(errno_text(errno));
  }
  return ok_status();
}

// Whether `name` in `folder` is the file open as `fd`.
Result<bool> still_named(int folder, const char* name, int fd) {
  struct stat held {};
  struct stat named {};
  if (::fstat(fd, &held) != 0) return error(errno_text(errno));
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    return error(errno_text(errno));
  }
  return named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

Status remove_entry(int folder, const char* name) {
  if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT) return ok_status();
  // A folder in its place goes only when it is empty; anything in it is kept.
  if (errno == EISDIR && (::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT)) {
    return ok_status();
  }
  return error(errno_text(errno));
}

// Something already stands at the temporary name. A regular file there may
// be another writer's, busy under its lock (every writer, including older
// versions of the shell, locks its temporary file before it writes): wait
// for the lock, and remove the file only if it is still there afterwards,
// which means its writer died. Anything else (a link, a pipe, a folder) is
// not ours and is removed at once; a link is removed, never followed, and a
// pipe is opened without waiting for a reader.
Status clear_temporary(int folder, const char* name) {
  FileDescriptor fd(::openat(folder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return ok_status();
    return remove_entry(folder, name);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return error(errno_text(errno));
  if (!S_ISREG(info.st_mode)) return remove_entry(folder, name);
  if (auto locked = lock_exclusive(fd.get()); !locked) return locked;
  auto named = still_named(folder, name, fd.get());
  if (!named) return named.error();
  // Removed while this file's lock is held, so no writer can be using it.
  if (*named && ::unlinkat(folder, name, 0) != 0 && errno != ENOENT) {
    return error(errno_text(errno));
  }
  return ok_status();
}

// Creates the temporary file new (never opening one that exists, never
// following a link) and holds an exclusive lock on it until the descriptor
// closes. A writer that finds a file at the name waits for it (see
// clear_temporary) and starts again. The file is checked to be still at its
// name once locked, since a writer that waited for a stale file may have
// removed this one in between.
Result<FileDescriptor> create_locked_temporary(int folder, const char* name) {
  for (;;) {
    FileDescriptor fd(
        ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid()) {
      if (errno != EEXIST) return error(errno_text(errno));
      if (auto cleared = clear_temporary(folder, name); !cleared) return cleared.error();
      continue;
    }
    if (auto locked = lock_exclusive(fd.get()); !locked) return locked.error();
    auto named = still_named(folder, name, fd.get());
    if (!named) return named.error();
    if (*named) return fd;
  }
}

// Replaces `target` in `folder` by the temporary file. A folder at the
// target's name that is empty (as an earlier version could leave) is removed
// so that the file can take its place; one with anything in it is kept and
// the rename's own error stands.
Status rename_over(int folder, const char* temp, const char* target) {
  if (::renameat(folder, temp, folder, target) == 0) return ok_status();
  const int rename_errno = errno;
  if (rename_errno == EISDIR && ::unlinkat(folder, target, AT_REMOVEDIR) == 0 &&
      ::renameat(folder, temp, folder, target) == 0) {
    return ok_status();
  }
  return error(errno_text(rename_errno));
}

}  // namespace

void FileDescriptor::reset() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

Result<fs::path> app_data_dir(const platform::KnownFolders& folders) {
  auto roaming = folders.roaming_app_data();
  if (!roaming) return error(std::string(kCouldNotResolveAppData));
  fs::path dir = *roaming / kDataFolderName;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return error(ec.message());
  return dir;
}

Status check_org_id(std::string_view org_id) {
  const bool refused =
      org_id.empty() || org_id == "." || org_id == ".." ||
      org_id.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
      (org_id.size() >= 2 && is_ascii_letter(org_id[0]) && org_id[1] == ':');
  if (refused) return error(std::string(kInvalidOrgId));
  if (is_reserved_file_name(org_id)) return error(std::string(kReservedOrgId));
  return ok_status();
}

Result<fs::path> shop_db_path(const platform::KnownFolders& folders, std::string_view org_id) {
  // Checked before the data folder is resolved, so a refused id creates nothing.
  if (auto checked = check_org_id(org_id); !checked) return checked.error();
  auto data_folder = app_data_dir(folders);
  if (!data_folder) return data_folder.error();
  auto folder = org_folder(*data_folder, org_id);
  if (!folder) return folder.error();
  return *folder / kShopDbFileName;
}

Result<fs::path> shop_sqlite_path(const fs::path& data_folder, std::string_view org_id) {
  auto folder = org_folder(data_folder, org_id);
  if (!folder) return folder.error();
  return *folder / kShopSqliteFileName;
}

fs::path temporary_path_for(const fs::path& target) {
  fs::path temp = target;
  temp.replace_extension("tmp");
  return temp;
}

std::string not_regular_file_text(const fs::path& file) {
  return "Not a regular file: " + file.string();
}

std::string not_a_folder_text(const fs::path& folder) {
  return "Not a folder of its own (links are not followed): " + folder.string();
}

std::string file_too_large_text(const fs::path& file, std::string_view limit) {
  return "File is larger than the " + std::string(limit) + " limit: " + file.string();
}

Result<PendingReplacement> PendingReplacement::start(const fs::path& target, std::string_view bytes,
                                                     FolderLinks folder_links) {
  const fs::path parent = target.parent_path();
  const int no_follow = folder_links == FolderLinks::kRefuse ? O_NOFOLLOW : 0;
  FileDescriptor folder(::open(parent.empty() ? "." : parent.c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC | no_follow));
  if (!folder.valid()) {
    if (no_follow != 0 && (errno == ELOOP || errno == ENOTDIR)) {
      return error(not_a_folder_text(parent));
    }
    return error(errno_text(errno));
  }
  std::string temp = temporary_path_for(target).filename();
  auto fd = create_locked_temporary(folder.get(), temp.c_str());
  if (!fd) return fd.error();
  if (auto written = write_all(fd->get(), bytes); !written) return written.error();
  // Only a request to start: the caller's next work and the disk then run
  // side by side, and finish() has less to wait for.
  (void)::sync_file_range(fd->get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  return PendingReplacement(std::move(folder), std::move(*fd), std::move(temp),
                            target.filename().string());
}

Status PendingReplacement::finish() {
  // Without this a power cut after the rename can leave an empty target: the
  // rename may reach the disk before the data does.
  if (::fsync(temp_fd_.get()) != 0) return error(errno_text(errno));
  if (auto renamed = rename_over(folder_.get(), temp_.c_str(), name_.c_str()); !renamed)
    return renamed;
  // The lock is held up to the rename; the temporary name is free from here.
  temp_fd_.reset();
  // The rename is only durable once the folder's own entry list is on disk.
  if (::fsync(folder_.get()) != 0) return error(errno_text(errno));
  return ok_status();
}

Status write_atomic(const fs::path& target, std::string_view bytes) {
  auto pending = PendingReplacement::start(target, bytes, FolderLinks::kFollow);
  if (!pending) return pending.error();
  return pending->finish();
}

Result<bool> regular_file_exists(const fs::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return false;
  if (S_ISREG(info.st_mode)) return true;
  if (S_ISDIR(info.st_mode)) return error(errno_text(EISDIR));
  return error(not_regular_file_text(file));
}

Status check_database_side_files(const fs::path& database) {
  for (std::string_view suffix : kDatabaseSideFileSuffixes) {
    fs::path side = database;
    side.concat(suffix);
    struct stat info {};
    if (::lstat(side.c_str(), &info) != 0) {
      if (errno == ENOENT) continue;
      return error(errno_text(errno));
    }
    if (!S_ISREG(info.st_mode)) return error(not_regular_file_text(side));
  }
  return ok_status();
}

Result<std::optional<ReadableFile>> ReadableFile::open_if_present(const fs::path& file,
                                                                  std::size_t max_bytes,
                                                                  std::string_view limit_text) {
  using Opened = std::optional<ReadableFile>;
  auto present = regular_file_exists(file);
  if (!present) return present.error();
  if (!*present) return Opened();
  // Checked again on the open file: the name may have been swapped since.
  // O_NONBLOCK keeps a pipe from holding the open until a writer comes.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ELOOP) return error(not_regular_file_text(file));
    return error(errno_text(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return error(errno_text(errno));
  if (S_ISDIR(info.st_mode)) return error(errno_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return error(not_regular_file_text(file));
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size > max_bytes) return error(file_too_large_text(file, limit_text));
  // Reads of a regular file never wait; the flag is dropped all the same.
  (void)::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return Opened(ReadableFile(std::move(fd), size));
}

Result<std::size_t> ReadableFile::read(std::span<char> into) {
  std::size_t filled = 0;
  while (filled < into.size()) {
    const ssize_t got = ::read(fd_.get(), into.data() + filled, into.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return error(errno_text(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

Result<std::optional<std::string>> read_file_if_present(const fs::path& file, std::size_t max_bytes,
                                                        std::string_view limit_text) {
  using Read = std::optional<std::string>;
  auto opened = ReadableFile::open_if_present(file, max_bytes, limit_text);
  if (!opened) return opened.error();
  if (!*opened) return Read();
  ReadableFile& readable = **opened;
  // The size is a hint only: the file may change while it is read. It may
  // grow up to the limit and no further.
  std::string bytes(std::min(readable.size(), max_bytes) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    auto got = readable.read(std::span(bytes).subspan(filled));
    if (!got) return got.error();
    filled += *got;
    if (filled < bytes.size()) break;
    if (filled > max_bytes) return error(file_too_large_text(file, limit_text));
    bytes.resize(std::min(bytes.size() * 2, max_bytes + 1));
  }
  bytes.resize(filled);
  return Read(std::move(bytes));
}

}  // namespace vantrel::storage

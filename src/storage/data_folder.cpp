#include "storage/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace vantrel::storage {
namespace {

namespace fs = std::filesystem;

std::string errno_text(int err) { return std::system_category().message(err); }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  FileDescriptor(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

Result<fs::path> org_folder(const fs::path& data_folder, std::string_view org_id) {
  if (auto checked = check_org_id(org_id); !checked) return checked.error();
  fs::path folder = data_folder / org_id;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return error(ec.message());
  return folder;
}

// Opens the temporary file and holds an exclusive lock on it until the
// descriptor closes. The lock keeps a second process that uses the same data
// folder from writing into the same temporary file at the same time. A
// process that waited for the lock may find that the file it locked has since
// been renamed over the target by the previous holder; it then starts again
// on a fresh temporary file instead of truncating the target.
Result<FileDescriptor> open_locked_temporary(const fs::path& temp) {
  for (;;) {
    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.valid()) return error(errno_text(errno));
    while (::flock(fd.get(), LOCK_EX) != 0) {
      if (errno != EINTR) return error(errno_text(errno));
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd.get(), &held) != 0) return error(errno_text(errno));
    if (::stat(temp.c_str(), &named) == 0) {
      if (named.st_dev == held.st_dev && named.st_ino == held.st_ino) return fd;
    } else if (errno != ENOENT) {
      return error(errno_text(errno));
    }
  }
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return error(errno_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return ok_status();
}

// The rename is only durable once the folder's own entry list is on disk.
Status sync_folder(const fs::path& folder) {
  FileDescriptor fd(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return error(errno_text(errno));
  if (::fsync(fd.get()) != 0) return error(errno_text(errno));
  return ok_status();
}

}  // namespace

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

Status write_atomic(const fs::path& target, std::string_view bytes) {
  const fs::path temp = temporary_path_for(target);
  auto fd = open_locked_temporary(temp);
  if (!fd) return fd.error();
  // Truncate only under the lock: the file may hold another writer's bytes.
  if (::ftruncate(fd->get(), 0) != 0) return error(errno_text(errno));
  if (auto written = write_all(fd->get(), bytes); !written) return written;
  // Without this a power cut after the rename can leave an empty target: the
  // rename may reach the disk before the data does.
  if (::fsync(fd->get()) != 0) return error(errno_text(errno));
  if (::rename(temp.c_str(), target.c_str()) != 0) return error(errno_text(errno));
  return sync_folder(target.parent_path());
}

Result<std::optional<std::string>> read_file_if_present(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::optional<std::string>();
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return error(errno_text(errno));
  if (::fstat(fd.get(), &info) != 0) return error(errno_text(errno));
  std::string bytes;
  // The size is a hint only: the file may change while it is read.
  bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return error(errno_text(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace vantrel::storage

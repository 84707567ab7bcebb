/*
 * Finds the running executable through /proc/self/exe and swaps new bytes in for a file in one
 * rename. The temporary file is created beside the target, filled, given the target's mode,
 * flushed and closed, then renamed over it. UniqueFd and TemporaryFile clean up on every early
 * return. keep() is called only after the rename succeeds, so the destructor never unlinks the
 * installed file.
 */
#include "framework/plugins/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace vantrel::framework {
namespace {

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the error a deferred write may surface only here.
  int close() {
    const int rc = ::close(fd_);
    // Set to -1 so the destructor does not close the same number again, which by then may belong
    // to another file.
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  std::string path_;
};

Error install_error(std::string_view step, int err) {
  return error("Could not install the update (" + std::string(step) + "): " + std::strerror(err));
}

}  // namespace

Result<std::string> running_program_path() {
  std::array<char, PATH_MAX> buffer{};
  // One byte is held back, and readlink adds no terminating zero, so the string is built from the
  // count n.
  const auto n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0)
    return error("Could not find the program's file: " + std::string(std::strerror(errno)));
  std::string path(buffer.data(), static_cast<std::size_t>(n));
  // The kernel appends " (deleted)" once the executable's file was unlinked or replaced, so the
  // path no longer names the file that is running.
  if (path.ends_with(" (deleted)")) {
    return error("The program's file was replaced or removed while it runs; restart it first");
  }
  return path;
}

Status replace_file_atomically(const std::string& target, std::span<const std::uint8_t> bytes) {
  const auto slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

  struct stat existing {};
  if (::stat(target.c_str(), &existing) != 0)
    return install_error("reading the program file", errno);

  // In the same folder, so that the rename stays on one file system.
  std::string pattern = folder + "/." + name + ".update-XXXXXX";
  // mkostemp rewrites the six X's in place, so it needs a writable, zero-terminated copy of the
  // pattern.
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  UniqueFd fd(::mkostemp(path.data(), O_CLOEXEC));
  if (fd.get() < 0) return install_error("creating the new file", errno);
  TemporaryFile temporary(path.data());

  // write may take fewer bytes than asked, so the loop resumes after the written count and retries
  // on EINTR.
  for (std::size_t written = 0; written < bytes.size();) {
    const auto n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return install_error("writing the new file", errno);
    }
    written += static_cast<std::size_t>(n);
  }
  // Only the permission bits are copied, so an executable target stays executable after the
  // rename.
  if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
    return install_error("setting the new file's permissions", errno);
  }
  if (::fsync(fd.get()) != 0) return install_error("flushing the new file", errno);
  if (fd.close() != 0) return install_error("closing the new file", errno);

  if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
    return install_error("replacing the program file", errno);
  }
  temporary.keep();
  // The rename itself is durable only once the folder is flushed.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure to open or flush the folder is not reported, because the new file is already in
  // place.
  if (dir.get() >= 0) ::fsync(dir.get());
  return ok_status();
}

}  // namespace vantrel::framework

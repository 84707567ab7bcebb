/*
 * Turns a download name suggested by the page into a file name and reserves that file on disk.
 * download_file_name keeps the last component, drops control characters, blanks at both ends and
 * trailing dots, and limits the length; numbered_file_name makes "stem (n).ext".
 * reserve_download_path creates each candidate exclusively for n = 0, 1, ... until one does not
 * exist yet. downloads_folder picks the folder from GLib's XDG answer, else ~/Downloads.
 */
#include "framework/download_target.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/known_folders.h"

namespace vantrel::framework {
namespace {

constexpr std::string_view kFallbackName = "download";
constexpr std::size_t kMaxNameBytes = 255;
// Enough numbered names for any folder a person keeps; past this the folder
// is unusable and the download fails with a message instead of looping.
constexpr int kMaxNumberedNames = 10000;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Cuts at a UTF-8 character boundary at or before `bytes`.
std::string cut_utf8(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

// The stem and the extension (with its dot); a leading dot starts no extension.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

std::string download_file_name(std::string_view suggested) {
  // Both slash kinds count, so "..\\x.exe" and "a/x.exe" both give "x.exe".
  const auto slash = suggested.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
  std::string name;
  for (char c : last) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    name.push_back(c);
  }
  while (!name.empty() && is_blank(name.front())) name.erase(name.begin());
  while (!name.empty() && (is_blank(name.back()) || name.back() == '.')) name.pop_back();
  if (name.empty() || name == "." || name == "..") return std::string(kFallbackName);
  if (name.size() > kMaxNameBytes) {
    const auto [stem, extension] = split_extension(name);
    // The extension survives only when it is shorter than 127 bytes. A 300-byte stem with ".pdf"
    // becomes its first 251 bytes plus ".pdf", which is 255 bytes.
    if (extension.size() < kMaxNameBytes / 2) {
      name = cut_utf8(stem, kMaxNameBytes - extension.size()) + std::string(extension);
    } else {
      name = cut_utf8(name, kMaxNameBytes);
    }
  }
  return name;
}

std::string numbered_file_name(std::string_view name, int n) {
  // ("report.csv", 2) gives "report (2).csv", and (".env", 1) gives ".env (1)".
  if (n <= 0) return std::string(name);
  const auto [stem, extension] = split_extension(name);
  return std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
}

std::optional<std::filesystem::path> downloads_folder() {
  // GLib reads the XDG user-dirs file; without one it answers nothing or the home folder itself.
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  const auto home = platform::user_home_dir();
  // Only an absolute answer is taken, and one equal to the home folder is passed over for
  // ~/Downloads.
  if (special != nullptr && special[0] == '/') {
    std::filesystem::path folder(special);
    if (!home || folder != *home) return folder;
  }
  if (!home) return std::nullopt;
  return *home / "Downloads";
}

Result<std::filesystem::path> reserve_download_path(const std::filesystem::path& folder,
                                                    std::string_view suggested) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return error("cannot create the folder " + folder.string() + ": " + ec.message());
  const std::string name = download_file_name(suggested);
  for (int n = 0; n < kMaxNumberedNames; ++n) {
    const std::filesystem::path candidate = folder / numbered_file_name(name, n);
    // O_EXCL makes the create fail with EEXIST when the name exists, so taking a name and creating
    // the file are one step. The file is left empty for the download to fill.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    // Any error other than an existing name stops the search at once.
    if (errno == EEXIST) continue;
    return error("cannot save " + candidate.string() + ": " + std::strerror(errno));
  }
  return error("no free file name for " + name + " in " + folder.string());
}

}  // namespace vantrel::framework

/*
 * Answers the page's path commands with string arithmetic on POSIX paths and resolves the user's
 * well-known folders. handle_path_command reads each command's arguments through the shared
 * argument readers and hands them to normalize_path, join_paths, resolve_paths, the dirname,
 * basename and extname helpers, or base_directory; it answers nullopt for a name it does not own,
 * so the caller can offer the command to another area. current_base_directories takes one snapshot
 * of the folders from GLib, the XDG helper and /proc/self/exe, and base_directory derives the
 * application's own folders from that snapshot and the identifier.
 */
#include "framework/core_paths.h"

#include <glib.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <filesystem>

#include "framework/plugin_args.h"
#include "platform/known_folders.h"

namespace vantrel::framework {
namespace {

// Empty parts are dropped, so "//a//b/" gives {"a", "b"}. The loop runs while start <= size: when
// no slash is left, find returns npos and min clamps end to size, which takes the last part. The
// views point into `path`, which must outlive them.
std::vector<std::string_view> split_parts(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A lone "/" is kept so the root never becomes empty; "a//" becomes "a".
std::string_view trim_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// An empty base gives `b` alone, and no slash is doubled when `a` already ends with one:
// ("/home/u/", "x") gives "/home/u/x".
std::string join_with(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  return std::string(a) + (a.back() == '/' ? "" : "/") + std::string(b);
}

// The first item that is not a string fails the whole call, with an error naming the command and
// the key.
Result<std::vector<std::string>> read_string_list(const Json& args, std::string_view command,
                                                  std::string_view key) {
  auto list = read_array(args, command, key);
  if (!list) return list.error();
  std::vector<std::string> parts;
  for (const Json& item : **list) {
    if (!item.is_string()) {
      return error(invalid_args_text(command, key, type_reason(item, "a string")));
    }
    parts.push_back(item.get<std::string>());
  }
  return parts;
}

// A missing GLib answer becomes "", which base_directory reports as a folder this user does not
// have.
std::string string_or_empty(const char* text) { return text != nullptr ? text : ""; }

std::string path_or_empty(const std::optional<std::filesystem::path>& path) {
  return path ? path->native() : std::string();
}

}  // namespace

// A ".." removes the part before it unless that part is itself "..". At the root of an absolute
// path it is dropped, and in a relative path it is kept: "/a/../.." gives "/", while "a/../../b/"
// gives "../b/".
std::string normalize_path(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = path.front() == '/';
  const bool trailing = path.back() == '/';
  std::vector<std::string_view> kept;
  for (auto part : split_parts(path)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);
      }
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  // A relative path that cancels out entirely, such as "a/../", becomes "." and loses its trailing
  // slash.
  if (out.empty()) return ".";
  // The back() check keeps the root "/" from becoming "//".
  if (trailing && out.back() != '/') out += '/';
  return out;
}

// Later absolute parts are not special here: {"a", "/b"} joins to "a//b" and normalizes to "a/b".
std::string join_paths(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    joined = joined.empty() ? part : joined + "/" + part;
  }
  return joined.empty() ? "." : normalize_path(joined);
}

// Parts are prepended from the right until the result is absolute, and the loop stops there. For
// {"/x", "y", "/z", "w"}, "w" becomes "/z/w" and "y" and "/x" are never read. Only a result that
// is still relative is put onto `cwd`.
std::string resolve_paths(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string resolved;
  for (auto it = parts.rbegin(); it != parts.rend() && !path_is_absolute(resolved); ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
  }
  if (!path_is_absolute(resolved)) resolved = join_with(cwd, resolved);
  // normalize_path keeps a trailing "/", and the trim removes it; "/" survives because the trim
  // always leaves one character.
  return std::string(trim_trailing_slashes(normalize_path(resolved)));
}

// "/a/b/" gives "/a", "a" gives ".", "/a" gives "/", and "a//b" gives "a", because the slashes
// left before the last part are trimmed.
std::string path_dirname(std::string_view path) {
  if (path.empty()) return ".";
  path = trim_trailing_slashes(path);
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(trim_trailing_slashes(path.substr(0, slash)));
}

// The extension is removed only when the name is longer than it: ("x.txt", ".txt") gives "x", but
// (".txt", ".txt") stays ".txt".
std::string path_basename(std::string_view path, std::string_view ext) {
  path = trim_trailing_slashes(path);
  if (path == "/") return "";
  if (const auto slash = path.rfind('/'); slash != std::string_view::npos) {
    path = path.substr(slash + 1);
  }
  if (!ext.empty() && path.size() > ext.size() && path.ends_with(ext)) {
    path.remove_suffix(ext.size());
  }
  return std::string(path);
}

std::string path_extname(std::string_view path) {
  const std::string base = path_basename(path);
  const auto dot = base.rfind('.');
  // A leading dot starts no extension (".bashrc" gives ""), and ".." needs its own test because
  // its last dot is at position 1. "a.b.c" gives ".c", and "file." gives ".".
  if (dot == std::string::npos || dot == 0 || base == "..") return "";
  return base.substr(dot);
}

bool path_is_absolute(std::string_view path) { return path.starts_with('/'); }

BaseDirectories current_base_directories() {
  BaseDirectories dirs;
  dirs.home = string_or_empty(g_get_home_dir());
  // GLib honours relative XDG values; the XDG rules say to ignore them.
  dirs.data = path_or_empty(platform::xdg_base_dir(platform::XdgBase::data));
  dirs.config = path_or_empty(platform::xdg_base_dir(platform::XdgBase::config));
  dirs.cache = path_or_empty(platform::xdg_base_dir(platform::XdgBase::cache));
  dirs.state = path_or_empty(platform::xdg_base_dir(platform::XdgBase::state));
  dirs.runtime = string_or_empty(g_get_user_runtime_dir());
  dirs.temp = string_or_empty(g_get_tmp_dir());
  std::array<char, PATH_MAX> exe{};
  // readlink writes no terminating NUL and returns -1 on failure. The explicit length n covers the
  // first; on failure executable_dir stays empty, and "executable" then reports that there is no
  // folder.
  if (const auto n = readlink("/proc/self/exe", exe.data(), exe.size() - 1); n > 0) {
    dirs.executable_dir = path_dirname(std::string_view(exe.data(), static_cast<std::size_t>(n)));
  }
  dirs.desktop = string_or_empty(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP));
  dirs.documents = string_or_empty(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS));
  dirs.downloads = string_or_empty(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
  dirs.music = string_or_empty(g_get_user_special_dir(G_USER_DIRECTORY_MUSIC));
  dirs.pictures = string_or_empty(g_get_user_special_dir(G_USER_DIRECTORY_PICTURES));
  dirs.public_share = string_or_empty(g_get_user_special_dir(G_USER_DIRECTORY_PUBLIC_SHARE));
  dirs.templates = string_or_empty(g_get_user_special_dir(G_USER_DIRECTORY_TEMPLATES));
  dirs.videos = string_or_empty(g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS));
  return dirs;
}

Result<std::string> base_directory(const BaseDirectories& dirs, std::string_view directory,
                                   std::string_view identifier) {
  const std::string id(identifier);
  // The table is rebuilt on each call. Each application folder is `identifier` under its base, and
  // an empty base leaves it empty rather than a bare relative "com.shop". With data
  // "/home/u/.local/share" and identifier "com.shop", appData is "/home/u/.local/share/com.shop";
  // appLog is taken from state, giving ".../state/com.shop/logs".
  const std::pair<std::string_view, std::string> kFolders[] = {
      {"home", dirs.home},
      {"data", dirs.data},
      {"localData", dirs.data},
      {"config", dirs.config},
      {"cache", dirs.cache},
      {"runtime", dirs.runtime},
      {"temp", dirs.temp},
      {"executable", dirs.executable_dir},
      {"font", dirs.data.empty() ? "" : join_with(dirs.data, "fonts")},
      {"appData", dirs.data.empty() ? "" : join_with(dirs.data, id)},
      {"appLocalData", dirs.data.empty() ? "" : join_with(dirs.data, id)},
      {"appConfig", dirs.config.empty() ? "" : join_with(dirs.config, id)},
      {"appCache", dirs.cache.empty() ? "" : join_with(dirs.cache, id)},
      {"appLog", dirs.state.empty() ? "" : join_with(join_with(dirs.state, id), "logs")},
      {"desktop", dirs.desktop},
      {"document", dirs.documents},
      {"download", dirs.downloads},
      {"audio", dirs.music},
      {"picture", dirs.pictures},
      {"public", dirs.public_share},
      {"template", dirs.templates},
      {"video", dirs.videos},
  };
  for (const auto& [name, folder] : kFolders) {
    // Names match exactly, including case. "resource" is not in the table and falls through to its
    // own error below.
    if (name != directory) continue;
    if (folder.empty()) return error("this user has no " + std::string(name) + " folder");
    return folder;
  }
  // Pages and their resources are compiled into the program: there is no
  // resource folder to point at.
  if (directory == "resource") return error("this program has no resource folder");
  return error("unknown directory \"" + std::string(directory) + "\"");
}

std::optional<Result<Json>> handle_path_command(std::string_view command, const Json& args,
                                                std::string_view identifier,
                                                const BaseDirectories& dirs, std::string_view cwd) {
  if (command == "resolve_directory") {
    auto directory = read_string(args, command, "directory");
    if (!directory) return directory.error();
    auto path = read_optional_string(args, command, "path");
    if (!path) return path.error();
    auto folder = base_directory(dirs, *directory, identifier);
    if (!folder) return folder.error();
    // A missing or empty "path" answers the folder as it is; otherwise the path is joined onto the
    // folder and normalized, so "sub/./f" under "/d/com.shop" gives "/d/com.shop/sub/f".
    if (!path->has_value() || (*path)->empty()) return Json(*folder);
    return Json(normalize_path(join_with(*folder, **path)));
  }
  if (command == "resolve" || command == "join") {
    auto parts = read_string_list(args, command, "paths");
    if (!parts) return parts.error();
    // Only "resolve" depends on the process's current directory; "join" can answer a relative
    // path.
    return Json(command == "join" ? join_paths(*parts) : resolve_paths(*parts, cwd));
  }
  using PathFunction = std::string (*)(std::string_view);
  // The commands whose only argument is "path" share one reader through a function pointer;
  // basename is handled apart because of its optional "ext".
  const std::pair<std::string_view, PathFunction> kOneArg[] = {
      {"normalize", &normalize_path},
      {"dirname", &path_dirname},
      {"extname", &path_extname},
  };
  for (const auto& [name, fn] : kOneArg) {
    if (name != command) continue;
    auto path = read_string(args, command, "path");
    if (!path) return path.error();
    return Json(fn(*path));
  }
  if (command == "basename") {
    auto path = read_string(args, command, "path");
    if (!path) return path.error();
    auto ext = read_optional_string(args, command, "ext");
    if (!ext) return ext.error();
    // A missing "ext" becomes "", so nothing is removed.
    return Json(path_basename(*path, ext->value_or("")));
  }
  if (command == "is_absolute") {
    auto path = read_string(args, command, "path");
    if (!path) return path.error();
    return Json(path_is_absolute(*path));
  }
  return std::nullopt;
}

}  // namespace vantrel::framework

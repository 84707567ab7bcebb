// The "path" area: POSIX path arithmetic for the page (no file is touched)
// and the user's well-known folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/plugin.h"

namespace vantrel::framework {

// Collapses "//", "." and "..", keeping a trailing "/"; "" becomes ".".
std::string normalize_path(std::string_view path);
// The non-empty parts joined by "/" and normalized; nothing becomes ".".
std::string join_paths(const std::vector<std::string>& parts);
// The absolute path that `parts` name from `cwd`, read right to left up to the
// first absolute part, normalized, without a trailing "/".
std::string resolve_paths(const std::vector<std::string>& parts, std::string_view cwd);
std::string path_dirname(std::string_view path);
// The last part; without `ext` when it ends so (and is more than `ext`).
std::string path_basename(std::string_view path, std::string_view ext = {});
// From the last "." of the last part (not a leading one) to its end, else "".
std::string path_extname(std::string_view path);
bool path_is_absolute(std::string_view path);

// The folders "resolve_directory" knows, by the name the page API uses.
struct BaseDirectories {
  std::string home, data, config, cache, state, runtime, temp, executable_dir;
  // The XDG user folders; empty when the user has none.
  std::string desktop, documents, downloads, music, pictures, public_share, templates, videos;
};

// The folders of this user and process, as GLib reports them.
BaseDirectories current_base_directories();

// The folder `directory` names ("appData", "home", ...) for an application
// with `identifier`; an error for a name it does not know or a folder the
// user does not have.
Result<std::string> base_directory(const BaseDirectories& dirs, std::string_view directory,
                                   std::string_view identifier);

// The area's commands; nothing for a name it does not have.
std::optional<Result<Json>> handle_path_command(std::string_view command, const Json& args,
                                                std::string_view identifier,
                                                const BaseDirectories& dirs, std::string_view cwd);

}  // namespace vantrel::framework

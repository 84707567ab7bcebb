// Where a download from the window is saved: the user's Downloads folder,
// under the name the page suggested, never over a file that is already there
// ("report.csv", then "report (1).csv", ...). No GTK or WebKit here, so the
// rules are tested on their own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vantrel::framework {

// The file name to save under: the last path component of the suggestion,
// without control characters or surrounding blanks, at most 255 bytes (the
// extension kept); "download" when nothing usable is left. A suggestion can
// never name a folder or climb out of the Downloads folder.
std::string download_file_name(std::string_view suggested);

// "name (n).ext" for n > 0; the name itself for n == 0.
std::string numbered_file_name(std::string_view name, int n);

// The user's Downloads folder (the XDG user directory), else ~/Downloads;
// nothing without a home folder.
std::optional<std::filesystem::path> downloads_folder();

// Creates the first free name of the suggestion in `folder` as an empty file
// of the user's (exclusively, so two downloads cannot pick the same one and
// an existing file is never touched) and answers its path. The folder is
// created when missing.
Result<std::filesystem::path> reserve_download_path(const std::filesystem::path& folder,
                                                    std::string_view suggested);

}  // namespace vantrel::framework

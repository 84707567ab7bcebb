// Moving the main window between the built-in pages: where a page path
// (relative to the root of the embedded pages, with an optional query) takes
// the window from the URL it shows now.
#pragma once

#include <string>
#include <string_view>

#include "lib/main_window.h"
#include "lib/result.h"

namespace vantrel {

inline constexpr std::string_view kEmptyPathText = "Empty path";

struct BundledPath {
  std::string page;   // with "/" for every "\", leading "/" removed
  std::string query;  // after the first "?", may be empty
};

// Reads a page path such as "dashboard/index.html?tab=1"; "Empty path" when
// nothing but "/" characters is given.
Result<BundledPath> read_bundled_path(std::string_view path);

// The origin the embedded pages are resolved against for a window showing
// `current_url`: "scheme://host", without port.
std::string navigation_base(std::string_view current_url);

// The absolute URL to load, or why the window must not go there. A target on
// another origin than the base (an absolute URL, "//host/...") is refused: the
// main window holds the shell's privileges and never leaves its own pages
// this way.
Result<std::string> navigation_target(std::string_view current_url, const BundledPath& path);
Result<std::string> navigation_target(std::string_view current_url, std::string_view path);

// The work of navigate_bundled_path: sends `window` (null when there is none)
// to the page `path`. Nothing changes on failure.
Status navigate_to_bundled_path(MainWindow* window, std::string_view path);

}  // namespace vantrel

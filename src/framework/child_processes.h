// The program's own child processes, by name: on quitting, the shell waits
// for WebKit's page process to finish handing the page's last writes on.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace vantrel::framework {

// WebKit's page process, as the system names it (15 characters at most).
inline constexpr std::string_view kWebProcessName = "WebKitWebProces";

// How many live (not yet ended) children of `parent` have a name that starts
// with `name_prefix`; the name is the system's, cut to 15 characters.
std::size_t live_children_named(pid_t parent, std::string_view name_prefix);

}  // namespace vantrel::framework

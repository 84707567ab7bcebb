// Saves the window's downloads (exports, reports) into the user's Downloads
// folder, each under its suggested name and never over an existing file.
#pragma once

#include <webkit2/webkit2.h>

namespace vantrel::framework {

// Handles every download that the web context starts from now on.
void save_downloads_to_downloads_folder(WebKitWebContext* context);

}  // namespace vantrel::framework

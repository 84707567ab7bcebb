// What a command body gets: the platform services of this process and, when
// there is one, the main window.
#pragma once

#include "lib/main_window.h"
#include "platform/known_folders.h"

namespace vantrel {

// Long-lived services owned by the program (or by a test); commands only
// borrow them, so the handler itself keeps no state between calls.
struct CommandServices {
  const platform::KnownFolders& folders;
};

struct CommandContext {
  const CommandServices& services;
  // Null when there is no window (the command harness).
  MainWindow* main_window = nullptr;
};

}  // namespace vantrel

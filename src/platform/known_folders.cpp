#include "platform/known_folders.h"

#include <glib.h>

#include <cstdlib>

namespace vantrel::platform {
namespace {

std::optional<std::filesystem::path> non_empty(const char* dir) {
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  return std::filesystem::path(dir);
}

}  // namespace

std::optional<std::filesystem::path> XdgKnownFolders::roaming_app_data() const {
  // Read the environment first: GLib caches its answer for the life of the
  // process, and the test fixtures change XDG_DATA_HOME between runs.
  if (const char* env = std::getenv("XDG_DATA_HOME"); env != nullptr && env[0] == '/') {
    return std::filesystem::path(env);
  }
  return non_empty(g_get_user_data_dir());
}

std::optional<std::filesystem::path> XdgKnownFolders::local_state() const {
  if (const char* env = std::getenv("XDG_STATE_HOME"); env != nullptr && env[0] == '/') {
    return std::filesystem::path(env);
  }
  return non_empty(g_get_user_state_dir());
}

}  // namespace vantrel::platform

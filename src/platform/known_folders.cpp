#include "platform/known_folders.h"

#include <glib.h>

#include <cstdlib>
#include <string_view>

namespace vantrel::platform {
namespace {

struct BaseDirectory {
  const char* variable;
  const char* default_under_home;
};

BaseDirectory base_directory(XdgBase which) {
  switch (which) {
    case XdgBase::data:
      return {"XDG_DATA_HOME", ".local/share"};
    case XdgBase::config:
      return {"XDG_CONFIG_HOME", ".config"};
    case XdgBase::cache:
      return {"XDG_CACHE_HOME", ".cache"};
    case XdgBase::state:
      return {"XDG_STATE_HOME", ".local/state"};
  }
  return {"XDG_DATA_HOME", ".local/share"};
}

bool is_absolute(const char* dir) { return dir != nullptr && dir[0] == '/'; }

}  // namespace

std::optional<std::filesystem::path> user_home_dir() {
  if (const char* home = std::getenv("HOME"); is_absolute(home)) {
    return std::filesystem::path(home);
  }
  // No usable HOME: GLib asks the password database.
  if (const char* home = g_get_home_dir(); is_absolute(home)) return std::filesystem::path(home);
  return std::nullopt;
}

std::optional<std::filesystem::path> xdg_base_dir(XdgBase which) {
  // Read on every call rather than through GLib, which caches its answer for
  // the life of the process (the test fixtures change the variables between
  // runs) and takes a relative value as it is, so that the folder would
  // depend on the current directory. The XDG rules say a relative value is
  // invalid and is ignored: the default under the home folder is used.
  const BaseDirectory base = base_directory(which);
  if (const char* value = std::getenv(base.variable); is_absolute(value)) {
    return std::filesystem::path(value);
  }
  auto home = user_home_dir();
  if (!home) return std::nullopt;
  return *home / base.default_under_home;
}

std::optional<std::filesystem::path> XdgKnownFolders::roaming_app_data() const {
  return xdg_base_dir(XdgBase::data);
}

std::optional<std::filesystem::path> XdgKnownFolders::local_state() const {
  return xdg_base_dir(XdgBase::state);
}

}  // namespace vantrel::platform

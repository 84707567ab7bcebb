// The user's well-known folders. An interface so that tests can point the
// shell at a scratch folder without touching the real home directory.
#pragma once

#include <filesystem>
#include <optional>

namespace vantrel::platform {

class KnownFolders {
 public:
  virtual ~KnownFolders() = default;
  // The per-user folder for data that follows the user (the XDG data home on
  // Linux); nothing when it cannot be resolved.
  virtual std::optional<std::filesystem::path> roaming_app_data() const = 0;
  // The per-user state folder (the XDG state home), for files that belong to
  // this machine only, such as the data-protection key.
  virtual std::optional<std::filesystem::path> local_state() const = 0;
};

// The XDG base directories of the running user.
enum class XdgBase { data, config, cache, state };

// $XDG_DATA_HOME (and the others) when it is an absolute path; otherwise, as
// the XDG rules say (unset, empty or relative), the default under the home
// folder: ~/.local/share, ~/.config, ~/.cache, ~/.local/state. Nothing when
// there is no absolute home folder either. Never relative, so no folder the
// shell uses depends on the current directory.
std::optional<std::filesystem::path> xdg_base_dir(XdgBase which);

// $HOME when it is absolute, else the password database's; nothing otherwise.
std::optional<std::filesystem::path> user_home_dir();

// XDG base directories (see xdg_base_dir) for the running user.
class XdgKnownFolders final : public KnownFolders {
 public:
  std::optional<std::filesystem::path> roaming_app_data() const override;
  std::optional<std::filesystem::path> local_state() const override;
};

// Fixed folders, for tests and for the command harness.
class FixedKnownFolders final : public KnownFolders {
 public:
  FixedKnownFolders(std::optional<std::filesystem::path> roaming,
                    std::optional<std::filesystem::path> state)
      : roaming_(std::move(roaming)), state_(std::move(state)) {}
  std::optional<std::filesystem::path> roaming_app_data() const override { return roaming_; }
  std::optional<std::filesystem::path> local_state() const override { return state_; }

 private:
  std::optional<std::filesystem::path> roaming_;
  std::optional<std::filesystem::path> state_;
};

}  // namespace vantrel::platform

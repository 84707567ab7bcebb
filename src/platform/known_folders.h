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

// XDG base directories as GLib resolves them for the running user.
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

// The per-user key that protects the files the shell stores: where it lives
// and how it is found or made.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "lib/result.h"

namespace vantrel::platform {

// 32 key bytes, wiped when the object goes away.
class SecretKey {
 public:
  static constexpr std::size_t kSize = 32;
  using Bytes = std::array<unsigned char, kSize>;

  static SecretKey random();
  static SecretKey from_bytes(std::string_view bytes);  // bytes.size() must be kSize

  SecretKey(const SecretKey& other) = default;
  SecretKey& operator=(const SecretKey& other) = default;
  ~SecretKey();

  const Bytes& bytes() const { return bytes_; }
  std::string_view view() const;

 private:
  SecretKey() = default;
  Bytes bytes_{};
};

// What the Secret Service said when asked for the key.
struct VaultAnswer {
  enum class Kind {
    found,        // an unlocked item held the key
    absent,       // the service answered: no item holds a key
    locked,       // an item exists but is locked; reading it would need a prompt
    unavailable,  // no service answered in time, or it failed
  };
  Kind kind = Kind::unavailable;
  std::optional<SecretKey> key;  // set when found
  // Only for absent: whether a new key can be stored without any prompt.
  bool can_store = false;
};

// A per-user secret store (the Secret Service). An interface so that tests can
// stand in for the desktop's keyring.
class KeyVault {
 public:
  virtual ~KeyVault() = default;
  virtual VaultAnswer find_key() const = 0;
  // Stores `key`; false when it could not be stored without prompting.
  virtual bool store_key(const SecretKey& key) const = 0;
};

// The Secret Service through libsecret. Never prompts: it neither unlocks a
// collection nor creates one, and it gives up after `time_limit`.
class SecretServiceVault final : public KeyVault {
 public:
  explicit SecretServiceVault(std::chrono::milliseconds time_limit = kDefaultTimeLimit);
  VaultAnswer find_key() const override;
  bool store_key(const SecretKey& key) const override;

  static constexpr std::chrono::milliseconds kDefaultTimeLimit{3000};

 private:
  std::chrono::milliseconds time_limit_;
};

// A vault that never answers, for machines and tests without a Secret Service.
class NoKeyVault final : public KeyVault {
 public:
  VaultAnswer find_key() const override { return {}; }
  bool store_key(const SecretKey& /*key*/) const override { return false; }
};

inline constexpr std::string_view kKeyFolderName = "Tovani";
inline constexpr std::string_view kKeyFileName = "data-protection.key";
// Present when the key was put in the Secret Service, so that a later run in
// which the service does not answer refuses to make a second, different key.
inline constexpr std::string_view kVaultMarkerFileName = "data-protection.in-keyring";

// Finds the user's key, or makes one: a key file in <key_home>/Tovani wins;
// otherwise the vault's key; otherwise a new key, stored in the vault when it
// answers and can take one without prompting, else in a new key file (mode
// 0600). `key_home` is the user's state folder, never the data folder.
Result<SecretKey> load_or_create_user_key(const std::optional<std::filesystem::path>& key_home,
                                          const KeyVault& vault);

}  // namespace vantrel::platform

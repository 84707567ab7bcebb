// Per-user protection of the bytes the shell stores: authenticated encryption
// (XChaCha20-Poly1305) under a key that only this user can reach, with the
// user's identity bound in as associated data, so a file made for one user or
// key fails to open for another and any change to it is detected.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "platform/known_folders.h"
#include "platform/user_key.h"

namespace vantrel::platform {

class DataProtection {
 public:
  // A blob is the plain bytes with this much before (the nonce) and after
  // (the authentication tag). Callers that hold large values leave this room
  // around them and protect or open them in place, without a second copy.
  static constexpr std::size_t kBlobFront = 24;
  static constexpr std::size_t kBlobBack = 16;
  static constexpr std::size_t kBlobOverhead = kBlobFront + kBlobBack;

  virtual ~DataProtection() = default;

  // `blob` holds kBlobFront spare bytes, the plain bytes, then kBlobBack
  // spare bytes; on success it holds a fresh blob for them (a different one
  // on every call, even for the same plain bytes).
  virtual Status protect_in_place(std::span<char> blob) const = 0;
  // The reverse. Fails for a damaged or truncated blob, or one made under
  // another key or for another user; on success the plain bytes stand in the
  // middle of `blob`, from kBlobFront to kBlobBack short of the end.
  virtual Status unprotect_in_place(std::span<char> blob) const = 0;

  // The same as copies, for small values.
  Result<std::string> protect(std::string_view plain) const;
  Result<std::string> unprotect(std::string_view blob) const;
};

// The running user's identity as bound into every blob.
std::string current_user_binding();

// The real protection: the user's key (see load_or_create_user_key), found on
// first use and kept for the life of the object.
class UserDataProtection final : public DataProtection {
 public:
  UserDataProtection(const KnownFolders& folders, std::unique_ptr<KeyVault> vault,
                     std::string user_binding);
  Status protect_in_place(std::span<char> blob) const override;
  Status unprotect_in_place(std::span<char> blob) const override;

 private:
  Result<SecretKey> key() const;

  const KnownFolders& folders_;
  std::unique_ptr<KeyVault> vault_;
  std::string user_binding_;
  mutable std::mutex key_mutex_;
  // Not cached after a failure, so that a keyring unlocked later is used.
  mutable std::optional<SecretKey> key_;
};

// The Secret Service first, a key file in the user's state folder otherwise.
std::unique_ptr<DataProtection> make_user_data_protection(const KnownFolders& folders);

// For tests: the same cipher under a random key that lives only in memory.
// Two instances have different keys, like two users.
class InMemoryDataProtection final : public DataProtection {
 public:
  explicit InMemoryDataProtection(std::string user_binding = "test-user");
  Status protect_in_place(std::span<char> blob) const override;
  Status unprotect_in_place(std::span<char> blob) const override;
  // Makes protect fail, as when no key can be had.
  void refuse_protect(bool refuse) { refuse_protect_ = refuse; }

 private:
  SecretKey key_;
  std::string user_binding_;
  bool refuse_protect_ = false;
};

}  // namespace vantrel::platform

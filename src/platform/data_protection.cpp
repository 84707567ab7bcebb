#include "platform/data_protection.h"

#include <sodium.h>
#include <unistd.h>

#include <utility>

namespace vantrel::platform {
namespace {

constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Kept apart from any other use of the same key by a purpose prefix.
constexpr std::string_view kBindingPrefix = "vantrel stored file; user ";

std::string associated_data(std::string_view user_binding) {
  return std::string(kBindingPrefix) + std::string(user_binding);
}

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Blob: a random 24-byte nonce (large enough to draw at random for every
// call), then the ciphertext with its 16-byte tag.
std::string seal(const SecretKey& key, std::string_view ad, std::string_view plain) {
  std::string blob(kNonceSize + plain.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(blob.data());
  randombytes_buf(out, kNonceSize);
  unsigned long long sealed_size = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(out + kNonceSize, &sealed_size, bytes_of(plain),
                                             plain.size(), bytes_of(ad), ad.size(), nullptr, out,
                                             key.bytes().data());
  blob.resize(kNonceSize + sealed_size);
  return blob;
}

Result<std::string> open(const SecretKey& key, std::string_view ad, std::string_view blob) {
  if (blob.size() < kNonceSize + kTagSize) return error("protected blob is too short");
  std::string plain(blob.size() - kNonceSize - kTagSize, '\0');
  unsigned long long plain_size = 0;
  const int opened = crypto_aead_xchacha20poly1305_ietf_decrypt(
      reinterpret_cast<unsigned char*>(plain.data()), &plain_size, nullptr,
      bytes_of(blob) + kNonceSize, blob.size() - kNonceSize, bytes_of(ad), ad.size(),
      bytes_of(blob), key.bytes().data());
  if (opened != 0) return error("protected blob failed authentication");
  plain.resize(plain_size);
  return plain;
}

bool sodium_ready() { return sodium_init() >= 0; }

SecretKey random_key() {
  (void)sodium_ready();
  return SecretKey::random();
}

}  // namespace

std::string current_user_binding() { return "uid " + std::to_string(::getuid()); }

// --- UserDataProtection ---------------------------------------------------------

UserDataProtection::UserDataProtection(const KnownFolders& folders, std::unique_ptr<KeyVault> vault,
                                       std::string user_binding)
    : folders_(folders), vault_(std::move(vault)), user_binding_(std::move(user_binding)) {}

Result<SecretKey> UserDataProtection::key() const {
  std::lock_guard lock(key_mutex_);
  if (key_) return *key_;
  auto found = load_or_create_user_key(folders_.local_state(), *vault_);
  if (!found) return found.error();
  key_ = *found;
  return *key_;
}

Result<std::string> UserDataProtection::protect(std::string_view plain) const {
  if (!sodium_ready()) return error("libsodium could not start");
  auto user_key = key();
  if (!user_key) return user_key.error();
  return seal(*user_key, associated_data(user_binding_), plain);
}

Result<std::string> UserDataProtection::unprotect(std::string_view blob) const {
  if (!sodium_ready()) return error("libsodium could not start");
  auto user_key = key();
  if (!user_key) return user_key.error();
  return open(*user_key, associated_data(user_binding_), blob);
}

std::unique_ptr<DataProtection> make_user_data_protection(const KnownFolders& folders) {
  return std::make_unique<UserDataProtection>(folders, std::make_unique<SecretServiceVault>(),
                                              current_user_binding());
}

// --- InMemoryDataProtection -------------------------------------------------------

InMemoryDataProtection::InMemoryDataProtection(std::string user_binding)
    : key_(random_key()), user_binding_(std::move(user_binding)) {}

Result<std::string> InMemoryDataProtection::protect(std::string_view plain) const {
  if (refuse_protect_) return error("protection refused");
  return seal(key_, associated_data(user_binding_), plain);
}

Result<std::string> InMemoryDataProtection::unprotect(std::string_view blob) const {
  return open(key_, associated_data(user_binding_), blob);
}

}  // namespace vantrel::platform

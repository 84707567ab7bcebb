/*
 * Seals and opens blobs with libsodium's XChaCha20-Poly1305 in detached mode, working inside the
 * caller's buffer, which is laid out as nonce, ciphertext, then tag. The associated data is a
 * fixed purpose prefix followed by the user binding, so a blob sealed for "uid 1000" fails
 * authentication when opened for "uid 1001". UserDataProtection finds its key on first use under a
 * mutex and keeps it only once it is found. InMemoryDataProtection draws a random key when it is
 * built. protect and unprotect copy into a new string and hand it to the in-place virtuals.
 */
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

unsigned char* bytes_of(std::span<char> bytes) {
  return reinterpret_cast<unsigned char*>(bytes.data());
}

// Ties the header's fixed 24 and 16 to libsodium's sizes, so the build stops if they disagree.
static_assert(DataProtection::kBlobFront == kNonceSize);
static_assert(DataProtection::kBlobBack == kTagSize);

// Blob: a random 24-byte nonce (large enough to draw at random for every
// call), then the ciphertext, then its 16-byte tag. The cipher works in place,
// so the ciphertext takes the place of the plain bytes.
Status seal(const SecretKey& key, std::string_view ad, std::span<char> blob) {
  // Empty plain bytes still need the 40 bytes: a 40-byte blob gives text_size 0 and a tag over the
  // associated data alone.
  if (blob.size() < kNonceSize + kTagSize) return error("protected blob has no room");
  unsigned char* nonce = bytes_of(blob);
  unsigned char* text = nonce + kNonceSize;
  const std::size_t text_size = blob.size() - kNonceSize - kTagSize;
  // A new random nonce on each call is why the same plain bytes give a different blob every time.
  randombytes_buf(nonce, kNonceSize);
  // Encrypts the text over itself and writes the tag right after it, into the blob's last kTagSize
  // bytes.
  crypto_aead_xchacha20poly1305_ietf_encrypt_detached(text, text + text_size, nullptr, text,
                                                      text_size, bytes_of(ad), ad.size(), nullptr,
                                                      nonce, key.bytes().data());
  return ok_status();
}

Status open(const SecretKey& key, std::string_view ad, std::span<char> blob) {
  if (blob.size() < kNonceSize + kTagSize) return error("protected blob is too short");
  const unsigned char* nonce = bytes_of(blob);
  unsigned char* text = bytes_of(blob) + kNonceSize;
  const std::size_t text_size = blob.size() - kNonceSize - kTagSize;
  // The tag is checked before anything is decrypted, so a failure leaves the
  // blob as it was.
  const int opened = crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
      text, nullptr, text, text_size, text + text_size, bytes_of(ad), ad.size(), nonce,
      key.bytes().data());
  // A wrong key, another user binding and a changed byte all give this same message.
  if (opened != 0) return error("protected blob failed authentication");
  return ok_status();
}

// sodium_init returns 1 when it has already run, which still counts as ready, so calling it on
// every use is harmless.
bool sodium_ready() { return sodium_init() >= 0; }

SecretKey random_key() {
  (void)sodium_ready();
  return SecretKey::random();
}

}  // namespace

// Example: uid 1000 gives "uid 1000", so a blob copied to another account is opened with different
// associated data.
std::string current_user_binding() { return "uid " + std::to_string(::getuid()); }

// --- DataProtection ------------------------------------------------------------

Result<std::string> DataProtection::protect(std::string_view plain) const {
  // Example: 5 plain bytes give a 45-byte blob, with the plain bytes at offsets 24 to 28.
  std::string blob(kBlobFront + plain.size() + kBlobBack, '\0');
  plain.copy(blob.data() + kBlobFront, plain.size());
  if (auto sealed = protect_in_place(blob); !sealed) return sealed.error();
  return blob;
}

Result<std::string> DataProtection::unprotect(std::string_view blob) const {
  std::string plain(blob);
  if (auto opened = unprotect_in_place(plain); !opened) return opened.error();
  // Trimmed in place: the nonce and the tag go, the plain bytes stay.
  plain.resize(plain.size() - kBlobBack);
  plain.erase(0, kBlobFront);
  return plain;
}

// --- UserDataProtection ---------------------------------------------------------

UserDataProtection::UserDataProtection(const KnownFolders& folders, std::unique_ptr<KeyVault> vault,
                                       std::string user_binding)
    : folders_(folders), vault_(std::move(vault)), user_binding_(std::move(user_binding)) {}

Result<SecretKey> UserDataProtection::key() const {
  // The lock is held across the load, so concurrent first callers load or create the key only
  // once. A failure leaves key_ empty, and the next call tries again.
  std::lock_guard lock(key_mutex_);
  if (key_) return *key_;
  auto found = load_or_create_user_key(folders_.local_state(), *vault_);
  if (!found) return found.error();
  key_ = *found;
  return *key_;
}

Status UserDataProtection::protect_in_place(std::span<char> blob) const {
  // Readiness is checked on every call, before the key is looked up.
  if (!sodium_ready()) return error("libsodium could not start");
  auto user_key = key();
  if (!user_key) return user_key.error();
  return seal(*user_key, associated_data(user_binding_), blob);
}

Status UserDataProtection::unprotect_in_place(std::span<char> blob) const {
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

Status InMemoryDataProtection::protect_in_place(std::span<char> blob) const {
  // Only sealing is refused; unprotect still opens blobs that were made earlier.
  if (refuse_protect_) return error("protection refused");
  return seal(key_, associated_data(user_binding_), blob);
}

Status InMemoryDataProtection::unprotect_in_place(std::span<char> blob) const {
  return open(key_, associated_data(user_binding_), blob);
}

}  // namespace vantrel::platform

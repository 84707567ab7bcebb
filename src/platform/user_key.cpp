#include "platform/user_key.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;

std::string errno_text(int err) { return std::system_category().message(err); }

// --- owning wrappers for the GLib and libsecret values used below ---------

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* err) const { g_error_free(err); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

struct ItemListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// --- the Secret Service -----------------------------------------------------

const SecretSchema& key_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "app.vantrel.DataProtectionKey";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return schema;
}

HashTablePtr key_attributes() {
  HashTablePtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(attributes.get(), const_cast<char*>("purpose"),
                      const_cast<char*>("data-protection"));
  return attributes;
}

// The D-Bus calls below can block for the bus's 25 s default (an activation
// that never completes, a hung keyring), and a save must not wait that long
// for an answer it can do without. The work runs on its own thread and is
// cancelled when the limit passes; the thread is always joined.
template <typename T, typename Work>
T run_with_time_limit(std::chrono::milliseconds limit, T on_time_out, Work work) {
  GObjectPtr<GCancellable> cancellable(g_cancellable_new());
  std::packaged_task<T()> task([&] { return work(cancellable.get()); });
  std::future<T> answer = task.get_future();
  std::thread worker(std::move(task));
  const bool in_time = answer.wait_for(limit) == std::future_status::ready;
  if (!in_time) g_cancellable_cancel(cancellable.get());
  worker.join();
  T result = answer.get();
  return in_time ? std::move(result) : std::move(on_time_out);
}

GObjectPtr<SecretService> open_service(GCancellable* cancellable) {
  GError* raw_error = nullptr;
  GObjectPtr<SecretService> service(secret_service_open_sync(
      SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, &raw_error));
  GErrorPtr err(raw_error);
  if (err) return nullptr;
  return service;
}

// The default collection, when it exists and is unlocked. Creating or
// unlocking a collection would show a password prompt, so neither is done.
GObjectPtr<SecretCollection> unlocked_default_collection(SecretService* service,
                                                         GCancellable* cancellable) {
  GError* raw_error = nullptr;
  GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &raw_error));
  GErrorPtr err(raw_error);
  if (err || !collection || secret_collection_get_locked(collection.get())) return nullptr;
  return collection;
}

VaultAnswer find_key_in_service(GCancellable* cancellable) {
  VaultAnswer answer;
  auto service = open_service(cancellable);
  if (!service) return answer;
  HashTablePtr attributes = key_attributes();
  GError* raw_error = nullptr;
  // No SECRET_SEARCH_UNLOCK: a locked item is reported, never unlocked.
  ItemListPtr items(secret_service_search_sync(
      service.get(), &key_schema(), attributes.get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), cancellable,
      &raw_error));
  GErrorPtr err(raw_error);
  if (err) return answer;

  // Two processes that both found no key may each have stored one; every
  // process settles on the oldest, so they agree from then on.
  bool any_locked = false;
  guint64 oldest = G_MAXUINT64;
  for (GList* node = items.get(); node != nullptr; node = node->next) {
    auto* item = static_cast<SecretItem*>(node->data);
    if (secret_item_get_locked(item)) {
      any_locked = true;
      continue;
    }
    SecretValuePtr value(secret_item_get_secret(item));
    if (!value) continue;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    if (length != SecretKey::kSize) continue;
    const guint64 created = secret_item_get_created(item);
    if (!answer.key || created < oldest) {
      oldest = created;
      answer.key = SecretKey::from_bytes(std::string_view(bytes, length));
    }
  }
  if (answer.key) {
    answer.kind = VaultAnswer::Kind::found;
  } else if (any_locked) {
    answer.kind = VaultAnswer::Kind::locked;
  } else {
    answer.kind = VaultAnswer::Kind::absent;
    answer.can_store = unlocked_default_collection(service.get(), cancellable) != nullptr;
  }
  return answer;
}

bool store_key_in_service(const SecretKey& key, GCancellable* cancellable) {
  auto service = open_service(cancellable);
  if (!service) return false;
  auto collection = unlocked_default_collection(service.get(), cancellable);
  if (!collection) return false;
  HashTablePtr attributes = key_attributes();
  SecretValuePtr value(secret_value_new(reinterpret_cast<const gchar*>(key.bytes().data()),
                                        static_cast<gssize>(SecretKey::kSize),
                                        "application/octet-stream"));
  GError* raw_error = nullptr;
  GObjectPtr<SecretItem> item(secret_item_create_sync(
      collection.get(), &key_schema(), attributes.get(), "Vantrel data protection key", value.get(),
      SECRET_ITEM_CREATE_NONE, cancellable, &raw_error));
  GErrorPtr err(raw_error);
  return !err && item;
}

// --- the key file -------------------------------------------------------------

Result<std::optional<SecretKey>> read_key_file(const fs::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return std::optional<SecretKey>();
    return error("could not read the data-protection key file: " + errno_text(errno));
  }
  std::array<char, SecretKey::kSize + 1> buffer{};
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = ::read(fd.get(), buffer.data() + filled, buffer.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return error("could not read the data-protection key file: " + errno_text(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  const bool whole = filled == SecretKey::kSize;
  auto key = SecretKey::from_bytes(std::string_view(buffer.data(), SecretKey::kSize));
  sodium_memzero(buffer.data(), buffer.size());
  // Never replaced silently: a new key would make every stored file unreadable.
  if (!whole) return error("the data-protection key file is damaged");
  return std::optional<SecretKey>(std::move(key));
}

Status make_key_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder.parent_path(), ec);
  if (ec) return error("could not create the key folder: " + ec.message());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return error("could not create the key folder: " + errno_text(errno));
  }
  return ok_status();
}

Status sync_folder(const fs::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid() || ::fsync(fd.get()) != 0) return error(errno_text(errno));
  return ok_status();
}

// The key appears under its final name only once it is whole and on disk, so
// a crash never leaves a short key file; when two processes race, the first
// link wins and the other adopts its key.
Result<SecretKey> create_key_file(const fs::path& folder) {
  if (auto made = make_key_folder(folder); !made) return made.error();
  const SecretKey key = SecretKey::random();
  std::array<unsigned char, 8> tag{};
  randombytes_buf(tag.data(), tag.size());
  std::string temp_name = std::string(kKeyFileName) + ".";
  for (unsigned char byte : tag) {
    constexpr std::string_view kHex = "0123456789abcdef";
    temp_name += kHex[byte >> 4];
    temp_name += kHex[byte & 0xF];
  }
  const fs::path temp = folder / temp_name;
  const fs::path file = folder / kKeyFileName;
  {
    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.valid())
      return error("could not create the data-protection key file: " + errno_text(errno));
    const std::string_view bytes = key.view();
    const bool written =
        ::write(fd.get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (!written || ::fsync(fd.get()) != 0) {
      const int err = errno;
      ::unlink(temp.c_str());
      return error("could not write the data-protection key file: " + errno_text(err));
    }
  }
  const bool linked = ::link(temp.c_str(), file.c_str()) == 0;
  const int link_errno = errno;
  ::unlink(temp.c_str());
  if (!linked) {
    if (link_errno != EEXIST) {
      return error("could not create the data-protection key file: " + errno_text(link_errno));
    }
    auto theirs = read_key_file(file);
    if (!theirs) return theirs.error();
    if (!*theirs) return error("the data-protection key file vanished while it was created");
    return std::move(**theirs);
  }
  if (auto synced = sync_folder(folder); !synced) {
    return error("could not write the data-protection key file: " + synced.error_text());
  }
  return key;
}

void note_key_in_vault(const std::optional<fs::path>& key_folder) {
  if (!key_folder || !make_key_folder(*key_folder)) return;
  const fs::path marker = *key_folder / kVaultMarkerFileName;
  // Best effort: without the note the only loss is the protection against a
  // second key on a later run when the service is down.
  FileDescriptor fd(::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
}

bool vault_was_used(const std::optional<fs::path>& key_folder) {
  std::error_code ec;
  return key_folder && fs::exists(*key_folder / kVaultMarkerFileName, ec);
}

}  // namespace

// --- SecretKey ----------------------------------------------------------------

SecretKey SecretKey::random() {
  SecretKey key;
  randombytes_buf(key.bytes_.data(), key.bytes_.size());
  return key;
}

SecretKey SecretKey::from_bytes(std::string_view bytes) {
  SecretKey key;
  const std::size_t n = bytes.size() < kSize ? bytes.size() : kSize;
  for (std::size_t i = 0; i < n; ++i) key.bytes_[i] = static_cast<unsigned char>(bytes[i]);
  return key;
}

SecretKey::~SecretKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

std::string_view SecretKey::view() const {
  return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
}

// --- SecretServiceVault ---------------------------------------------------------

SecretServiceVault::SecretServiceVault(std::chrono::milliseconds time_limit)
    : time_limit_(time_limit) {}

VaultAnswer SecretServiceVault::find_key() const {
  return run_with_time_limit(time_limit_, VaultAnswer{}, &find_key_in_service);
}

bool SecretServiceVault::store_key(const SecretKey& key) const {
  return run_with_time_limit(time_limit_, false, [&key](GCancellable* cancellable) {
    return store_key_in_service(key, cancellable);
  });
}

// --- finding or making the key ------------------------------------------------------

Result<SecretKey> load_or_create_user_key(const std::optional<fs::path>& key_home,
                                          const KeyVault& vault) {
  if (sodium_init() < 0) return error("libsodium could not start");
  const std::optional<fs::path> key_folder =
      key_home ? std::optional<fs::path>(*key_home / kKeyFolderName) : std::nullopt;

  // A key file exists only when the vault could not take the key at the time
  // it was made, and data may already be protected under it: it wins.
  if (key_folder) {
    auto from_file = read_key_file(*key_folder / kKeyFileName);
    if (!from_file) return from_file.error();
    if (*from_file) return std::move(**from_file);
  }

  VaultAnswer answer = vault.find_key();
  switch (answer.kind) {
    case VaultAnswer::Kind::found:
      note_key_in_vault(key_folder);
      return std::move(*answer.key);
    case VaultAnswer::Kind::locked:
      return error("the data-protection key is in a locked Secret Service collection");
    case VaultAnswer::Kind::absent:
      if (answer.can_store && vault.store_key(SecretKey::random())) {
        // Read back rather than trust our own copy: another process may have
        // stored a key at the same moment, and the oldest one is the key.
        VaultAnswer stored = vault.find_key();
        if (stored.kind == VaultAnswer::Kind::found) {
          note_key_in_vault(key_folder);
          return std::move(*stored.key);
        }
      }
      break;
    case VaultAnswer::Kind::unavailable:
      // A key may be in the vault that did not answer this time; a new key
      // file would hide it for good.
      if (vault_was_used(key_folder)) {
        return error("the data-protection key is in the Secret Service, which did not answer");
      }
      break;
  }
  if (!key_folder) return error("no folder for the data-protection key");
  return create_key_file(*key_folder);
}

}  // namespace vantrel::platform

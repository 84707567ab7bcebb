// Snapshots on users' disks were written by earlier versions, which built the
// blob with the cipher's combined call and stored the row as a bound BLOB in
// a database of 4 KiB pages. Those files must load, and what is written now
// must open the earlier way (its text now compressed inside the protection).
#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lib/command_context.h"
#include "lib/invoke_handler.h"
#include "platform/base64.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "platform/user_key.h"
#include "scratch_folder.h"
#include "storage/shop_store.h"
#include "stored_text.h"
#include "support/fake_services.h"

namespace vantrel::storage {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::read_bytes;
using vantrel::testing::ScratchFolder;
using vantrel::testing::write_bytes;

// The user name goes into the associated data, so a blob sealed for one user fails to open for
// another.
constexpr std::string_view kUser = "test-user";
// Seven bytes: six letters and the newline.
constexpr std::string_view kHeader{"TVENC1\n", 7};

// Must match the store's associated data byte for byte, or earlier_unprotect fails authentication
// on the store's blobs.
std::string associated_data() { return "vantrel stored file; user " + std::string(kUser); }

// The earlier writer: header, random nonce, combined ciphertext and tag.
std::string earlier_protect(const std::string& key, std::string_view plain) {
  // After the header, the blob holds the nonce, then ciphertext as long as plain, then the
  // ABYTES-long tag. It is sized for all three.
  constexpr std::size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
  std::string blob(kNonce + plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  auto* out = reinterpret_cast<unsigned char*>(blob.data());
  // A fresh random nonce at the front of the blob makes two protections of the same text differ.
  randombytes_buf(out, kNonce);
  unsigned long long sealed = 0;
  const std::string ad = associated_data();
  // The combined call writes ciphertext followed by the tag just after the nonce. nullptr is the
  // unused secret nonce, and out is the public nonce.
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      out + kNonce, &sealed, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
      reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr, out,
      reinterpret_cast<const unsigned char*>(key.data()));
  return std::string(kHeader) + blob;
}

// The earlier reader.
std::optional<std::string> earlier_unprotect(const std::string& key, std::string_view stored) {
  constexpr std::size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
  if (!stored.starts_with(kHeader)) return std::nullopt;
  const std::string_view blob = stored.substr(kHeader.size());
  // Anything shorter than nonce plus tag cannot be a sealed blob, and would underflow the plain
  // size computed below.
  if (blob.size() < kNonce + crypto_aead_xchacha20poly1305_ietf_ABYTES) return std::nullopt;
  std::string plain(blob.size() - kNonce - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long size = 0;
  const std::string ad = associated_data();
  const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
  // Decryption fails on a wrong key, changed bytes or different associated data, and nothing is
  // returned then.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(plain.data()), &size, nullptr, in + kNonce,
          blob.size() - kNonce, reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), in,
          reinterpret_cast<const unsigned char*>(key.data())) != 0) {
    return std::nullopt;
  }
  // Shrinks to the length decrypt reported writing.
  plain.resize(size);
  return plain;
}

class Database {
 public:
  explicit Database(const fs::path& file) { sqlite3_open(file.c_str(), &db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() { sqlite3_close(db_); }
  void exec(std::string_view sql) {
    EXPECT_EQ(sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
  }
  // Writes through the store's own upsert statement, so the row is placed as the store places it.
  // The 64-bit bind takes the multi-megabyte blobs.
  void upsert(std::string_view blob) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, kUpsertSnapshot.data(), static_cast<int>(kUpsertSnapshot.size()),
                       &statement, nullptr);
    sqlite3_bind_blob64(statement, 1, blob.data(), blob.size(), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
  }
  // Returns the first row's first column as raw bytes, or an empty string when there is no row.
  std::string first(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, std::string(sql).c_str(), -1, &statement, nullptr);
    std::string value;
    if (sqlite3_step(statement) == SQLITE_ROW) {
      value.assign(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                   static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    return value;
  }

 private:
  sqlite3* db_ = nullptr;
};

class SnapshotFormatTest : public ::testing::Test {
 protected:
  // sodium_init must succeed before randombytes_buf. The key file goes into the state folder that
  // folders_ names, so protection_ and the earlier functions share key_.
  SnapshotFormatTest() {
    EXPECT_GE(sodium_init(), 0);
    key_.resize(platform::SecretKey::kSize);
    randombytes_buf(key_.data(), key_.size());
    write_bytes(scratch_.path() / "state" / "Tovani" / "data-protection.key", key_);
  }
  fs::path org() const { return scratch_.path() / "data" / "Tovani" / "org1"; }
  Result<Json> invoke(std::string_view command, const Json& args) {
    CommandContext ctx{services_, nullptr};
    std::optional<Result<Json>> reply;
    // The answer arrives through the callback. If it never fires, the test gets a "no reply" error
    // instead.
    invoke_handler(command, args, ctx, [&](Result<Json> answer) { reply = std::move(answer); });
    return reply.value_or(error("no reply"));
  }
  // Both copies, as the earlier version wrote them.
  void write_earlier(std::string_view plain) {
    fs::create_directories(org());
    Database db(org() / "shop.sqlite");
    db.exec(kSavePragmas);
    db.exec(kCreateOrgSnapshotTable);
    db.exec(kCreateOfflineSaleQueueTable);
    // The row and the file are protected separately, so their nonces differ.
    db.upsert(earlier_protect(key_, plain));
    write_bytes(org() / "shop.db", earlier_protect(key_, plain));
  }

  ScratchFolder scratch_;
  std::string key_;
  // Members are built in declaration order, so scratch_ exists before the folders and services
  // that use its path.
  platform::FixedKnownFolders folders_{scratch_.path() / "data", scratch_.path() / "state"};
  platform::UserDataProtection protection_{folders_, std::make_unique<platform::NoKeyVault>(),
                                           std::string(kUser)};
  vantrel::testing::RecordingSpooler spooler_;
  vantrel::testing::RecordingTcp tcp_;
  vantrel::testing::RecordingPrinters printers_;
  CommandServices services_{folders_, protection_, spooler_, tcp_, printers_};
};

// Random lowercase letters seeded with the size, with '{' first: exactly size bytes of text.
std::string snapshot_of(std::size_t size) {
  std::mt19937 generator(static_cast<unsigned>(size));
  std::string text(size, '\0');
  for (auto& c : text) c = static_cast<char>('a' + generator() % 26);
  if (!text.empty()) text.front() = '{';
  return text;
}

TEST_F(SnapshotFormatTest, EarlierFilesLoadAndLaterSavesReadTheEarlierWay) {
  // Sizes around the database's page sizes, and one of several megabytes.
  for (std::size_t size : {1u, 4000u, 70000u, 3u << 20}) {
    SCOPED_TRACE(size);
    const std::string plain = snapshot_of(size);
    // Each size starts with no data folder, so earlier rounds leave nothing behind.
    fs::remove_all(scratch_.path() / "data");

    write_earlier(plain);
    auto loaded = invoke("load_shop_db", {{"orgId", "org1"}});
    ASSERT_TRUE(loaded) << loaded.error_text();
    EXPECT_EQ(*loaded, platform::encode_base64(plain));
    // Removing shop.sqlite and its -wal and -shm companions leaves shop.db as the only source for
    // the second load.
    fs::remove(org() / "shop.sqlite");
    fs::remove(fs::path(org() / "shop.sqlite").concat("-wal"));
    fs::remove(fs::path(org() / "shop.sqlite").concat("-shm"));
    loaded = invoke("load_shop_db", {{"orgId", "org1"}});
    ASSERT_TRUE(loaded) << loaded.error_text();
    EXPECT_EQ(*loaded, platform::encode_base64(plain)) << "shop.db alone";

    // Saved into the earlier database (which keeps its 4 KiB pages) and into
    // a new one: both copies open the earlier way.
    write_earlier("{\"old\":1}");
    // With fresh false the save goes into the earlier database. With fresh true the folder is
    // removed first, so the save creates a new database.
    for (bool fresh : {false, true}) {
      if (fresh) fs::remove_all(org());
      ASSERT_TRUE(invoke("save_shop_db",
                         {{"orgId", "org1"}, {"dataBase64", platform::encode_base64(plain)}}));
      Database db(org() / "shop.sqlite");
      // Both copies must open with the earlier reader and key_, and their plain bytes must be a
      // frame holding the text.
      const auto row = earlier_unprotect(key_, db.first(kReadSnapshot));
      const auto file = earlier_unprotect(key_, read_bytes(org() / "shop.db"));
      ASSERT_TRUE(row && file) << "fresh " << fresh;
      EXPECT_EQ(vantrel::testing::opened_text(*row), plain) << "fresh " << fresh;
      EXPECT_EQ(vantrel::testing::opened_text(*file), plain);
      // The CAST returns the page size as text bytes. The earlier database keeps 4096-byte pages,
      // while a new one gets 65536.
      EXPECT_EQ(db.first("SELECT CAST(page_size AS BLOB) FROM pragma_page_size"),
                fresh ? "65536" : "4096");
    }
  }
}

}  // namespace
}  // namespace vantrel::storage

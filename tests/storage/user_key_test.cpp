/*
 * Tests how the user's data-protection key is found or made under a state folder, and how
 * UserDataProtection uses it. FakeVault plays the keyring: it reports a scripted answer kind,
 * counts lookups, and can accept a stored key. UserKeyTest points each resolve at a fresh scratch
 * state root and checks the key file, the in-keyring marker beside it, and whether the vault was
 * consulted. Later tests build whole UserDataProtection objects to see that blobs bind to the key
 * and the user string, and that a vault key is cached once found.
 */
#include "platform/user_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "platform/data_protection.h"
#include "scratch_folder.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::read_bytes;
using vantrel::testing::ScratchFolder;
using vantrel::testing::write_bytes;

// Stands in for the desktop keyring.
class FakeVault final : public KeyVault {
 public:
  explicit FakeVault(VaultAnswer::Kind answer_kind, bool takes_keys = false)
      : kind(answer_kind), can_store(takes_keys) {}
  // Counts every lookup so tests can prove the vault was or was not asked. A key is reported only
  // for found, and storability only for absent.
  VaultAnswer find_key() const override {
    ++finds;
    VaultAnswer answer;
    answer.kind = kind;
    if (kind == VaultAnswer::Kind::found) answer.key = key;
    if (kind == VaultAnswer::Kind::absent) answer.can_store = can_store;
    return answer;
  }
  // A refused store leaves the vault unchanged. An accepted one switches the kind to found, so a
  // later find_key hands back the same key.
  bool store_key(const SecretKey& stored) const override {
    if (!can_store) return false;
    key = stored;
    kind = VaultAnswer::Kind::found;
    return true;
  }

  // These fields are mutable because the KeyVault methods are const, yet tests must watch and
  // steer them through a const reference.
  mutable VaultAnswer::Kind kind;
  bool can_store;
  mutable std::optional<SecretKey> key;
  mutable int finds = 0;
};

class UserKeyTest : public ::testing::Test {
 protected:
  fs::path key_folder() const { return scratch_.path() / "state" / "Tovani"; }
  fs::path key_file() const { return key_folder() / "data-protection.key"; }
  fs::path marker() const { return key_folder() / "data-protection.in-keyring"; }
  // Passes the state root rather than key_folder(); the tests expect the key files one folder
  // deeper, under "Tovani".
  Result<SecretKey> resolve(const KeyVault& vault) {
    return load_or_create_user_key(scratch_.path() / "state", vault);
  }

  ScratchFolder scratch_;
};

TEST_F(UserKeyTest, WithoutAVaultAPrivateKeyFileIsMadeOnceAndReused) {
  const NoKeyVault vault;
  auto first = resolve(vault);
  ASSERT_TRUE(first) << first.error_text();
  struct stat info {};
  ASSERT_EQ(::stat(key_file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(key_folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(read_bytes(key_file()), first->view());
  // Exactly one entry, the key file itself, shows nothing was left behind while writing it.
  EXPECT_EQ(std::distance(fs::directory_iterator(key_folder()), fs::directory_iterator()), 1)
      << "no temporary key file is left behind";
  auto second = resolve(vault);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->view(), first->view());
}

TEST_F(UserKeyTest, RacingProcessesAgreeOnOneKeyFile) {
  const NoKeyVault vault;
  // Eight resolvers race on an empty state folder. A thread whose resolve fails leaves its string
  // empty, which then fails the comparison with the file.
  std::vector<std::string> keys(8);
  std::vector<std::thread> threads;
  for (auto& key : keys) {
    threads.emplace_back([&] {
      auto resolved = load_or_create_user_key(scratch_.path() / "state", vault);
      if (resolved) key = std::string(resolved->view());
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& key : keys) EXPECT_EQ(key, read_bytes(key_file()));
}

TEST_F(UserKeyTest, AKeyFileWinsWithoutAskingTheVault) {
  // The 32 bytes are accepted as a key, while "short" below is rejected, so length alone separates
  // a usable file from a damaged one here.
  const std::string bytes(32, '\x5A');
  write_bytes(key_file(), bytes);
  FakeVault vault(VaultAnswer::Kind::found);
  vault.key = SecretKey::random();
  auto key = resolve(vault);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->view(), bytes);
  // Zero lookups shows an existing key file is used before the vault is consulted at all.
  EXPECT_EQ(vault.finds, 0);
}

TEST_F(UserKeyTest, VaultAnswersDecideWhereTheKeyComesFrom) {
  struct Case {
    std::string name;
    VaultAnswer::Kind kind;
    bool can_store;
    bool marker_before;
    bool key_expected;
    bool key_file_expected;
    bool marker_expected;
  };
  using Kind = VaultAnswer::Kind;
  // Fields after kind read: can_store, marker present beforehand, key expected, key file expected,
  // marker expected. For example, unavailable with a marker gives no key, no file, and the marker
  // kept.
  const std::vector<Case> cases = {
      {"vault holds the key", Kind::found, false, false, true, false, true},
      {"vault takes a new key", Kind::absent, true, false, true, false, true},
      {"vault cannot take a key", Kind::absent, false, false, true, true, false},
      {"vault answered that the old key is gone", Kind::absent, false, true, true, true, true},
      {"no vault and never used", Kind::unavailable, false, false, true, true, false},
      // A new key here would make everything stored under the vault's key
      // unreadable for good.
      {"vault used before but silent now", Kind::unavailable, false, true, false, false, true},
      {"vault locked", Kind::locked, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case wipes the whole state root, so no key file or marker carries over from the
    // previous case.
    fs::remove_all(scratch_.path() / "state");
    if (c.marker_before) write_bytes(marker(), "");
    FakeVault vault(c.kind, c.can_store);
    if (c.kind == Kind::found) vault.key = SecretKey::random();
    auto key = resolve(vault);
    EXPECT_EQ(key.ok(), c.key_expected);
    EXPECT_EQ(fs::exists(key_file()), c.key_file_expected);
    EXPECT_EQ(fs::exists(marker()), c.marker_expected);
    // Only when the vault ends up holding a key, found from the start or stored during resolve,
    // must the returned key equal it.
    if (key && vault.key) {
      EXPECT_EQ(key->view(), vault.key->view()) << "the vault's key is used";
    }
  }
}

TEST_F(UserKeyTest, DamagedKeyFileIsAnErrorAndIsKept) {
  write_bytes(key_file(), "short");
  auto key = resolve(NoKeyVault());
  ASSERT_FALSE(key);
  // Failure must not overwrite the unreadable file.
  EXPECT_EQ(read_bytes(key_file()), "short");
}

TEST_F(UserKeyTest, NoStateFolderAndNoVaultIsAnError) {
  auto key = load_or_create_user_key(std::nullopt, NoKeyVault());
  EXPECT_FALSE(key);
}

TEST_F(UserKeyTest, BlobsOpenOnlyForTheSameKeyAndUser) {
  const FixedKnownFolders folders(scratch_.path() / "data", scratch_.path() / "state");
  const UserDataProtection alice(folders, std::make_unique<NoKeyVault>(), "uid 1000");
  const UserDataProtection alice_again(folders, std::make_unique<NoKeyVault>(), "uid 1000");
  // Shares Alice's key folder but gives a different user string, so a failed unprotect shows the
  // string is bound into the blob, not only the key.
  const UserDataProtection bob_same_key(folders, std::make_unique<NoKeyVault>(), "uid 1001");
  const FixedKnownFolders elsewhere(scratch_.path() / "data", scratch_.path() / "state2");
  // A separate state root makes a separate key file, so this fails on the key alone.
  const UserDataProtection alice_other_key(elsewhere, std::make_unique<NoKeyVault>(), "uid 1000");

  auto blob = alice.protect("{\"t\":1}");
  ASSERT_TRUE(blob) << blob.error_text();
  auto back = alice_again.unprotect(*blob);
  ASSERT_TRUE(back) << back.error_text();
  EXPECT_EQ(*back, "{\"t\":1}");
  EXPECT_FALSE(bob_same_key.unprotect(*blob));
  EXPECT_FALSE(alice_other_key.unprotect(*blob));
  EXPECT_FALSE(fs::exists(scratch_.path() / "data")) << "the key never goes to the data folder";
}

TEST_F(UserKeyTest, AKeyringUnlockedLaterIsUsedThenKept) {
  const FixedKnownFolders folders(scratch_.path() / "data", scratch_.path() / "state");
  auto owned_vault = std::make_unique<FakeVault>(VaultAnswer::Kind::locked);
  FakeVault& vault = *owned_vault;
  const UserDataProtection protection(folders, std::move(owned_vault), "uid 1000");
  // A locked vault gives no key, so protect fails instead of making one.
  EXPECT_FALSE(protection.protect("x"));
  vault.kind = VaultAnswer::Kind::found;
  vault.key = SecretKey::random();
  auto blob = protection.protect("x");
  ASSERT_TRUE(blob) << blob.error_text();
  // Going silent now must not matter: the key found on the second protect is kept, so unprotect
  // makes no new lookup, leaving finds at two.
  vault.kind = VaultAnswer::Kind::unavailable;
  auto back = protection.unprotect(*blob);
  ASSERT_TRUE(back) << back.error_text();
  EXPECT_EQ(*back, "x");
  EXPECT_EQ(vault.finds, 2) << "the key is asked for until it is found, then kept";
}

}  // namespace
}  // namespace vantrel::platform

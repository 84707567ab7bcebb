/*
 * Tests the native token commands, which keep one protected payload string in native-session.dat
 * in the data folder. TokenFileTest calls them through the command handler, and expect_reply
 * checks both success and the reply. The cases go from an absent file through save, load and
 * clear, then vary the file's contents, a refused protection and whatever stands at the file's
 * name. The last test calls the functions directly with folders that resolve to nothing.
 */
#include "storage/token_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "storage/protected_file.h"
#include "storage_fixture.h"

namespace vantrel::storage {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::read_bytes;
using vantrel::testing::StorageTest;
using vantrel::testing::write_bytes;

class TokenFileTest : public StorageTest {
 protected:
  fs::path token_file() const { return data_folder() / "native-session.dat"; }
  void expect_reply(std::string_view command, const Json& args, const Json& expected) {
    auto reply = invoke(command, args);
    ASSERT_TRUE(reply) << command << ": " << reply.error_text();
    EXPECT_EQ(*reply, expected) << command;
  }
};

TEST_F(TokenFileTest, LifecycleFromAbsentToSavedToCleared) {
  // Load and clear both answer null when there is no file.
  expect_reply("load_native_tokens", {}, nullptr);
  expect_reply("clear_native_tokens", {}, nullptr);
  // Non-ASCII UTF-8 in the payload must come back unchanged.
  const std::string payload = "{\"accessToken\":\"a.b.c\",\"name\":\"R\xC3\xA4m\"}";
  expect_reply("save_native_tokens", {{"payload", payload}}, nullptr);
  EXPECT_TRUE(read_bytes(token_file()).starts_with(kSnapshotHeader));
  // The stored bytes carry the header and not the payload's text, so the payload is not stored in
  // the clear.
  EXPECT_EQ(read_bytes(token_file()).find("accessToken"), std::string::npos);
  EXPECT_FALSE(fs::exists(data_folder() / "native-session.tmp"));
  expect_reply("load_native_tokens", {}, payload);
  // An empty payload is kept and loads as an empty string, unlike a missing file's null.
  expect_reply("save_native_tokens", {{"payload", ""}}, nullptr);
  expect_reply("load_native_tokens", {}, "");
  expect_reply("clear_native_tokens", {}, nullptr);
  EXPECT_FALSE(fs::exists(token_file()));
  // Clearing when the file is already gone still succeeds.
  expect_reply("clear_native_tokens", {}, nullptr);
  expect_reply("load_native_tokens", {}, nullptr);
}

TEST_F(TokenFileTest, FileContentsDecideTheLoad) {
  // A separate protection instance stands for another user; the test expects its blobs not to
  // open.
  platform::InMemoryDataProtection other_user;
  struct Case {
    std::string name;
    std::string bytes;
    Result<Json> expected;
  };
  // A zero-length file counts as absent, and unprotected JSON is returned as text. Other plain
  // bytes, a foreign blob, a header with junk, and JSON with a 0xFF byte each give their own
  // error.
  const std::vector<Case> cases = {
      {"zero-length file", "", Json(nullptr)},
      {"plain json", "{\"t\":1}", Json("{\"t\":1}")},
      {"neither protected nor json", "token", error(std::string(kNotASnapshot))},
      {"another user's file", *dpapi_protect(other_user, "{\"t\":1}"),
       error(std::string(kCouldNotDecrypt))},
      {"header with junk", std::string(kSnapshotHeader) + "junk",
       error(std::string(kCouldNotDecrypt))},
      {"not utf-8", "{\"t\":\"\xFF\"}", error(std::string(kTokensNotUtf8))},
  };
  for (const auto& c : cases) {
    write_bytes(token_file(), c.bytes);
    auto reply = invoke("load_native_tokens");
    ASSERT_EQ(reply.ok(), c.expected.ok()) << c.name;
    if (reply) {
      EXPECT_EQ(*reply, *c.expected) << c.name;
    } else {
      EXPECT_EQ(reply.error_text(), c.expected.error_text()) << c.name;
      EXPECT_EQ(read_bytes(token_file()), c.bytes) << "an unreadable file is kept: " << c.name;
    }
  }
}

TEST_F(TokenFileTest, SaveFailuresKeepThePreviousFile) {
  ASSERT_TRUE(invoke("save_native_tokens", {{"payload", "old"}}));
  // A save refused by protection fails and leaves the file as it was, so "old" still loads.
  protection_.refuse_protect(true);
  auto saved = invoke("save_native_tokens", {{"payload", "new"}});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error_text(), kCouldNotEncrypt);
  protection_.refuse_protect(false);
  expect_reply("load_native_tokens", {}, "old");

  // A null payload fails during argument reading with a type error that names the key and the
  // command.
  auto missing = invoke("save_native_tokens", {{"payload", nullptr}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error_text(),
            "invalid args `payload` for command `save_native_tokens`: invalid type: null, "
            "expected a string");
}

// Clearing deletes the token file and nothing else: whatever else stands at
// its name is reported with the I/O error text and left as it was.
TEST_F(TokenFileTest, ClearDeletesOnlyTheFile) {
  struct Case {
    std::string name;
    std::function<void()> plant;
    Result<Json> expected;
    bool entry_kept;
  };
  const fs::path other = scratch_.path() / "other.txt";
  // Folders at the token file's name are refused with the OS error text and kept. A symlink is
  // itself removed.
  const std::vector<Case> cases = {
      {"nothing there", [] {}, Json(nullptr), false},
      {"the token file", [&] { write_bytes(token_file(), "{\"t\":1}"); }, Json(nullptr), false},
      {"an empty folder", [&] { fs::create_directories(token_file()); },
       error(std::string("Is a directory")), true},
      {"a folder with a file", [&] { write_bytes(token_file() / "inside.txt", "kept"); },
       error(std::string("Is a directory")), true},
      {"a link to another file",
       [&] {
         write_bytes(other, "kept");
         fs::create_symlink(other, token_file());
       },
       Json(nullptr), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears whatever the previous case planted; remove_all deletes a link, not its target.
    fs::remove_all(token_file());
    fs::create_directories(data_folder());
    c.plant();
    auto reply = invoke("clear_native_tokens");
    ASSERT_EQ(reply.ok(), c.expected.ok()) << (reply ? reply->dump() : reply.error_text());
    if (reply) {
      EXPECT_EQ(*reply, *c.expected);
    } else {
      EXPECT_EQ(reply.error_text(), c.expected.error_text());
    }
    // symlink_status inspects the entry itself, so a removed link is not mistaken for its
    // surviving target.
    EXPECT_EQ(fs::exists(fs::symlink_status(token_file())), c.entry_kept);
  }
  EXPECT_EQ(read_bytes(other), "kept") << "a link is removed, never what it points at";
}

TEST_F(TokenFileTest, UnresolvedDataFolderIsReported) {
  // With neither folder resolved, each of the three functions reports the same text.
  const platform::FixedKnownFolders nowhere(std::nullopt, std::nullopt);
  auto saved = save_native_tokens(nowhere, protection_, "x");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error_text(), "Could not resolve AppData");
  auto loaded = load_native_tokens(nowhere, protection_);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error_text(), "Could not resolve AppData");
  auto cleared = clear_native_tokens(nowhere);
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error_text(), "Could not resolve AppData");
}

}  // namespace
}  // namespace vantrel::storage

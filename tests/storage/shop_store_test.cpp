/*
 * Drives the shop snapshot commands through the command handler and checks each reply against the
 * files left in the organisation's folder. ShopStoreTest wraps save and load with their arguments
 * and gives the two copies' paths: shop.sqlite is the database and shop.db is the file copy. The
 * local Database class opens shop.sqlite directly, so a test can damage rows, drop tables or read
 * the schema. Those steps only work after a save has created the database. noted_answer and
 * nothing_readable build the base64 answer a load gives when something could not be read.
 */
#include "storage/shop_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "platform/base64.h"
#include "storage/data_folder.h"
#include "storage/protected_file.h"
#include "storage_fixture.h"
#include "stored_text.h"

namespace vantrel::storage {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::read_bytes;
using vantrel::testing::StorageTest;
using vantrel::testing::write_bytes;

// Direct access to a test database, to damage it or look inside.
class Database {
 public:
  explicit Database(const fs::path& file) {
    // A failed open is recorded as a test failure but does not stop the test, so later calls still
    // run on db_.
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  // Temporaries such as Database(path).exec(...) close at the end of their statement, before the
  // next load opens the file.
  ~Database() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
  }
  // Overwrites the data column of every org_snapshot row with raw bytes bound as a BLOB.
  // SQLITE_TRANSIENT makes SQLite copy them, so the view need not outlive the call.
  void set_row_data(std::string_view bytes) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, "UPDATE org_snapshot SET data = ?1", -1, &statement, nullptr);
    sqlite3_bind_blob(statement, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
  }
  // Returns the first column of each result row as bytes. sqlite3_column_blob also yields text
  // values, so the same call reads schema text, journal mode and timestamps.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = sqlite3_column_blob(statement, 0);
      // The length comes from sqlite3_column_bytes, not a terminator, so blobs with zero bytes
      // inside stay whole.
      values.emplace_back(static_cast<const char*>(text),
                          static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    return values;
  }

 private:
  sqlite3* db_ = nullptr;
};

class ShopStoreTest : public StorageTest {
 protected:
  Result<Json> save(std::string_view org_id, std::string_view data_base64) {
    return invoke("save_shop_db", {{"orgId", org_id}, {"dataBase64", data_base64}});
  }
  Result<Json> load(std::string_view org_id) { return invoke("load_shop_db", {{"orgId", org_id}}); }
  void expect_loads(std::string_view org_id, const Json& expected) {
    auto loaded = load(org_id);
    ASSERT_TRUE(loaded) << loaded.error_text();
    EXPECT_EQ(*loaded, expected);
  }
  // Unlike expect_loads, a successful load fails here, and the message is the reply's dump.
  void expect_load_error(std::string_view org_id, std::string_view text) {
    auto loaded = load(org_id);
    ASSERT_FALSE(loaded) << loaded->dump();
    EXPECT_EQ(loaded.error_text(), text);
  }
  fs::path sqlite_file(std::string_view org_id) const { return org_folder(org_id) / "shop.sqlite"; }
  // The file copy, whose path save and persist reply with.
  fs::path db_file(std::string_view org_id) const { return org_folder(org_id) / "shop.db"; }
};

std::string random_bytes(std::size_t size) {
  // Seeding with the size gives each size the same bytes on every run, so a failure repeats. Each
  // char keeps the low byte of a 32-bit draw.
  std::mt19937 generator(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(generator());
  return bytes;
}

TEST_F(ShopStoreTest, SaveThenLoadReturnsTheSameBase64ForEveryRemainder) {
  // Sizes 3, 4 and 5 leave remainders 0, 1 and 2 modulo 3, so the encoding ends with no '=', two
  // '=' and one '='. 3000 to 3002 repeat this at a larger size, and 300000 adds a large snapshot.
  for (std::size_t size : {3u, 4u, 5u, 3000u, 3001u, 3002u, 300000u}) {
    const std::string text = platform::encode_base64(random_bytes(size));
    // Each save replaces the previous round's snapshot for org1, so the load must return this
    // round's text.
    auto saved = save("org1", text);
    ASSERT_TRUE(saved) << saved.error_text();
    expect_loads("org1", text);
  }
}

TEST_F(ShopStoreTest, SaveRepliesWithThePathOfShopDbAndWritesBothCopies) {
  auto saved = save("org1", "eyJhIjoxfQ==");
  ASSERT_TRUE(saved) << saved.error_text();
  // The reply names shop.db, not shop.sqlite, although both copies are written.
  EXPECT_EQ(saved->dump(), "{\"path\":\"" + db_file("org1").string() + "\"}");
  const std::string file_copy = read_bytes(db_file("org1"));
  // The file copy starts with the snapshot header and opens under the same protection_ the store
  // used. Its plain bytes are a compressed frame, which opened_text expands.
  EXPECT_TRUE(file_copy.starts_with(kSnapshotHeader));
  auto plain = dpapi_unprotect(protection_, file_copy);
  ASSERT_TRUE(plain);
  EXPECT_EQ(vantrel::testing::opened_text(*plain), "{\"a\":1}");
  // shop.tmp must not remain after a successful save.
  EXPECT_FALSE(fs::exists(org_folder("org1") / "shop.tmp"));
}

TEST_F(ShopStoreTest, WhiteSpaceInsideTheBase64IsSkipped) {
  // Spaces, CR, LF and tab are skipped during decoding, so the load returns the compact text.
  ASSERT_TRUE(save("org1", " eyJh\r\nIjox\tfQ\n=="));
  expect_loads("org1", "eyJhIjoxfQ==");
}

TEST_F(ShopStoreTest, InvalidBase64WritesNothingButLeavesTheOrganisationFolder) {
  // '-' and '_' come from the URL-safe alphabet, not the standard one, so each text is refused.
  for (std::string_view text : {"eyJh-Ijox", "eyJh_Ijox"}) {
    auto saved = save("org1", text);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error_text(), "Invalid base64");
    // The folder exists after the refusal but holds no database, copy or temporary file.
    EXPECT_TRUE(fs::is_directory(org_folder("org1")));
    EXPECT_TRUE(fs::is_empty(org_folder("org1")));
  }
}

TEST_F(ShopStoreTest, ProtectionFailureWritesNothing) {
  // With protection refused, neither copy may be written, so no unprotected snapshot reaches the
  // disk.
  protection_.refuse_protect(true);
  auto saved = save("org1", "eyJhIjoxfQ==");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error_text(), kCouldNotEncrypt);
  EXPECT_TRUE(fs::is_empty(org_folder("org1")));
}

TEST_F(ShopStoreTest, LoadWithNoFilesIsNullAndCreatesTheOrganisationFolder) {
  // A load with no copy at all answers JSON null rather than an error.
  expect_loads("org1", nullptr);
  EXPECT_TRUE(fs::is_directory(org_folder("org1")));
}

TEST_F(ShopStoreTest, EmptySnapshotLoadsAsNull) {
  // An empty snapshot is saved successfully and reads back as null, not as an empty string.
  ASSERT_TRUE(save("org1", ""));
  expect_loads("org1", nullptr);
}

TEST_F(ShopStoreTest, PlainJsonShopDbLoads) {
  // A shop.db holding unprotected JSON is accepted as it is and answered in base64.
  write_bytes(db_file("org1"), "{\"plain\":true}");
  expect_loads("org1", platform::encode_base64("{\"plain\":true}"));
}

TEST_F(ShopStoreTest, TwoSavesLeaveOneRowHoldingTheSecond) {
  ASSERT_TRUE(save("org1", platform::encode_base64("{\"n\":1}")));
  ASSERT_TRUE(save("org1", platform::encode_base64("{\"n\":2}")));
  Database db(sqlite_file("org1"));
  const auto rows = db.column("SELECT data FROM org_snapshot");
  // Saving keeps a single row, so the second save replaces the first rather than adding a row.
  ASSERT_EQ(rows.size(), 1u);
  auto plain = decode_stored_snapshot(protection_, rows[0]);
  ASSERT_TRUE(plain);
  EXPECT_EQ(vantrel::testing::opened_text(*plain), "{\"n\":2}");
  // updated_at must fall within the last minute by SQLite's clock, which shows the save set it.
  const auto times = db.column(
      "SELECT updated_at FROM org_snapshot WHERE updated_at >= datetime('now', '-60 seconds')");
  EXPECT_EQ(times.size(), 1u);
}

TEST_F(ShopStoreTest, DatabaseHasTheExactSchemaAndWal) {
  ASSERT_TRUE(save("org1", "e30="));
  Database db(sqlite_file("org1"));
  // The schema text read back from sqlite_master lacks the IF NOT EXISTS clause, so the clause is
  // cut from the constant before comparing. 14 is the length of "IF NOT EXISTS " with its trailing
  // space. The constant must contain the clause, or erase throws out_of_range.
  auto without_if_not_exists = [](std::string_view sql) {
    std::string text(sql);
    text.erase(text.find("IF NOT EXISTS "), 14);
    return text;
  };
  EXPECT_EQ(db.column("SELECT sql FROM sqlite_master WHERE name = 'org_snapshot'"),
            std::vector<std::string>{without_if_not_exists(kCreateOrgSnapshotTable)});
  EXPECT_EQ(db.column("SELECT sql FROM sqlite_master WHERE name = 'offline_sale_queue'"),
            std::vector<std::string>{without_if_not_exists(kCreateOfflineSaleQueueTable)});
  // The journal mode is stored in the file, so 'wal' here shows the save switched the database to
  // write-ahead logging.
  EXPECT_EQ(db.column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

TEST_F(ShopStoreTest, PersistRepliesWithThePathAndWritesNoFile) {
  // Persist only answers where shop.db would be and creates the folder; it writes no copy.
  auto persisted = invoke("persist_shop_db", {{"orgId", "org1"}});
  ASSERT_TRUE(persisted) << persisted.error_text();
  EXPECT_EQ(*persisted, Json({{"path", db_file("org1").string()}}));
  EXPECT_TRUE(fs::is_directory(org_folder("org1")));
  EXPECT_FALSE(fs::exists(db_file("org1")));
}

TEST_F(ShopStoreTest, RefusedOrganisationIdsCreateNothing) {
  // Each id must be refused by all three commands: relative traversal, an absolute path, a nested
  // path, empty, and the parent and current folder names.
  for (std::string_view id : {"../x", "/etc", "a/b", "", "..", "."}) {
    for (auto& [command, args] : std::vector<std::pair<std::string, Json>>{
             {"persist_shop_db", {{"orgId", id}}},
             {"save_shop_db", {{"orgId", id}, {"dataBase64", "e30="}}},
             {"load_shop_db", {{"orgId", id}}}}) {
      auto reply = invoke(command, args);
      ASSERT_FALSE(reply) << command << " " << id;
      EXPECT_EQ(reply.error_text(), kInvalidOrgId);
    }
  }
  // Refused ids must not even create the roaming folder, and the whole scratch folder stays empty.
  EXPECT_FALSE(fs::exists(roaming()));
  EXPECT_TRUE(fs::is_empty(scratch_.path()));
}

TEST_F(ShopStoreTest, ArgumentsAreReadInOrder) {
  // An empty object fails on orgId, the first argument read.
  auto no_args = invoke("save_shop_db", Json::object());
  ASSERT_FALSE(no_args);
  EXPECT_EQ(no_args.error_text(),
            "invalid args `orgId` for command `save_shop_db`: command save_shop_db missing "
            "required key orgId");
  // With orgId present, the failure moves on to dataBase64.
  auto no_data = invoke("save_shop_db", {{"orgId", "org1"}});
  ASSERT_FALSE(no_data);
  EXPECT_EQ(no_data.error_text(),
            "invalid args `dataBase64` for command `save_shop_db`: command save_shop_db missing "
            "required key dataBase64");
  EXPECT_FALSE(fs::exists(roaming())) << "nothing runs before every argument is read";
}

// A snapshot as a load answers it with the user's words about what could not
// be read: the note first, then the members of `object` (a JSON object text).
Json noted_answer(std::string_view note, std::string_view object) {
  // Builds the text by hand: {"unreadable":<note as JSON string>, then a comma unless object is
  // empty, then object without its opening brace. For example, note N and {"good":1} give
  // {"unreadable":"N","good":1}, which is then base64-encoded.
  return platform::encode_base64("{\"unreadable\":" + Json(std::string(note)).dump() +
                                 (object == "{}" ? "" : ",") + std::string(object.substr(1)));
}

// What a load answers for a copy of which nothing could be read.
Json nothing_readable(std::string_view note) {
  // The answer is compared as base64 text, so the load must emit these members in exactly this
  // order and spacing.
  return noted_answer(note,
                      "{\"version\":1,\"orgId\":\"org1\",\"exportedAt\":\"\",\"revision\":0,"
                      "\"lastWriteAt\":null,\"meta\":null,\"outbox\":[],\"kv\":{}}");
}

// When the database cannot give a snapshot, the file copy is used if it can,
// and the user is told (in plain words, never SQLite's) what could not be
// read; with neither, the load still answers, with nothing but those words.
// A database that merely holds no snapshot yet is no damage.
TEST_F(ShopStoreTest, DamagedDatabaseFallsBackToShopDb) {
  const std::string snapshot = platform::encode_base64("{\"good\":1}");
  // The four notes cover a damaged row or a damaged whole database, each paired with whether
  // shop.db supplied the snapshot.
  const std::string row_unreadable = modified_or_corrupted_text(
      "The saved shop could not be read; its backup copy was used "
      "instead; everything else was recovered");
  const std::string row_alone = modified_or_corrupted_text(
      "The saved shop could not be read; nothing else was found to recover");
  const std::string database_unreadable = modified_or_corrupted_text(
      "The shop's database on this PC could not be read; its backup copy was used instead; "
      "everything else was recovered");
  const std::string database_alone = modified_or_corrupted_text(
      "The shop's database on this PC could not be read; nothing else was found to recover");
  struct Case {
    std::string name;
    std::function<void()> damage;
    std::string note_with_file;     // empty: the file's snapshot as it stands
    std::string note_without_file;  // empty: null without the file
  };
  const std::vector<Case> cases = {
      {"no row", [&] { Database(sqlite_file("org1")).exec("DELETE FROM org_snapshot"); }, "", ""},
      {"empty row data", [&] { Database(sqlite_file("org1")).set_row_data(""); }, "", ""},
      {"not a database",
       [&] {
         // The -wal and -shm companions are removed first, leaving only the main file, which is
         // then overwritten with bytes that are not a database.
         fs::remove(fs::path(sqlite_file("org1")).concat("-wal"));
         fs::remove(fs::path(sqlite_file("org1")).concat("-shm"));
         write_bytes(sqlite_file("org1"), std::string(4096, 'x'));
       },
       database_unreadable, database_alone},
      {"no table", [&] { Database(sqlite_file("org1")).exec("DROP TABLE org_snapshot"); },
       row_unreadable, row_alone},
      {"row from another key",
       [&] {
         // A separate protection instance seals this blob. The test expects protection_ to refuse
         // it even though it is well formed.
         platform::InMemoryDataProtection other;
         Database(sqlite_file("org1")).set_row_data(*dpapi_protect(other, "{\"bad\":1}"));
       },
       row_unreadable, row_alone},
      {"row of text",
       [&] { Database(sqlite_file("org1")).exec("UPDATE org_snapshot SET data = 'text'"); },
       row_unreadable, row_alone},
  };
  // Each case starts from a fresh save, because the previous case removed the whole folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(save("org1", snapshot));
    c.damage();
    // With shop.db present, the load gives the file's snapshot, either bare or behind the note.
    expect_loads("org1", c.note_with_file.empty() ? Json(snapshot)
                                                  : noted_answer(c.note_with_file, "{\"good\":1}"));
    // Deleting the file copy shows what the damaged database alone yields.
    fs::remove(db_file("org1"));
    if (c.note_without_file.empty()) {
      expect_loads("org1", nullptr);
    } else {
      expect_loads("org1", nothing_readable(c.note_without_file));
    }
    fs::remove_all(org_folder("org1"));
  }
}

// shop.db alone that cannot be opened is named as what it is, the shop's
// backup copy, and the load answers nothing but those words.
TEST_F(ShopStoreTest, UnreadableShopDbAloneReportsItsOwnText) {
  const std::string unreadable = modified_or_corrupted_text(
      "The backup copy of the saved shop could not be read; nothing else was found to recover");
  // Plain text that is not a snapshot, and a header followed by junk, both fail to open and give
  // the note with an empty snapshot.
  for (const std::string bytes :
       {std::string("not a snapshot"), std::string(kSnapshotHeader) + "junk"}) {
    write_bytes(db_file("org1"), bytes);
    expect_loads("org1", nothing_readable(unreadable));
  }
  // A zero-length shop.db counts as absent, so the load is null.
  write_bytes(db_file("org1"), "");
  expect_loads("org1", nullptr);
}

// Only folders holding shop.db or shop.sqlite are named. A folder of other files, an empty folder
// and a shop.db loose in the data folder are all skipped. The list's order is not fixed, so it is
// sorted before comparing.
TEST_F(ShopStoreTest, ListShopOrgsNamesFoldersHoldingASnapshotFile) {
  write_bytes(org_folder("with-db") / "shop.db", "x");
  write_bytes(org_folder("with-sqlite") / "shop.sqlite", "x");
  write_bytes(org_folder("other-files") / "notes.txt", "x");
  write_bytes(data_folder() / "shop.db", "loose file");
  fs::create_directories(org_folder("empty"));
  auto listed = invoke("list_shop_orgs");
  ASSERT_TRUE(listed) << listed.error_text();
  std::vector<std::string> names = listed->get<std::vector<std::string>>();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"with-db", "with-sqlite"}));
}

}  // namespace
}  // namespace vantrel::storage

// The shop copy kept current by change sets: laying them over the snapshot,
// appending them through the command handler, folding them in, and what a
// load answers after a crash at any point of that.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "lib/json.h"
#include "platform/base64.h"
#include "storage/base64.h"
#include "storage/data_folder.h"
#include "storage/protected_file.h"
#include "storage/shop_store.h"
#include "storage/snapshot_merge.h"
#include "storage/stored_frame.h"
#include "storage_fixture.h"
#include "stored_text.h"

namespace vantrel::storage {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::incompressible_text;
using vantrel::testing::opened_text;
using vantrel::testing::read_bytes;
using vantrel::testing::StorageTest;
using vantrel::testing::write_bytes;

Json sale(const std::string& id, int qty) {
  return Json{{"id", id}, {"orgId", "org1"}, {"data", Json{{"qty", qty}}}};
}

Json change_set(long long revision, std::vector<Json> sales, Json meta = nullptr,
                std::vector<Json> outbox = {}) {
  return Json{{"version", 1},
              {"orgId", "org1"},
              {"exportedAt", "t" + std::to_string(revision)},
              {"revision", revision},
              {"lastWriteAt", "w"},
              {"meta", std::move(meta)},
              {"outbox", outbox},
              {"kv", Json{{"sales", sales}}}};
}

// The change set with ids deleted since the copy was brought up to date, by store.
Json removing(Json set, const std::map<std::string, std::vector<std::string>>& removed) {
  set["removed"] = removed;
  return set;
}

// What a snapshot holds, independent of the order of its records.
struct Shop {
  long long revision = 0;
  Json meta;
  std::map<std::string, Json> outbox;
  std::map<std::string, std::map<std::string, Json>> kv;
  bool operator==(const Shop&) const = default;
};

Shop shop_of(std::string_view text) {
  const Json snapshot = Json::parse(text);
  Shop shop;
  shop.revision = snapshot.value("revision", 0LL);
  shop.meta = snapshot.value("meta", Json(nullptr));
  const Json outbox = snapshot.value("outbox", Json::array());
  for (const auto& item : outbox) shop.outbox[item["id"].get<std::string>()] = item;
  const Json kv = snapshot.value("kv", Json::object());
  for (const auto& [store, rows] : kv.items()) {
    for (const auto& row : rows) shop.kv[store][row["id"].get<std::string>()] = row;
  }
  return shop;
}

TEST(SnapshotMerge, LaysChangeSetsOverTheSnapshotInOrder) {
  const Json base = {
      {"version", 1},
      {"orgId", "org1"},
      {"exportedAt", "t0"},
      {"revision", 10},
      {"meta", Json{{"orgId", "org1"}, {"billSeq", 3}}},
      {"outbox", Json::array({Json{{"id", "b1"}, {"orgId", "org1"}, {"status", "PENDING"}}})},
      {"kv", Json{{"sales", Json::array({sale("b1", 1), sale("b2", 2)})},
                  {"inventory", Json::array({sale("i1", 9)})}}},
      {"extra", Json{{"kept", true}}}};
  struct Case {
    const char* name;
    std::vector<Json> changes;
    std::function<void(Shop&)> expect;  // applied to the base's shop
  };
  const std::vector<Case> cases = {
      {"a new bill is added and a changed one replaced",
       {change_set(11, {sale("b3", 3), sale("b1", 5)})},
       [](Shop& shop) {
         shop.revision = 11;
         shop.kv["sales"]["b3"] = sale("b3", 3);
         shop.kv["sales"]["b1"] = sale("b1", 5);
       }},
      {"the later change set wins, the meta of the last one carrying it",
       {change_set(11, {sale("b1", 7)}, Json{{"orgId", "org1"}, {"billSeq", 4}}),
        change_set(12, {sale("b1", 8)}, Json{{"orgId", "org1"}, {"billSeq", 5}}),
        change_set(13, {}, nullptr, {Json{{"id", "b1"}, {"orgId", "org1"}, {"status", "DONE"}}})},
       [](Shop& shop) {
         shop.revision = 13;
         shop.kv["sales"]["b1"] = sale("b1", 8);
         shop.meta = Json{{"orgId", "org1"}, {"billSeq", 5}};
         shop.outbox["b1"] = Json{{"id", "b1"}, {"orgId", "org1"}, {"status", "DONE"}};
       }},
      {"a store the snapshot lacks is added; the revision never goes back",
       {Json{{"version", 1},
             {"orgId", "org1"},
             {"revision", 2},
             {"kv", Json{{"customers", Json::array({sale("c1", 1)})}}}}},
       [](Shop& shop) { shop.kv["customers"]["c1"] = sale("c1", 1); }},
      {"ids written with escapes are the same ids",
       {change_set(11, {sale("b\"2", 4), sale("b2", 6)})},
       [](Shop& shop) {
         shop.revision = 11;
         shop.kv["sales"]["b\"2"] = sale("b\"2", 4);
         shop.kv["sales"]["b2"] = sale("b2", 6);
       }},
      {"a removed id drops the snapshot's record and an earlier change set's; unknown ids "
       "and other stores are passed over",
       {change_set(11, {sale("b3", 3)}),
        removing(change_set(12, {}), {{"sales", {"b1", "b3", "nope"}}, {"inventory", {"i9"}}})},
       [](Shop& shop) {
         shop.revision = 12;
         shop.kv["sales"].erase("b1");
       }},
      {"a record removed and written again is kept as written last",
       {removing(change_set(11, {}), {{"sales", {"b2"}}, {"inventory", {"i1"}}}),
        change_set(12, {sale("b2", 9)})},
       [](Shop& shop) {
         shop.revision = 12;
         shop.kv["sales"]["b2"] = sale("b2", 9);
         shop.kv.erase("inventory");  // its one record gone
       }},
  };
  for (const auto& c : cases) {
    std::vector<std::string> texts;
    for (const auto& change : c.changes) texts.push_back(change.dump());
    auto merged = merge_snapshot_changes(base.dump(2), texts);
    ASSERT_TRUE(merged) << c.name << ": " << merged.error_text();
    Shop expected = shop_of(base.dump());
    c.expect(expected);
    EXPECT_EQ(shop_of(*merged), expected) << c.name << "\n" << *merged;
    EXPECT_EQ(Json::parse(*merged)["extra"], base["extra"]) << c.name;
  }
}

TEST(SnapshotMerge, BuildsTheShopFromChangeSetsAloneAndRefusesWhatItCannotRead) {
  auto built = merge_snapshot_changes(
      "", {change_set(1, {sale("b1", 1)}).dump(), change_set(2, {sale("b2", 2)}).dump()});
  ASSERT_TRUE(built) << built.error_text();
  const Json shop = Json::parse(*built);
  EXPECT_EQ(shop["version"], 1);
  EXPECT_EQ(shop["orgId"], "org1");
  EXPECT_EQ(shop["revision"], 2);
  EXPECT_EQ(shop["kv"]["sales"].size(), 2u);

  EXPECT_EQ(merge_snapshot_changes("{\"kv\":{\"sales\":[{\"id\":\"b1\"", {change_set(1, {}).dump()})
                .error_text(),
            kSnapshotNotJson);
  for (const char* bad : {"[1]", "{\"orgId\":7}", "not json", "null"}) {
    EXPECT_EQ(check_change_set(bad, "org1").error_text(), kChangesNotAnObject) << bad;
  }
  EXPECT_TRUE(check_change_set(change_set(1, {}).dump(), "org1"));
}

class ShopJournalTest : public StorageTest {
 protected:
  Result<Json> append(const Json& changes) {
    return invoke("append_shop_changes",
                  {{"orgId", "org1"}, {"dataBase64", platform::encode_base64(changes.dump())}});
  }
  Shop loaded() {
    auto answer = invoke("load_shop_db", {{"orgId", "org1"}});
    EXPECT_TRUE(answer) << answer.error_text();
    if (!answer || !answer->is_string()) return {};
    auto plain = base64_decode_lenient(answer->get<std::string>());
    EXPECT_TRUE(plain);
    return shop_of(*plain);
  }
  fs::path sqlite_file() const { return org_folder("org1") / "shop.sqlite"; }
  long long journal_rows() {
    sqlite3* db = nullptr;
    sqlite3_open(sqlite_file().c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM snapshot_changes", -1, &statement, nullptr);
    long long rows =
        sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
  }
};

TEST_F(ShopJournalTest, AppendedBillsLoadWithTheSnapshotAndAWholeSaveReplacesThem) {
  const Json base = change_set(5, {sale("b1", 1)}, Json{{"orgId", "org1"}, {"billSeq", 1}});
  ASSERT_TRUE(invoke("save_shop_db",
                     {{"orgId", "org1"}, {"dataBase64", platform::encode_base64(base.dump())}}));
  const auto reply = append(change_set(6, {sale("b2", 2)}));
  ASSERT_TRUE(reply) << reply.error_text();
  EXPECT_EQ(*reply, (Json{{"path", (org_folder("org1") / "shop.db").string()}}));
  ASSERT_TRUE(append(change_set(7, {sale("b3", 3), sale("b1", 4)})));
  Shop shop = loaded();
  EXPECT_EQ(shop.revision, 7);
  EXPECT_EQ(shop.kv["sales"].size(), 3u);
  EXPECT_EQ(shop.kv["sales"]["b1"], sale("b1", 4));
  // The appended rows are protected like the snapshot: no plain text on disk.
  EXPECT_EQ(read_bytes(sqlite_file()).find("\"b3\""), std::string::npos);

  // A whole snapshot replaces everything, the journal included.
  ASSERT_TRUE(invoke("save_shop_db",
                     {{"orgId", "org1"}, {"dataBase64", platform::encode_base64(base.dump())}}));
  EXPECT_EQ(journal_rows(), 0);
  EXPECT_EQ(loaded(), shop_of(base.dump()));
}

// A load told the revision the page's store holds answers no records when
// the copy is known to hold nothing later; whenever that is not known (an
// older database, a whole snapshot naming none) or the copy is ahead, the
// whole copy.
TEST_F(ShopJournalTest, ALoadForAStoreThatHoldsTheCopyAnswersNoRecords) {
  auto load_holding = [&](long long holds) -> Json {
    auto answer = invoke("load_shop_db", {{"orgId", "org1"}, {"holdsRevision", holds}});
    EXPECT_TRUE(answer) << answer.error_text();
    if (!answer || !answer->is_string()) return nullptr;
    auto plain = base64_decode_lenient(answer->get<std::string>());
    return plain ? Json::parse(*plain) : Json(nullptr);
  };
  auto holds_no_records = [](const Json& snapshot, long long revision) {
    return snapshot["orgId"] == "org1" && snapshot["revision"] == revision &&
           snapshot["meta"].is_null() && snapshot["outbox"].empty() && snapshot["kv"].empty();
  };
  // A copy made by appends alone: its revision is known from the first.
  ASSERT_TRUE(append(change_set(3, {sale("b1", 1)})));
  ASSERT_TRUE(append(change_set(4, {sale("b2", 2)})));
  EXPECT_TRUE(holds_no_records(load_holding(4), 4));
  EXPECT_TRUE(holds_no_records(load_holding(9), 4));
  EXPECT_EQ(shop_of(load_holding(3).dump()), loaded()) << "the copy is ahead: all of it";
  EXPECT_EQ(loaded().kv["sales"].size(), 2u);

  // A fold keeps it; a whole save sets it to its snapshot's.
  ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1"));
  EXPECT_TRUE(holds_no_records(load_holding(4), 4));
  const Json whole = change_set(20, {sale("only", 1)});
  ASSERT_TRUE(invoke("save_shop_db",
                     {{"orgId", "org1"}, {"dataBase64", platform::encode_base64(whole.dump())}}));
  EXPECT_EQ(shop_of(load_holding(19).dump()), shop_of(whole.dump()));
  EXPECT_TRUE(holds_no_records(load_holding(20), 20));

  // A whole snapshot naming no revision leaves it unknown, and so do appends
  // over it, until a fold finds it in the folded copy.
  Json unnamed = whole;
  unnamed.erase("revision");
  ASSERT_TRUE(invoke("save_shop_db",
                     {{"orgId", "org1"}, {"dataBase64", platform::encode_base64(unnamed.dump())}}));
  ASSERT_TRUE(append(change_set(21, {sale("b3", 3)})));
  EXPECT_EQ(load_holding(100)["kv"]["sales"].size(), 2u);
  ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1"));
  EXPECT_TRUE(holds_no_records(load_holding(21), 21));

  // A database of an older build, without the record: the whole copy.
  {
    sqlite3* db = nullptr;
    sqlite3_open(sqlite_file().c_str(), &db);
    sqlite3_exec(db, "DROP TABLE copy_revision", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  EXPECT_EQ(load_holding(100)["kv"]["sales"].size(), 2u);
  ASSERT_TRUE(append(change_set(22, {sale("b4", 4)})));
  EXPECT_EQ(load_holding(100)["kv"]["sales"].size(), 3u);
}

TEST_F(ShopJournalTest, RefusesWhatCannotBeAChangeSetAndWritesNothing) {
  struct Case {
    Json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{{"orgId", "org1"}, {"dataBase64", platform::encode_base64("[1,2]")}},
       std::string(kChangesNotAnObject)},
      {{{"orgId", "org1"}, {"dataBase64", "e30-"}}, "Invalid base64"},
      {{{"orgId", "../x"}, {"dataBase64", platform::encode_base64(change_set(1, {}).dump())}},
       std::string(kInvalidOrgId)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(invoke("append_shop_changes", c.args).error_text(), c.error) << c.args.dump();
  }
  EXPECT_FALSE(fs::exists(sqlite_file()));
}

TEST_F(ShopJournalTest, FoldsAfterTheAnswerOnceTheJournalOutgrowsItsShareAndKeepsTheShop) {
  // Bills of 64 KiB each (about 48 KiB stored) pass the 1 MiB threshold
  // after some 22 of them.
  Shop expected;
  int appended = 0;
  while (journal_rows() != 0 || appended == 0) {
    ++appended;
    ASSERT_LT(appended, 40) << "never folded";
    Json row = sale("b" + std::to_string(appended), appended);
    row["data"]["note"] = incompressible_text(64 * 1024, appended);
    ASSERT_TRUE(append(change_set(appended, {row})));
    expected.kv["sales"][row["id"].get<std::string>()] = row;
  }
  EXPECT_GT(appended, 10);
  expected.revision = appended;
  EXPECT_EQ(loaded(), expected);
  // shop.db holds the folded shop too: a lost database still leaves it.
  fs::remove(sqlite_file());
  EXPECT_EQ(loaded(), expected);
}

TEST_F(ShopJournalTest, ATornJournalTailLosesOnlyTheChangeSetItCut) {
  ASSERT_TRUE(append(change_set(1, {sale("b1", 1)})));
  // A writer killed inside its commit: the log holds the earlier change set
  // whole and the next one cut off. Made with a connection that keeps its log
  // (no checkpoint), copied as the files stood.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite_file().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    for (int n = 2; n <= 3; ++n) {
      sqlite3_stmt* insert = nullptr;
      sqlite3_prepare_v2(db, "INSERT INTO snapshot_changes (data) VALUES (?1)", -1, &insert,
                         nullptr);
      auto stored =
          dpapi_protect(protection_, change_set(n, {sale("b" + std::to_string(n), n)}).dump());
      ASSERT_TRUE(stored);
      sqlite3_bind_blob(insert, 1, stored->data(), static_cast<int>(stored->size()),
                        SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
      sqlite3_finalize(insert);
    }
    const std::string wal = read_bytes(fs::path(sqlite_file().string() + "-wal"));
    sqlite3_close(db);
    ASSERT_GT(wal.size(), 200u);
    // The last frame loses its end.
    write_bytes(fs::path(sqlite_file().string() + "-wal"), wal.substr(0, wal.size() - 100));
  }
  Shop shop = loaded();
  EXPECT_EQ(shop.kv["sales"].size(), 2u) << "b1 and b2 whole, b3 cut off";
  EXPECT_TRUE(shop.kv["sales"].contains("b2"));
  EXPECT_EQ(shop.revision, 2);
  // And the journal takes the next change set after the torn one.
  ASSERT_TRUE(append(change_set(4, {sale("b4", 4)})));
  EXPECT_EQ(loaded().kv["sales"].size(), 3u);
}

// A change set that cannot be opened is not passed over in silence: the load
// names it in the user's words, and a fold folds the rest and keeps it aside
// as it is, still named by the loads.
TEST_F(ShopJournalTest, ADamagedChangeSetIsReportedNotSkipped) {
  ASSERT_TRUE(append(change_set(1, {sale("b1", 1)})));
  ASSERT_TRUE(append(change_set(2, {sale("b2", 2)})));
  {
    sqlite3* db = nullptr;
    sqlite3_open(sqlite_file().c_str(), &db);
    sqlite3_exec(db,
                 "UPDATE snapshot_changes SET data = X'5456454E43310A00' WHERE seq = (SELECT "
                 "min(seq) FROM snapshot_changes)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  const auto answer = invoke("load_shop_db", {{"orgId", "org1"}});
  ASSERT_TRUE(answer) << answer.error_text();
  const Json snapshot = Json::parse(*base64_decode_lenient(answer->get<std::string>()));
  EXPECT_EQ(snapshot["unreadable"],
            modified_or_corrupted_text(
                "1 of 2 saved changes could not be read; everything else was recovered"));
  EXPECT_EQ(shop_of(snapshot.dump()).kv["sales"].size(), 1u);
  ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1"));
  EXPECT_EQ(journal_rows(), 0);
  const auto folded = invoke("load_shop_db", {{"orgId", "org1"}});
  ASSERT_TRUE(folded) << folded.error_text();
  const Json after = Json::parse(*base64_decode_lenient(folded->get<std::string>()));
  EXPECT_EQ(after["unreadable"],
            modified_or_corrupted_text(
                "1 of 1 saved change could not be read; everything else was recovered"));
  EXPECT_EQ(shop_of(after.dump()).kv["sales"].size(), 1u);
}

// The fold runs on a thread of its own, beside the storage lane's appends and
// saves, each on its own connection.
TEST_F(ShopJournalTest, FoldsBesideAppendsAndSavesLoseNothingAndNeverUndoAWholeSave) {
  const std::string padding(16 * 1024, 'x');
  std::atomic<bool> appending = true;
  std::atomic<int> folds = 0;
  std::thread folder([&] {
    while (appending) {
      if (auto folded = fold_shop_changes(folders_, protection_, "org1"); !folded) {
        ADD_FAILURE() << "a fold failed: " << folded.error_text();
      }
      ++folds;
    }
  });
  Shop expected;
  for (int n = 1; n <= 150; ++n) {
    Json row = sale("b" + std::to_string(n), n);
    row["data"]["note"] = padding;
    auto appended = append_shop_changes(folders_, protection_, "org1",
                                        platform::encode_base64(change_set(n, {row}).dump()));
    ASSERT_TRUE(appended) << appended.error_text();
    expected.kv["sales"][row["id"].get<std::string>()] = row;
  }
  expected.revision = 150;
  EXPECT_EQ(loaded(), expected);

  // A whole save made while folds go on stands: no fold lays older change
  // sets over it or puts back a snapshot from before it.
  const Json whole = change_set(500, {sale("only", 1)});
  ASSERT_TRUE(save_shop_db(folders_, protection_, "org1", platform::encode_base64(whole.dump())));
  appending = false;
  folder.join();
  EXPECT_GT(folds.load(), 0);
  EXPECT_EQ(loaded(), shop_of(whole.dump()));
}

// Protection that can hold the next protect of a value of at least
// `hold_from` bytes until released: a fold caught between reading the copy
// and writing the merged one.
class HoldingProtection final : public platform::DataProtection {
 public:
  explicit HoldingProtection(const platform::DataProtection& inner) : inner_(inner) {}
  Status protect_in_place(std::span<char> blob) const override {
    if (hold_from_ > 0 && blob.size() >= hold_from_) {
      hold_from_ = 0;
      held_.set_value();
      release_.get_future().wait();
    }
    return inner_.protect_in_place(blob);
  }
  Status unprotect_in_place(std::span<char> blob) const override {
    return inner_.unprotect_in_place(blob);
  }
  void hold_from(std::size_t bytes) { hold_from_ = bytes; }
  void wait_until_held() { held_.get_future().wait(); }
  void release() { release_.set_value(); }

 private:
  const platform::DataProtection& inner_;
  mutable std::atomic<std::size_t> hold_from_ = 0;
  mutable std::promise<void> held_;
  mutable std::promise<void> release_;
};

TEST_F(ShopJournalTest, AFoldOvertakenByAWholeSaveWritesNothing) {
  HoldingProtection holding(protection_);
  ASSERT_TRUE(append(change_set(1, {sale("b1", 1)})));
  ASSERT_TRUE(append(change_set(2, {sale("b2", 2)})));
  // The fold has read both change sets and is about to write the merged shop
  // when a whole save replaces the copy.
  holding.hold_from(100);
  std::thread folder([&] {
    auto folded = fold_shop_changes(folders_, holding, "org1");
    EXPECT_TRUE(folded) << folded.error_text();
  });
  holding.wait_until_held();
  const Json whole = change_set(9, {sale("only", 1)});
  ASSERT_TRUE(save_shop_db(folders_, protection_, "org1", platform::encode_base64(whole.dump())));
  holding.release();
  folder.join();
  EXPECT_EQ(loaded(), shop_of(whole.dump()));
  EXPECT_EQ(
      opened_text(dpapi_unprotect(protection_, read_bytes(org_folder("org1") / "shop.db")).value()),
      whole.dump());
}

// The bounds of the stored copy, small enough to pass here: a bill of about
// 8 KiB (about 6 KiB stored), a whole save of at most 16 KiB, a copy of at
// most 256 KiB stored.
class ShopLimitsTest : public ShopJournalTest {
 protected:
  static constexpr ShopLimits kLimits{16 * 1024, "16 KiB", 256 * 1024, "256 KiB"};
  // A bill of `bill_bytes`; with `stock_bytes`, the bill also writes the
  // shop's one stock record again (which a fold keeps once).
  Result<AppendedChanges> append_bill(int n, const ShopLimits& limits = kLimits,
                                      std::size_t bill_bytes = 8 * 1024,
                                      std::size_t stock_bytes = 0) {
    Json row = sale("b" + std::to_string(n), n);
    row["data"]["note"] = compressible_ ? std::string(bill_bytes, 'x')
                                        : incompressible_text(bill_bytes, static_cast<unsigned>(n));
    std::vector<Json> rows = {row};
    if (stock_bytes != 0) {
      Json stock = sale("stock", n);
      stock["data"]["note"] = incompressible_text(stock_bytes, static_cast<unsigned>(n) + 100000);
      rows.push_back(stock);
    }
    auto appended = append_shop_changes(
        folders_, protection_, "org1", platform::encode_base64(change_set(n, rows).dump()), limits);
    if (appended) {
      for (const auto& written : rows) {
        expected_.kv["sales"][written["id"].get<std::string>()] = written;
      }
      expected_.revision = n;
    }
    return appended;
  }
  Shop loaded_within(const ShopLimits& limits) {
    auto answer = load_shop_db(folders_, protection_, "org1", std::nullopt, limits);
    EXPECT_TRUE(answer) << answer.error_text();
    if (!answer || !*answer) return {};
    auto plain = base64_decode_lenient(**answer);
    EXPECT_TRUE(plain);
    return shop_of(*plain);
  }
  // What the copy stores now: the snapshot row and the journal beside it.
  long long stored_bytes() {
    sqlite3* db = nullptr;
    sqlite3_open(sqlite_file().c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT coalesce((SELECT sum(length(data)) FROM snapshot_changes), 0) + "
                       "coalesce((SELECT length(data) FROM org_snapshot), 0)",
                       -1, &statement, nullptr);
    long long bytes =
        sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return bytes;
  }
  Shop expected_;
  bool compressible_ = false;
};

// A shop grows past what one whole save may send, a bill at a time; folding
// and loading it goes on, from the database and from shop.db alone.
TEST_F(ShopLimitsTest, ACopyPastTheSaveLimitFoldsAndLoadsWhole) {
  for (int n = 1; n <= 16; ++n) ASSERT_TRUE(append_bill(n));
  ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1", kLimits));
  EXPECT_EQ(journal_rows(), 0);
  EXPECT_GT(fs::file_size(org_folder("org1") / "shop.db"), kLimits.save_bytes * 5);
  for (int n = 17; n <= 19; ++n) ASSERT_TRUE(append_bill(n));
  EXPECT_EQ(loaded_within(kLimits), expected_) << "the row with the journal over it";
  ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1", kLimits));
  EXPECT_EQ(loaded_within(kLimits), expected_) << "the folded row";
  fs::remove(sqlite_file());
  EXPECT_EQ(loaded_within(kLimits), expected_) << "shop.db alone";

  // What one save may send is bounded still, with its own text, and a
  // refused save leaves the copy as it was.
  const std::string too_big = platform::encode_base64(std::string(kLimits.save_bytes + 1, 'x'));
  auto saved = save_shop_db(folders_, protection_, "org1", too_big, kLimits);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error_text(), "Snapshot is larger than the 16 KiB limit");
  EXPECT_EQ(snapshot_too_large_text(), kSnapshotTooLarge);
  EXPECT_EQ(loaded_within(kLimits), expected_);
}

// Past the stored bound nothing grows without a word: the append that would
// take the copy past it is refused (the page keeps its bill and shows the
// error), a fold that would not fit is refused with the journal kept, and a
// row bigger than the bound is not read. The bound is on the bytes stored:
// even bills that compress poorly take the copy past its bound in text.
TEST_F(ShopLimitsTest, TheStoredBoundRefusesWhatWouldPassItAndKeepsTheCopy) {
  int n = 0;
  Result<AppendedChanges> appended = AppendedChanges{};
  while (appended) {
    ASSERT_LT(++n, 60) << "never refused";
    appended = append_bill(n);
  }
  EXPECT_EQ(appended.error_text(), copy_too_large_text("256 KiB"));
  EXPECT_GT(n, 36) << "the copy took more bills of text than its bound holds";
  EXPECT_LE(stored_bytes(), static_cast<long long>(kLimits.stored_bytes + kStoredOverhead));
  EXPECT_EQ(journal_rows(), n - 1);
  EXPECT_EQ(loaded_within(kLimits), expected_);

  ShopLimits smaller = kLimits;
  smaller.stored_bytes = 64 * 1024;
  smaller.stored_text = "64 KiB";
  auto folded = fold_shop_changes(folders_, protection_, "org1", smaller);
  ASSERT_FALSE(folded);
  EXPECT_EQ(folded.error_text(), copy_too_large_text("64 KiB"));
  EXPECT_EQ(journal_rows(), n - 1);
  EXPECT_EQ(loaded_within(kLimits), expected_);

  ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1", kLimits));
  EXPECT_EQ(journal_rows(), 0);
  EXPECT_EQ(loaded_within(kLimits), expected_);
  auto over = load_shop_db(folders_, protection_, "org1", std::nullopt, smaller);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error_text(), stored_snapshot_too_large_text(sqlite_file(), "64 KiB"));
}

// Bills appended as the command does, folding when the append says so, each
// writing the stock record again: the copy takes bills until it is close to
// its bound, since folds come often enough near it to give back the room the
// journal's repeated records take before appends are refused.
TEST_F(ShopLimitsTest, FoldsNearTheBoundComeBeforeAppendsAreRefused) {
  ShopLimits limits = kLimits;
  limits.fold_min_bytes = 16 * 1024;
  int n = 0;
  int folds = 0;
  for (;;) {
    ASSERT_LT(++n, 400) << "never refused";
    auto appended = append_bill(n, limits, 1024, 6 * 1024);
    if (!appended) {
      EXPECT_EQ(appended.error_text(), copy_too_large_text("256 KiB"));
      break;
    }
    if (appended->fold_due) {
      ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1", limits));
      ++folds;
    }
  }
  EXPECT_GE(folds, 3);
  EXPECT_EQ(loaded_within(limits), expected_);
  // Folding at the snapshot's share alone left a large part of the room to
  // the journal's repeats when appends began to be refused.
  ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1", limits));
  EXPECT_GT(stored_bytes(), static_cast<long long>(limits.stored_bytes * 88 / 100));
}

// Every append past the threshold asks for a fold, and the asks wait in line
// behind the fold that runs. One that comes after that fold finds the
// journal below the threshold again (only what was appended meanwhile) and
// rewrites nothing until the journal has grown to the threshold once more.
TEST_F(ShopLimitsTest, AFoldAskedAgainAfterAFoldIsNotDueUntilTheJournalHasGrownAgain) {
  ShopLimits limits = kLimits;
  limits.fold_min_bytes = 16 * 1024;
  auto due = shop_fold_due(folders_, "org1", limits);
  ASSERT_TRUE(due);
  EXPECT_FALSE(*due) << "no copy yet";

  int n = 0;
  for (bool asked = false; !asked;) {
    ASSERT_LT(++n, 50) << "the journal never asked for a fold";
    auto appended = append_bill(n, limits, 4 * 1024);
    ASSERT_TRUE(appended) << appended.error_text();
    asked = appended->fold_due;
    due = shop_fold_due(folders_, "org1", limits);
    ASSERT_TRUE(due);
    EXPECT_EQ(*due, asked) << "bill " << n;
  }
  ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1", limits));
  // An append made while the fold ran asks again; after the fold, the journal
  // holds only it.
  auto appended = append_bill(++n, limits, 512);
  ASSERT_TRUE(appended);
  due = shop_fold_due(folders_, "org1", limits);
  ASSERT_TRUE(due);
  EXPECT_FALSE(*due) << "one small append after a fold";
  EXPECT_EQ(loaded_within(limits), expected_);
}

// A copy written before values were compressed (the row, shop.db and journal
// rows holding their text) loads as it stands, takes compressed change sets
// beside its own, and a fold turns it into the compressed form.
TEST_F(ShopJournalTest, AnUncompressedCopyLoadsTakesAppendsAndFoldsCompressed) {
  const Json base = change_set(5, {sale("b1", 1), sale("b2", 2)});
  ASSERT_TRUE(append(change_set(1, {sale("seed", 1)})));  // makes the database
  auto earlier = [&](std::string_view text) { return dpapi_protect(protection_, text).value(); };
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite_file().c_str(), &db), SQLITE_OK);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"DELETE FROM snapshot_changes", ""},
        {std::string(kUpsertSnapshot), earlier(base.dump())},
        {std::string(kAppendChanges), earlier(change_set(6, {sale("b3", 3)}).dump())},
        {std::string(kAppendChanges), earlier(change_set(7, {sale("b1", 9)}).dump())}};
    for (const auto& [sql, value] : rows) {
      sqlite3_stmt* statement = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
      if (!value.empty()) {
        sqlite3_bind_blob(statement, 1, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
      }
      EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
  }
  write_bytes(org_folder("org1") / "shop.db", earlier(base.dump()));
  Shop expected = shop_of(base.dump());
  expected.revision = 7;
  expected.kv["sales"]["b3"] = sale("b3", 3);
  expected.kv["sales"]["b1"] = sale("b1", 9);
  EXPECT_EQ(loaded(), expected) << "the earlier row with earlier change sets over it";

  ASSERT_TRUE(append(change_set(8, {sale("b4", 4)})));
  expected.revision = 8;
  expected.kv["sales"]["b4"] = sale("b4", 4);
  EXPECT_EQ(loaded(), expected) << "earlier and compressed change sets together";

  ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1"));
  EXPECT_EQ(journal_rows(), 0);
  EXPECT_EQ(loaded(), expected) << "the folded, compressed row";
  EXPECT_EQ(shop_of(opened_text(
                dpapi_unprotect(protection_, read_bytes(org_folder("org1") / "shop.db")).value())),
            expected)
      << "shop.db compressed too";
  fs::remove(sqlite_file());
  EXPECT_EQ(loaded(), expected) << "shop.db alone";
}

// What is stored is a fraction of the text for a shop of many like bills,
// and comes back byte for byte, whole saves and change sets alike; an empty
// snapshot stays nothing to load.
TEST_F(ShopJournalTest, CompressedValuesRoundTripAndTakeAFractionOfTheRoom) {
  std::vector<Json> bills;
  for (int n = 0; n < 2000; ++n) bills.push_back(sale("bill-" + std::to_string(n), n % 7));
  const std::string whole = change_set(10, bills).dump(2);
  ASSERT_TRUE(
      invoke("save_shop_db", {{"orgId", "org1"}, {"dataBase64", platform::encode_base64(whole)}}));
  EXPECT_LT(fs::file_size(org_folder("org1") / "shop.db"), whole.size() / 8);
  auto answer = invoke("load_shop_db", {{"orgId", "org1"}});
  ASSERT_TRUE(answer) << answer.error_text();
  EXPECT_EQ(*answer, platform::encode_base64(whole)) << "the row, byte for byte";

  ASSERT_TRUE(append(change_set(11, {sale("bill-1", 100)})));
  ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1"));
  fs::remove(sqlite_file());
  Shop expected = shop_of(whole);
  expected.revision = 11;
  expected.kv["sales"]["bill-1"] = sale("bill-1", 100);
  EXPECT_EQ(loaded(), expected) << "the folded shop.db";

  ASSERT_TRUE(invoke("save_shop_db", {{"orgId", "org1"}, {"dataBase64", ""}}));
  EXPECT_EQ(invoke("load_shop_db", {{"orgId", "org1"}}).value(), Json(nullptr));
  ASSERT_TRUE(append(change_set(12, {sale("after", 1)})));
  EXPECT_EQ(loaded(), shop_of(change_set(12, {sale("after", 1)}).dump())) << "over nothing";
}

// Text that the fastest quality cannot halve (non-repeating text, pictures
// carried as Base64) is compressed at that quality, since a slower one would
// gain next to nothing; a shop's JSON keeps the stored quality. Too short a
// text is not tried. Either way the frame holds the text byte for byte.
TEST(StoredFrame, TextThatBarelyCompressesTakesTheFastQuality) {
  const std::string poor = incompressible_text(kQualityProbeBytes + 4096, 3);
  std::string shop;
  for (int n = 0; shop.size() < kQualityProbeBytes + 4096; ++n) {
    shop += sale("bill-" + std::to_string(n), n % 7).dump() + ",";
  }
  EXPECT_EQ(frame_quality_for(poor), kPoorTextQuality);
  EXPECT_EQ(frame_quality_for(shop), kFrameQuality);
  EXPECT_EQ(frame_quality_for(poor.substr(0, kQualityProbeBytes - 1)), kFrameQuality);
  const FrameBounds bounds{std::size_t{1} << 24, "", std::size_t{1} << 24, ""};
  for (const std::string* text : std::vector<const std::string*>{&poor, &shop}) {
    auto frame = compress_to_frame(*text, 0, 0, bounds);
    ASSERT_TRUE(frame) << frame.error_text();
    EXPECT_EQ(opened_text(*frame), *text);
  }
}

// A frame whose stream is damaged, or that holds other than it declares, is
// reported as damage wherever it stands (its protection was whole, so only
// a writer with the key made it); one declaring more text than a load may
// hand over is refused by its head, before any memory is taken for it.
TEST_F(ShopJournalTest, ADamagedFrameIsReportedAsDamageAndAnOversizedOneIsNotOpened) {
  const std::string good = *compress_to_frame("{\"version\":1,\"orgId\":\"org1\"}", 0, 0,
                                              FrameBounds{1 << 20, "", 1 << 20, ""});
  std::string longer = good;
  longer[kFrameMark.size()] = static_cast<char>(longer[kFrameMark.size()] + 1);
  std::string cut = good.substr(0, good.size() - 2);
  std::string garbage = good.substr(0, kFrameHead) + "not brotli";
  std::string oversized = good;
  oversized[kFrameHead - 1] = 0x40;  // 2^62 bytes of text
  // Damage is read around (expected empty); the oversized frame is refused.
  const std::string damage = "Shop data on this PC was modified or corrupted.";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {longer, ""}, {cut, ""}, {garbage, ""}, {oversized, copy_too_large_for_page_text()}};
  for (const auto& [frame, expected] : cases) {
    for (const char* table : {"org_snapshot", "snapshot_changes"}) {
      fs::remove_all(org_folder("org1"));
      ASSERT_TRUE(append(change_set(1, {sale("b1", 1)})));
      ASSERT_TRUE(invoke(
          "save_shop_db",
          {{"orgId", "org1"}, {"dataBase64", platform::encode_base64(change_set(1, {}).dump())}}));
      ASSERT_TRUE(append(change_set(2, {sale("b2", 2)})));
      const std::string stored = dpapi_protect(protection_, frame).value();
      sqlite3* db = nullptr;
      sqlite3_open(sqlite_file().c_str(), &db);
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(db, ("UPDATE " + std::string(table) + " SET data = ?1").c_str(), -1,
                         &statement, nullptr);
      sqlite3_bind_blob(statement, 1, stored.data(), static_cast<int>(stored.size()),
                        SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
      sqlite3_finalize(statement);
      sqlite3_close(db);
      // Without the file copy, which a damaged database would fall back to.
      fs::remove(org_folder("org1") / "shop.db");
      const auto answer = invoke("load_shop_db", {{"orgId", "org1"}});
      if (expected.empty()) {
        // Damage: the rest of the copy, and the words for what was lost.
        ASSERT_TRUE(answer) << table << ": " << answer.error_text();
        const Json snapshot = Json::parse(*base64_decode_lenient(answer->get<std::string>()));
        EXPECT_TRUE(snapshot.value("unreadable", std::string()).starts_with(damage)) << table;
        EXPECT_EQ(shop_of(snapshot.dump()).kv["sales"].size(),
                  std::string(table) == "org_snapshot" ? 1u : 0u)
            << table;
      } else {
        ASSERT_FALSE(answer) << table;
        EXPECT_EQ(answer.error_text(), expected) << table;
      }
      // A damaged change set is folded around and kept aside; a damaged
      // saved shop, and a change set too large to open, keep the fold away.
      const bool folds_around = expected.empty() && std::string(table) == "snapshot_changes";
      EXPECT_EQ(fold_shop_changes(folders_, protection_, "org1").ok(), folds_around) << table;
      const auto after = invoke("load_shop_db", {{"orgId", "org1"}});
      if (folds_around) {
        ASSERT_TRUE(after) << after.error_text();
        EXPECT_TRUE(Json::parse(*base64_decode_lenient(after->get<std::string>()))
                        .value("unreadable", std::string())
                        .starts_with(damage));
      }
    }
  }
}

// A shop whose text is many times the stored bound is kept, folded and
// loaded whole, as long as what it stores fits.
TEST_F(ShopLimitsTest, TheBoundIsOnStoredBytesSoACompressibleShopOutgrowsItInText) {
  compressible_ = true;
  int n = 0;
  while (static_cast<std::size_t>(n) * 8 * 1024 < kLimits.stored_bytes * 3) {
    auto appended = append_bill(++n);
    ASSERT_TRUE(appended) << n << ": " << appended.error_text();
    if (appended->fold_due) ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1", kLimits));
  }
  ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1", kLimits));
  EXPECT_LT(stored_bytes(), static_cast<long long>(kLimits.stored_bytes / 4));
  EXPECT_EQ(loaded_within(kLimits), expected_);
}

// What a load hands the page is bounded in the shop's own bytes: a copy that
// has outgrown it is kept as stored (its journal unfolded), and a fold and a
// load say why they cannot go on; within a larger bound it loads whole.
TEST_F(ShopLimitsTest, ACopyPastWhatThePageCanTakeIsKeptAndSaysSo) {
  compressible_ = true;
  for (int n = 1; n <= 10; ++n) ASSERT_TRUE(append_bill(n));
  ShopLimits page = kLimits;
  page.loaded_bytes = 32 * 1024;
  page.loaded_text = "32 KiB";
  auto folded = fold_shop_changes(folders_, protection_, "org1", page);
  ASSERT_FALSE(folded);
  EXPECT_EQ(folded.error_text(), copy_too_large_for_page_text("32 KiB"));
  EXPECT_EQ(journal_rows(), 10);
  auto over = load_shop_db(folders_, protection_, "org1", std::nullopt, page);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error_text(), copy_too_large_for_page_text("32 KiB"));

  ASSERT_TRUE(fold_shop_changes(folders_, protection_, "org1", kLimits));
  over = load_shop_db(folders_, protection_, "org1", std::nullopt, page);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error_text(), copy_too_large_for_page_text("32 KiB")) << "the folded row";
  EXPECT_EQ(loaded_within(kLimits), expected_);
}

}  // namespace
}  // namespace vantrel::storage

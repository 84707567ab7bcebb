// A damaged part of the shop's copy costs only itself: a load gives back every
// part that can be read (the snapshot row, else shop.db, then each readable
// change set in order) with the user's words for what could not be, writes
// nothing, and a fold leaves the damage where it is. What a page or a file
// hands the store (another shop's changes, a revision past counting, a tiny
// plain file) gets a clear answer, never an abort.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/json.h"
#include "platform/base64.h"
#include "storage/base64.h"
#include "storage/protected_file.h"
#include "storage/shop_store.h"
#include "storage/snapshot_merge.h"
#include "storage_fixture.h"

namespace vantrel::storage {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::read_bytes;
using vantrel::testing::StorageTest;
using vantrel::testing::write_bytes;

constexpr std::string_view kOrg = "org1";

Json bill(const std::string& id) {
  return Json{{"id", id}, {"orgId", kOrg}, {"data", Json{{"billNumber", id}}}};
}

Json change_set(long long revision, std::vector<Json> sales) {
  return Json{{"version", 1},
              {"orgId", kOrg},
              {"exportedAt", "t"},
              {"revision", revision},
              {"meta", nullptr},
              {"outbox", Json::array()},
              {"kv", Json{{"sales", std::move(sales)}}}};
}

// "Shop data on this PC was modified or corrupted. ... ({detail})"
std::string damaged(std::string_view detail) { return modified_or_corrupted_text(detail); }

// Where the third change set (b3) stands in the journal.
const std::string kThirdChangeSet =
    " WHERE seq = (SELECT seq FROM snapshot_changes ORDER BY seq LIMIT 1 OFFSET 2)";

class ShopSalvageTest : public StorageTest {
 protected:
  fs::path sqlite_file() const { return org_folder(kOrg) / "shop.sqlite"; }
  fs::path db_file() const { return org_folder(kOrg) / "shop.db"; }

  Result<Json> append(const Json& changes) {
    return invoke("append_shop_changes",
                  {{"orgId", kOrg}, {"dataBase64", platform::encode_base64(changes.dump())}});
  }
  Result<Json> save(const Json& snapshot) {
    return invoke("save_shop_db",
                  {{"orgId", kOrg}, {"dataBase64", platform::encode_base64(snapshot.dump())}});
  }
  // The snapshot a load answers (null for none).
  Json load(std::optional<long long> holds = std::nullopt) {
    Json args{{"orgId", kOrg}};
    if (holds) args["holdsRevision"] = *holds;
    auto answer = invoke("load_shop_db", args);
    EXPECT_TRUE(answer) << answer.error_text();
    if (!answer || !answer->is_string()) return nullptr;
    auto plain = base64_decode_lenient(answer->get<std::string>());
    EXPECT_TRUE(plain);
    Json snapshot = Json::parse(*plain, nullptr, false);
    EXPECT_FALSE(snapshot.is_discarded()) << *plain;
    return snapshot;
  }
  // A snapshot row of b0 at revision 1 (and shop.db), then b1..b5 appended
  // one change set each, at revisions 2..6.
  void make_copy() {
    ASSERT_TRUE(save(change_set(1, {bill("b0")})));
    for (int n = 1; n <= 5; ++n) {
      ASSERT_TRUE(append(change_set(n + 1, {bill("b" + std::to_string(n))})));
    }
  }
  void exec(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite_file().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  void flip_byte_of_third_change_set() {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite_file().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, ("SELECT data FROM snapshot_changes" + kThirdChangeSet).c_str(), -1,
                       &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    std::string data(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                     static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    sqlite3_finalize(statement);
    data[data.size() / 2] = static_cast<char>(data[data.size() / 2] ^ 0x01);
    sqlite3_prepare_v2(db, ("UPDATE snapshot_changes SET data = ?1" + kThirdChangeSet).c_str(), -1,
                       &statement, nullptr);
    sqlite3_bind_blob(statement, 1, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
    sqlite3_close(db);
  }
  // Where the table's first page starts in shop.sqlite (no log left beside it).
  std::size_t table_offset(const std::string& table) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(sqlite_file().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       ("SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'").c_str(),
                       -1, &statement, nullptr);
    long long page = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr);
    long long size = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    EXPECT_GT(page, 1);
    return static_cast<std::size_t>((page - 1) * size);
  }
  std::string files() { return read_bytes(sqlite_file()) + "|" + read_bytes(db_file()); }
  // The value of the third change set (b3) as stored.
  std::string third_change_set() {
    return column_bytes("SELECT data FROM snapshot_changes" + kThirdChangeSet);
  }
  // The bytes of the first column of the query's first row ("" for none).
  std::string column_bytes(const std::string& sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(sqlite_file().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    std::string bytes;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      bytes.assign(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                   static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return bytes;
  }
  long long count(const std::string& sql) {
    const std::string bytes = column_bytes("SELECT CAST((" + sql + ") AS TEXT)");
    return bytes.empty() ? -1 : std::stoll(bytes);
  }
  // The unreadable databases kept aside in the organisation's folder, by
  // name, with their bytes (side files included).
  std::map<std::string, std::string> set_aside() {
    std::map<std::string, std::string> kept;
    for (const auto& entry : fs::directory_iterator(org_folder(kOrg))) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(kSetAsidePrefix)) kept[name] = read_bytes(entry.path());
    }
    return kept;
  }
};

Status status_of(const Result<Json>& answer) {
  if (!answer) return answer.error();
  return ok_status();
}

std::set<std::string> bills_of(const Json& snapshot) {
  std::set<std::string> ids;
  if (!snapshot.is_object() || !snapshot.contains("kv")) return ids;
  for (const auto& row : snapshot["kv"].value("sales", Json::array())) {
    ids.insert(row["id"].get<std::string>());
  }
  return ids;
}

TEST_F(ShopSalvageTest, ADamagedPartCostsOnlyItselfAndIsNamedInTheUsersWords) {
  const std::set<std::string> all = {"b0", "b1", "b2", "b3", "b4", "b5"};
  struct Case {
    std::string name;
    std::function<void()> damage;
    std::set<std::string> bills;  // what comes back
    std::string note;             // the words that come with them
    bool store_told = true;       // a store holding the copy is told too
    // What a fold does: leave the copy as it is, keep the unreadable change
    // set aside and fold the rest, or
    // set the unreadable database aside (kept as it is) with what could be
    // read of it in a new one.
    enum class Fold { kRefused, kAroundDamage, kSetsAside } fold = Fold::kRefused;
    std::string note_after_fold = {};  // when it differs from `note`
  };
  const std::string one_change_lost =
      damaged("1 of 5 saved changes could not be read; everything else was recovered");
  const std::set<std::string> without_b3 = {"b0", "b1", "b2", "b4", "b5"};
  const std::vector<Case> cases = {
      {"a change set cut short",
       [&] {
         exec("UPDATE snapshot_changes SET data = substr(data, 1, length(data) - 9)" +
              kThirdChangeSet);
       },
       without_b3, one_change_lost, true, Case::Fold::kAroundDamage},
      {"a change set with one byte flipped", [&] { flip_byte_of_third_change_set(); }, without_b3,
       one_change_lost, true, Case::Fold::kAroundDamage},
      {"a change set replaced by text",
       [&] { exec("UPDATE snapshot_changes SET data = 'not a change set'" + kThirdChangeSet); },
       without_b3, one_change_lost, true, Case::Fold::kAroundDamage},
      {"a damaged snapshot row beside an intact journal: shop.db stands in",
       [&] { exec("UPDATE org_snapshot SET data = substr(data, 1, length(data) - 9)"); }, all,
       damaged("The saved shop could not be read; its backup copy was used instead; everything "
               "else was recovered")},
      {"a damaged snapshot row and shop.db: the journal alone",
       [&] {
         exec("UPDATE org_snapshot SET data = substr(data, 1, length(data) - 9)");
         write_bytes(db_file(), "TVENC1\ncut");
       },
       {"b1", "b2", "b3", "b4", "b5"},
       damaged("The saved shop could not be read; its backup copy could not be read either; "
               "everything else was recovered")},
      {"the journal's page damaged (SQLite finds the image malformed)",
       [&] {
         std::string bytes = read_bytes(sqlite_file());
         const std::size_t at = table_offset("snapshot_changes");
         for (std::size_t i = 0; i < 64; ++i) bytes[at + i] = static_cast<char>(0xA5);
         write_bytes(sqlite_file(), bytes);
       },
       {"b0"},
       damaged("Some saved changes could not be read; everything else was recovered"),
       true,
       Case::Fold::kSetsAside,
       damaged("The shop's database on this PC could not be read; everything else was "
               "recovered")},
      {"shop.sqlite that is no database: shop.db stands in",
       [&] { write_bytes(sqlite_file(), std::string(4096, 'x')); },
       {"b0"},
       damaged("The shop's database on this PC could not be read; its backup copy was used "
               "instead; everything else was recovered"),
       false,
       Case::Fold::kSetsAside},
      {"shop.sqlite that is no database, and no shop.db",
       [&] {
         write_bytes(sqlite_file(), std::string(4096, 'x'));
         fs::remove(db_file());
       },
       {},
       damaged("The shop's database on this PC could not be read; nothing else was found to "
               "recover"),
       false,
       Case::Fold::kSetsAside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(org_folder(kOrg));
    make_copy();
    ASSERT_EQ(bills_of(load()), all);
    c.damage();
    const std::string before = files();

    const Json salvaged = load();
    EXPECT_EQ(bills_of(salvaged), c.bills);
    EXPECT_EQ(salvaged.value(std::string(kUnreadableSnapshotMember), Json()), c.note);
    EXPECT_EQ(salvaged.value("orgId", Json()), kOrg);
    // The note opens the snapshot, where the page finds it without parsing the shop.
    EXPECT_EQ(salvaged.begin().key(), kUnreadableSnapshotMember);

    // A store that already holds the copy's revision is told of the damage
    // at a restart too, with no records.
    if (c.store_told) {
      const Json told = load(6);
      EXPECT_TRUE(bills_of(told).empty());
      EXPECT_EQ(told.value("revision", Json()), 6);
      EXPECT_TRUE(told.contains(kUnreadableSnapshotMember)) << told.dump();
    }

    // Nothing that could not be read is overwritten or lost: the loads
    // wrote nothing, and a fold leaves the damage as it is (where it can
    // fold around it, kept aside byte for byte).
    EXPECT_EQ(files(), before);
    const std::string damaged_bytes =
        c.fold == Case::Fold::kAroundDamage ? third_change_set() : std::string();
    const std::string old_database = read_bytes(sqlite_file());
    auto folded = fold_shop_changes(folders_, protection_, kOrg);
    switch (c.fold) {
      case Case::Fold::kRefused:
        EXPECT_EQ(folded.error_text(), std::string(kDamagedCopyNotFolded));
        EXPECT_EQ(files(), before);
        continue;
      case Case::Fold::kAroundDamage: {
        ASSERT_TRUE(folded) << folded.error_text();
        EXPECT_EQ(count("SELECT count(*) FROM snapshot_changes"), 0);
        EXPECT_EQ(column_bytes("SELECT data FROM unreadable_changes"), damaged_bytes);
        const Json after = load();
        EXPECT_EQ(bills_of(after), c.bills);
        EXPECT_EQ(after.value(std::string(kUnreadableSnapshotMember), Json()),
                  damaged("1 of 1 saved change could not be read; everything else was recovered"));
        EXPECT_TRUE(load(6).contains(kUnreadableSnapshotMember));
        break;
      }
      case Case::Fold::kSetsAside: {
        ASSERT_TRUE(folded) << folded.error_text();
        const auto kept = set_aside();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept.begin()->second, old_database);
        const Json after = load();
        EXPECT_EQ(bills_of(after), c.bills);
        EXPECT_EQ(after.value(std::string(kUnreadableSnapshotMember), Json()),
                  c.note_after_fold.empty() ? c.note : c.note_after_fold);
        break;
      }
    }
    // Later bills are taken and come back beside what was salvaged, and the
    // next fold keeps what was kept aside.
    ASSERT_TRUE(append(change_set(7, {bill("b6")})));
    ASSERT_TRUE(fold_shop_changes(folders_, protection_, kOrg));
    ASSERT_TRUE(append(change_set(8, {bill("b7")})));
    std::set<std::string> later = c.bills;
    later.insert({"b6", "b7"});
    const Json last = load();
    EXPECT_EQ(bills_of(last), later);
    EXPECT_TRUE(last.contains(kUnreadableSnapshotMember)) << last.dump();
    if (c.fold == Case::Fold::kAroundDamage) {
      EXPECT_EQ(column_bytes("SELECT data FROM unreadable_changes"), damaged_bytes);
    }
  }
}

// A shop.sqlite that is no database that can be read would refuse every
// write for good: the write sets it aside, kept byte for byte with its side
// files, makes a new database and goes on; the loads read the new database
// on top of shop.db and keep saying that the old one could not be read.
TEST_F(ShopSalvageTest, AWriteToAnUnreadableDatabaseSetsItAsideAndGoesOn) {
  const std::string database_lost = damaged(
      "The shop's database on this PC could not be read; its backup copy was used instead; "
      "everything else was recovered");
  struct Case {
    std::string name;
    std::string bytes;  // what stands at shop.sqlite
    std::string wal;    // and beside it as its log ("" for none)
    std::function<Status()> write;
    std::set<std::string> bills;  // what the next load gives
  };
  const std::vector<Case> cases = {
      {"an append to a file of text",
       std::string(4096, 'x'),
       "",
       [&] { return status_of(append(change_set(7, {bill("b6")}))); },
       {"b0", "b6"}},
      {"an append to a cut database header beside a log",
       std::string("SQLite format 3") + std::string(1, '\0') + std::string(80, '\xff'),
       std::string(600, 'w'),
       [&] { return status_of(append(change_set(7, {bill("b6")}))); },
       {"b0", "b6"}},
      {"a whole save",
       std::string(4096, 'x'),
       "",
       [&] { return status_of(save(change_set(7, {bill("b6")}))); },
       {"b6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(org_folder(kOrg));
    make_copy();
    write_bytes(sqlite_file(), c.bytes);
    if (!c.wal.empty()) write_bytes(fs::path(sqlite_file()) += "-wal", c.wal);

    auto written = c.write();
    ASSERT_TRUE(written) << written.error_text();
    const auto kept = set_aside();
    ASSERT_FALSE(kept.empty());
    // One database kept; its side files (its log, and the index SQLite made
    // of it when it looked) beside it under its name.
    const std::string name = kept.begin()->first;
    for (const auto& [side, bytes] : kept) {
      EXPECT_TRUE(side == name || side == name + "-wal" || side == name + "-shm") << side;
    }
    EXPECT_TRUE(name.starts_with(std::string(kSetAsidePrefix) + "20")) << name;
    EXPECT_EQ(kept.begin()->second, c.bytes);
    if (!c.wal.empty()) EXPECT_EQ(kept.at(name + "-wal"), c.wal);
    EXPECT_FALSE(fs::exists(fs::path(sqlite_file()) += "-wal") &&
                 read_bytes(fs::path(sqlite_file()) += "-wal") == c.wal);

    const Json loaded = load();
    EXPECT_EQ(bills_of(loaded), c.bills);
    EXPECT_EQ(loaded.value(std::string(kUnreadableSnapshotMember), Json()),
              c.bills.contains("b0") ? database_lost
                                     : damaged("The shop's database on this PC could not be "
                                               "read; everything else was recovered"));
    // The organisation is listed once, and nothing else of its folder.
    EXPECT_EQ(*invoke("list_shop_orgs"), Json::array({kOrg}));
  }
}

// A database damaged inside, where an append or a whole save meets it,
// would refuse them for good: what can be read of it goes into a new
// database, and the damaged file is kept aside as it is.
TEST_F(ShopSalvageTest, AWriteMeetingADamagedPageKeepsTheFileAsideAndWhatCouldBeRead) {
  const std::string lost =
      damaged("The shop's database on this PC could not be read; everything else was recovered");
  struct Case {
    std::string name;
    std::function<Status()> write;
    std::set<std::string> bills;
  };
  const std::vector<Case> cases = {
      {"an append", [&] { return status_of(append(change_set(7, {bill("b6")}))); }, {"b0", "b6"}},
      {"a whole save", [&] { return status_of(save(change_set(7, {bill("b6")}))); }, {"b6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(org_folder(kOrg));
    make_copy();
    std::string bytes = read_bytes(sqlite_file());
    const std::size_t at = table_offset("snapshot_changes");
    for (std::size_t i = 0; i < 64; ++i) bytes[at + i] = static_cast<char>(0xA5);
    write_bytes(sqlite_file(), bytes);

    auto written = c.write();
    ASSERT_TRUE(written) << written.error_text();
    const auto kept = set_aside();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.begin()->second, bytes);
    const Json loaded = load();
    EXPECT_EQ(bills_of(loaded), c.bills);
    EXPECT_EQ(loaded.value(std::string(kUnreadableSnapshotMember), Json()), lost);
    ASSERT_TRUE(append(change_set(8, {bill("b7")})));
    ASSERT_TRUE(fold_shop_changes(folders_, protection_, kOrg));
    EXPECT_TRUE(bills_of(load()).contains("b7"));
  }
}

// Databases that keep turning out unreadable are all kept, each under a
// name of its own, up to the bound; past it the write is refused in plain
// words and nothing is moved.
TEST_F(ShopSalvageTest, UnreadableDatabasesInARowAreAllKeptUpToTheBound) {
  make_copy();
  std::set<std::string> contents;
  for (std::size_t n = 1; n <= kMaxSetAside; ++n) {
    const std::string bytes(4096, static_cast<char>('a' + n));
    write_bytes(sqlite_file(), bytes);
    contents.insert(bytes);
    auto appended =
        append(change_set(6 + static_cast<long long>(n), {bill("n" + std::to_string(n))}));
    ASSERT_TRUE(appended) << n << ": " << appended.error_text();
    std::set<std::string> kept;
    for (const auto& [name, kept_bytes] : set_aside()) {
      if (!name.ends_with("-shm") && !name.ends_with("-wal")) kept.insert(kept_bytes);
    }
    EXPECT_EQ(kept, contents) << n;
    // The latest bill comes back on top of shop.db, and the note says once
    // that the database could not be read.
    const Json loaded = load();
    EXPECT_EQ(bills_of(loaded), (std::set<std::string>{"b0", "n" + std::to_string(n)}));
    EXPECT_EQ(loaded.value(std::string(kUnreadableSnapshotMember), Json()),
              damaged("The shop's database on this PC could not be read; its backup copy was "
                      "used instead; everything else was recovered"));
  }
  const std::string last(4096, 'z');
  write_bytes(sqlite_file(), last);
  const auto before = set_aside();
  EXPECT_EQ(append(change_set(20, {bill("z")})).error_text(), damaged(kSetAsideFull));
  EXPECT_EQ(save(change_set(20, {bill("z")})).error_text(), damaged(kSetAsideFull));
  EXPECT_EQ(read_bytes(sqlite_file()), last);
  EXPECT_EQ(set_aside(), before);
}

// A whole copy answers as before, with no note, and a store that holds it
// is answered no records.
TEST_F(ShopSalvageTest, AWholeCopyCarriesNoNote) {
  make_copy();
  const Json whole = load();
  EXPECT_EQ(bills_of(whole).size(), 6u);
  EXPECT_FALSE(whole.contains(kUnreadableSnapshotMember));
  const Json held = load(6);
  EXPECT_TRUE(bills_of(held).empty());
  EXPECT_FALSE(held.contains(kUnreadableSnapshotMember));
  ASSERT_TRUE(fold_shop_changes(folders_, protection_, kOrg));
  EXPECT_EQ(bills_of(load()).size(), 6u);
}

// A plain (unprotected) shop.db of a few bytes is read or refused, never
// taken for more than it is.
TEST_F(ShopSalvageTest, ATinyPlainShopDbAnswersWithoutAborting) {
  const std::string unreadable = damaged(
      "The backup copy of the saved shop could not be read; nothing else was found to "
      "recover");
  struct Case {
    std::string bytes;
    std::optional<std::string> plain;  // the text answered as it stands
  };
  const std::vector<Case> cases = {
      {"{", "{"},
      {"{}", "{}"},
      {"{ }", "{ }"},
      {"{\"a\"", "{\"a\""},
      {"{\"a\":1}", "{\"a\":1}"},
      {"{\"ab\":1}", "{\"ab\":1}"},
      {"{\n\n\n\n\n\n\n", "{\n\n\n\n\n\n\n"},
      {"x", std::nullopt},
      {"TVENC1", std::nullopt},
      {"TVENC1\n", std::nullopt},
      {"TVENC1\nx", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    fs::remove_all(org_folder(kOrg));
    write_bytes(db_file(), c.bytes);
    auto answer = invoke("load_shop_db", {{"orgId", kOrg}});
    ASSERT_TRUE(answer) << answer.error_text();
    ASSERT_TRUE(answer->is_string());
    const auto text = base64_decode_lenient(answer->get<std::string>());
    ASSERT_TRUE(text);
    if (c.plain) {
      EXPECT_EQ(*text, *c.plain);
    } else {
      EXPECT_EQ(Json::parse(*text).value(std::string(kUnreadableSnapshotMember), Json()),
                unreadable);
    }
    EXPECT_EQ(read_bytes(db_file()), c.bytes) << "a load writes nothing";
  }
  write_bytes(db_file(), "");
  EXPECT_EQ(*invoke("load_shop_db", {{"orgId", kOrg}}), Json(nullptr));
}

// What would make this shop's copy another's, or hold its revision where the
// page cannot count, is refused whole; nothing is written.
TEST_F(ShopSalvageTest, ChangesOfAnotherShopOrPastCountingAreRefused) {
  make_copy();
  const std::string before = files();
  auto with = [](Json set, const std::function<void(Json&)>& edit) {
    edit(set);
    return set;
  };
  const Json good = change_set(7, {bill("b6")});
  struct Case {
    std::string name;
    Json changes;
    std::string_view error;
  };
  const std::vector<Case> cases = {
      {"another organisation", with(good, [](Json& s) { s["orgId"] = "org2"; }),
       kChangesOfAnotherOrganisation},
      {"a record of another organisation",
       with(good, [](Json& s) { s["kv"]["sales"][0]["orgId"] = "org2"; }),
       kChangesOfAnotherOrganisation},
      {"an outbox item of another organisation",
       with(good,
            [](Json& s) {
              s["outbox"] = Json::array({Json{{"id", "o1"}, {"orgId", "org2"}}});
            }),
       kChangesOfAnotherOrganisation},
      {"the meta of another organisation",
       with(good,
            [](Json& s) {
              s["meta"] = Json{{"orgId", "org2"}, {"billSeq", 1}};
            }),
       kChangesOfAnotherOrganisation},
      {"a record without an id", with(good, [](Json& s) { s["kv"]["sales"][0].erase("id"); }),
       kChangesRecordWithoutId},
      {"a removed id that is no text",
       with(good,
            [](Json& s) {
              s["removed"] = Json{{"sales", Json::array({7})}};
            }),
       kChangesRecordWithoutId},
      {"a revision of 9e18", with(good, [](Json& s) { s["revision"] = 9000000000000000000LL; }),
       kRevisionOutOfRange},
      {"a revision past the page's counting",
       with(good, [](Json& s) { s["revision"] = kMaxRevision + 1; }), kRevisionOutOfRange},
      {"a negative revision", with(good, [](Json& s) { s["revision"] = -1; }), kRevisionOutOfRange},
      {"a fractional revision", with(good, [](Json& s) { s["revision"] = 7.5; }),
       kRevisionOutOfRange},
      {"a revision in text", with(good, [](Json& s) { s["revision"] = "7"; }), kRevisionOutOfRange},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(append(c.changes).error_text(), c.error) << c.name;
  }
  EXPECT_EQ(save(with(change_set(9, {}), [](Json& s) { s["orgId"] = "org2"; })).error_text(),
            kSnapshotOfAnotherOrganisation);
  EXPECT_EQ(save(with(change_set(9, {}), [](Json& s) { s["revision"] = 9000000000000000000LL; }))
                .error_text(),
            kRevisionOutOfRange);
  EXPECT_EQ(files(), before);

  // The largest revision the page counts to is taken, and a store claiming
  // more than that is not believed: it is answered the whole copy.
  ASSERT_TRUE(append(change_set(kMaxRevision, {bill("b6")})));
  EXPECT_EQ(load(kMaxRevision).value("kv", Json::object()).size(), 0u);
  auto past = invoke("load_shop_db", {{"orgId", kOrg}, {"holdsRevision", 9000000000000000000ULL}});
  ASSERT_TRUE(past) << past.error_text();
  const auto text = base64_decode_lenient(past->get<std::string>());
  EXPECT_EQ(bills_of(Json::parse(*text)).size(), 7u);
}

}  // namespace
}  // namespace vantrel::storage

// vantrel-damage-copy SHOP_SQLITE HOW [N]
// Damages the shop copy of a closed program the way a torn write, a bad disk
// or another program would, for the roads that restart the program on it:
//   cut-change N    the Nth change set of the journal (from 1) loses its end
//   flip-change N   one byte in the middle of the Nth change set is flipped
//   text-change N   the Nth change set is replaced by a text
//   cut-snapshot    the snapshot row loses its end
//   not-a-database  shop.sqlite is overwritten with bytes that are no database
//   count-changes   prints how many change sets the journal holds (no damage)
// Exits 1 with a notice when the damage could not be done.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace {

int fail(const std::string& why) {
  std::fprintf(stderr, "vantrel-damage-copy: %s\n", why.c_str());
  return 1;
}

// Runs `sql` with ?1 bound to the change set's position (from 1); fails
// unless it changed exactly one row.
int change_one_row(sqlite3* db, const std::string& sql, long long position) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    return fail(sqlite3_errmsg(db));
  }
  sqlite3_bind_int64(statement, 1, position - 1);
  const int rc = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE) return fail(sqlite3_errmsg(db));
  if (sqlite3_changes(db) != 1) return fail("no such row");
  return 0;
}

int flip_change(sqlite3* db, long long position) {
  const std::string where =
      " WHERE seq = (SELECT seq FROM snapshot_changes ORDER BY seq LIMIT 1 OFFSET ?1)";
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, ("SELECT data FROM snapshot_changes" + where).c_str(), -1, &statement,
                     nullptr);
  sqlite3_bind_int64(statement, 1, position - 1);
  if (sqlite3_step(statement) != SQLITE_ROW) {
    sqlite3_finalize(statement);
    return fail("no such row");
  }
  std::string data(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                   static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
  sqlite3_finalize(statement);
  if (data.empty()) return fail("empty row");
  data[data.size() / 2] = static_cast<char>(data[data.size() / 2] ^ 0x10);
  sqlite3_prepare_v2(db, ("UPDATE snapshot_changes SET data = ?2" + where).c_str(), -1, &statement,
                     nullptr);
  sqlite3_bind_int64(statement, 1, position - 1);
  sqlite3_bind_blob(statement, 2, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(statement);
  sqlite3_finalize(statement);
  return rc == SQLITE_DONE ? 0 : fail(sqlite3_errmsg(db));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: vantrel-damage-copy SHOP_SQLITE HOW [N]");
  const std::string file = argv[1];
  const std::string_view how = argv[2];
  const long long position = argc > 3 ? std::atoll(argv[3]) : 1;
  if (how == "not-a-database") {
    std::remove((file + "-wal").c_str());
    std::remove((file + "-shm").c_str());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << std::string(4096, 'x');
    return out ? 0 : fail("could not write " + file);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return fail("could not open " + file);
  }
  const std::string nth =
      " WHERE seq = (SELECT seq FROM snapshot_changes ORDER BY seq LIMIT 1 OFFSET ?1)";
  int status = 0;
  if (how == "count-changes") {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM snapshot_changes", -1, &statement, nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW) {
      std::printf("%lld\n", sqlite3_column_int64(statement, 0));
    } else {
      status = fail(sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
  } else if (how == "cut-change") {
    status = change_one_row(
        db, "UPDATE snapshot_changes SET data = substr(data, 1, length(data) - 9)" + nth, position);
  } else if (how == "flip-change") {
    status = flip_change(db, position);
  } else if (how == "text-change") {
    status =
        change_one_row(db, "UPDATE snapshot_changes SET data = 'not a change set'" + nth, position);
  } else if (how == "cut-snapshot") {
    status = change_one_row(
        db, "UPDATE org_snapshot SET data = substr(data, 1, length(data) - 9) WHERE ?1 >= 0", 1);
  } else {
    status = fail("unknown damage " + std::string(how));
  }
  sqlite3_close(db);
  return status;
}

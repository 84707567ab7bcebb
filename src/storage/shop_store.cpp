#include "storage/shop_store.h"

#include <sqlite3.h>

#include <memory>
#include <system_error>
#include <utility>

#include "platform/base64.h"
#include "storage/base64.h"
#include "storage/data_folder.h"
#include "storage/protected_file.h"

namespace vantrel::storage {
namespace {

namespace fs = std::filesystem;

// Read-write, create, URI file names, no mutex: every command opens its own
// connection and uses it on one thread only.
constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(kOpenFlags == 0x8046);

struct ConnectionClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionClose>;

struct StatementFinalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

// SQLite's own message for the connection's latest failure.
Error sql_error_text(sqlite3* db) { return error(sqlite3_errmsg(db)); }

Result<Connection> open_connection(const fs::path& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, kOpenFlags, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) return db ? sql_error_text(db.get()) : error(sqlite3_errstr(rc));
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  return db;
}

Result<Statement> prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  Statement statement(raw);
  if (rc != SQLITE_OK) return sql_error_text(db);
  return statement;
}

Status run_to_completion(sqlite3* db, sqlite3_stmt* statement) {
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return ok_status();
    if (rc != SQLITE_ROW) return sql_error_text(db);
  }
}

Status execute(sqlite3* db, std::string_view sql) {
  auto statement = prepare(db, sql);
  if (!statement) return statement.error();
  return run_to_completion(db, statement->get());
}

Status execute_batch(sqlite3* db, std::string_view sql) {
  const std::string text(sql);
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return sql_error_text(db);
  }
  return ok_status();
}

// Rolls the transaction back unless it was committed, so no failure path can
// leave it open.
class SaveTransaction {
 public:
  static Result<SaveTransaction> begin(sqlite3* db) {
    if (auto begun = execute(db, kBeginSave); !begun) return begun.error();
    return SaveTransaction(db);
  }
  SaveTransaction(SaveTransaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  SaveTransaction& operator=(SaveTransaction&&) = delete;
  ~SaveTransaction() {
    if (db_ != nullptr) (void)execute(db_, kRollbackSave);
  }
  Status commit() {
    auto committed = execute(db_, kCommitSave);
    if (committed) db_ = nullptr;
    return committed;
  }

 private:
  explicit SaveTransaction(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

Status save_org_snapshot(sqlite3* db, std::string_view protected_bytes) {
  auto statement = prepare(db, kUpsertSnapshot);
  if (!statement) return statement.error();
  // A zero-length value must stay a zero-length BLOB, not NULL.
  const int rc = protected_bytes.empty()
                     ? sqlite3_bind_zeroblob(statement->get(), 1, 0)
                     : sqlite3_bind_blob64(statement->get(), 1, protected_bytes.data(),
                                           protected_bytes.size(), SQLITE_STATIC);
  if (rc != SQLITE_OK) return sql_error_text(db);
  return run_to_completion(db, statement->get());
}

Status store_in_database(const fs::path& sqlite_path, std::string_view protected_bytes) {
  auto db = open_connection(sqlite_path);
  if (!db) return db.error();
  if (auto set_up = execute_batch(db->get(), kSavePragmas); !set_up) return set_up;
  if (auto created = execute(db->get(), kCreateOrgSnapshotTable); !created) return created;
  if (auto created = execute(db->get(), kCreateOfflineSaleQueueTable); !created) return created;
  auto transaction = SaveTransaction::begin(db->get());
  if (!transaction) return transaction.error();
  if (auto upserted = save_org_snapshot(db->get(), protected_bytes); !upserted) return upserted;
  return transaction->commit();
}

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    case SQLITE_NULL:
      return "NULL";
    default:
      return "BLOB";
  }
}

// The plain snapshot of the database row; empty when there is no row or it
// holds nothing.
Result<std::string> read_database_snapshot(const fs::path& sqlite_path,
                                           const platform::DataProtection& protection) {
  auto db = open_connection(sqlite_path);
  if (!db) return db.error();
  auto statement = prepare(db->get(), kReadSnapshot);
  if (!statement) return statement.error();
  const int rc = sqlite3_step(statement->get());
  if (rc == SQLITE_DONE) return std::string();
  if (rc != SQLITE_ROW) return sql_error_text(db->get());
  const int type = sqlite3_column_type(statement->get(), 0);
  if (type != SQLITE_BLOB) {
    return error("Invalid column type " + std::string(storage_class_name(type)) +
                 " for column data, expected BLOB");
  }
  const auto* data = static_cast<const char*>(sqlite3_column_blob(statement->get(), 0));
  const int size = sqlite3_column_bytes(statement->get(), 0);
  if (size == 0) return std::string();
  return decode_stored_snapshot(protection, std::string_view(data, static_cast<std::size_t>(size)));
}

// The plain snapshot of shop.db, or nothing when it is missing or empty.
Result<std::optional<std::string>> read_file_snapshot(const platform::KnownFolders& folders,
                                                      const platform::DataProtection& protection,
                                                      std::string_view org_id) {
  auto db_path = shop_db_path(folders, org_id);
  if (!db_path) return db_path.error();
  auto stored = read_file_if_present(*db_path);
  if (!stored) return stored.error();
  if (!*stored || (*stored)->empty()) return std::optional<std::string>();
  auto plain = dpapi_unprotect(protection, **stored);
  if (!plain) return plain.error();
  if (plain->empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(*plain));
}

}  // namespace

Result<fs::path> persist_shop_db(const platform::KnownFolders& folders, std::string_view org_id) {
  return shop_db_path(folders, org_id);
}

Result<fs::path> save_shop_db(const platform::KnownFolders& folders,
                              const platform::DataProtection& protection, std::string_view org_id,
                              std::string_view data_base64) {
  auto db_path = shop_db_path(folders, org_id);
  if (!db_path) return db_path.error();
  auto plain = base64_decode_lenient(data_base64);
  if (!plain) return plain.error();
  auto data_folder = app_data_dir(folders);
  if (!data_folder) return data_folder.error();
  auto blob_for_database = dpapi_protect(protection, *plain);
  if (!blob_for_database) return blob_for_database.error();
  auto sqlite_path = shop_sqlite_path(*data_folder, org_id);
  if (!sqlite_path) return sqlite_path.error();
  // The connection is closed inside, before the file copy is written.
  if (auto stored = store_in_database(*sqlite_path, *blob_for_database); !stored) {
    return stored.error();
  }
  auto blob_for_file = dpapi_protect(protection, *plain);
  if (!blob_for_file) return blob_for_file.error();
  if (auto written = write_atomic(*db_path, *blob_for_file); !written) return written.error();
  return std::move(*db_path);
}

Result<std::optional<std::string>> load_shop_db(const platform::KnownFolders& folders,
                                                const platform::DataProtection& protection,
                                                std::string_view org_id) {
  using Reply = std::optional<std::string>;
  if (auto checked = check_org_id(org_id); !checked) return checked.error();
  auto data_folder = app_data_dir(folders);
  if (!data_folder) return data_folder.error();
  auto sqlite_path = shop_sqlite_path(*data_folder, org_id);
  if (!sqlite_path) return sqlite_path.error();

  std::optional<Error> database_error;
  std::error_code ec;
  if (fs::exists(*sqlite_path, ec)) {
    auto from_database = read_database_snapshot(*sqlite_path, protection);
    if (!from_database) {
      database_error = from_database.error();
    } else if (!from_database->empty()) {
      return Reply(platform::encode_base64(*from_database));
    }
  }

  auto from_file = read_file_snapshot(folders, protection, org_id);
  if (database_error) {
    // A database that cannot be read does not hide a good file copy; with no
    // usable copy the database's own error is what the user needs to see.
    if (from_file && *from_file) return Reply(platform::encode_base64(**from_file));
    return *database_error;
  }
  if (!from_file) return from_file.error();
  if (!*from_file) return Reply();
  return Reply(platform::encode_base64(**from_file));
}

}  // namespace vantrel::storage

#include "storage/shop_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "lib/json.h"
#include "platform/base64.h"
#include "storage/base64.h"
#include "storage/data_folder.h"
#include "storage/large_buffer.h"
#include "storage/protected_file.h"
#include "storage/snapshot_merge.h"
#include "storage/stored_frame.h"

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

// Whether SQLite's latest failure on `db` means the file's content cannot be
// read as the shop's database (damaged, cut, not a database, a table gone),
// rather than the file being busy, out of reach, or the machine out of memory.
// Damage is read around; the others end the command with SQLite's text.
bool is_damage(sqlite3* db) {
  switch (sqlite3_extended_errcode(db) & 0xff) {
    case SQLITE_OK:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_AUTH:
      return false;
    default:
      return true;
  }
}

// A write's failure in the user's words where the database is damaged (the
// user can do nothing with SQLite's own text), else SQLite's text.
Error write_failure(sqlite3* db) {
  if (is_damage(db)) return error(modified_or_corrupted_text(kDatabaseUnreadable));
  return sql_error_text(db);
}

// SQLite's handle for reading or writing one large value in place.
struct BlobClose {
  void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};
using Blob = std::unique_ptr<sqlite3_blob, BlobClose>;

Result<Connection> open_connection(const fs::path& file) {
  advise_huge_pages_for_sqlite();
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
  static Result<SaveTransaction> begin(sqlite3* db, std::string_view begin_text = kBeginSave) {
    if (auto begun = execute(db, begin_text); !begun) return begun.error();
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

// Runs `sql` with ?1 bound to `value`.
Status execute_with(sqlite3* db, std::string_view sql, long long value) {
  auto statement = prepare(db, sql);
  if (!statement) return statement.error();
  if (sqlite3_bind_int64(statement->get(), 1, value) != SQLITE_OK) return sql_error_text(db);
  return run_to_completion(db, statement->get());
}

Result<bool> table_exists(sqlite3* db, std::string_view table) {
  auto statement = prepare(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
  if (!statement) return statement.error();
  if (sqlite3_bind_text(statement->get(), 1, table.data(), static_cast<int>(table.size()),
                        SQLITE_STATIC) != SQLITE_OK) {
    return sql_error_text(db);
  }
  const int rc = sqlite3_step(statement->get());
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) return sql_error_text(db);
  return true;
}

// The revision the copy is known to hold (see kCreateCopyRevisionTable);
// nothing when it is not known, a database without the table included.
Result<std::optional<long long>> read_copy_revision(sqlite3* db) {
  using Known = std::optional<long long>;
  auto exists = table_exists(db, "copy_revision");
  if (!exists) return exists.error();
  if (!*exists) return Known();
  auto statement = prepare(db, kReadCopyRevision);
  if (!statement) return statement.error();
  const int rc = sqlite3_step(statement->get());
  if (rc == SQLITE_DONE) return Known();
  if (rc != SQLITE_ROW) return sql_error_text(db);
  return Known(sqlite3_column_int64(statement->get(), 0));
}

// Whether SQLite's latest failure on `db` says the file is no database it
// can read at all: not a database, or its header or schema damaged.
bool is_unreadable_database(sqlite3* db) {
  const int code = sqlite3_extended_errcode(db) & 0xff;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// A read-only connection to shop.sqlite; none when it cannot be opened. A
// connection that may write drops the log of a file that is not a database
// when it closes, and that log is kept with the file.
Connection open_read_only(const fs::path& sqlite_path) {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(sqlite_path.c_str(), &raw,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK || !db) return nullptr;
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  return db;
}

// Whether shop.sqlite, looked at read-only on a connection of its own, is
// still no database that can be read (another writer may have set it aside
// and made a new one meanwhile).
bool still_unreadable(const fs::path& sqlite_path) {
  auto db = open_read_only(sqlite_path);
  if (!db) return false;
  if (execute_batch(db.get(), "PRAGMA schema_version; SELECT count(*) FROM sqlite_master")) {
    return false;
  }
  return is_unreadable_database(db.get());
}

// Whether `name` is a set-aside database itself (not one of its side files).
bool is_set_aside_name(std::string_view name) {
  if (!name.starts_with(kSetAsidePrefix)) return false;
  return std::none_of(kDatabaseSideFileSuffixes.begin(), kDatabaseSideFileSuffixes.end(),
                      [&](std::string_view suffix) { return name.ends_with(suffix); });
}

// How many unreadable databases are kept aside in the organisation's folder.
Result<std::size_t> count_set_aside(const fs::path& org_folder) {
  std::error_code ec;
  std::size_t count = 0;
  fs::directory_iterator it(org_folder, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) return count;
    return error(ec.message());
  }
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return error(ec.message());
    if (is_set_aside_name(it->path().filename().native())) ++count;
  }
  if (ec) return error(ec.message());
  return count;
}

// "20261217T140000Z": now, in UTC.
std::string utc_stamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32] = {};
  const std::size_t size = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return std::string(text, size);
}

// Renames `from` to `to` in the folder `folder_fd` unless something stands at
// `to`: what is there is never replaced. Answers false when it is there.
Result<bool> rename_no_replace(int folder_fd, const std::string& from, const std::string& to) {
  if (::renameat2(folder_fd, from.c_str(), folder_fd, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) return error(std::generic_category().message(errno));
  // A file system without the flag: a second name, then the old one dropped.
  if (::linkat(folder_fd, from.c_str(), folder_fd, to.c_str(), 0) != 0) {
    if (errno == EEXIST) return false;
    return error(std::generic_category().message(errno));
  }
  if (::unlinkat(folder_fd, from.c_str(), 0) != 0) {
    return error(std::generic_category().message(errno));
  }
  return true;
}

// The organisation's folder, locked while it is held: writers that set a
// database aside take turns.
class FolderLock {
 public:
  static Result<FolderLock> take(const fs::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return error(std::generic_category().message(errno));
    while (::flock(fd.get(), LOCK_EX) != 0) {
      if (errno != EINTR) return error(std::generic_category().message(errno));
    }
    return FolderLock(std::move(fd));
  }
  int fd() const { return fd_.get(); }

 private:
  explicit FolderLock(FileDescriptor fd) : fd_(std::move(fd)) {}
  FileDescriptor fd_;
};

// Moves shop.sqlite (its side files first, so that a new database never
// meets the old one's log) aside under a name of its own in its folder,
// which `lock` holds. Within the bound only; nothing is ever replaced.
Status move_aside(const FolderLock& lock, const fs::path& sqlite_path) {
  const fs::path folder = sqlite_path.parent_path();
  auto kept = count_set_aside(folder);
  if (!kept) return kept.error();
  if (*kept >= kMaxSetAside) return error(modified_or_corrupted_text(kSetAsideFull));
  const std::string name = sqlite_path.filename().native();
  const std::string stamp = std::string(kSetAsidePrefix) + utc_stamp();
  // Two set aside within one second get a number after the stamp.
  for (std::size_t attempt = 1; attempt <= kMaxSetAside + 1; ++attempt) {
    const std::string aside = attempt == 1 ? stamp : stamp + "-" + std::to_string(attempt);
    bool taken = false;
    for (auto suffix : kDatabaseSideFileSuffixes) {
      std::error_code ec;
      if (fs::exists(folder / (aside + std::string(suffix)), ec) || ec) taken = true;
    }
    std::error_code ec;
    if (fs::exists(folder / aside, ec) || ec) taken = true;
    if (taken) continue;
    for (auto suffix : kDatabaseSideFileSuffixes) {
      const std::string side = name + std::string(suffix);
      if (!fs::exists(folder / side, ec)) continue;
      auto moved = rename_no_replace(lock.fd(), side, aside + std::string(suffix));
      if (!moved) return moved.error();
      if (!*moved) return error(modified_or_corrupted_text(kDatabaseUnreadable));
    }
    auto moved = rename_no_replace(lock.fd(), name, aside);
    if (!moved) return moved.error();
    if (!*moved) return error(modified_or_corrupted_text(kDatabaseUnreadable));
    if (::fsync(lock.fd()) != 0) return error(std::generic_category().message(errno));
    return ok_status();
  }
  return error(modified_or_corrupted_text(kDatabaseUnreadable));
}

// Moves the unreadable shop.sqlite aside, if it is still unreadable once the
// folder's lock is held (another writer may have done it meanwhile).
Status set_aside_unreadable(const fs::path& sqlite_path) {
  auto lock = FolderLock::take(sqlite_path.parent_path());
  if (!lock) return lock.error();
  if (!still_unreadable(sqlite_path)) return ok_status();
  return move_aside(*lock, sqlite_path);
}

// Opens shop.sqlite for a write, with the format's settings and every table;
// `unreadable` tells whether it failed because the file is no database that
// can be read.
Result<Connection> try_open_for_write(const fs::path& sqlite_path, bool& unreadable) {
  unreadable = false;
  auto db = open_connection(sqlite_path);
  if (!db) return db.error();
  auto failed = [&]() {
    unreadable = is_unreadable_database(db->get());
    return write_failure(db->get());
  };
  if (!execute_batch(db->get(), kSaveTuning)) return failed();
  if (!execute_batch(db->get(), kSavePragmas)) return failed();
  for (auto table :
       {kCreateOrgSnapshotTable, kCreateOfflineSaleQueueTable, kCreateSnapshotChangesTable,
        kCreateCopyRevisionTable, kCreateUnreadableChangesTable}) {
    if (!execute(db->get(), table)) return failed();
  }
  return db;
}

// Opens shop.sqlite for a write. One that is no database that can be read
// would refuse every write for good: it is set aside (kept, never
// overwritten) and a new one made, which a load reads on top of shop.db.
Result<Connection> open_for_write(const fs::path& sqlite_path) {
  // Looked at read-only first, so that the log of an unreadable file is
  // moved aside with it rather than dropped by the writing connection.
  if (still_unreadable(sqlite_path)) {
    if (auto aside = set_aside_unreadable(sqlite_path); !aside) return aside.error();
  }
  bool unreadable = false;
  {
    auto db = try_open_for_write(sqlite_path, unreadable);
    if (db || !unreadable) return db;
  }
  if (auto aside = set_aside_unreadable(sqlite_path); !aside) return aside.error();
  if (auto usable = check_database_side_files(sqlite_path); !usable) return usable.error();
  return try_open_for_write(sqlite_path, unreadable);
}

// A fold's part of the store: the last change set it read and how many it
// read, which must all be there still (a whole save made meanwhile dropped
// them, and its snapshot is newer than the fold's).
struct FoldedThrough {
  long long last_seq;
  long long count;
  std::vector<long long> keep_aside;  // change sets that could not be read
};

// What store_in_database answers when a fold found its change sets gone.
constexpr std::string_view kFoldOvertaken = "fold overtaken by a whole save";

Result<long long> count_folded(sqlite3* db, long long last_seq) {
  auto statement = prepare(db, kCountFoldedChanges);
  if (!statement) return statement.error();
  if (sqlite3_bind_int64(statement->get(), 1, last_seq) != SQLITE_OK) return sql_error_text(db);
  if (sqlite3_step(statement->get()) != SQLITE_ROW) return sql_error_text(db);
  return sqlite3_column_int64(statement->get(), 0);
}

// Commits the row and answers the still open connection: closing it copies
// the write-ahead log into the database (a checkpoint, with two syncs), and
// the caller has work of its own to do first.
// `revision` is what the stored snapshot names: a whole save's copy holds
// exactly that (nothing known when it names none); a fold's at least that.
Result<Connection> store_in_database(const fs::path& sqlite_path, std::string_view protected_bytes,
                                     std::optional<long long> revision,
                                     std::optional<FoldedThrough> folded = std::nullopt) {
  auto db = open_for_write(sqlite_path);
  if (!db) return db.error();
  auto transaction = SaveTransaction::begin(db->get(), folded ? kBeginJournalWrite : kBeginSave);
  if (!transaction) return transaction.error();
  if (folded) {
    auto still_there = count_folded(db->get(), folded->last_seq);
    if (!still_there) return still_there.error();
    if (*still_there != folded->count) return error(std::string(kFoldOvertaken));
  }
  if (auto upserted = save_org_snapshot(db->get(), protected_bytes); !upserted) {
    return upserted.error();
  }
  // A whole snapshot replaces the copy whole: changes journalled before it
  // are in it (or were meant to be replaced by it) and must not be laid over
  // it again. A fold drops only the rows it read; later ones stay.
  if (!folded) {
    if (auto dropped = execute(db->get(), kDropAllChanges); !dropped) return dropped.error();
    auto noted = revision ? execute_with(db->get(), kSetCopyRevision, *revision)
                          : execute(db->get(), kForgetCopyRevision);
    if (!noted) return noted.error();
  } else {
    // What the fold could not read is kept as it is before the rows go.
    for (const long long seq : folded->keep_aside) {
      if (auto kept = execute_with(db->get(), kKeepUnreadableChange, seq); !kept) {
        return kept.error();
      }
    }
    auto statement = prepare(db->get(), kDropFoldedChanges);
    if (!statement) return statement.error();
    if (sqlite3_bind_int64(statement->get(), 1, folded->last_seq) != SQLITE_OK) {
      return sql_error_text(db->get());
    }
    if (auto dropped = run_to_completion(db->get(), statement->get()); !dropped) {
      return dropped.error();
    }
    if (revision) {
      if (auto raised = execute_with(db->get(), kRaiseCopyRevision, *revision); !raised) {
        return raised.error();
      }
    }
  }
  if (auto committed = transaction->commit(); !committed) return committed.error();
  return db;
}

// The storage class as SQLite's typeof() names it, in the words of its own
// type-mismatch message.
std::string storage_class_name(std::string_view type_of) {
  if (type_of == "integer") return "INTEGER";
  if (type_of == "real") return "REAL";
  if (type_of == "text") return "TEXT";
  if (type_of == "null") return "NULL";
  return "BLOB";
}

// Room for a stored value at the end, and for the Base64 of its plain bytes at
// the front once it is opened in place: the value is read, opened and encoded
// in one buffer, which then becomes the reply text without a copy. A third
// more than the value (and a little) is enough, since the text grows by a
// third of the plain bytes, which are never more than the stored ones.
//
// The plain bytes are found by their address in the buffer, so the reply is
// never moved while they are in use: a buffer of a few bytes lives inside the
// string object itself, and would move with it, leaving them behind.
class InPlaceReply {
 public:
  explicit InPlaceReply(std::size_t stored_size)
      : text_(make_large_string(stored_size + (stored_size + 2) / 3 + 4)),
        stored_at_(text_.size() - stored_size) {}
  InPlaceReply(const InPlaceReply&) = delete;
  InPlaceReply& operator=(const InPlaceReply&) = delete;
  std::span<char> stored() { return std::span(text_).subspan(stored_at_); }
  // `plain` lies within stored().
  std::string encode(std::span<char> plain) && {
    const auto from = static_cast<std::size_t>(plain.data() - text_.data());
    text_.resize(platform::encode_base64_in_place(text_, from, plain.size()));
    return std::move(text_);
  }

 private:
  std::string text_;
  std::size_t stored_at_;
};

// What a stored value's frame may hold and grow to (see ShopLimits).
FrameBounds frame_bounds(const ShopLimits& limits) {
  return FrameBounds{limits.stored_bytes, copy_too_large_text(limits.stored_text),
                     limits.loaded_bytes, copy_too_large_for_page_text(limits.loaded_text)};
}

// What a load answers for a stored value opened in place in `reply`: the
// Base64 of its text, or nothing when that is empty. A value written before
// the copy was compressed is its text, encoded where it stands; a frame is
// decompressed into a buffer of its own, sized by the frame's head, and
// encoded there.
Result<std::optional<std::string>> reply_of_opened(InPlaceReply& reply, std::span<char> plain,
                                                   const ShopLimits& limits) {
  using Reply = std::optional<std::string>;
  const std::string_view value(plain.data(), plain.size());
  if (!is_frame(value)) {
    if (plain.empty()) return Reply();
    return Reply(std::move(reply).encode(plain));
  }
  auto size =
      frame_text_size(value, limits.loaded_bytes, copy_too_large_for_page_text(limits.loaded_text));
  if (!size) {
    if (size.error_text() == kCouldNotDecompress) {
      return error(modified_or_corrupted_text(kCouldNotDecompress));
    }
    return size.error();
  }
  if (*size == 0) return Reply();
  std::string text = make_large_string(platform::encoded_base64_size(*size));
  const std::size_t from = text.size() - *size;
  if (!decompress_frame_into(value, std::span(text).subspan(from))) {
    return error(modified_or_corrupted_text(kCouldNotDecompress));
  }
  text.resize(platform::encode_base64_in_place(text, from, *size));
  return Reply(std::move(text));
}

// The Base64 of the database row's plain snapshot; nothing when there is no
// row or it holds nothing. The row is read straight into the reply buffer
// (SQLite's incremental blob I/O) instead of through a copy SQLite makes.
Result<std::optional<std::string>> read_database_snapshot(
    const fs::path& sqlite_path, const platform::DataProtection& protection,
    const ShopLimits& limits) {
  using Reply = std::optional<std::string>;
  auto db = open_connection(sqlite_path);
  if (!db) return db.error();
  // Neither typeof() nor length() reads the value itself. The statement keeps
  // its read transaction open while the blob is read, so both see one row.
  auto statement = prepare(db->get(), kReadSnapshotShape);
  if (!statement) return statement.error();
  const int rc = sqlite3_step(statement->get());
  if (rc == SQLITE_DONE) return Reply();
  if (rc != SQLITE_ROW) return sql_error_text(db->get());
  const auto* type_of = reinterpret_cast<const char*>(sqlite3_column_text(statement->get(), 0));
  const std::string_view type = type_of == nullptr ? "null" : type_of;
  if (type != "blob") {
    return error("Invalid column type " + storage_class_name(type) +
                 " for column data, expected BLOB");
  }
  if (sqlite3_column_int64(statement->get(), 1) == 0) return Reply();

  sqlite3_blob* raw = nullptr;
  const int opened = sqlite3_blob_open(db->get(), "main", "org_snapshot", "data", 1, 0, &raw);
  Blob blob(raw);
  if (opened != SQLITE_OK) return sql_error_text(db->get());
  const auto size = static_cast<std::size_t>(sqlite3_blob_bytes(blob.get()));
  if (size > limits.stored_bytes + kStoredOverhead) {
    return error(stored_snapshot_too_large_text(sqlite_path, limits.stored_text));
  }
  InPlaceReply reply(size);
  if (sqlite3_blob_read(blob.get(), reply.stored().data(), static_cast<int>(size), 0) !=
      SQLITE_OK) {
    return sql_error_text(db->get());
  }
  auto plain = decode_stored_snapshot_in_place(protection, reply.stored());
  if (!plain) return plain.error();
  return reply_of_opened(reply, *plain, limits);
}

// The Base64 of shop.db's plain snapshot, or nothing when it is missing or
// empty; read, opened and encoded in one buffer like the database row.
Result<std::optional<std::string>> read_file_snapshot(const platform::KnownFolders& folders,
                                                      const platform::DataProtection& protection,
                                                      std::string_view org_id,
                                                      const ShopLimits& limits) {
  using Reply = std::optional<std::string>;
  auto db_path = shop_db_path(folders, org_id);
  if (!db_path) return db_path.error();
  auto opened = ReadableFile::open_if_present(*db_path, limits.stored_bytes + kStoredOverhead,
                                              limits.stored_text);
  if (!opened) return opened.error();
  if (!*opened || (*opened)->size() == 0) return Reply();
  ReadableFile& file = **opened;
  InPlaceReply reply(file.size());
  auto got = file.read(reply.stored());
  if (!got) return got.error();
  // Files are replaced by rename, never rewritten in place, so one that grew
  // while it was read was changed by something else: read nothing of it.
  char more = 0;
  auto extra = file.read(std::span(&more, 1));
  if (!extra) return extra.error();
  if (*extra != 0) return error(changed_while_read_text(*db_path));
  if (*got == 0) return Reply();
  auto plain = dpapi_unprotect_in_place(protection, reply.stored().first(*got));
  if (!plain) return plain.error();
  return reply_of_opened(reply, *plain, limits);
}

// Decodes the argument's text into its own buffer and answers the plain
// bytes there, within what one save may send.
Result<std::string_view> decode_plain(std::string& data_base64, const ShopLimits& limits) {
  auto decoded = base64_decode_lenient_into(data_base64, data_base64.data());
  if (!decoded) return decoded.error();
  if (*decoded > limits.save_bytes) return error(snapshot_too_large_text(limits.save_text));
  return std::string_view(data_base64.data(), *decoded);
}

// The stored value for `plain`, laid out for protection in place: its frame
// with room for the header and the blob's nonce before it and the tag after.
Result<std::string> frame_for_protection(std::string_view plain, const ShopLimits& limits) {
  return compress_to_frame(plain, kStoredFront, kStoredBack, frame_bounds(limits));
}

// shop.sqlite of the organisation, checked for a write: SQLite opens the file
// and its side files itself and would follow a link or wait on a pipe.
struct SqliteFile {
  fs::path file;
  bool present = false;
};

Result<SqliteFile> usable_sqlite_path(const fs::path& data_folder, std::string_view org_id) {
  auto sqlite_path = shop_sqlite_path(data_folder, org_id);
  if (!sqlite_path) return sqlite_path.error();
  auto present = regular_file_exists(*sqlite_path);
  if (!present) return present.error();
  if (auto usable = check_database_side_files(*sqlite_path); !usable) return usable.error();
  return SqliteFile{std::move(*sqlite_path), *present};
}

// The journal's size and the snapshot row's, read without reading either.
struct JournalShape {
  long long changes = 0;
  std::size_t journal_bytes = 0;
  std::size_t snapshot_bytes = 0;
};

Result<JournalShape> journal_shape(sqlite3* db) {
  auto statement = prepare(db, kJournalShape);
  if (!statement) return statement.error();
  if (sqlite3_step(statement->get()) != SQLITE_ROW) return sql_error_text(db);
  return JournalShape{sqlite3_column_int64(statement->get(), 0),
                      static_cast<std::size_t>(sqlite3_column_int64(statement->get(), 1)),
                      static_cast<std::size_t>(sqlite3_column_int64(statement->get(), 2))};
}

// Whether the journal, grown from `before` to `after` bytes, should be folded
// now (see kFoldMinBytes). Past the threshold every append tries until a fold
// succeeds, since a program closed right after the append that crossed it
// never folded. Near the stored bound the journal is folded once it has
// taken half the room the snapshot leaves (at least the fold minimum): appends
// are refused once the two pass the bound, and a fold gives back the room
// the journal's replaced records and headers take. When the two together
// pass the bound a fold would likely fail after reading the whole shop, so
// it is tried only each time the journal has doubled.
bool fold_due(std::size_t before, std::size_t after, std::size_t snapshot_bytes,
              const ShopLimits& limits) {
  const std::size_t room =
      limits.stored_bytes > snapshot_bytes ? limits.stored_bytes - snapshot_bytes : 0;
  const std::size_t threshold =
      std::max(limits.fold_min_bytes, std::min(snapshot_bytes / kFoldShareOfSnapshot, room / 2));
  if (after < threshold) return false;
  if (snapshot_bytes + after <= limits.stored_bytes + kStoredOverhead) return true;
  auto level = [&](std::size_t bytes) {
    int doublings = -1;
    for (std::size_t mark = threshold; bytes >= mark && mark != 0; mark <<= 1) ++doublings;
    return doublings;
  };
  return level(before) < level(after);
}

// One stored part of the copy (the snapshot row, shop.db, one change set) as
// a load reads it: its text, nothing (missing or empty), or damaged (it is
// there but cannot be opened).
struct Part {
  enum class State { kAbsent, kRead, kDamaged };
  State state = State::kAbsent;
  std::string text;
  static Part absent() { return {}; }
  static Part damaged() { return {State::kDamaged, {}}; }
  static Part read(std::string text) { return {State::kRead, std::move(text)}; }
};

// The part for a stored value's opened plain bytes: a value that does not
// open, or whose frame does not decompress, is damage (only a writer with
// the key could have made it otherwise); one too large for the page is an
// error, not damage.
Result<Part> part_of_plain(Result<std::string> plain, const ShopLimits& limits) {
  if (!plain) return Part::damaged();
  auto text = text_of_stored(std::move(*plain), limits.loaded_bytes,
                             copy_too_large_for_page_text(limits.loaded_text));
  if (!text) {
    if (text.error_text() == kCouldNotDecompress) return Part::damaged();
    return text.error();
  }
  if (text->empty()) return Part::absent();
  return Part::read(std::move(*text));
}

// The stored value in column 0 of the statement's current row.
Result<Part> part_of_column(sqlite3* db, sqlite3_stmt* statement,
                            const platform::DataProtection& protection, const ShopLimits& limits) {
  // A value of another type was not written here.
  if (sqlite3_column_type(statement, 0) != SQLITE_BLOB) return Part::damaged();
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
  if (size == 0) return Part::absent();
  if (size > limits.stored_bytes + kStoredOverhead) {
    return error(
        stored_snapshot_too_large_text(sqlite3_db_filename(db, "main"), limits.stored_text));
  }
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
  return part_of_plain(decode_stored_snapshot(protection, std::string_view(bytes, size)), limits);
}

// The snapshot row.
Result<Part> read_row_part(sqlite3* db, const platform::DataProtection& protection,
                           const ShopLimits& limits) {
  auto statement = prepare(db, kReadSnapshot);
  if (!statement) return is_damage(db) ? Result<Part>(Part::damaged()) : statement.error();
  const int rc = sqlite3_step(statement->get());
  if (rc == SQLITE_DONE) return Part::absent();
  if (rc != SQLITE_ROW) return is_damage(db) ? Result<Part>(Part::damaged()) : sql_error_text(db);
  return part_of_column(db, statement->get(), protection, limits);
}

// shop.db. A file that cannot be read at all (a pipe, a link, too large) is
// an error as before; one whose content does not open is damage.
Result<Part> read_file_part(const platform::KnownFolders& folders,
                            const platform::DataProtection& protection, std::string_view org_id,
                            const ShopLimits& limits) {
  auto db_path = shop_db_path(folders, org_id);
  if (!db_path) return db_path.error();
  auto stored =
      read_file_if_present(*db_path, limits.stored_bytes + kStoredOverhead, limits.stored_text);
  if (!stored) return stored.error();
  if (!*stored || (*stored)->empty()) return Part::absent();
  auto plain = dpapi_unprotect(protection, **stored);
  stored->reset();
  return part_of_plain(std::move(plain), limits);
}

// What a load found it could not read of the copy.
struct CopyDamage {
  bool database = false;      // shop.sqlite is not a database that can be read
  bool snapshot_row = false;  // the snapshot row
  bool file = false;          // shop.db, where it was needed
  bool file_used = false;     // shop.db stood in for the snapshot row
  bool journal_cut = false;   // change sets past damage in the journal could not be listed
  std::size_t changes = 0;    // change sets that could not be read
  std::size_t changes_listed = 0;
  bool any() const { return database || snapshot_row || file || journal_cut || changes > 0; }
};

// The copy as a load or a fold reads it, in one read transaction: the
// snapshot (the row, else shop.db) and every change set of the journal that
// can be read, in the order they were appended, with what could not be read.
struct StoredCopy {
  std::string snapshot;
  std::vector<std::string> changes;
  long long last_seq = 0;
  long long read = 0;  // journal rows listed
  CopyDamage damage;
  std::vector<long long> damaged_seqs;  // change sets whose value does not open
  bool rows_unreadable = false;         // change sets SQLite itself could not read
};

// How many change sets an earlier fold kept aside; 0 without the table.
Result<long long> count_kept_aside(sqlite3* db) {
  auto exists = table_exists(db, "unreadable_changes");
  if (!exists) return exists.error();
  if (!*exists) return 0LL;
  auto statement = prepare(db, kCountUnreadableChanges);
  if (!statement) return statement.error();
  if (sqlite3_step(statement->get()) != SQLITE_ROW) return sql_error_text(db);
  return sqlite3_column_int64(statement->get(), 0);
}

// Counts the change sets kept aside as saved changes that could not be read;
// a table that cannot be read counts as a journal that could not be listed.
Status note_kept_aside(sqlite3* db, CopyDamage& damage) {
  auto kept = count_kept_aside(db);
  if (!kept) {
    if (!is_damage(db)) return kept.error();
    damage.journal_cut = true;
    return ok_status();
  }
  damage.changes += static_cast<std::size_t>(*kept);
  damage.changes_listed += static_cast<std::size_t>(*kept);
  return ok_status();
}

// Lists the journal's rows and reads each on its own, so that one that cannot
// be read costs only itself.
Status read_journal(sqlite3* db, const platform::DataProtection& protection,
                    const ShopLimits& limits, StoredCopy& copy) {
  auto exists = table_exists(db, "snapshot_changes");
  if (!exists) {
    if (!is_damage(db)) return exists.error();
    copy.damage.journal_cut = true;
    return ok_status();
  }
  if (!*exists) return ok_status();
  std::vector<long long> seqs;
  {
    auto listing = prepare(db, kListChanges);
    if (!listing) {
      if (!is_damage(db)) return listing.error();
      copy.damage.journal_cut = true;
      return ok_status();
    }
    for (;;) {
      const int rc = sqlite3_step(listing->get());
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        if (!is_damage(db)) return sql_error_text(db);
        copy.damage.journal_cut = true;
        break;
      }
      seqs.push_back(sqlite3_column_int64(listing->get(), 0));
    }
  }
  auto statement = prepare(db, kReadChange);
  if (!statement) {
    if (!is_damage(db)) return statement.error();
    copy.damage.changes += seqs.size();
    copy.damage.changes_listed += seqs.size();
    copy.rows_unreadable = true;
    return ok_status();
  }
  for (const long long seq : seqs) {
    copy.last_seq = seq;
    ++copy.read;
    ++copy.damage.changes_listed;
    sqlite3_reset(statement->get());
    if (sqlite3_bind_int64(statement->get(), 1, seq) != SQLITE_OK) return sql_error_text(db);
    const int rc = sqlite3_step(statement->get());
    if (rc == SQLITE_DONE) continue;
    if (rc != SQLITE_ROW) {
      if (!is_damage(db)) return sql_error_text(db);
      ++copy.damage.changes;
      copy.rows_unreadable = true;
      continue;
    }
    auto part = part_of_column(db, statement->get(), protection, limits);
    if (!part) return part.error();
    if (part->state == Part::State::kDamaged) {
      ++copy.damage.changes;
      copy.damaged_seqs.push_back(seq);
    } else if (part->state == Part::State::kRead) {
      copy.changes.push_back(std::move(part->text));
    }
  }
  return ok_status();
}

// Reads what can be read of the copy. Without a usable database (none, or
// one that is not a database at all) only shop.db is read.
Result<StoredCopy> read_stored_copy(const platform::KnownFolders& folders,
                                    const platform::DataProtection& protection,
                                    std::string_view org_id,
                                    const std::optional<fs::path>& sqlite_path,
                                    const ShopLimits& limits, bool database_set_aside = false) {
  StoredCopy copy;
  copy.damage.database = database_set_aside;
  Part row;
  if (sqlite_path) {
    auto db = open_connection(*sqlite_path);
    if (!db) return db.error();
    if (auto begun = execute(db->get(), "BEGIN"); !begun) return begun.error();
    // Ends the read transaction on every path; nothing was written.
    struct EndRead {
      sqlite3* db;
      ~EndRead() { (void)execute(db, kRollbackSave); }
    } end_read{db->get()};
    auto read_row = read_row_part(db->get(), protection, limits);
    if (!read_row) return read_row.error();
    row = std::move(*read_row);
    if (row.state == Part::State::kDamaged &&
        (sqlite3_extended_errcode(db->get()) & 0xff) == SQLITE_NOTADB) {
      copy.damage.database = true;
    } else {
      copy.damage.snapshot_row = row.state == Part::State::kDamaged;
      if (auto journal = read_journal(db->get(), protection, limits, copy); !journal) {
        return journal.error();
      }
      if (auto kept = note_kept_aside(db->get(), copy.damage); !kept) return kept.error();
    }
  }
  if (row.state == Part::State::kRead) {
    copy.snapshot = std::move(row.text);
  } else {
    auto file = read_file_part(folders, protection, org_id, limits);
    if (!file) return file.error();
    if (file->state == Part::State::kRead) copy.snapshot = std::move(file->text);
    copy.damage.file = file->state == Part::State::kDamaged;
    copy.damage.file_used = file->state == Part::State::kRead;
  }
  return copy;
}

// How many change sets wait in the journal (0 for a database made before
// there was one), and how many an earlier fold kept aside.
struct PendingChanges {
  long long waiting = 0;
  long long kept_aside = 0;
};

Result<PendingChanges> pending_changes(const fs::path& sqlite_path) {
  auto db = open_connection(sqlite_path);
  if (!db) return db.error();
  PendingChanges pending;
  auto kept = count_kept_aside(db->get());
  if (!kept) return kept.error();
  pending.kept_aside = *kept;
  auto exists = table_exists(db->get(), "snapshot_changes");
  if (!exists) return exists.error();
  if (!*exists) return pending;
  auto shape = journal_shape(db->get());
  if (!shape) return shape.error();
  pending.waiting = shape->changes;
  return pending;
}

// The stored copy read on a connection of its own, closed before anything
// is merged.
Result<StoredCopy> read_copy(const platform::KnownFolders& folders,
                             const platform::DataProtection& protection, std::string_view org_id,
                             const fs::path& sqlite_path, const ShopLimits& limits) {
  return read_stored_copy(folders, protection, org_id, sqlite_path, limits);
}

// What the user is told of a copy that could not all be read, in plain
// words: what was lost, what stood in for it, and that the rest came back.
std::string damage_text(const CopyDamage& damage, bool recovered_any) {
  std::vector<std::string> parts;
  if (damage.database) {
    parts.emplace_back("the shop's database on this PC could not be read");
  } else if (damage.snapshot_row) {
    parts.emplace_back("the saved shop could not be read");
  }
  if (damage.database || damage.snapshot_row) {
    if (damage.file) parts.emplace_back("its backup copy could not be read either");
    if (damage.file_used) parts.emplace_back("its backup copy was used instead");
  } else if (damage.file) {
    parts.emplace_back("the backup copy of the saved shop could not be read");
  }
  if (damage.changes > 0) {
    parts.push_back(
        std::to_string(damage.changes) + " of " + std::to_string(damage.changes_listed) +
        (damage.changes_listed == 1 ? " saved change" : " saved changes") + " could not be read");
  }
  if (damage.journal_cut) parts.emplace_back("some saved changes could not be read");
  parts.emplace_back(recovered_any ? "everything else was recovered"
                                   : "nothing else was found to recover");
  std::string detail;
  for (const auto& part : parts) {
    if (!detail.empty()) detail += "; ";
    detail += part;
  }
  detail[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(detail[0])));
  return modified_or_corrupted_text(detail);
}

// The Base64 of a text handed over in pieces, made as the pieces come, so
// that the merged shop a load answers is never held as text beside its reply.
class Base64Reply {
 public:
  Base64Reply(std::size_t expected_text, const ShopLimits& limits) : limits_(limits) {
    reply_.reserve(platform::encoded_base64_size(expected_text));
  }
  Status write(std::string_view piece) {
    if (piece.size() > limits_.loaded_bytes - text_size_) {
      return error(copy_too_large_for_page_text(limits_.loaded_text));
    }
    text_size_ += piece.size();
    // Whole groups of three bytes are encoded now; the rest waits for the
    // next piece.
    held_ += piece;
    const std::size_t whole = held_.size() / 3 * 3;
    reply_ += platform::encode_base64(std::string_view(held_).substr(0, whole));
    held_.erase(0, whole);
    return ok_status();
  }
  std::optional<std::string> finish() && {
    if (text_size_ == 0) return std::nullopt;
    reply_ += platform::encode_base64(std::string_view(held_));
    return std::move(reply_);
  }

 private:
  const ShopLimits& limits_;
  std::string reply_;
  std::string held_;
  std::size_t text_size_ = 0;
};

// Hands the merged text on to `next`, with the note about what could not be
// read as the snapshot's first member (the merge always makes an object, and
// its first piece holds the object's opening).
class NoteFirst {
 public:
  NoteFirst(const MergeSink& next, const std::optional<std::string>& note)
      : next_(next), note_(note) {}
  Status write(std::string_view piece) {
    if (!note_ || noted_) return next_(piece);
    const std::size_t open = piece.find_first_not_of(" \t\r\n");
    if (open == std::string_view::npos) return next_(piece);
    noted_ = true;
    if (piece[open] != '{') return error(std::string(kSnapshotNotJson));
    const std::size_t after = piece.find_first_not_of(" \t\r\n", open + 1);
    const bool empty = after != std::string_view::npos && piece[after] == '}';
    std::string head =
        "{" + Json(std::string(kUnreadableSnapshotMember)).dump() + ":" + Json(*note_).dump();
    if (!empty) head += ',';
    if (auto written = next_(head); !written) return written;
    return next_(piece.substr(open + 1));
  }

 private:
  const MergeSink& next_;
  const std::optional<std::string>& note_;
  bool noted_ = false;
};

// What load answers for a copy with nothing in it to hand over: a snapshot of
// no records at `revision`, with the note about what could not be read.
std::string base64_of_empty_snapshot(std::string_view org_id, long long revision,
                                     const std::optional<std::string>& note = std::nullopt) {
  // The note goes first, where the page looks for it (see NoteFirst).
  std::string text = "{";
  if (note)
    text += Json(std::string(kUnreadableSnapshotMember)).dump() + ":" + Json(*note).dump() + ",";
  text += "\"version\":1,\"orgId\":" + Json(std::string(org_id)).dump() +
          ",\"exportedAt\":\"\",\"revision\":" + std::to_string(revision) +
          ",\"lastWriteAt\":null,\"meta\":null,\"outbox\":[],\"kv\":{}}";
  return platform::encode_base64(std::string_view(text));
}

// The whole shop as a load answers it from the careful read: the snapshot
// (the row, else shop.db) with every change set that can be read laid over it
// in order, encoded as it is merged, and a note of whatever could not be read.
// Nothing is written: what could not be read stays where it is.
Result<std::optional<std::string>> read_salvaged_snapshot(
    const platform::KnownFolders& folders, const platform::DataProtection& protection,
    std::string_view org_id, const std::optional<fs::path>& sqlite_path, const ShopLimits& limits,
    bool database_set_aside) {
  auto copy =
      read_stored_copy(folders, protection, org_id, sqlite_path, limits, database_set_aside);
  if (!copy) return copy.error();
  std::size_t expected = copy->snapshot.size();
  for (const auto& change : copy->changes) expected += change.size();
  // A value that opened but is not what was written there (only a writer
  // with the key could make one) is found by the merge, and the merge is
  // made again without it: at most once for the snapshot, once for change
  // sets.
  bool change_sets_counted = false;
  for (;;) {
    if (copy->snapshot.empty() && copy->changes.empty()) {
      if (!copy->damage.any()) return std::optional<std::string>();
      return std::optional<std::string>(
          base64_of_empty_snapshot(org_id, 0, damage_text(copy->damage, false)));
    }
    std::optional<std::string> note;
    if (copy->damage.any()) note = damage_text(copy->damage, true);
    Base64Reply reply(expected, limits);
    const MergeSink to_reply = [&](std::string_view piece) { return reply.write(piece); };
    NoteFirst noted(to_reply, note);
    std::size_t unreadable = 0;
    auto merged = merge_snapshot_changes_into(
        copy->snapshot, copy->changes, [&](std::string_view piece) { return noted.write(piece); },
        &unreadable);
    if (!merged) {
      if (merged.error_text() != kSnapshotNotJson || copy->snapshot.empty()) return merged.error();
      if (copy->damage.file_used) {
        copy->damage.file_used = false;
        copy->damage.file = true;
      } else {
        copy->damage.snapshot_row = true;
      }
      copy->snapshot.clear();
      continue;
    }
    if (unreadable > 0 && !change_sets_counted) {
      change_sets_counted = true;
      copy->damage.changes += unreadable;
      continue;
    }
    return std::move(reply).finish();
  }
}

// What a restart can afford to check of a copy it need not hand over: that
// every stored value in the database opens (its protection checks every
// byte), without decompressing or merging anything.
Result<CopyDamage> check_copy_opens(const fs::path& sqlite_path,
                                    const platform::DataProtection& protection,
                                    const ShopLimits& limits) {
  CopyDamage damage;
  auto db = open_connection(sqlite_path);
  if (!db) return db.error();
  if (auto begun = execute(db->get(), "BEGIN"); !begun) return begun.error();
  struct EndRead {
    sqlite3* db;
    ~EndRead() { (void)execute(db, kRollbackSave); }
  } end_read{db->get()};
  // Each stored value of the statement's rows: it is damaged when it is not
  // a value or does not open.
  auto check_values = [&](std::string_view sql, bool journal) -> Status {
    auto statement = prepare(db->get(), sql);
    if (!statement) {
      if (!is_damage(db->get())) return statement.error();
      (journal ? damage.journal_cut : damage.snapshot_row) = true;
      return ok_status();
    }
    for (;;) {
      const int rc = sqlite3_step(statement->get());
      if (rc == SQLITE_DONE) return ok_status();
      if (rc != SQLITE_ROW) {
        if (!is_damage(db->get())) return sql_error_text(db->get());
        (journal ? damage.journal_cut : damage.snapshot_row) = true;
        return ok_status();
      }
      if (journal) ++damage.changes_listed;
      bool opens = sqlite3_column_type(statement->get(), 0) == SQLITE_BLOB;
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement->get(), 0));
      if (opens && size > limits.stored_bytes + kStoredOverhead) {
        return error(stored_snapshot_too_large_text(sqlite_path, limits.stored_text));
      }
      if (opens && size > 0) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement->get(), 0));
        opens = decode_stored_snapshot(protection, std::string_view(bytes, size)).ok();
      }
      if (!opens) {
        if (journal) {
          ++damage.changes;
        } else {
          damage.snapshot_row = true;
        }
      }
    }
  };
  if (auto row = check_values(kReadSnapshot, false); !row) return row.error();
  auto exists = table_exists(db->get(), "snapshot_changes");
  if (!exists) {
    if (!is_damage(db->get())) return exists.error();
    damage.journal_cut = true;
  } else if (*exists) {
    if (auto journal = check_values(kReadEveryChange, true); !journal) {
      return journal.error();
    }
  }
  if (auto kept = note_kept_aside(db->get(), damage); !kept) return kept.error();
  return damage;
}

// The revision the copy in the usable database is known to hold; nothing
// when it is not known or cannot be read (the whole copy is then answered,
// with whatever error reading it meets).
std::optional<long long> known_copy_revision(const fs::path& sqlite_path) {
  auto db = open_connection(sqlite_path);
  if (!db) return std::nullopt;
  auto known = read_copy_revision(db->get());
  if (!known || !*known || **known < 0 || **known > kMaxRevision) return std::nullopt;
  return *known;
}

// Whether SQLite finds damage anywhere in shop.sqlite (a page of the
// journal that cannot be read, say). Read-only; it reads the whole file, so
// it is asked only once a write has failed on damage.
bool database_damaged(const fs::path& sqlite_path) {
  auto db = open_read_only(sqlite_path);
  if (!db) return false;
  auto statement = prepare(db.get(), "PRAGMA quick_check(1)");
  if (!statement) return is_damage(db.get());
  const int rc = sqlite3_step(statement->get());
  if (rc != SQLITE_ROW) return is_damage(db.get());
  const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement->get(), 0));
  return verdict == nullptr || std::string_view(verdict) != "ok";
}

// A database SQLite finds damaged inside refuses the writes that meet the
// damage, and would for good. What can be read of the copy (the snapshot
// row, else shop.db, then every readable change set) becomes one snapshot,
// written first as shop.db and then as the row of a new database; the
// damaged file is set aside as it is, never overwritten. A copy whose
// shop.db is needed and cannot be read is left as it is.
Status rebuild_damaged_database(const platform::KnownFolders& folders,
                                const platform::DataProtection& protection, std::string_view org_id,
                                const fs::path& sqlite_path, const ShopLimits& limits) {
  auto lock = FolderLock::take(sqlite_path.parent_path());
  if (!lock) return lock.error();
  // Another writer may have rebuilt it meanwhile.
  if (!database_damaged(sqlite_path)) return ok_status();
  auto kept = count_set_aside(sqlite_path.parent_path());
  if (!kept) return kept.error();
  if (*kept >= kMaxSetAside) return error(modified_or_corrupted_text(kSetAsideFull));
  auto db_path = shop_db_path(folders, org_id);
  if (!db_path) return db_path.error();
  std::string merged;
  std::optional<long long> revision;
  {
    auto copy = read_stored_copy(folders, protection, org_id, sqlite_path, limits);
    if (!copy) return copy.error();
    if (copy->damage.file) return error(modified_or_corrupted_text(kDatabaseUnreadable));
    if (!copy->snapshot.empty() || !copy->changes.empty()) {
      FrameWriter writer(kStoredFront, frame_bounds(limits));
      auto named =
          merge_snapshot_changes_into(copy->snapshot, copy->changes,
                                      [&](std::string_view piece) { return writer.write(piece); });
      if (!named) return named.error();
      // What could not be read may have named a later revision: the new
      // copy's is known only when nothing was lost.
      if (!copy->damage.any()) revision = *named;
      auto finished = writer.finish(kStoredBack);
      if (!finished) return finished.error();
      merged = std::move(*finished);
    }
  }
  const std::span<char> stored(merged);
  if (!merged.empty()) {
    if (auto sealed = dpapi_protect_in_place(protection, stored); !sealed) return sealed.error();
    // shop.db first: a crash after it leaves what was read there, where the
    // loads find it once the damaged database is aside.
    if (auto written = write_atomic(*db_path, std::string_view(stored.data(), stored.size()));
        !written) {
      return written.error();
    }
  }
  if (auto moved = move_aside(*lock, sqlite_path); !moved) return moved.error();
  if (merged.empty()) return ok_status();
  if (!dpapi_unprotect_in_place(protection, stored)) return error(std::string(kCouldNotEncrypt));
  if (auto sealed = dpapi_protect_in_place(protection, stored); !sealed) return sealed.error();
  auto db =
      store_in_database(sqlite_path, std::string_view(stored.data(), stored.size()), revision);
  if (!db) return db.error();
  return ok_status();
}

}  // namespace

std::string snapshot_too_large_text(std::string_view limit_text) {
  return "Snapshot is larger than the " + std::string(limit_text) + " limit";
}

std::string stored_snapshot_too_large_text(const fs::path& file, std::string_view limit_text) {
  return "Stored snapshot is larger than the " + std::string(limit_text) +
         " limit: " + file.string();
}

std::string copy_too_large_text(std::string_view limit_text) {
  return "The shop's protected copy would be larger than the " + std::string(limit_text) + " limit";
}

std::string copy_too_large_for_page_text(std::string_view limit_text) {
  return "The shop's protected copy holds more than the " + std::string(limit_text) +
         " a load can hand to the page";
}

std::string changed_while_read_text(const fs::path& file) {
  return "File changed while it was read: " + file.string();
}

Result<fs::path> persist_shop_db(const platform::KnownFolders& folders, std::string_view org_id) {
  return shop_db_path(folders, org_id);
}

Result<fs::path> save_shop_db(const platform::KnownFolders& folders,
                              const platform::DataProtection& protection, std::string_view org_id,
                              std::string data_base64, const ShopLimits& limits) {
  auto db_path = shop_db_path(folders, org_id);
  if (!db_path) return db_path.error();
  // The argument's text becomes the plain bytes in place; their frame is one
  // buffer for the rest of the save: blob A in place, then (opened again)
  // blob B in place.
  auto plain = decode_plain(data_base64, limits);
  if (!plain) return plain.error();
  // The snapshot is opaque here: one that names no revision (or is no JSON)
  // leaves the copy's revision unknown. One that names another shop, or a
  // revision the page could not count to, is refused: it would become this
  // shop's copy, or hold its revision there for good.
  auto header = snapshot_header(*plain);
  std::optional<long long> revision;
  if (header) {
    if (header->org_id && *header->org_id != org_id) {
      return error(std::string(kSnapshotOfAnotherOrganisation));
    }
    if (header->revision_out_of_range) return error(std::string(kRevisionOutOfRange));
    revision = header->revision;
  }
  auto framed = frame_for_protection(*plain, limits);
  if (!framed) return framed.error();
  std::string().swap(data_base64);
  const std::span<char> stored(*framed);
  auto data_folder = app_data_dir(folders);
  if (!data_folder) return data_folder.error();
  if (auto sealed = dpapi_protect_in_place(protection, stored); !sealed) return sealed.error();
  auto sqlite_path = usable_sqlite_path(*data_folder, org_id);
  if (!sqlite_path) return sqlite_path.error();
  auto db = store_in_database(sqlite_path->file, std::string_view(stored.data(), stored.size()),
                              revision);
  if (!db && database_damaged(sqlite_path->file)) {
    // The whole save replaces the copy anyway; the damaged file is kept aside.
    if (auto rebuilt =
            rebuild_damaged_database(folders, protection, org_id, sqlite_path->file, limits);
        !rebuilt) {
      return rebuilt.error();
    }
    db = store_in_database(sqlite_path->file, std::string_view(stored.data(), stored.size()),
                           revision);
  }
  if (!db) return db.error();
  // Closing the connection runs its checkpoint (the log copied into the
  // database, with two syncs), which is mostly waiting for the disk: it runs
  // on a thread of its own while this one makes and writes the file copy.
  // The row is committed and SQLite holds no reference to the buffer, which
  // is used again from here. The thread is joined before shop.db is replaced.
  std::optional<std::jthread> closing;
  try {
    closing.emplace([connection = std::move(*db)]() mutable { connection.reset(); });
  } catch (const std::system_error&) {
    // No thread to be had: the connection closed here, as the call unwound.
  }
  // The file copy gets a blob of its own: the plain bytes are had back by
  // opening blob A where it lies, which costs less than keeping a copy.
  if (!dpapi_unprotect_in_place(protection, stored)) return error(std::string(kCouldNotEncrypt));
  if (auto sealed = dpapi_protect_in_place(protection, stored); !sealed) return sealed.error();
  auto file_copy = PendingReplacement::start(
      *db_path, std::string_view(stored.data(), stored.size()), FolderLinks::kRefuse);
  if (closing) closing->join();
  if (!file_copy) return file_copy.error();
  if (auto replaced = file_copy->finish(); !replaced) return replaced.error();
  return std::move(*db_path);
}

Result<AppendedChanges> append_shop_changes(const platform::KnownFolders& folders,
                                            const platform::DataProtection& protection,
                                            std::string_view org_id, std::string data_base64,
                                            const ShopLimits& limits) {
  auto db_path = shop_db_path(folders, org_id);
  if (!db_path) return db_path.error();
  auto plain = decode_plain(data_base64, limits);
  if (!plain) return plain.error();
  auto revision = check_change_set(*plain, org_id);
  if (!revision) return revision.error();
  auto framed = frame_for_protection(*plain, limits);
  if (!framed) return framed.error();
  std::string().swap(data_base64);
  const std::span<char> stored(*framed);
  auto data_folder = app_data_dir(folders);
  if (!data_folder) return data_folder.error();
  if (auto sealed = dpapi_protect_in_place(protection, stored); !sealed) return sealed.error();
  auto sqlite_path = usable_sqlite_path(*data_folder, org_id);
  if (!sqlite_path) return sqlite_path.error();
  auto attempt = [&]() -> Result<AppendedChanges> {
    auto file_copy = regular_file_exists(*db_path);
    if (!file_copy) return file_copy.error();
    auto db = open_for_write(sqlite_path->file);
    if (!db) return db.error();
    auto transaction = SaveTransaction::begin(db->get(), kBeginJournalWrite);
    if (!transaction) return write_failure(db->get());
    auto before = journal_shape(db->get());
    if (!before) return write_failure(db->get());
    // The merged copy is never larger than the row and the change sets
    // together: keeping those under the stored bound keeps every fold and load
    // of the copy within it. The page keeps what it could not hand over.
    if (before->snapshot_bytes + before->journal_bytes + stored.size() >
        limits.stored_bytes + kStoredOverhead) {
      return error(copy_too_large_text(limits.stored_text));
    }
    auto statement = prepare(db->get(), kAppendChanges);
    if (!statement) return write_failure(db->get());
    if (sqlite3_bind_blob64(statement->get(), 1, stored.data(), stored.size(), SQLITE_STATIC) !=
        SQLITE_OK) {
      return sql_error_text(db->get());
    }
    if (!run_to_completion(db->get(), statement->get())) return write_failure(db->get());
    statement->reset();
    if (*revision) {
      // The copy holds the change set's revision now. Where its revision was
      // not known, only a copy that held nothing before is known to hold no
      // later one.
      auto known = read_copy_revision(db->get());
      if (!known) return write_failure(db->get());
      const bool empty_before = before->changes == 0 && before->snapshot_bytes == 0 && !*file_copy;
      if (*known || empty_before) {
        if (auto raised = execute_with(db->get(), kRaiseCopyRevision, **revision); !raised) {
          return raised.error();
        }
      }
    }
    if (!transaction->commit()) return write_failure(db->get());
    const std::size_t after = before->journal_bytes + stored.size();
    return AppendedChanges{*db_path,
                           fold_due(before->journal_bytes, after, before->snapshot_bytes, limits)};
  };
  auto appended = attempt();
  // A database damaged where the append meets it would refuse every bill
  // from now on: what can be read of it becomes a new database, the damaged
  // file is kept aside, and the bill is appended to the new one.
  if (!appended && appended.error_text() == modified_or_corrupted_text(kDatabaseUnreadable) &&
      database_damaged(sqlite_path->file)) {
    if (auto rebuilt =
            rebuild_damaged_database(folders, protection, org_id, sqlite_path->file, limits);
        !rebuilt) {
      return rebuilt.error();
    }
    appended = attempt();
  }
  return appended;
}

Result<bool> shop_fold_due(const platform::KnownFolders& folders, std::string_view org_id,
                           const ShopLimits& limits) {
  auto data_folder = app_data_dir(folders);
  if (!data_folder) return data_folder.error();
  auto sqlite_path = usable_sqlite_path(*data_folder, org_id);
  if (!sqlite_path) return sqlite_path.error();
  if (!sqlite_path->present) return false;
  auto db = open_connection(sqlite_path->file);
  if (!db) return db.error();
  auto exists = table_exists(db->get(), "snapshot_changes");
  if (!exists) return exists.error();
  if (!*exists) return false;
  auto shape = journal_shape(db->get());
  if (!shape) return shape.error();
  // From an empty journal to this one: due once it has reached the threshold.
  return fold_due(0, shape->journal_bytes, shape->snapshot_bytes, limits);
}

Status fold_shop_changes(const platform::KnownFolders& folders,
                         const platform::DataProtection& protection, std::string_view org_id,
                         const ShopLimits& limits) {
  auto db_path = shop_db_path(folders, org_id);
  if (!db_path) return db_path.error();
  auto data_folder = app_data_dir(folders);
  if (!data_folder) return data_folder.error();
  auto sqlite_path = usable_sqlite_path(*data_folder, org_id);
  if (!sqlite_path) return sqlite_path.error();
  if (!sqlite_path->present) return ok_status();
  // A shop.sqlite that is no database is set aside here as by any write;
  // the new one has nothing to fold.
  {
    auto db = open_for_write(sqlite_path->file);
    if (!db) return db.error();
  }
  // Nothing to fold before the first append has made the journal.
  auto waiting = pending_changes(sqlite_path->file);
  if (!waiting) {
    // A journal SQLite cannot count is damage it meets itself: the readable
    // rest goes into a new database, the damaged file kept aside as it is.
    if (database_damaged(sqlite_path->file)) {
      return rebuild_damaged_database(folders, protection, org_id, sqlite_path->file, limits);
    }
    auto copy = read_copy(folders, protection, org_id, sqlite_path->file, limits);
    if (copy && copy->damage.any()) return error(std::string(kDamagedCopyNotFolded));
    return waiting.error();
  }
  if (waiting->waiting == 0) return ok_status();
  // A fold replaces the row and drops the change sets it read. Change sets
  // that cannot be opened are kept aside as they are (kKeepUnreadableChange)
  // and the rest folded; a damaged saved shop, or a journal SQLite cannot
  // list or read, would be lost by the fold, so such a copy is left as it
  // is: the loads read around the damage and say so.
  auto foldable = [](const CopyDamage& damage) {
    return !damage.database && !damage.snapshot_row && !damage.file && !damage.journal_cut;
  };
  // Damage is found by opening each stored value, which costs the stored
  // (compressed) bytes, before the whole shop is read: past the journal's
  // threshold every append asks for a fold again.
  auto damage = check_copy_opens(sqlite_path->file, protection, limits);
  if (!damage) return damage.error();
  if (!foldable(*damage)) {
    // Damage SQLite itself meets (a page that cannot be read) is had around
    // as by an append: the readable rest goes into a new database.
    if (database_damaged(sqlite_path->file)) {
      return rebuild_damaged_database(folders, protection, org_id, sqlite_path->file, limits);
    }
    return error(std::string(kDamagedCopyNotFolded));
  }
  std::string merged;
  long long last_seq = 0;
  long long read = 0;
  std::vector<long long> keep_aside;
  std::optional<long long> named;
  {
    auto copy = read_copy(folders, protection, org_id, sqlite_path->file, limits);
    if (!copy) return copy.error();
    if (!foldable(copy->damage) || copy->rows_unreadable) {
      return error(std::string(kDamagedCopyNotFolded));
    }
    if (copy->last_seq == 0) return ok_status();
    last_seq = copy->last_seq;
    read = copy->read;
    keep_aside = std::move(copy->damaged_seqs);
    // The merged shop goes into its frame as it is made, laid out for
    // protection in place as a save's: the shop is held once as text (the
    // snapshot read), not twice.
    FrameWriter writer(kStoredFront, frame_bounds(limits));
    auto revision = merge_snapshot_changes_into(
        copy->snapshot, copy->changes, [&](std::string_view piece) { return writer.write(piece); });
    if (!revision) return revision.error();
    named = *revision;
    auto finished = writer.finish(kStoredBack);
    if (!finished) return finished.error();
    merged = std::move(*finished);
  }
  const std::span<char> stored(merged);
  if (auto sealed = dpapi_protect_in_place(protection, stored); !sealed) return sealed.error();
  // Only the rows read above are dropped: a change set appended meanwhile
  // stays in the journal and is laid over the new row.
  auto db = store_in_database(sqlite_path->file, std::string_view(stored.data(), stored.size()),
                              named, FoldedThrough{last_seq, read, std::move(keep_aside)});
  if (!db) {
    // The whole save's snapshot stands; it holds everything this fold had.
    if (db.error_text() == kFoldOvertaken) return ok_status();
    return db.error();
  }
  db->reset();
  if (!dpapi_unprotect_in_place(protection, stored)) return error(std::string(kCouldNotEncrypt));
  if (auto sealed = dpapi_protect_in_place(protection, stored); !sealed) return sealed.error();
  return write_atomic(*db_path, std::string_view(stored.data(), stored.size()));
}

Result<std::optional<std::string>> load_shop_db(const platform::KnownFolders& folders,
                                                const platform::DataProtection& protection,
                                                std::string_view org_id,
                                                std::optional<long long> holds_revision,
                                                const ShopLimits& limits) {
  if (auto checked = check_org_id(org_id); !checked) return checked.error();
  auto data_folder = app_data_dir(folders);
  if (!data_folder) return data_folder.error();
  auto sqlite_path = shop_sqlite_path(*data_folder, org_id);
  if (!sqlite_path) return sqlite_path.error();

  std::optional<Error> database_error;
  auto present = regular_file_exists(*sqlite_path);
  if (!present) {
    database_error = present.error();
  } else if (*present) {
    if (auto usable = check_database_side_files(*sqlite_path); !usable) {
      database_error = usable.error();
    }
  }
  const bool usable = !database_error && *present;
  // A database set aside as unreadable is said once in every load's note
  // while it is kept: the bills only it held are not in the copy.
  auto kept = count_set_aside(sqlite_path->parent_path());
  if (!kept) return kept.error();
  const bool set_aside = *kept > 0;
  if (usable && holds_revision) {
    const auto known = known_copy_revision(*sqlite_path);
    if (known && *known <= *holds_revision) {
      // The store holds all of the copy; what it is told is whether the copy
      // is still whole, so that damage is found at a restart too.
      auto damage = check_copy_opens(*sqlite_path, protection, limits);
      if (!damage) return damage.error();
      damage->database = damage->database || set_aside;
      std::optional<std::string> note;
      if (damage->any()) note = damage_text(*damage, true);
      return std::optional<std::string>(base64_of_empty_snapshot(org_id, *known, note));
    }
  }
  if (usable) {
    // A copy without change sets is answered straight from its row (or its
    // file, without a row), in one buffer. Anything that goes wrong there,
    // and any copy with change sets, takes the careful read, which reads
    // around damage and answers the errors that are not damage.
    auto waiting = pending_changes(*sqlite_path);
    if (waiting && waiting->waiting == 0 && waiting->kept_aside == 0 && !set_aside) {
      auto from_database = read_database_snapshot(*sqlite_path, protection, limits);
      if (from_database && *from_database) return from_database;
      if (from_database) {
        auto from_file = read_file_snapshot(folders, protection, org_id, limits);
        if (from_file) return from_file;
      }
    }
    return read_salvaged_snapshot(folders, protection, org_id, *sqlite_path, limits, set_aside);
  }
  if (set_aside && !database_error) {
    return read_salvaged_snapshot(folders, protection, org_id, std::nullopt, limits, true);
  }
  auto from_file = read_file_snapshot(folders, protection, org_id, limits);
  if (database_error) {
    // A database that cannot be opened safely does not hide a good file
    // copy; with no usable copy its own error is what the user needs to see.
    if (from_file && *from_file) return from_file;
    return *database_error;
  }
  if (from_file) return from_file;
  return read_salvaged_snapshot(folders, protection, org_id, std::nullopt, limits, false);
}

}  // namespace vantrel::storage

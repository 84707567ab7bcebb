#include "storage/shop_store.h"

#include <sqlite3.h>

#include <algorithm>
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

// Opens shop.sqlite for a write, with the format's settings and every table.
Result<Connection> open_for_write(const fs::path& sqlite_path) {
  auto db = open_connection(sqlite_path);
  if (!db) return db.error();
  if (auto tuned = execute_batch(db->get(), kSaveTuning); !tuned) return tuned.error();
  if (auto set_up = execute_batch(db->get(), kSavePragmas); !set_up) return set_up.error();
  for (auto table : {kCreateOrgSnapshotTable, kCreateOfflineSaleQueueTable,
                     kCreateSnapshotChangesTable, kCreateCopyRevisionTable}) {
    if (auto created = execute(db->get(), table); !created) return created.error();
  }
  return db;
}

// A fold's part of the store: the last change set it read and how many it
// read, which must all be there still (a whole save made meanwhile dropped
// them, and its snapshot is newer than the fold's).
struct FoldedThrough {
  long long last_seq;
  long long count;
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
class InPlaceReply {
 public:
  explicit InPlaceReply(std::size_t stored_size)
      : text_(make_large_string(stored_size + (stored_size + 2) / 3 + 4)),
        stored_at_(text_.size() - stored_size) {}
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

// The shop's text of a stored value's plain bytes (a frame decompressed). A
// frame that does not decompress is damage, worded as a damaged value is.
Result<std::string> open_text(std::string plain, const ShopLimits& limits) {
  auto text = text_of_stored(std::move(plain), limits.loaded_bytes,
                             copy_too_large_for_page_text(limits.loaded_text));
  if (!text && text.error_text() == kCouldNotDecompress) {
    return error(modified_or_corrupted_text(kCouldNotDecompress));
  }
  return text;
}

// What a load answers for a stored value opened in place in `reply`: the
// Base64 of its text, or nothing when that is empty. A value written before
// the copy was compressed is its text, encoded where it stands; a frame is
// decompressed into a buffer of its own, sized by the frame's head, and
// encoded there.
Result<std::optional<std::string>> reply_of_opened(InPlaceReply reply, std::span<char> plain,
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
  return reply_of_opened(std::move(reply), *plain, limits);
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
  return reply_of_opened(std::move(reply), *plain, limits);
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

// The snapshot row's plain bytes; nothing when there is no row or it is empty.
Result<std::optional<std::string>> read_row_plain(sqlite3* db,
                                                  const platform::DataProtection& protection,
                                                  const ShopLimits& limits) {
  using Plain = std::optional<std::string>;
  auto statement = prepare(db, kReadSnapshot);
  if (!statement) return statement.error();
  const int rc = sqlite3_step(statement->get());
  if (rc == SQLITE_DONE) return Plain();
  if (rc != SQLITE_ROW) return sql_error_text(db);
  if (sqlite3_column_type(statement->get(), 0) != SQLITE_BLOB) {
    return error("Invalid column type for column data, expected BLOB");
  }
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement->get(), 0));
  if (size == 0) return Plain();
  if (size > limits.stored_bytes + kStoredOverhead) {
    return error(
        stored_snapshot_too_large_text(sqlite3_db_filename(db, "main"), limits.stored_text));
  }
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement->get(), 0));
  auto plain = decode_stored_snapshot(protection, std::string_view(bytes, size));
  if (!plain) return plain.error();
  statement->reset();
  auto text = open_text(std::move(*plain), limits);
  if (!text) return text.error();
  if (text->empty()) return Plain();
  return Plain(std::move(*text));
}

// shop.db's plain bytes; nothing when it is missing or empty.
Result<std::optional<std::string>> read_file_plain(const platform::KnownFolders& folders,
                                                   const platform::DataProtection& protection,
                                                   std::string_view org_id,
                                                   const ShopLimits& limits) {
  using Plain = std::optional<std::string>;
  auto db_path = shop_db_path(folders, org_id);
  if (!db_path) return db_path.error();
  auto stored =
      read_file_if_present(*db_path, limits.stored_bytes + kStoredOverhead, limits.stored_text);
  if (!stored) return stored.error();
  if (!*stored || (*stored)->empty()) return Plain();
  auto plain = dpapi_unprotect(protection, **stored);
  if (!plain) return plain.error();
  stored->reset();
  auto text = open_text(std::move(*plain), limits);
  if (!text) return text.error();
  if (text->empty()) return Plain();
  return Plain(std::move(*text));
}

// The snapshot (the row, else shop.db) and the journal's change sets in the
// order they were appended, read in one read transaction.
struct StoredCopy {
  std::string snapshot;
  std::vector<std::string> changes;
  long long last_seq = 0;
  long long read = 0;  // journal rows read
};

Result<StoredCopy> read_stored_copy(const platform::KnownFolders& folders,
                                    const platform::DataProtection& protection,
                                    std::string_view org_id, sqlite3* db,
                                    const ShopLimits& limits) {
  if (auto begun = execute(db, "BEGIN"); !begun) return begun.error();
  // Ends the read transaction on every path; nothing was written.
  struct EndRead {
    sqlite3* db;
    ~EndRead() { (void)execute(db, kRollbackSave); }
  } end_read{db};
  StoredCopy copy;
  auto row = read_row_plain(db, protection, limits);
  if (!row) return row.error();
  if (*row) {
    copy.snapshot = std::move(**row);
  } else {
    auto file = read_file_plain(folders, protection, org_id, limits);
    if (!file) return file.error();
    if (*file) copy.snapshot = std::move(**file);
  }
  auto statement = prepare(db, kReadChanges);
  if (!statement) return statement.error();
  for (;;) {
    const int rc = sqlite3_step(statement->get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return sql_error_text(db);
    copy.last_seq = sqlite3_column_int64(statement->get(), 0);
    ++copy.read;
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement->get(), 1));
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement->get(), 1));
    auto plain = decode_stored_snapshot(protection, std::string_view(bytes, size));
    if (!plain) return plain.error();
    auto text = open_text(std::move(*plain), limits);
    if (!text) return text.error();
    if (!text->empty()) copy.changes.push_back(std::move(*text));
  }
  return copy;
}

// How many change sets wait in the journal; 0 for a database made before
// there was one.
Result<long long> pending_changes(const fs::path& sqlite_path) {
  auto db = open_connection(sqlite_path);
  if (!db) return db.error();
  auto exists = table_exists(db->get(), "snapshot_changes");
  if (!exists) return exists.error();
  if (!*exists) return 0LL;
  auto shape = journal_shape(db->get());
  if (!shape) return shape.error();
  return shape->changes;
}

// The stored copy (snapshot and journal) read in one read transaction on a
// connection of its own, closed before anything is merged.
Result<StoredCopy> read_copy(const platform::KnownFolders& folders,
                             const platform::DataProtection& protection, std::string_view org_id,
                             const fs::path& sqlite_path, const ShopLimits& limits) {
  auto db = open_connection(sqlite_path);
  if (!db) return db.error();
  return read_stored_copy(folders, protection, org_id, db->get(), limits);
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

// The whole shop as load answers it when the journal holds change sets: the
// snapshot with every change set laid over it, encoded as it is merged.
Result<std::optional<std::string>> read_merged_snapshot(const platform::KnownFolders& folders,
                                                        const platform::DataProtection& protection,
                                                        std::string_view org_id,
                                                        const fs::path& sqlite_path,
                                                        const ShopLimits& limits) {
  auto copy = read_copy(folders, protection, org_id, sqlite_path, limits);
  if (!copy) return copy.error();
  std::size_t expected = copy->snapshot.size();
  for (const auto& change : copy->changes) expected += change.size();
  Base64Reply reply(expected, limits);
  auto merged = merge_snapshot_changes_into(
      copy->snapshot, copy->changes, [&](std::string_view piece) { return reply.write(piece); });
  if (!merged) return merged.error();
  return std::move(reply).finish();
}

// What load answers a store that holds every revision the copy is known to:
// a snapshot of no records at the copy's revision.
std::string base64_of_empty_snapshot(std::string_view org_id, long long revision) {
  const std::string text = "{\"version\":1,\"orgId\":" + Json(std::string(org_id)).dump() +
                           ",\"exportedAt\":\"\",\"revision\":" + std::to_string(revision) +
                           ",\"lastWriteAt\":null,\"meta\":null,\"outbox\":[],\"kv\":{}}";
  return platform::encode_base64(std::string_view(text));
}

// The revision the copy in the usable database is known to hold; nothing
// when it is not known or cannot be read (the whole copy is then answered,
// with whatever error reading it meets).
std::optional<long long> known_copy_revision(const fs::path& sqlite_path) {
  auto db = open_connection(sqlite_path);
  if (!db) return std::nullopt;
  auto known = read_copy_revision(db->get());
  return known ? *known : std::nullopt;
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
  // leaves the copy's revision unknown.
  auto named = snapshot_revision(*plain);
  const std::optional<long long> revision = named ? *named : std::nullopt;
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
  auto revision = check_change_set(*plain);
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
  auto file_copy = regular_file_exists(*db_path);
  if (!file_copy) return file_copy.error();
  auto db = open_for_write(sqlite_path->file);
  if (!db) return db.error();
  auto transaction = SaveTransaction::begin(db->get(), kBeginJournalWrite);
  if (!transaction) return transaction.error();
  auto before = journal_shape(db->get());
  if (!before) return before.error();
  // The merged copy is never larger than the row and the change sets
  // together: keeping those under the stored bound keeps every fold and load
  // of the copy within it. The page keeps what it could not hand over.
  if (before->snapshot_bytes + before->journal_bytes + stored.size() >
      limits.stored_bytes + kStoredOverhead) {
    return error(copy_too_large_text(limits.stored_text));
  }
  auto statement = prepare(db->get(), kAppendChanges);
  if (!statement) return statement.error();
  if (sqlite3_bind_blob64(statement->get(), 1, stored.data(), stored.size(), SQLITE_STATIC) !=
      SQLITE_OK) {
    return sql_error_text(db->get());
  }
  if (auto appended = run_to_completion(db->get(), statement->get()); !appended) {
    return appended.error();
  }
  statement->reset();
  if (*revision) {
    // The copy holds the change set's revision now. Where its revision was
    // not known, only a copy that held nothing before is known to hold no
    // later one.
    auto known = read_copy_revision(db->get());
    if (!known) return known.error();
    const bool empty_before = before->changes == 0 && before->snapshot_bytes == 0 && !*file_copy;
    if (*known || empty_before) {
      if (auto raised = execute_with(db->get(), kRaiseCopyRevision, **revision); !raised) {
        return raised.error();
      }
    }
  }
  if (auto committed = transaction->commit(); !committed) return committed.error();
  const std::size_t after = before->journal_bytes + stored.size();
  return AppendedChanges{std::move(*db_path),
                         fold_due(before->journal_bytes, after, before->snapshot_bytes, limits)};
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
  // Nothing to fold before the first append has made the journal.
  auto waiting = pending_changes(sqlite_path->file);
  if (!waiting) return waiting.error();
  if (*waiting == 0) return ok_status();
  std::string merged;
  long long last_seq = 0;
  long long read = 0;
  std::optional<long long> named;
  {
    auto copy = read_copy(folders, protection, org_id, sqlite_path->file, limits);
    if (!copy) return copy.error();
    if (copy->last_seq == 0) return ok_status();
    last_seq = copy->last_seq;
    read = copy->read;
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
                              named, FoldedThrough{last_seq, read});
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
  if (!database_error && *present && holds_revision) {
    const auto known = known_copy_revision(*sqlite_path);
    if (known && *known <= *holds_revision) {
      return std::optional<std::string>(base64_of_empty_snapshot(org_id, *known));
    }
  }
  if (!database_error && *present) {
    // With change sets in the journal the answer is the snapshot with them
    // laid over it; a journal that cannot be read is the database's error.
    auto waiting = pending_changes(*sqlite_path);
    if (!waiting) {
      database_error = waiting.error();
    } else if (*waiting > 0) {
      auto merged = read_merged_snapshot(folders, protection, org_id, *sqlite_path, limits);
      if (merged) return merged;
      database_error = merged.error();
    }
  }
  if (!database_error && *present) {
    auto from_database = read_database_snapshot(*sqlite_path, protection, limits);
    if (!from_database) {
      database_error = from_database.error();
    } else if (*from_database) {
      return from_database;
    }
  }

  auto from_file = read_file_snapshot(folders, protection, org_id, limits);
  if (database_error) {
    // A database that cannot be read does not hide a good file copy; with no
    // usable copy the database's own error is what the user needs to see.
    if (from_file && *from_file) return from_file;
    return *database_error;
  }
  return from_file;
}

}  // namespace vantrel::storage

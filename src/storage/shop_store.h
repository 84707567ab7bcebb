// Each organisation's protected shop snapshot, kept twice: as the one row of a
// SQLite table (shop.sqlite) and as a plain protected file (shop.db). Loading
// prefers the database; the file is the copy that survives a damaged one.
// Every value is compressed before it is protected (stored_frame.h); values
// written uncompressed by earlier builds are read, folded and appended to
// as they stand.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "storage/data_folder.h"

namespace vantrel::storage {

inline constexpr std::string_view kCreateOrgSnapshotTable =
    "CREATE TABLE IF NOT EXISTS org_snapshot (\n"
    "            id INTEGER PRIMARY KEY CHECK (id = 1),\n"
    "            data BLOB NOT NULL,\n"
    "            updated_at TEXT NOT NULL DEFAULT (datetime('now'))\n"
    "        )";
// Created with the schema for the app's offline sale queue; no row is read or
// written here.
inline constexpr std::string_view kCreateOfflineSaleQueueTable =
    "CREATE TABLE IF NOT EXISTS offline_sale_queue (\n"
    "            id TEXT PRIMARY KEY,\n"
    "            idempotency_key TEXT UNIQUE,\n"
    "            payload_json TEXT NOT NULL,\n"
    "            created_at TEXT NOT NULL DEFAULT (datetime('now')),\n"
    "            replayed_at TEXT\n"
    "        )";
// Set before the format's own pragmas: a page size suited to one large row
// (it applies only when the file is created; existing files keep theirs), and
// freed pages of the replaced row are not zeroed one by one (their content is
// protected anyway), which would read and write the old row once more.
inline constexpr std::string_view kSaveTuning =
    "PRAGMA page_size=65536; PRAGMA secure_delete=FAST;";
inline constexpr std::string_view kSavePragmas =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
inline constexpr std::string_view kBeginSave = "BEGIN DEFERRED";
// Appends and folds read before they write, beside each other on separate
// connections: a deferred transaction whose snapshot another connection's
// commit made stale could not take the write lock (and would not wait for it).
// They take it at the start, waiting the busy time-out like any writer.
inline constexpr std::string_view kBeginJournalWrite = "BEGIN IMMEDIATE";
inline constexpr std::string_view kUpsertSnapshot =
    "INSERT INTO org_snapshot (id, data, updated_at) VALUES (1, ?1, datetime('now'))\n"
    "         ON CONFLICT(id) DO UPDATE SET data = excluded.data, updated_at = "
    "excluded.updated_at";
inline constexpr std::string_view kCommitSave = "COMMIT";
inline constexpr std::string_view kRollbackSave = "ROLLBACK";
inline constexpr std::string_view kReadSnapshot = "SELECT data FROM org_snapshot WHERE id = 1";
// What the load asks first: the row's type and size without reading its value,
// which is then read by incremental blob I/O.
inline constexpr std::string_view kReadSnapshotShape =
    "SELECT typeof(data), length(data) FROM org_snapshot WHERE id = 1";
inline constexpr int kBusyTimeoutMs = 5000;

// The changes journal: change sets (the snapshot's shape, only the records
// written since the copy was last brought up to date) appended per write,
// each protected on its own, beside the one full snapshot row. A bill costs
// one small row here instead of a rewrite of the whole shop; the rows are
// folded into the snapshot row now and then, off the save's path.
inline constexpr std::string_view kCreateSnapshotChangesTable =
    "CREATE TABLE IF NOT EXISTS snapshot_changes (\n"
    "            seq INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "            data BLOB NOT NULL,\n"
    "            added_at TEXT NOT NULL DEFAULT (datetime('now'))\n"
    "        )";
inline constexpr std::string_view kAppendChanges =
    "INSERT INTO snapshot_changes (data) VALUES (?1)";
inline constexpr std::string_view kJournalShape =
    "SELECT count(*), coalesce(sum(length(data)), 0),\n"
    "         coalesce((SELECT length(data) FROM org_snapshot WHERE id = 1), 0)\n"
    "         FROM snapshot_changes";
// The journal is listed, then each change set read on its own: one that
// cannot be read costs only itself.
inline constexpr std::string_view kListChanges = "SELECT seq FROM snapshot_changes ORDER BY seq";
inline constexpr std::string_view kReadChange = "SELECT data FROM snapshot_changes WHERE seq = ?1";
inline constexpr std::string_view kReadEveryChange =
    "SELECT data FROM snapshot_changes ORDER BY seq";
inline constexpr std::string_view kDropFoldedChanges =
    "DELETE FROM snapshot_changes WHERE seq <= ?1";
inline constexpr std::string_view kDropAllChanges = "DELETE FROM snapshot_changes";
// How many of the change sets a fold read are still there when it writes.
inline constexpr std::string_view kCountFoldedChanges =
    "SELECT count(*) FROM snapshot_changes WHERE seq <= ?1";

// Change sets a fold could not read, kept byte for byte beside the journal
// instead of being dropped with the rows it folded: the folded snapshot holds
// everything that could be read, and a load still counts these as saved
// changes that could not be read.
inline constexpr std::string_view kCreateUnreadableChangesTable =
    "CREATE TABLE IF NOT EXISTS unreadable_changes (\n"
    "            seq INTEGER PRIMARY KEY,\n"
    "            data,\n"
    "            added_at TEXT,\n"
    "            kept_at TEXT NOT NULL DEFAULT (datetime('now'))\n"
    "        )";
inline constexpr std::string_view kKeepUnreadableChange =
    "INSERT INTO unreadable_changes (seq, data, added_at)\n"
    "         SELECT seq, data, added_at FROM snapshot_changes WHERE seq = ?1";
inline constexpr std::string_view kCountUnreadableChanges =
    "SELECT count(*) FROM unreadable_changes";

// A shop.sqlite that a write finds is no database that can be read is moved
// aside in the organisation's folder under this name and a UTC stamp
// (shop.sqlite.unreadable-20261217T140000Z, its side files beside it), never
// deleted or overwritten, and a new database takes its place. A load keeps
// saying that the database could not be read while one is kept. At most this
// many are kept; past that a write is refused (kSetAsideFull).
inline constexpr std::string_view kSetAsidePrefix = "shop.sqlite.unreadable-";
inline constexpr std::size_t kMaxSetAside = 3;

// The highest write revision the copy (the snapshot row with the journal) is
// known to hold; no row where that is not known (a database of an older
// build, a copy whose snapshot names none). Every append raises it to its
// change set's revision once it is known, a fold to the folded snapshot's, a
// whole save sets it to its snapshot's: it never names a revision the copy
// lacks. What it buys: a page whose store already holds that revision need
// not be sent the whole copy again (see load_shop_db).
inline constexpr std::string_view kCreateCopyRevisionTable =
    "CREATE TABLE IF NOT EXISTS copy_revision (\n"
    "            id INTEGER PRIMARY KEY CHECK (id = 1),\n"
    "            revision INTEGER NOT NULL\n"
    "        )";
inline constexpr std::string_view kRaiseCopyRevision =
    "INSERT INTO copy_revision (id, revision) VALUES (1, ?1)\n"
    "         ON CONFLICT(id) DO UPDATE SET revision = max(revision, excluded.revision)";
inline constexpr std::string_view kSetCopyRevision =
    "INSERT INTO copy_revision (id, revision) VALUES (1, ?1)\n"
    "         ON CONFLICT(id) DO UPDATE SET revision = excluded.revision";
inline constexpr std::string_view kForgetCopyRevision = "DELETE FROM copy_revision";
inline constexpr std::string_view kReadCopyRevision =
    "SELECT revision FROM copy_revision WHERE id = 1";

// The journal is folded once its bytes pass this share of the snapshot row
// (and at least kFoldMinBytes), so the fold's cost, which is the shop's size,
// is spread over writes that together are a fixed share of it. Both are
// counted as stored, compressed: a bill's change set on its own compresses
// about four times less than the whole shop does (0.96 of 4.45 KB against
// 1 in 19 on a generated year of bills), so a journal as large as the row
// holds about a quarter of the shop's text, as many bills per fold as before
// the copy was compressed. Near the stored copy's bound it is folded once it
// takes half the room left, so the room the journal takes is had back before
// appends are refused. A fold that would not fit the stored bound anyway is
// tried only each time the journal has doubled.
inline constexpr std::size_t kFoldMinBytes = std::size_t{1} << 20;
inline constexpr std::size_t kFoldShareOfSnapshot = 1;

// The bounds a store works to: what one whole save (or one change set) may
// send; what the stored copy (the snapshot row, shop.db, a fold's result,
// the journal beside the row) may grow to in the compressed bytes it is kept
// in; and what a load may hand the page, in the shop's own bytes (which is
// also the most a fold makes, and a stored value may declare). The real ones
// are the defaults.
struct ShopLimits {
  std::size_t save_bytes = kMaxSnapshotBytes;
  std::string_view save_text = kMaxSnapshotSizeText;
  std::size_t stored_bytes = kMaxStoredSnapshotBytes;
  std::string_view stored_text = kMaxStoredSnapshotSizeText;
  std::size_t fold_min_bytes = kFoldMinBytes;
  std::size_t loaded_bytes = kMaxLoadedSnapshotBytes;
  std::string_view loaded_text = kMaxLoadedSnapshotSizeText;
};

inline constexpr std::string_view kSnapshotTooLarge = "Snapshot is larger than the 256 MiB limit";
// "Snapshot is larger than the {save limit} limit" (kSnapshotTooLarge).
std::string snapshot_too_large_text(std::string_view limit_text = kMaxSnapshotSizeText);
// "Stored snapshot is larger than the {stored limit} limit: {path}"
std::string stored_snapshot_too_large_text(
    const std::filesystem::path& file, std::string_view limit_text = kMaxStoredSnapshotSizeText);
// "The shop's protected copy would be larger than the {stored limit} limit":
// a fold whose result would pass the stored bound, and an append that would
// take the copy past it (the page keeps what it could not hand over).
std::string copy_too_large_text(std::string_view limit_text = kMaxStoredSnapshotSizeText);
// "The shop's protected copy holds more than the {loaded limit} a load can
// hand to the page": a fold or a load of a copy whose shop has outgrown what
// the page can take at once (the stored copy itself is kept as it is).
std::string copy_too_large_for_page_text(std::string_view limit_text = kMaxLoadedSnapshotSizeText);
// The detail of "Shop data on this PC was modified or corrupted. ..." for a
// write to a shop.sqlite that is not a database that can be read.
inline constexpr std::string_view kDatabaseUnreadable =
    "The shop's database on this PC could not be read";
// The detail of "Shop data on this PC was modified or corrupted. ..." for a
// write to an unreadable shop.sqlite when kMaxSetAside such files are kept
// already.
inline constexpr std::string_view kSetAsideFull =
    "The shop's database on this PC could not be read, and 3 earlier copies that could not be "
    "read are already kept beside it";
// What a fold answers for a copy that has parts it could not read and cannot
// keep aside (the saved shop, or a journal that cannot be listed).
inline constexpr std::string_view kDamagedCopyNotFolded =
    "The shop's protected copy has parts that could not be read; it is kept as it is";
// The member a load's snapshot carries when part of the copy could not be
// read: the words for the user, "Shop data on this PC was modified or
// corrupted. ... ({what could not be read, and that the rest was recovered})".
inline constexpr std::string_view kUnreadableSnapshotMember = "unreadable";

// "File changed while it was read: {path}"
std::string changed_while_read_text(const std::filesystem::path& file);

// The path of the organisation's shop.db; creates its folder, not the file.
Result<std::filesystem::path> persist_shop_db(const platform::KnownFolders& folders,
                                              std::string_view org_id);

// Decodes `data_base64`, protects it and stores it in shop.sqlite, then in
// shop.db; answers the path of shop.db. The text is taken over and its buffer
// used for the work, so a large snapshot is not copied.
Result<std::filesystem::path> save_shop_db(const platform::KnownFolders& folders,
                                           const platform::DataProtection& protection,
                                           std::string_view org_id, std::string data_base64,
                                           const ShopLimits& limits = {});

// What an append left behind: the path of shop.db and whether the journal
// has grown enough to be folded (see kFoldMinBytes).
struct AppendedChanges {
  std::filesystem::path path;
  bool fold_due = false;
};

// Decodes `data_base64` (a change set), checks it, protects it and appends it
// to the journal in shop.sqlite, in one transaction. Nothing else is read or
// written, so the cost is the change set's, whatever the shop's size. The
// snapshot row and the journal with it may not pass the stored bound: the
// copy would then be one no fold could write (copy_too_large_text).
Result<AppendedChanges> append_shop_changes(const platform::KnownFolders& folders,
                                            const platform::DataProtection& protection,
                                            std::string_view org_id, std::string data_base64,
                                            const ShopLimits& limits = {});

// Whether the journal is, now, as large as an append asks a fold for (see
// kFoldMinBytes). Every append past the threshold asks for one, and the asks
// wait in line behind a fold that is running: one that then finds the
// journal folded (only what was appended meanwhile left in it) is not worth
// a rewrite of the whole shop. Nothing stored is read but the journal's size.
Result<bool> shop_fold_due(const platform::KnownFolders& folders, std::string_view org_id,
                           const ShopLimits& limits = {});

// Lays the journal over the snapshot and stores the result as the snapshot
// row (the folded journal rows dropped in the same transaction), then as
// shop.db. A crash at any point leaves either the old row with its journal or
// the new row without it. It may run beside appends and saves (its own
// connection): appends made meanwhile stay in the journal, and a whole save
// made meanwhile (which drops the journal) makes the fold write nothing.
// A change set that cannot be opened is kept aside as it is
// (unreadable_changes) and the rest folded; a database SQLite finds damaged
// is set aside with what could be read of it in a new one; a copy whose
// saved shop cannot be read is left as it is (kDamagedCopyNotFolded).
Status fold_shop_changes(const platform::KnownFolders& folders,
                         const platform::DataProtection& protection, std::string_view org_id,
                         const ShopLimits& limits = {});

// The stored snapshot, with the journal laid over it, as padded Base64, or
// nothing when none is stored. With `holds_revision` (the write revision the
// asking store holds), a copy known to hold no later revision answers a
// snapshot of no records at its own revision instead: the store has all of
// it, and the page is spared reading the whole shop.
Result<std::optional<std::string>> load_shop_db(const platform::KnownFolders& folders,
                                                const platform::DataProtection& protection,
                                                std::string_view org_id,
                                                std::optional<long long> holds_revision = {},
                                                const ShopLimits& limits = {});

}  // namespace vantrel::storage

// Each organisation's protected shop snapshot, kept twice: as the one row of a
// SQLite table (shop.sqlite) and as a plain protected file (shop.db). Loading
// prefers the database; the file is the copy that survives a damaged one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"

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
inline constexpr std::string_view kSavePragmas =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
inline constexpr std::string_view kBeginSave = "BEGIN DEFERRED";
inline constexpr std::string_view kUpsertSnapshot =
    "INSERT INTO org_snapshot (id, data, updated_at) VALUES (1, ?1, datetime('now'))\n"
    "         ON CONFLICT(id) DO UPDATE SET data = excluded.data, updated_at = "
    "excluded.updated_at";
inline constexpr std::string_view kCommitSave = "COMMIT";
inline constexpr std::string_view kRollbackSave = "ROLLBACK";
inline constexpr std::string_view kReadSnapshot = "SELECT data FROM org_snapshot WHERE id = 1";
inline constexpr int kBusyTimeoutMs = 5000;

// The path of the organisation's shop.db; creates its folder, not the file.
Result<std::filesystem::path> persist_shop_db(const platform::KnownFolders& folders,
                                              std::string_view org_id);

// Decodes `data_base64`, protects it and stores it in shop.sqlite, then in
// shop.db; answers the path of shop.db.
Result<std::filesystem::path> save_shop_db(const platform::KnownFolders& folders,
                                           const platform::DataProtection& protection,
                                           std::string_view org_id, std::string_view data_base64);

// The stored snapshot as padded Base64, or nothing when none is stored.
Result<std::optional<std::string>> load_shop_db(const platform::KnownFolders& folders,
                                                const platform::DataProtection& protection,
                                                std::string_view org_id);

}  // namespace vantrel::storage

// The layout of a generated asset table (see tools/gen_assets.cpp) and the
// PageAssets that serve from one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "context/page_assets.h"

namespace vantrel::context {

struct AssetRecord {
  std::string_view key;
  // The file's Brotli stream inside AssetTable::streams; identical files
  // point to the same stream.
  std::uint32_t stream_offset;
  std::uint32_t stream_size;
  std::uint32_t content_size;
  // The page's own script hashes inside AssetTable::page_script_hashes (none
  // for files that are not HTML pages).
  std::uint32_t page_hashes_first;
  std::uint32_t page_hashes_count;
};

struct AssetTable {
  std::span<const AssetRecord> records;  // sorted by key, bytewise
  std::span<const std::uint8_t> streams;
  std::span<const std::string_view> global_script_hashes;
  std::span<const std::string_view> page_script_hashes;
};

// What the table points to must outlive the result (generated tables are
// static data).
std::unique_ptr<PageAssets> page_assets_from_table(AssetTable table);

}  // namespace vantrel::context

/*
 * Serves page assets from a generated table of static spans. find binary-searches the sorted
 * records, and get decompresses a record's Brotli stream into a buffer of the recorded size.
 * iterate hands out the stored compressed streams, and csp_hashes joins the global hashes with a
 * page's slice. The table is held by value but only views its data, so the generated arrays must
 * outlive this object.
 */
#include "context/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>

namespace vantrel::context {
namespace {

class TablePageAssets final : public PageAssets {
 public:
  explicit TablePageAssets(AssetTable table) : table_(table) {}

  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    const AssetRecord* record = find(key);
    if (record == nullptr) return std::nullopt;
    // The decoder gets the recorded size as its output limit and reports how much it wrote. Output
    // that is longer or shorter than recorded therefore fails the check below.
    std::vector<std::uint8_t> content(record->content_size);
    std::size_t decoded_size = content.size();
    const auto stream = stream_of(*record);
    // Every stream was decompressed once when the table was generated, so a
    // failure here means a damaged program; it is answered as a miss rather
    // than as a truncated file.
    if (BrotliDecoderDecompress(stream.size(), stream.data(), &decoded_size, content.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decoded_size != content.size()) {
      return std::nullopt;
    }
    return content;
  }

  void iterate(const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit)
      const override {
    for (const auto& record : table_.records) visit(record.key, stream_of(record));
  }

  std::vector<ScriptHash> csp_hashes(std::string_view page_key) const override {
    std::vector<ScriptHash> hashes;
    const AssetRecord* page = find(page_key);
    // An unknown page key still gets the global hashes, and every entry is reported as a script
    // hash.
    hashes.reserve(table_.global_script_hashes.size() + (page ? page->page_hashes_count : 0));
    for (auto source : table_.global_script_hashes) {
      hashes.push_back({ScriptHash::Kind::kScript, source});
    }
    if (page != nullptr) {
      for (auto source :
           table_.page_script_hashes.subspan(page->page_hashes_first, page->page_hashes_count)) {
        hashes.push_back({ScriptHash::Kind::kScript, source});
      }
    }
    return hashes;
  }

 private:
  const AssetRecord* find(std::string_view key) const {
    const auto records = table_.records;
    // The records must be sorted bytewise, the order that string_view's < uses. lower_bound finds
    // the first key not below the one asked for, and only an exact match counts.
    auto it = std::lower_bound(records.begin(), records.end(), key,
                               [](const AssetRecord& r, std::string_view k) { return r.key < k; });
    return it != records.end() && it->key == key ? &*it : nullptr;
  }

  std::span<const std::uint8_t> stream_of(const AssetRecord& record) const {
    return table_.streams.subspan(record.stream_offset, record.stream_size);
  }

  const AssetTable table_;
};

}  // namespace

std::unique_ptr<PageAssets> page_assets_from_table(AssetTable table) {
  return std::make_unique<TablePageAssets>(table);
}

}  // namespace vantrel::context

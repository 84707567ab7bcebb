// Answers the webview's requests for embedded pages from the compiled-in
// asset table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "context/page_assets.h"

namespace vantrel::framework {

// A decompressed asset, shared between the cache and the responses that
// serve it, so a cache hit is never copied.
using AssetBody = std::shared_ptr<const std::vector<std::uint8_t>>;

struct PageResponse {
  std::string key;  // the asset key that was served
  AssetBody body;   // never null
  std::string media_type;
  // Set on HTML pages only.
  std::optional<std::string> content_security_policy;
  // Set on the build's content-hashed files only (they never change under
  // their name), so that the webview may keep them across page loads.
  std::optional<std::string> cache_control;
};

// Memory the page server may spend on decompressed assets. The whole export
// decompresses to about 4 MB today; the cap leaves room for it to grow while
// bounding what a long session can hold.
inline constexpr std::size_t kPageCacheBytes = 16 * 1024 * 1024;

// Recently served assets, decompressed, within a byte cap; the least recently
// served go first. Every page load asks for the same scripts and styles again,
// and decompressing them each time is most of the cost of serving them.
class AssetCache {
 public:
  using Body = AssetBody;

  explicit AssetCache(std::size_t capacity_bytes);

  // The asset under `key`, from the cache or else decompressed from `assets`
  // (and kept when it fits); nothing when `assets` has no such key.
  Body get(const context::PageAssets& assets, const std::string& key);

  std::size_t size_bytes() const;
  std::size_t entries() const;
  std::size_t capacity_bytes() const { return capacity_; }

 private:
  struct Entry {
    std::string key;
    Body body;
  };

  void evict_to(std::size_t bytes);  // with mutex_ held

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::list<Entry> order_;  // most recently served first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::size_t bytes_ = 0;
};

// Finds the asset for a request path (the URL's path, query and fragment, as
// the webview asked), falling back to "/index.html"; nothing only when the
// table has no "/index.html" either.
std::optional<PageResponse> serve_page(const context::PageAssets& assets,
                                       std::string_view base_policy, std::string_view request_path);

// The same answer, with the asset bodies taken through `cache`.
std::optional<PageResponse> serve_page(const context::PageAssets& assets, AssetCache& cache,
                                       std::string_view base_policy, std::string_view request_path);

// The Cache-Control value for an asset key, if it is immutable under its name.
std::optional<std::string> cache_control_for(std::string_view key);

// The media type served for an asset key, by extension.
std::string media_type_for(std::string_view key);

// The policy with the given hash sources added to its script-src (and
// style-src) directive.
std::string policy_with_hashes(std::string_view base_policy,
                               const std::vector<context::ScriptHash>& hashes);

}  // namespace vantrel::framework

// The page server's answers for the webview's requests, over the fixture
// export compiled by the real build step.
#include "framework/page_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "context/asset_table.h"
#include "tests/context/fixture_assets.h"

namespace vantrel::framework {
namespace {

// The base policy. serve_page adds each HTML page's hashes to its directives.
constexpr std::string_view kPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self'";

// A key containing parentheses and brackets, used to check that their percent-escapes, in either
// hex case, resolve to it.
const char kBranchChunk[] =
    "/_next/static/chunks/app/(app)/shop/b/[branchKey]/customers/[id]/page-3c4d.js";

struct LookupCase {
  std::string_view request;
  std::string_view served_key;
};

// A trailing slash or a bare directory name maps to index.html, and the query and fragment are cut
// off before lookup, so "/?login" is the root. Percent-escapes are decoded, so "%69" gives "i".
// Any unmatched path, including a wrong-case one or a missing file, falls back to /index.html.
TEST(PageServer, RequestPathsFindTheirAssets) {
  const auto assets = context::page_assets_from_table(context::fixture_asset_table());
  const LookupCase cases[] = {
      {"/login/", "/login/index.html"},
      {"/login", "/login/index.html"},
      {"/login/index.html", "/login/index.html"},
      {"/login/index.txt", "/login/index.txt"},
      {"/404", "/404.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/nowhere/at/all/", "/index.html"},
      {"/missing.js", "/index.html"},
      {"/LOGIN/", "/index.html"},
      {"/login/?next=%2Fdashboard", "/login/index.html"},
      {"/login/#top", "/login/index.html"},
      {"/login?a#b", "/login/index.html"},
      {"/?login", "/index.html"},
      {"/brand-mark.svg?v=2", "/brand-mark.svg"},
      {kBranchChunk, kBranchChunk},
      {"/_next/static/chunks/app/%28app%29/shop/b/%5BbranchKey%5D/customers/%5Bid%5D/page-3c4d.js",
       kBranchChunk},
      {"/_next/static/chunks/app/(app)/shop/b/%5bbranchKey%5d/customers/[id]/page-3c4d.js",
       kBranchChunk},
      {"/shop/b/_/__next.!KGFwcCk.shop.b.$d$branchKey.__PAGE__.txt",
       "/shop/b/_/__next.!KGFwcCk.shop.b.$d$branchKey.__PAGE__.txt"},
      {"/log%69n/", "/login/index.html"},
  };
  for (const auto& c : cases) {
    const auto page = serve_page(*assets, kPolicy, c.request);
    ASSERT_TRUE(page.has_value()) << c.request;
    EXPECT_EQ(page->key, c.served_key) << c.request;
    // The body must be the exact bytes the asset table holds for the served key.
    EXPECT_EQ(*page->body, assets->get(c.served_key).value()) << c.request;
  }
}

// The login page's hash sources are appended to script-src, each after a space, and style-src
// stays bare. One known hash string must also appear.
TEST(PageServer, HtmlPagesCarryThePolicyWithTheirOwnHashes) {
  const auto assets = context::page_assets_from_table(context::fixture_asset_table());
  std::string login_sources;
  for (const auto& hash : assets->csp_hashes("/login/index.html")) {
    login_sources += " " + std::string(hash.source);
  }
  const auto page = serve_page(*assets, kPolicy, "/login/");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->content_security_policy, "default-src 'self'; script-src 'self' 'unsafe-inline'" +
                                               login_sources + "; style-src 'self'");
  EXPECT_NE(
      page->content_security_policy->find("'sha256-WpNQcWxgTJamkluTtRGYllok20MyGquJpWh9YXWGA4E='"),
      std::string::npos);

  // The fallback page is served with the root page's hashes, not the asked path's.
  const auto fallback = serve_page(*assets, kPolicy, "/nowhere/");
  const auto root = serve_page(*assets, kPolicy, "/");
  ASSERT_TRUE(fallback && root);
  EXPECT_EQ(fallback->content_security_policy, root->content_security_policy);
  EXPECT_NE(root->content_security_policy, page->content_security_policy);

  // Non-HTML answers carry no policy at all, not the bare base policy.
  for (const char* not_html : {"/login/index.txt", "/brand-mark.svg", kBranchChunk}) {
    EXPECT_FALSE(serve_page(*assets, kPolicy, not_html)->content_security_policy) << not_html;
  }
}

TEST(PageServer, HashesGoIntoTheirDirective) {
  // Script hashes go to script-src in their given order and style hashes to style-src; an empty
  // list returns the policy unchanged.
  const std::vector<context::ScriptHash> hashes = {
      {context::ScriptHash::Kind::kScript, "'sha256-a'"},
      {context::ScriptHash::Kind::kStyle, "'sha256-b'"},
      {context::ScriptHash::Kind::kScript, "'sha256-c'"},
  };
  EXPECT_EQ(policy_with_hashes(kPolicy, hashes),
            "default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-a' 'sha256-c'; "
            "style-src 'self' 'sha256-b'");
  EXPECT_EQ(policy_with_hashes(kPolicy, {}), kPolicy);
}

TEST(PageServer, MediaTypesByExtension) {
  // Text types carry charset=utf-8, while JSON and binary types do not. Unknown extensions,
  // including a name that is only a dot suffix, fall back to octet-stream.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/_next/static/chunks/main-1a2b.js", "text/javascript; charset=utf-8"},
      {"/_next/static/css/app.css", "text/css; charset=utf-8"},
      {"/login/index.txt", "text/plain; charset=utf-8"},
      {"/manifest.json", "application/json"},
      {"/brand-mark.svg", "image/svg+xml"},
      {"/icon.png", "image/png"},
      {"/fonts/inter.woff2", "font/woff2"},
      {"/site.webmanifest", "application/manifest+json"},
      {"/zxing.wasm", "application/wasm"},
      {"/.gitkeep", "application/octet-stream"},
      {"/app.idsig", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(media_type_for(key), type) << key;
}

// Counts decompressions, to tell what the cache kept from what it did not.
class CountingAssets final : public context::PageAssets {
 public:
  explicit CountingAssets(std::unique_ptr<context::PageAssets> inner) : inner_(std::move(inner)) {}
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    auto body = inner_->get(key);
    if (body) ++gets;  // a miss is a lookup only, nothing to decompress
    return body;
  }
  void iterate(const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit)
      const override {
    inner_->iterate(visit);
  }
  std::vector<context::ScriptHash> csp_hashes(std::string_view page_key) const override {
    return inner_->csp_hashes(page_key);
  }
  // Mutable because get() is const. It counts only hits, which are the only calls that decompress.
  mutable int gets = 0;

 private:
  std::unique_ptr<context::PageAssets> inner_;
};

// For each request, an uncached serve is the reference. The first cached serve fills the cache,
// and the second must add no get, even for the fallback and the query-string form.
TEST(PageServer, CachedAnswersAreTheSameBytesAndHeaders) {
  CountingAssets assets(context::page_assets_from_table(context::fixture_asset_table()));
  AssetCache cache(kPageCacheBytes);
  for (const char* request : {"/login/", "/nowhere/", "/brand-mark.svg?v=2", kBranchChunk}) {
    const auto plain = serve_page(assets, kPolicy, request);
    const auto first = serve_page(assets, cache, kPolicy, request);
    const int gets = assets.gets;
    const auto again = serve_page(assets, cache, kPolicy, request);
    ASSERT_TRUE(plain && first && again) << request;
    EXPECT_EQ(assets.gets, gets) << request << ": served again without decompressing";
    for (const auto* page : {&*first, &*again}) {
      EXPECT_EQ(page->key, plain->key) << request;
      EXPECT_EQ(*page->body, *plain->body) << request;
      EXPECT_EQ(page->media_type, plain->media_type) << request;
      EXPECT_EQ(page->content_security_policy, plain->content_security_policy) << request;
      EXPECT_EQ(page->cache_control, plain->cache_control) << request;
    }
  }
  // Only the build's named-by-content files may be kept by the webview.
  EXPECT_EQ(serve_page(assets, cache, kPolicy, kBranchChunk)->cache_control,
            "public, max-age=31536000, immutable");
  EXPECT_FALSE(serve_page(assets, cache, kPolicy, "/login/")->cache_control);
  EXPECT_FALSE(serve_page(assets, cache, kPolicy, "/brand-mark.svg")->cache_control);
}

// Assets of chosen sizes, counting decompressions.
class SizedAssets final : public context::PageAssets {
 public:
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    // Unlike CountingAssets, this counts misses too. A hit returns size bytes, each equal to size,
    // so "/big" gives 101 bytes of 101.
    ++gets;
    for (const auto& [name, size] : sizes) {
      if (name == key) return std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(size));
    }
    return std::nullopt;
  }
  void iterate(
      const std::function<void(std::string_view, std::span<const std::uint8_t>)>&) const override {}
  std::vector<context::ScriptHash> csp_hashes(std::string_view) const override { return {}; }
  std::vector<std::pair<std::string, std::size_t>> sizes = {
      {"/a", 100}, {"/b", 100}, {"/c", 100}, {"/d", 100}, {"/e", 100}, {"/big", 101}};
  mutable int gets = 0;
};

// With a cap of 400, the four 100-byte entries fill it exactly. After "/a" is read again, adding
// "/e" evicts only "/b", which leaves 400 bytes in 4 entries. Reading "/b" again costs one get.
TEST(PageServer, CacheStaysWithinItsCapDroppingTheLeastRecentlyServed) {
  SizedAssets assets;
  AssetCache cache(400);
  for (const char* key : {"/a", "/b", "/c", "/d"}) ASSERT_TRUE(cache.get(assets, key));
  EXPECT_EQ(cache.size_bytes(), 400u);
  ASSERT_TRUE(cache.get(assets, "/a"));  // now "/b" is the least recently served
  EXPECT_EQ(assets.gets, 4);

  ASSERT_TRUE(cache.get(assets, "/e"));
  EXPECT_EQ(cache.size_bytes(), 400u);
  EXPECT_EQ(cache.entries(), 4u);
  const int before = assets.gets;
  cache.get(assets, "/a");
  cache.get(assets, "/c");
  EXPECT_EQ(assets.gets, before) << "kept: /a and /c";
  cache.get(assets, "/b");
  EXPECT_EQ(assets.gets, before + 1) << "dropped: /b";
  EXPECT_LE(cache.size_bytes(), cache.capacity_bytes());

  // Over a quarter of the cap: served, the same bytes, but not kept.
  const auto big = cache.get(assets, "/big");
  ASSERT_TRUE(big);
  EXPECT_EQ(*big, std::vector<std::uint8_t>(101, 101));
  EXPECT_EQ(cache.entries(), 4u);
  // A missing key gives no body and is not stored.
  EXPECT_FALSE(cache.get(assets, "/missing"));
}

TEST(PageServer, NothingToServeWithoutARootPage) {
  // An empty table has no /index.html to fall back on, so even a page path yields nothing.
  const auto empty = context::page_assets_from_table(context::AssetTable{});
  EXPECT_FALSE(serve_page(*empty, kPolicy, "/login/").has_value());
}

}  // namespace
}  // namespace vantrel::framework

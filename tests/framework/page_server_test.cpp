// The page server's answers for the webview's requests, over the fixture
// export compiled by the real build step.
#include "framework/page_server.h"

#include <gtest/gtest.h>

#include <string>

#include "context/asset_table.h"
#include "tests/context/fixture_assets.h"

namespace vantrel::framework {
namespace {

constexpr std::string_view kPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self'";

const char kBranchChunk[] =
    "/_next/static/chunks/app/(app)/shop/b/[branchKey]/customers/[id]/page-3c4d.js";

struct LookupCase {
  std::string_view request;
  std::string_view served_key;
};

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
    EXPECT_EQ(page->body, assets->get(c.served_key).value()) << c.request;
  }
}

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

  for (const char* not_html : {"/login/index.txt", "/brand-mark.svg", kBranchChunk}) {
    EXPECT_FALSE(serve_page(*assets, kPolicy, not_html)->content_security_policy) << not_html;
  }
}

TEST(PageServer, HashesGoIntoTheirDirective) {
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

TEST(PageServer, NothingToServeWithoutARootPage) {
  const auto empty = context::page_assets_from_table(context::AssetTable{});
  EXPECT_FALSE(serve_page(*empty, kPolicy, "/login/").has_value());
}

}  // namespace
}  // namespace vantrel::framework

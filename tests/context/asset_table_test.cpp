// The asset table as the build generates it, over the small fixture export.
#include "context/asset_table.h"

#include <brotli/decode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/context/fixture_assets.h"
#include "tools/asset_generator.h"

namespace vantrel::context {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Every file of the fixture export, in ascending byte order of the key ('4' < '_' < 'b' < 'i' <
// 'l' < 's'). This is the order iterate is expected to visit them.
const char* const kFixtureKeys[] = {
    "/404.html",
    "/_next/static/chunks/app/(app)/shop/b/[branchKey]/customers/[id]/page-3c4d.js",
    "/_next/static/chunks/main-1a2b.js",
    "/_next/static/chunks/shared-a.js",
    "/_next/static/chunks/shared-b.js",
    "/brand-mark.svg",
    "/index.html",
    "/login/index.html",
    "/login/index.txt",
    "/shop/b/_/__next.!KGFwcCk.shop.b.$d$branchKey.__PAGE__.txt",
};

// Reads the file verbatim in binary mode so the table's content can be compared byte for byte. A
// missing file fails the current test but still returns an empty string.
std::string fixture_file(const std::string& key) {
  std::ifstream in(std::string(VANTREL_FIXTURE_EXPORT_DIR) + key, std::ios::binary);
  EXPECT_TRUE(in) << key;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Reduces hash records to their source strings and checks along the way that every record is of
// the script kind.
std::vector<std::string> sources(const std::vector<ScriptHash>& hashes) {
  std::vector<std::string> out;
  for (const auto& h : hashes) {
    EXPECT_EQ(h.kind, ScriptHash::Kind::kScript);
    out.emplace_back(h.source);
  }
  return out;
}

// get must hand back the decoded file exactly as it is on disk, and iterate must report each key
// once.
TEST(AssetTable, HoldsEveryExportFileUnderItsPathKey) {
  auto assets = page_assets_from_table(fixture_asset_table());
  std::vector<std::string> keys;
  assets->iterate(
      [&](std::string_view key, std::span<const std::uint8_t>) { keys.emplace_back(key); });
  EXPECT_THAT(keys, ElementsAreArray(kFixtureKeys));
  for (const char* key : kFixtureKeys) {
    auto content = assets->get(key);
    ASSERT_TRUE(content.has_value()) << key;
    EXPECT_EQ(as_text(*content), fixture_file(key)) << key;
  }
}

// No key normalization or index fallback: the empty key, directory forms, a trailing slash, other
// letter case and a prefix of a real key all miss.
TEST(AssetTable, LookupIsExactAndCaseSensitive) {
  auto assets = page_assets_from_table(fixture_asset_table());
  for (const char* miss : {"", "/", "index.html", "/INDEX.HTML", "/login", "/login/",
                           "/login/index.html/", "/index.htm", "/zzz"}) {
    EXPECT_FALSE(assets->get(miss).has_value()) << miss;
  }
}

// iterate yields the stored compressed stream, so equal data pointers prove that files with
// identical bytes share one stored copy.
TEST(AssetTable, IdenticalFilesShareOneStoredBrotliStream) {
  auto assets = page_assets_from_table(fixture_asset_table());
  std::map<std::string, std::span<const std::uint8_t>> streams;
  assets->iterate([&](std::string_view key, std::span<const std::uint8_t> stream) {
    streams.emplace(key, stream);
  });
  EXPECT_EQ(streams["/404.html"].data(), streams["/index.html"].data());
  EXPECT_EQ(streams["/_next/static/chunks/shared-a.js"].data(),
            streams["/_next/static/chunks/shared-b.js"].data());
  // Different content gets its own stream, so sharing depends on the bytes, not on the key.
  EXPECT_NE(streams["/index.html"].data(), streams["/login/index.html"].data());

  // What iterate hands out is the stored stream itself, not the file.
  const std::string page = fixture_file("/login/index.html");
  // The output buffer is sized to the original file. The decoder writes at most decoded_size bytes
  // and then sets it to the actual length.
  std::string decoded(page.size(), '\0');
  std::size_t decoded_size = decoded.size();
  const auto stream = streams["/login/index.html"];
  ASSERT_EQ(BrotliDecoderDecompress(stream.size(), stream.data(), &decoded_size,
                                    reinterpret_cast<std::uint8_t*>(decoded.data())),
            BROTLI_DECODER_RESULT_SUCCESS);
  // Trimming to the reported length and matching the file shows the stream is exactly this page's
  // compressed form.
  EXPECT_EQ(decoded.substr(0, decoded_size), page);
}

// For a page, csp_hashes returns the global list of all script-file hashes followed by that page's
// inline-script hashes. Any other key gets only the global list.
TEST(AssetTable, CspHashesAreTheGlobalListThenThePageSet) {
  auto assets = page_assets_from_table(fixture_asset_table());
  // One record per .js file in key order; identical files repeat the value.
  const std::string shared = tools::sha256_source("export const shared = 1;\n");
  // The global list follows key order: the page chunk under app/(app) first, then main, then
  // shared-a and shared-b, whose identical content repeats one value.
  const std::vector<std::string> global = {tools::sha256_source("console.log(\"branch page\");\n"),
                                           tools::sha256_source("console.log(\"main\");\n"), shared,
                                           shared};
  const std::string theme =
      tools::sha256_source("document.documentElement.classList.add(\"light\")");

  std::vector<std::string> login = global;
  // The login page's three inline scripts in document order, the last two given as literal policy
  // strings.
  login.insert(login.end(), {theme, "'sha256-WpNQcWxgTJamkluTtRGYllok20MyGquJpWh9YXWGA4E='",
                             "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"});
  EXPECT_THAT(sources(assets->csp_hashes("/login/index.html")), ElementsAreArray(login));

  // Same bytes as /index.html, and still a set of its own.
  std::vector<std::string> home = global;
  home.insert(home.end(),
              {theme, tools::sha256_source("(self.__next_f=self.__next_f||[]).push([0])"),
               tools::sha256_source("self.__next_f.push([1,\"home\"])")});
  EXPECT_THAT(sources(assets->csp_hashes("/index.html")), ElementsAreArray(home));
  // /404.html has the same bytes as /index.html, and its page set comes out the same.
  EXPECT_THAT(sources(assets->csp_hashes("/404.html")), ElementsAreArray(home));

  // An asset that is not HTML, a directory form and an unknown path each still get the global list
  // rather than an empty one.
  for (const char* not_a_page : {"/brand-mark.svg", "/login/", "/nowhere.html"}) {
    EXPECT_THAT(sources(assets->csp_hashes(not_a_page)), ElementsAreArray(global)) << not_a_page;
  }
}

// An empty table has no global list either, so csp_hashes is empty even for a page path, and
// iterate never calls back.
TEST(AssetTable, EmptyTableAnswersNothing) {
  auto assets = page_assets_from_table(AssetTable{});
  EXPECT_FALSE(assets->get("/index.html").has_value());
  EXPECT_TRUE(assets->csp_hashes("/index.html").empty());
  int visited = 0;
  assets->iterate([&](std::string_view, std::span<const std::uint8_t>) { ++visited; });
  EXPECT_EQ(visited, 0);
}

}  // namespace
}  // namespace vantrel::context

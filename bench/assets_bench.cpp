// Figures for the compiled-in web export: lookup plus decompression of the
// largest JavaScript chunk and of an HTML page (median of many runs), and
// the program's size against the export's.
//
//   assets_bench [VANTREL_EXECUTABLE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "context/embedded_assets.h"

namespace {

namespace fs = std::filesystem;

// Times 301 lookups of the key, each from just before get() until it returns, so the figure covers
// the lookup and the decompression into a fresh vector. The vector is freed only at the end of the
// loop body, after the second clock reading, so freeing it is not timed. Because 301 is odd, index
// 150 after ordering is the exact middle run.
double median_microseconds(const vantrel::context::PageAssets& assets, const std::string& key) {
  constexpr int kRuns = 301;
  std::vector<double> runs;
  runs.reserve(kRuns);
  std::size_t bytes = 0;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto content = assets.get(key);
    const auto end = std::chrono::steady_clock::now();
    // The sum stays zero only when every run found nothing or an empty entry, which triggers the
    // note printed below.
    bytes += content ? content->size() : 0;
    runs.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  // Partial ordering is enough: nth_element puts the value that a full sort would leave at index
  // 150 there, without sorting the rest.
  std::nth_element(runs.begin(), runs.begin() + kRuns / 2, runs.end());
  if (bytes == 0) std::printf("  (%s decompressed to nothing)\n", key.c_str());
  return runs[kRuns / 2];
}

// Sums the sizes of the regular files anywhere under root. Any error, including a missing root,
// leaves ec set and ends the walk. The total counted so far is then returned, which is 0 for a
// missing root.
std::uintmax_t folder_bytes(const fs::path& root) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const auto assets = vantrel::context::embedded_page_assets();

  std::size_t entries = 0;
  std::size_t stream_bytes = 0;
  std::size_t content_bytes = 0;
  std::vector<const std::uint8_t*> seen_streams;
  std::string largest_js;
  std::size_t largest_js_size = 0;
  // Several keys can point at the same compressed stream, so streams are told apart by their data
  // pointer and each is counted once. Content is counted per key, so a shared stream adds its
  // decompressed size once for every key that uses it.
  assets->iterate([&](std::string_view key, std::span<const std::uint8_t> stream) {
    ++entries;
    if (std::find(seen_streams.begin(), seen_streams.end(), stream.data()) == seen_streams.end()) {
      seen_streams.push_back(stream.data());
      stream_bytes += stream.size();
    }
    // A key whose get() yields nothing counts as 0 content bytes rather than failing.
    const std::size_t size = assets->get(key).value_or(std::vector<std::uint8_t>{}).size();
    content_bytes += size;
    // The strict comparison keeps the first key visited when two JS entries have the same size.
    // When there is no .js key, largest_js stays empty and the JS timing below is skipped.
    if (key.ends_with(".js") && size > largest_js_size) {
      largest_js = std::string(key);
      largest_js_size = size;
    }
  });
  // Prefers the login page and falls back to /index.html without checking that it exists. A
  // missing page gives size 0, and the timing prints its "decompressed to nothing" note.
  const std::string page = assets->get("/login/index.html") ? "/login/index.html" : "/index.html";
  const std::size_t page_size = assets->get(page).value_or(std::vector<std::uint8_t>{}).size();

  std::printf("asset table: %zu entries, %zu distinct streams\n", entries, seen_streams.size());
  // Compressed bytes as a share of decompressed bytes; for example, 300000 stream bytes for
  // 1200000 content bytes prints 25.0%. Zero content prints 0.0 instead of dividing.
  std::printf("  streams %zu bytes for %zu bytes of content (%.1f%%)\n", stream_bytes,
              content_bytes, content_bytes ? 100.0 * stream_bytes / content_bytes : 0.0);
  // Walks the folder named by VANTREL_WEB_EXPORT_DIR on disk, so the figure depends on that folder
  // being present where the bench runs.
  std::printf("  export folder on disk: %ju bytes (%s)\n", folder_bytes(VANTREL_WEB_EXPORT_DIR),
              VANTREL_WEB_EXPORT_DIR);
  if (!largest_js.empty()) {
    // The 301 in this text matches kRuns in median_microseconds.
    std::printf("lookup + decompression, median of 301 runs:\n");
    std::printf("  largest JS chunk %s (%zu bytes): %.1f us\n", largest_js.c_str(), largest_js_size,
                median_microseconds(*assets, largest_js));
  }
  std::printf("  HTML page %s (%zu bytes): %.1f us\n", page.c_str(), page_size,
              median_microseconds(*assets, page));

  // The optional first argument is a file whose size is set against the compressed streams; for
  // example, 2000000 stream bytes in an 8000000-byte file prints 25.0%. When the size cannot be
  // read, the error message is printed instead.
  if (argc > 1) {
    std::error_code ec;
    const auto size = fs::file_size(argv[1], ec);
    if (ec) {
      std::printf("executable %s: %s\n", argv[1], ec.message().c_str());
    } else {
      std::printf("executable %s: %ju bytes (asset streams are %.1f%% of it)\n", argv[1],
                  static_cast<std::uintmax_t>(size), 100.0 * stream_bytes / size);
    }
  }
  return 0;
}

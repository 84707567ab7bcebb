/*
 * Maps a webview request path to an embedded asset and builds its response: the path is cut down
 * to a key, up to four candidate keys are tried in turn, and the first body found gets a media
 * type by extension, a Cache-Control value for build-static files and, for HTML, the base policy
 * with that page's hash sources added. The two serve_page overloads differ only in the fetch
 * function they hand to serve_with: one decodes from PageAssets on every call, the other goes
 * through AssetCache. AssetCache keeps a recency list and a key-to-position map under one mutex,
 * with a running byte total.
 */
#include "framework/page_server.h"

#include <array>
#include <functional>
#include <utility>

namespace vantrel::framework {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' not followed by two hex digits is kept as it is, so "%zz" and a trailing "%4" pass through
// unchanged.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Adds `sources` to the directive `name` of `policy` (or appends the directive).
std::string add_sources(std::string policy, std::string_view name, const std::string& sources) {
  if (sources.empty()) return policy;
  const std::string marker = std::string(name) + " ";
  std::size_t at = std::string::npos;
  // Walks the ';'-separated directives, skipping leading spaces, and matches only a directive
  // whose name is followed by a space.
  for (std::size_t pos = 0; pos < policy.size();) {
    std::size_t start = policy.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    if (policy.compare(start, marker.size(), marker) == 0) {
      at = start;
      break;
    }
    pos = policy.find(';', start);
    if (pos == std::string::npos) break;
    ++pos;
  }
  // With no such directive, a new one is appended. `sources` already starts with a space, so
  // "default-src 'self'" becomes "default-src 'self'; script-src 'h'".
  if (at == std::string::npos) {
    if (!policy.empty() && policy.back() != ';') policy += ";";
    return policy + " " + std::string(name) + sources;
  }
  // Hash sources go at the end of the matched directive, before its ';'. For example, "script-src
  // 'self'; style-src 'self'" becomes "script-src 'self' 'h'; style-src 'self'".
  std::size_t end = policy.find(';', at);
  if (end == std::string::npos) end = policy.size();
  policy.insert(end, sources);
  return policy;
}

}  // namespace

std::string media_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".webmanifest", "application/manifest+json"},
      {".xml", "application/xml"},
      {".md", "text/markdown; charset=utf-8"},
      {".map", "application/json"},
      {".pdf", "application/pdf"},
  }};
  // The first entry whose extension ends the key wins. Matching is case-sensitive, and a key with
  // no listed extension falls back to octet-stream.
  for (const auto& [ext, type] : kTypes) {
    if (ends_with(key, ext)) return std::string(type);
  }
  return "application/octet-stream";
}

std::string policy_with_hashes(std::string_view base_policy,
                               const std::vector<context::ScriptHash>& hashes) {
  std::string scripts;
  std::string styles;
  for (const auto& hash : hashes) {
    // Any hash that is not a script hash counts as a style hash.
    std::string& into = hash.kind == context::ScriptHash::Kind::kScript ? scripts : styles;
    into += " ";
    into += hash.source;
  }
  std::string policy = add_sources(std::string(base_policy), "script-src", scripts);
  return add_sources(std::move(policy), "style-src", styles);
}

AssetCache::AssetCache(std::size_t capacity_bytes) : capacity_(capacity_bytes) {}

// The lookup holds the lock only briefly. Decompression runs unlocked, so two callers may decode
// the same key at once, and the re-check under the second lock keeps one copy.
AssetCache::Body AssetCache::get(const context::PageAssets& assets, const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    if (auto found = index_.find(key); found != index_.end()) {
      // The splice moves the hit to the front. List iterators stay valid across splice, so the
      // entry in index_ stays correct.
      order_.splice(order_.begin(), order_, found->second);
      return found->second->body;
    }
  }
  auto decoded = assets.get(key);
  if (!decoded) return nullptr;
  auto body = std::make_shared<const std::vector<std::uint8_t>>(std::move(*decoded));
  // One asset may not push out most of the others.
  if (body->size() > capacity_ / 4) return body;
  std::lock_guard lock(mutex_);
  if (index_.contains(key)) return body;  // another caller kept it meanwhile
  // A cached body is at most capacity_/4 bytes, so this subtraction cannot wrap. After eviction
  // and insertion, bytes_ stays within capacity_.
  evict_to(capacity_ - body->size());
  order_.push_front(Entry{key, body});
  index_.emplace(key, order_.begin());
  bytes_ += body->size();
  return body;
}

// Drops entries from the back, the least recently served, until the total is at most `bytes` or
// the cache is empty.
void AssetCache::evict_to(std::size_t bytes) {
  while (bytes_ > bytes && !order_.empty()) {
    bytes_ -= order_.back().body->size();
    index_.erase(order_.back().key);
    order_.pop_back();
  }
}

std::size_t AssetCache::size_bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

std::size_t AssetCache::entries() const {
  std::lock_guard lock(mutex_);
  return order_.size();
}

std::optional<std::string> cache_control_for(std::string_view key) {
  // Next's build names everything under /_next/static/ by its content or puts
  // it in the folder of its build id, so a name never stands for other bytes.
  constexpr std::string_view kStatic = "/_next/static/";
  // Only keys under the static prefix are immutable; 31536000 seconds is one year.
  if (key.substr(0, kStatic.size()) != kStatic) return std::nullopt;
  return std::string("public, max-age=31536000, immutable");
}

namespace {

using Fetch = std::function<AssetBody(const std::string&)>;

std::optional<PageResponse> serve_with(const context::PageAssets& assets, const Fetch& fetch,
                                       std::string_view base_policy,
                                       std::string_view request_path) {
  // The query and fragment are cut off, and then one trailing slash. For example, "/about/?q=1"
  // becomes "/about", then "about", and the keys tried are "/about", "/about.html",
  // "/about/index.html" and "/index.html".
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  // For the root path "/", the path is empty by now, so the first candidate becomes "/index.html".
  if (decoded.empty()) {
    decoded = "index.html";
  } else if (decoded.front() == '/') {
    decoded.erase(0, 1);
  }
  const std::array<std::string, 4> candidates = {"/" + decoded, "/" + decoded + ".html",
                                                 "/" + decoded + "/index.html", "/index.html"};
  for (const auto& key : candidates) {
    auto body = fetch(key);
    if (!body) continue;
    PageResponse response{key, std::move(body), media_type_for(key), std::nullopt,
                          cache_control_for(key)};
    // The policy's hashes are looked up for the key actually served, which may be the fallback
    // "/index.html" rather than the path asked for.
    if (ends_with(key, ".html")) {
      response.content_security_policy = policy_with_hashes(base_policy, assets.csp_hashes(key));
    }
    return response;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PageResponse> serve_page(const context::PageAssets& assets,
                                       std::string_view base_policy,
                                       std::string_view request_path) {
  // Without a cache, each request decodes its body again and wraps it in a fresh shared pointer.
  return serve_with(
      assets,
      [&](const std::string& key) -> AssetBody {
        auto body = assets.get(key);
        if (!body) return nullptr;
        return std::make_shared<const std::vector<std::uint8_t>>(std::move(*body));
      },
      base_policy, request_path);
}

std::optional<PageResponse> serve_page(const context::PageAssets& assets, AssetCache& cache,
                                       std::string_view base_policy,
                                       std::string_view request_path) {
  return serve_with(
      assets, [&](const std::string& key) { return cache.get(assets, key); }, base_policy,
      request_path);
}

}  // namespace vantrel::framework

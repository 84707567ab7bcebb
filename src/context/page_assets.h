// The web application's static export, compiled into the program. Files are
// kept as Brotli streams and decompressed on every request, so the program
// carries the compressed size only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::context {

struct ScriptHash {
  enum class Kind { kScript, kStyle };
  Kind kind = Kind::kScript;
  // The policy source text: "'sha256-<base64>'".
  std::string_view source;
};

class PageAssets {
 public:
  virtual ~PageAssets() = default;
  // Exact lookup of an asset key ("/login/index.html"); a hit is decompressed
  // into a new buffer on every call.
  virtual std::optional<std::vector<std::uint8_t>> get(std::string_view key) const = 0;
  // Every (key, stored Brotli stream) pair in table order.
  virtual void iterate(
      const std::function<void(std::string_view key, std::span<const std::uint8_t> stream)>& visit)
      const = 0;
  // The global script hashes followed by the page's own set, if it has one.
  virtual std::vector<ScriptHash> csp_hashes(std::string_view page_key) const = 0;
};

}  // namespace vantrel::context

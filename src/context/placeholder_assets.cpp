// Stand-in for the compiled web export until the asset table is generated:
// two plain pages, so that the window has something honest to show.
#include <map>
#include <string>

#include "context/embedded_assets.h"

namespace vantrel::context {
namespace {

class PlaceholderAssets final : public PageAssets {
 public:
  PlaceholderAssets() {
    const std::string page =
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Vantrel</title></head>"
        "<body><h1>Sign in</h1><p>The web application is not built into this program yet.</p>"
        "</body></html>";
    files_["/index.html"] = page;
    files_["/login/index.html"] = page;
  }
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    auto it = files_.find(key);
    if (it == files_.end()) return std::nullopt;
    return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
  }
  void iterate(const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit)
      const override {
    for (const auto& [key, text] : files_) {
      visit(key, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
  }
  std::vector<ScriptHash> csp_hashes(std::string_view) const override { return {}; }

 private:
  std::map<std::string, std::string, std::less<>> files_;
};

}  // namespace

std::unique_ptr<PageAssets> embedded_page_assets() { return std::make_unique<PlaceholderAssets>(); }

}  // namespace vantrel::context

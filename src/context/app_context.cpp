/*
 * Assembles the start-up AppContext from compile-time constants. It fills in the window and shell
 * settings, the updater plugin's settings, and package info parsed from the same version text. It
 * also adds the access tables for the build's maker web host, a compile-time icon and the page
 * script texts. build_app_context takes ownership of the page assets and throws
 * std::invalid_argument when the version text or the host is malformed.
 */
#include "context/app_context.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

#include "build_settings.h"
#include "context/access_tables_data.h"
#include "context/page_script_texts.h"

namespace vantrel::context {
namespace {

constexpr std::string_view kProductName = "Vantrel";
constexpr std::string_view kVersion = "1.0.2";
constexpr std::string_view kIdentifier = "com.tovani.shop";
constexpr std::string_view kDevUrl = "http://localhost:3000/";
constexpr std::string_view kPageFolder = "../dist";

constexpr std::string_view kWindowTitle = "Vantrel \u00b7 Orvane";
constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36 WholesaleVantrelNative/Windows";

constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https:; font-src 'self' data:; "
    "connect-src 'self' https: wss: blob: ipc: http://ipc.localhost https://ipc.localhost "
    "http://127.0.0.1:* http://localhost:*; worker-src 'self' blob:; frame-ancestors 'none'; "
    "object-src 'none'; base-uri 'self'; form-action 'self'";
// This guards the policy text's length at compile time, so any edit to the policy stops the build
// until the count is updated.
static_assert(kContentSecurityPolicy.size() == 407);

constexpr std::string_view kUpdatePathTemplate =
    "/api/desktop-updates/{{target}}/{{arch}}/{{current_version}}";

// The whole part must be digits that fit an int. "", " 2", "+2", "2a" and values past INT_MAX all
// throw: from_chars reports an error or stops before the end.
int parse_number(std::string_view part) {
  int value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size() || part.empty()) {
    throw std::invalid_argument("invalid version component \"" + std::string(part) + "\"");
  }
  return value;
}

SemVer parse_semver(std::string_view text) {
  auto first = text.find('.');
  auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) {
    throw std::invalid_argument("invalid version \"" + std::string(text) + "\"");
  }
  return SemVer{parse_number(text.substr(0, first)),
                parse_number(text.substr(first + 1, second - first - 1)),
                parse_number(text.substr(second + 1))};
}

// A 32 x 32 mark: a rounded teal tile with a white "V". Computed at compile time
// so that the pixels are constant data of the program.
constexpr IconPixels make_default_icon() {
  IconPixels px{};
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      // Pixels are stored as RGBA, four bytes each, row by row. Any pixel left untouched keeps the
      // zero fill and stays fully transparent.
      const int i = (y * kIconSize + x) * 4;
      // dx and dy measure how far a pixel lies outside the square 4..27, so the test below rounds
      // each corner with radius 4. At (0,0), 4²+4²=32 and the pixel is left out; at (0,10), the
      // sum is 16 and the pixel is kept.
      const int dx = x < 4 ? 4 - x : (x > 27 ? x - 27 : 0);
      const int dy = y < 4 ? 4 - y : (y > 27 ? y - 27 : 0);
      const bool inside = dx * dx + dy * dy <= 16;
      // The two strokes of the V: from (8,8) and (23,8) down to the middle at (15.5,24).
      const int left = 2 * (x - 8) * 16 - 15 * 2 * (y - 8);    // distance-ish to left stroke
      const int right = 2 * (23 - x) * 16 - 15 * 2 * (y - 8);  // and to the right one
      // A pixel is white where y is 8..24 and either expression is within ±40; at (8,8) the first
      // is 0.
      const bool stroke =
          y >= 8 && y <= 24 && ((left >= -40 && left <= 40) || (right >= -40 && right <= 40));
      if (!inside) continue;
      px[i] = stroke ? 255 : 15;
      px[i + 1] = stroke ? 255 : 118;
      px[i + 2] = stroke ? 255 : 110;
      px[i + 3] = 255;
    }
  }
  return px;
}
constexpr IconPixels kDefaultIcon = make_default_icon();

}  // namespace

std::string SemVer::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

AppContext build_app_context(std::unique_ptr<PageAssets> assets) {
  AppContext ctx;
  ShellConfig& config = ctx.config;
  config.product_name = kProductName;
  config.version = kVersion;
  config.identifier = kIdentifier;

  WindowSettings main;
  main.label = "main";
  main.url = "login/index.html";
  main.title = kWindowTitle;
  main.width = 1280;
  main.height = 800;
  main.min_width = 1024;
  main.min_height = 680;
  main.user_agent = kUserAgent;
  config.windows.push_back(std::move(main));

  config.content_security_policy = kContentSecurityPolicy;
  config.dev_url = kDevUrl;
  config.page_folder = kPageFolder;
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};

  Json updater = Json::object();
  updater["active"] = true;
  updater["endpoints"] = Json::array(
      {std::string("https://") + build::kUpdateHost + std::string(kUpdatePathTemplate)});
  updater["pubkey"] = build::kUpdaterPubkey;
  config.plugins["updater"] = std::move(updater);

  ctx.assets = std::move(assets);

  ctx.package_info.name = kProductName;
  // Parsed from the same constant as config.version, so the two always agree; a malformed constant
  // throws here at start-up.
  ctx.package_info.version = parse_semver(kVersion);
  ctx.package_info.authors = "Orvane";
  ctx.package_info.description = "Vantrel by Orvane \u2014 shop desktop shell";
  ctx.package_info.package_name = "tovani-desktop";

  ctx.access = build_access_tables(build::kMakerWebHost);
  ctx.default_window_icon = kDefaultIcon;
  // The arguments follow the member order of PageScripts, which is the injection order.
  ctx.page_scripts = PageScripts{scripts::k_page_api, scripts::k_notification, scripts::k_process,
                                 scripts::k_updater};
  return ctx;
}

}  // namespace vantrel::context

// Everything the shell knows about itself before reading a single file: built
// once at start-up from constants and never changed afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "context/access_tables.h"
#include "context/page_assets.h"
#include "lib/json.h"

namespace vantrel::context {

struct WindowSettings {
  std::string label;
  // A path inside the embedded pages, resolved against the embedded-page origin.
  std::string url;
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  std::string user_agent;
};

struct SemVer {
  int major = 0;
  int minor = 0;
  int patch = 0;
  std::string text() const;
};

struct ShellConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string dev_url;
  std::string page_folder;
  std::vector<std::string> bundle_icons;
  std::vector<WindowSettings> windows;
  std::string content_security_policy;
  bool page_api_global = true;
  // Plugin name -> its settings; only "updater" has any.
  Json plugins = Json::object();
};

struct ShellPackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

inline constexpr int kIconSize = 32;
using IconPixels = std::array<std::uint8_t, kIconSize * kIconSize * 4>;

// Complete page script texts, injected into every page in this order.
struct PageScripts {
  std::string page_api;
  std::string notification;
  std::string process;
  std::string updater;
};

struct AppContext {
  ShellConfig config;
  std::unique_ptr<PageAssets> assets;
  IconPixels default_window_icon{};
  ShellPackageInfo package_info;
  AccessTables access;
  PageScripts page_scripts;
};

AppContext build_app_context(std::unique_ptr<PageAssets> assets);

}  // namespace vantrel::context

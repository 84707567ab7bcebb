#include "platform/default_browser.h"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace vantrel::platform {
namespace {

struct ErrorFree {
  void operator()(GError* err) const { g_error_free(err); }
};

bool is_https(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

}  // namespace

Status open_in_default_browser(std::string_view url) {
  // The scheme is checked here as well as by the caller's policy: this is the
  // one place that starts another program, and it must never start the
  // handler of file:, smb: or a custom scheme on a page's say-so.
  if (!is_https(url)) return error(std::string(kOnlyHttpsOpens));
  const std::string address(url);
  GError* raw = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &raw);
  const std::unique_ptr<GError, ErrorFree> err(raw);
  if (!launched) {
    return error("Could not open the browser: " +
                 std::string(err ? err->message : "unknown error"));
  }
  return ok_status();
}

}  // namespace vantrel::platform

#include "platform/default_browser.h"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace vantrel::platform {
namespace {

struct ErrorFree {
  void operator()(GError* err) const { g_error_free(err); }
};

// Whether `url` starts with `prefix` (lower case), ignoring case, and has
// something after it.
bool has_prefix(std::string_view url, std::string_view prefix) {
  if (url.size() <= prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool is_https(std::string_view url) { return has_prefix(url, "https://"); }

// Hands `url` to the desktop's handler for its scheme.
Status launch(std::string_view url, std::string_view failure) {
  const std::string address(url);
  GError* raw = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &raw);
  const std::unique_ptr<GError, ErrorFree> err(raw);
  if (!launched) {
    return error(std::string(failure) + std::string(err ? err->message : "unknown error"));
  }
  return ok_status();
}

}  // namespace

Status open_in_default_browser(std::string_view url) {
  // The scheme is checked here as well as by the caller's policy: this is the
  // one place that starts another program, and it must never start the
  // handler of file:, smb: or a custom scheme on a page's say-so.
  if (!is_https(url)) return error(std::string(kOnlyHttpsOpens));
  return launch(url, "Could not open the browser: ");
}

Status open_in_mail_program(std::string_view url) {
  if (!has_prefix(url, "mailto:")) return error(std::string(kOnlyMailtoOpens));
  return launch(url, "Could not open the mail program: ");
}

}  // namespace vantrel::platform

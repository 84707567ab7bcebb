/*
 * Decides from the URL text alone whether the window may navigate somewhere, whether a new window
 * may open, and which URL patterns get the page API. navigation_verdict tests the embedded origin
 * before any scheme, while new_window_verdict looks only at the scheme that scheme_of parses.
 */
#include "framework/navigation_policy.h"

namespace vantrel::framework {
namespace {

// The scheme of `url`, lower-cased, without its colon; empty when it has none.
std::string scheme_of(std::string_view url) {
  const auto colon = url.find(':');
  // No colon, or one at the start, means no scheme; "a/b:c" also gives none because '/' is no
  // scheme character.
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!allowed) return {};
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return scheme;
}

}  // namespace

bool is_under_origin(std::string_view url, std::string_view origin) {
  return url.starts_with(origin) && (url.size() == origin.size() || url[origin.size()] == '/' ||
                                     url[origin.size()] == '?' || url[origin.size()] == '#');
}

NavigationVerdict navigation_verdict(std::string_view url, std::string_view embedded_origin) {
  if (is_under_origin(url, embedded_origin)) return NavigationVerdict::kAllow;
  const std::string scheme = scheme_of(url);
  if (scheme == "https" || scheme == "blob") return NavigationVerdict::kAllow;
  if (scheme == "mailto") return NavigationVerdict::kOpenInMailProgram;
  // about: URLs must match exactly and in lower case, unlike schemes, which are lower-cased first.
  if (url == "about:blank" || url == "about:srcdoc") return NavigationVerdict::kAllow;
  return NavigationVerdict::kRefuse;
}

NavigationVerdict new_window_verdict(std::string_view url) {
  const std::string scheme = scheme_of(url);
  if (scheme == "https") return NavigationVerdict::kOpenOutside;
  if (scheme == "mailto") return NavigationVerdict::kOpenInMailProgram;
  return NavigationVerdict::kRefuse;
}

std::vector<std::string> page_api_url_patterns(std::string_view embedded_origin,
                                               std::string_view maker_web_host) {
  return {std::string(embedded_origin) + "/*", "https://" + std::string(maker_web_host) + "/*"};
}

}  // namespace vantrel::framework

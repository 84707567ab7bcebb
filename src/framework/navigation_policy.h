// What window "main" may show and where the page API goes. Pure decisions,
// kept apart from the webview so that they can be tested alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::framework {

enum class NavigationVerdict {
  kAllow,
  kRefuse,
  kOpenOutside,        // in the desktop's default browser, never in our window
  kOpenInMailProgram,  // a mailto: link: a new message in the desktop's mail program
};

// A navigation of the window or one of its frames to `url`: our embedded
// pages and https (the maker's pages and the sign-in flow through the API
// server and Google) load; documents that hold no content of their own
// (about:blank, about:srcdoc, blob: made by the page itself) load; http:,
// file:, data: and every other scheme are refused. A mailto: link opens the
// desktop's mail program and leaves the window where it is.
NavigationVerdict navigation_verdict(std::string_view url, std::string_view embedded_origin);

// A page asking for a new window (a link with target "_blank",
// window.open): https addresses go to the desktop's default browser and
// mailto: addresses to its mail program; plain http and every other scheme
// are refused, so that a page can neither send the user to an unencrypted
// site nor start any other program.
NavigationVerdict new_window_verdict(std::string_view url);

// The URL patterns of the pages that get the page API (and its per-run
// secret): the embedded origin and the maker's web origin.
std::vector<std::string> page_api_url_patterns(std::string_view embedded_origin,
                                               std::string_view maker_web_host);

// Whether `url` is `origin` itself or a page under it ("vantrel://app.localhost"
// but not "vantrel://app.localhost.evil").
bool is_under_origin(std::string_view url, std::string_view origin);

}  // namespace vantrel::framework

// Where window "main" may go, what opens outside, and which pages get the
// page API.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/navigation_policy.h"

namespace vantrel::framework {
namespace {

constexpr std::string_view kOrigin = "vantrel://app.localhost";

// https is allowed in any letter case, while http is refused in any case, even to a loopback
// address. Of about: pages, only blank and srcdoc load, and blob: only under our origin. mailto is
// handed to the mail program rather than loaded, and an empty string or text with no scheme is
// refused.
TEST(NavigationPolicy, OnlyOurPagesHttpsAndEmptyDocumentsLoad) {
  using V = NavigationVerdict;
  const std::vector<std::pair<std::string, V>> cases = {
      {"vantrel://app.localhost", V::kAllow},
      {"vantrel://app.localhost/dashboard/index.html?tab=1", V::kAllow},
      {"vantrel://app.localhost#x", V::kAllow},
      {"https://vantrel.example/auth/google/native/done?code=c1", V::kAllow},
      {"https://accounts.google.com/o/oauth2/v2/auth?x=1", V::kAllow},
      {"HTTPS://api.vantrel.example/api/v1/auth/google/native/start", V::kAllow},
      {"about:blank", V::kAllow},
      {"about:srcdoc", V::kAllow},
      {"blob:vantrel://app.localhost/5e1c", V::kAllow},
      {"mailto:owner@testtraders.test", V::kOpenInMailProgram},
      {"http://example.com/", V::kRefuse},
      {"HTTP://127.0.0.1:8787/login", V::kRefuse},
      {"file:///etc/passwd", V::kRefuse},
      {"data:text/html,<script>1</script>", V::kRefuse},
      {"javascript:alert(1)", V::kRefuse},
      {"ftp://example.com/", V::kRefuse},
      {"vantrel://app.localhost.evil/", V::kRefuse},
      {"vantrel://other/", V::kRefuse},
      {"about:config", V::kRefuse},
      {"", V::kRefuse},
      {"no-scheme", V::kRefuse},
  };
  for (const auto& [url, verdict] : cases) {
    // Streaming the url names the failing row, since every row shares this one assertion.
    EXPECT_EQ(navigation_verdict(url, kOrigin), verdict) << url;
  }
}

// new_window_verdict takes no origin: even our own origin is refused as a new window, https leaves
// for outside, and a mailto link in any case goes to the mail program.
TEST(NavigationPolicy, NewWindowsOpenHttpsAndMailLinksOutsideOnly) {
  using V = NavigationVerdict;
  const std::vector<std::pair<std::string, V>> cases = {
      {"https://vantrel.example/terms", V::kOpenOutside},
      {"HTTPS://wa.me/919876543210?text=Bill%20%23INV-1", V::kOpenOutside},
      {"http://example.com/", V::kRefuse},
      {"mailto:help@vantrel.example", V::kOpenInMailProgram},
      {"MAILTO:owner@testtraders.test?subject=Bill%20INV-1", V::kOpenInMailProgram},
      {"file:///etc/passwd", V::kRefuse},
      {"vantrel://app.localhost/", V::kRefuse},
      {"javascript:alert(1)", V::kRefuse},
      {"smb://host/share", V::kRefuse},
      {"", V::kRefuse},
  };
  for (const auto& [url, verdict] : cases) EXPECT_EQ(new_window_verdict(url), verdict) << url;
}

TEST(NavigationPolicy, PageApiGoesToOurOriginAndTheMakersOnly) {
  EXPECT_EQ(page_api_url_patterns(kOrigin, "vantrel.example"),
            (std::vector<std::string>{"vantrel://app.localhost/*", "https://vantrel.example/*"}));
}

}  // namespace
}  // namespace vantrel::framework

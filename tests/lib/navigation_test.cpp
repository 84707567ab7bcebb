// Where navigate_bundled_path sends the main window, and what it refuses.
#include "lib/navigation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "build_settings.h"
#include "lib/uri_reference.h"

namespace vantrel {
namespace {

// Scheme and host with no trailing slash; every expected target appends a path that starts with
// "/", and every refusal text ends with "is not a page of" followed by this origin.
const std::string kEmbedded = std::string(build::kEmbeddedScheme) + "://" + build::kEmbeddedHost;

// ASCII upper-casing used to spell the host in capitals; passing the char through unsigned char
// keeps std::toupper defined for bytes above 127.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// RFC 3986, section 5.4, with the base "http://a/b/c/d;p?q".
TEST(UriReference, ResolvesTheRfcExamples) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
  };
  // The base is parsed once and every reference is resolved against it; streaming the reference
  // names the failing case in the test output.
  const UriReference base = parse_uri_reference("http://a/b/c/d;p?q");
  for (const auto& [reference, expected] : cases) {
    EXPECT_EQ(resolve_reference(base, parse_uri_reference(reference)).text(), expected)
        << reference;
  }
}

// One row: name labels a failure, current_url is what the window reports, path is what the page
// asks for, and target is the exact URL expected.
struct TargetCase {
  const char* name;
  std::string current_url;
  std::string path;
  std::string target;
};

TEST(NavigationTarget, ResolvesPagePathsAgainstTheShownOrigin) {
  const std::string login = kEmbedded + "/login/index.html";
  // Relative paths resolve from the root, not from the current page's folder, so
  // "sales/index.html" shown from /shop/b/_/index.html becomes /sales/index.html, and "index.html"
  // alone becomes "/". A localhost page keeps http but loses port 3000. Another origin,
  // about:blank or an empty URL falls back to kEmbedded. Two leading backslashes turn into "//",
  // making a host part, which is accepted here only because it names the embedded host, in
  // capitals.
  const TargetCase cases[] = {
      {"page with a query", login, "dashboard/index.html?tab=1",
       kEmbedded + "/dashboard/index.html?tab=1"},
      {"leading slashes are dropped", login, "///dashboard/index.html",
       kEmbedded + "/dashboard/index.html"},
      {"index.html is the root itself", kEmbedded + "/shop/b/_/index.html", "index.html",
       kEmbedded + "/"},
      {"other pages resolve from the root", kEmbedded + "/shop/b/_/index.html", "sales/index.html",
       kEmbedded + "/sales/index.html"},
      {"/index.html loses its slash: the root too", login, "/index.html", kEmbedded + "/"},
      {"one backslash is the root", login, "\\", kEmbedded + "/"},
      {"backslashes become slashes", login, "\\shop\\b\\_\\index.html",
       kEmbedded + "/shop/b/_/index.html"},
      {"the query starts at the first ?", login, "a?b?c", kEmbedded + "/a?b?c"},
      {"only a query goes to the root", login, "?q=1", kEmbedded + "/?q=1"},
      {"a trailing ? adds no query", login, "dashboard/index.html?",
       kEmbedded + "/dashboard/index.html"},
      {"dot segments stay under the root", login, "a/../../../b/index.html",
       kEmbedded + "/b/index.html"},
      {"query characters are encoded", login, "search/index.html?q=a b#c",
       kEmbedded + "/search/index.html?q=a%20b%23c"},
      {"encoded text is kept", login, "search/index.html?q=a%20b",
       kEmbedded + "/search/index.html?q=a%20b"},
      {"path characters are encoded", login, "shop/b/[id]/caf\xC3\xA9/index.html",
       kEmbedded + "/shop/b/%5Bid%5D/caf%C3%A9/index.html"},
      {"a localhost page keeps its scheme, drops the port", "http://localhost:3000/login/",
       "dashboard/index.html?tab=1", "http://localhost/dashboard/index.html?tab=1"},
      {"the file-asset host", "https://asset.localhost/x/y.png", "index.html",
       "https://asset.localhost/"},
      {"an asset page without a host", "asset:/var/pages/login.html", "dashboard/index.html",
       "asset://localhost/dashboard/index.html"},
      {"our scheme without a host", std::string(build::kEmbeddedScheme) + ":///login/index.html",
       "index.html", kEmbedded + "/"},
      {"another origin's page goes home", "https://shop.example.com/orders?id=3",
       "dashboard/index.html", kEmbedded + "/dashboard/index.html"},
      {"a blank window goes home", "about:blank", "login/index.html",
       kEmbedded + "/login/index.html"},
      {"not a URL at all", "", "login/index.html", kEmbedded + "/login/index.html"},
      {"same origin spelled in capitals", login,
       "\\\\" + upper(build::kEmbeddedHost) + "/A/index.html", kEmbedded + "/A/index.html"},
  };
  // ASSERT stops at the first failing case and prints its error text, so *target is only read once
  // ok() holds.
  for (const auto& c : cases) {
    auto target = navigation_target(c.current_url, c.path);
    ASSERT_TRUE(target.ok()) << c.name << ": " << target.error_text();
    EXPECT_EQ(*target, c.target) << c.name;
  }
}

TEST(NavigationTarget, RefusesEmptyPathsAndOtherOrigins) {
  const std::string login = kEmbedded + "/login/index.html";
  // Each pair is a path and the exact refusal text. "", "/" and "//" are all empty once leading
  // slashes are dropped. "\\\\evil.example/x", with or without a leading "/", becomes a host part
  // under the embedded scheme and is refused for its host. A port, user info or the opaque form
  // "scheme:login/index.html" also keeps a URL off the origin.
  const std::pair<std::string, std::string> cases[] = {
      {"", "Empty path"},
      {"/", "Empty path"},
      {"//", "Empty path"},
      {"https://evil.example/login/index.html",
       "Navigation refused: https://evil.example/login/index.html is not a page of " + kEmbedded},
      {"\\\\evil.example/x", "Navigation refused: " + std::string(build::kEmbeddedScheme) +
                                 "://evil.example/x is not a page of " + kEmbedded},
      {"/\\\\evil.example/x", "Navigation refused: " + std::string(build::kEmbeddedScheme) +
                                  "://evil.example/x is not a page of " + kEmbedded},
      {"javascript:alert(1)",
       "Navigation refused: javascript:alert(1) is not a page of " + kEmbedded},
      {"data:text/html,<b>x</b>",
       "Navigation refused: data:text/html,<b>x</b> is not a page of " + kEmbedded},
      {"http://app.localhost/",
       "Navigation refused: http://app.localhost/ is not a page of " + kEmbedded},
      {kEmbedded + ":8080/x",
       "Navigation refused: " + kEmbedded + ":8080/x is not a page of " + kEmbedded},
      {"\\\\user@" + std::string(build::kEmbeddedHost) + "/x",
       "Navigation refused: " + std::string(build::kEmbeddedScheme) + "://user@" +
           build::kEmbeddedHost + "/x is not a page of " + kEmbedded},
      {std::string(build::kEmbeddedScheme) + ":login/index.html",
       "Navigation refused: " + std::string(build::kEmbeddedScheme) +
           ":login/index.html is not a page of " + kEmbedded},
  };
  for (const auto& [path, text] : cases) {
    auto target = navigation_target(login, path);
    // The streamed *target is only built when a case wrongly succeeds, so it names where the path
    // would have gone.
    ASSERT_FALSE(target.ok()) << path << " went to " << *target;
    EXPECT_EQ(target.error_text(), text) << path;
  }
  // From a localhost page the base is localhost: its own port is another origin.
  EXPECT_FALSE(navigation_target("http://localhost:3000/", "http://localhost:3000/x").ok());
  EXPECT_TRUE(navigation_target("http://localhost:3000/", "http://localhost/x").ok());
}

// A main window that records what it was asked.
class FakeMainWindow final : public MainWindow {
 public:
  // current_url returns the stored result on every call and counts the calls, so a test can see
  // whether the URL was asked for.
  explicit FakeMainWindow(Result<std::string> url) : url_(std::move(url)) {}
  Result<std::string> current_url() override {
    ++url_requests;
    return url_;
  }
  // Each URL is recorded before navigate_result is returned, so a navigation the webview refuses
  // still shows up in visited.
  Status navigate(const std::string& url) override {
    visited.push_back(url);
    return navigate_result;
  }
  // Always fails; navigation never prints.
  Result<bool> print_page(const std::optional<std::string>&) override {
    return error("no printing in this test");
  }
  int url_requests = 0;
  std::vector<std::string> visited;
  Status navigate_result = ok_status();

 private:
  Result<std::string> url_;
};

TEST(NavigateToBundledPath, NavigatesTheMainWindow) {
  FakeMainWindow window(kEmbedded + "/login/index.html");
  ASSERT_TRUE(navigate_to_bundled_path(&window, "dashboard/index.html?tab=1").ok());
  EXPECT_EQ(window.visited, std::vector<std::string>{kEmbedded + "/dashboard/index.html?tab=1"});
}

TEST(NavigateToBundledPath, FailuresLeaveTheWindowWhereItIs) {
  struct Case {
    const char* name;
    std::string path;
    bool has_window;
    Result<std::string> url;
    Status navigate_result;
    std::string text;
  };
  // "empty path before the URL is asked" pairs an erroring URL with the text "Empty path": the
  // path check must run before current_url, or the URL error would be the one reported. "no
  // window" passes nullptr in place of the window.
  const Case cases[] = {
      {"no window", "a", false, std::string("x"), ok_status(), "Main window not found"},
      {"empty path before the URL is asked", "//", true, error("the webview has no URL yet"),
       ok_status(), "Empty path"},
      {"no current URL", "a", true, error("the webview has no URL yet"), ok_status(),
       "the webview has no URL yet"},
      {"another origin", "https://evil.example/", true, kEmbedded + "/", ok_status(),
       "Navigation refused: https://evil.example/ is not a page of " + kEmbedded},
      {"navigation refused by the webview", "a", true, kEmbedded + "/", error("webview gone"),
       "webview gone"},
  };
  for (const auto& c : cases) {
    // A window is built even for the nullptr case, so its visited list can be checked afterwards
    // and stays empty.
    FakeMainWindow window(c.url);
    window.navigate_result = c.navigate_result;
    const Status status = navigate_to_bundled_path(c.has_window ? &window : nullptr, c.path);
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_EQ(status.error_text(), c.text) << c.name;
    // Only the webview-refusal case gets as far as navigate, which records one visit; every
    // earlier failure leaves visited empty.
    const std::size_t expected_visits = c.text == "webview gone" ? 1 : 0;
    EXPECT_EQ(window.visited.size(), expected_visits) << c.name;
  }
}

}  // namespace
}  // namespace vantrel

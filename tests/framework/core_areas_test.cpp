// The framework's own areas: path arithmetic, events, and the window getters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_settings.h"
#include "fake_app.h"
#include "framework/core_commands.h"
#include "framework/core_events.h"
#include "framework/core_paths.h"

namespace vantrel::framework {
namespace {

using testing::FakeApp;

// Each case checks all four functions on one input. normalize keeps a trailing slash ("dir/sub/"),
// keeps leading ".." when a relative path climbs past its start, drops ".." at the root ("/../x"
// becomes "/x"), and turns "" into ".". dirname and basename work on the raw text without
// normalizing it, so "/foo/bar//baz/asdf/quux/.." has basename "..".
TEST(CorePaths, PathArithmetic) {
  struct Case {
    std::string in;
    std::string normalized, dirname, basename, extname;
  };
  // A leading dot does not start an extension (".bashrc" has none), a trailing dot is one ("name."
  // gives "."), and only the last part counts ("file.tar.gz" gives ".gz").
  const std::vector<Case> cases = {
      {"/foo/bar//baz/asdf/quux/..", "/foo/bar/baz/asdf", "/foo/bar//baz/asdf/quux", "..", ""},
      {"a/b/../../..", "..", "a/b/../..", "..", ""},
      {"/../x", "/x", "/..", "x", ""},
      {"dir/file.tar.gz", "dir/file.tar.gz", "dir", "file.tar.gz", ".gz"},
      {"dir/sub/", "dir/sub/", "dir", "sub", ""},
      {".bashrc", ".bashrc", ".", ".bashrc", ""},
      {"name.", "name.", ".", "name.", "."},
      {"/", "/", "/", "", ""},
      {"", ".", ".", "", ""},
      {"./a/./b", "a/b", "./a/.", "b", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_path(c.in), c.normalized) << c.in;
    EXPECT_EQ(path_dirname(c.in), c.dirname) << c.in;
    EXPECT_EQ(path_basename(c.in), c.basename) << c.in;
    EXPECT_EQ(path_extname(c.in), c.extname) << c.in;
  }
  // The suffix is cut only when something is left before it, so "/a/.pdf" stays ".pdf".
  EXPECT_EQ(path_basename("/a/report.pdf", ".pdf"), "report");
  EXPECT_EQ(path_basename("/a/.pdf", ".pdf"), ".pdf");
  // Empty parts are skipped and the joined text is normalized: "/a/b/../c" becomes "/a/c". No
  // parts at all gives ".".
  EXPECT_EQ(join_paths({"/a", "", "b/", "../c"}), "/a/c");
  EXPECT_EQ(join_paths({}), ".");
  // Resolution starts again at the last absolute part, so "/b" discards "a" and the cwd, giving
  // "/b/c" without the trailing slash. The cwd is used only when no part is absolute, and its own
  // trailing slash does not double.
  EXPECT_EQ(resolve_paths({"a", "/b", "c/"}, "/cwd"), "/b/c");
  EXPECT_EQ(resolve_paths({"x/../y"}, "/cwd/"), "/cwd/y");
  EXPECT_EQ(resolve_paths({}, "/cwd"), "/cwd");
  EXPECT_TRUE(path_is_absolute("/x"));
  EXPECT_FALSE(path_is_absolute("x/y"));
}

// Each name maps to one BaseDirectories field. The app names append the identifier, appLog also
// adds "logs" under state, and temp adds nothing. "desktop" and "resource", not set here, fail
// with their own messages, and an unknown name fails with the name quoted.
TEST(CorePaths, BaseDirectoriesByName) {
  BaseDirectories dirs;
  dirs.home = "/home/u";
  dirs.data = "/home/u/.local/share";
  dirs.config = "/home/u/.config";
  dirs.state = "/home/u/.local/state";
  dirs.temp = "/tmp";
  const std::string id = "com.tovani.shop";
  EXPECT_EQ(base_directory(dirs, "appData", id).value(), "/home/u/.local/share/com.tovani.shop");
  EXPECT_EQ(base_directory(dirs, "appConfig", id).value(), "/home/u/.config/com.tovani.shop");
  EXPECT_EQ(base_directory(dirs, "appLog", id).value(),
            "/home/u/.local/state/com.tovani.shop/logs");
  EXPECT_EQ(base_directory(dirs, "temp", id).value(), "/tmp");
  EXPECT_EQ(base_directory(dirs, "desktop", id).error_text(), "this user has no desktop folder");
  EXPECT_EQ(base_directory(dirs, "resource", id).error_text(),
            "this program has no resource folder");
  EXPECT_EQ(base_directory(dirs, "nowhere", id).error_text(), "unknown directory \"nowhere\"");

  // resolve_directory puts the relative path under the named base directory and normalizes it, so
  // "logs/../db" ends at ".../db". A wrong argument type gives a filled optional holding an error.
  // A command the handler does not know ("delete") gives an empty optional instead.
  auto resolved = handle_path_command(
      "resolve_directory", Json{{"directory", "appData"}, {"path", "logs/../db"}}, id, dirs, "/");
  EXPECT_EQ(resolved->value(), "/home/u/.local/share/com.tovani.shop/db");
  auto bad = handle_path_command("dirname", Json{{"path", 5}}, id, dirs, "/");
  EXPECT_EQ(
      bad->error_text(),
      "invalid args `path` for command `dirname`: invalid type: integer `5`, expected a string");
  EXPECT_FALSE(handle_path_command("delete", Json::object(), id, dirs, "/").has_value());
}

// call wraps hub_.handle with a local origin from window "main" at the given page and dereferences
// the returned optional, so every command sent through it must be one the hub handles. listen
// returns the listener id the hub answers with.
class EventHubTest : public ::testing::Test {
 protected:
  Result<Json> call(std::string_view command, const Json& args, std::uint64_t page = 1) {
    context::CallOrigin origin{context::CallOrigin::Kind::kLocal, "", "main", "main", page};
    return *hub_.handle(command, args, origin, app_);
  }
  std::uint32_t listen(const std::string& event, std::uint32_t handler, const Json& target,
                       std::uint64_t page = 1) {
    Json args{{"event", event}, {"handler", handler}};
    // A null target is left out of the arguments, so the listener has no target at all.
    if (!target.is_null()) args["target"] = target;
    return call("listen", args, page).value().get<std::uint32_t>();
  }

  EventHub hub_;
  FakeApp app_;
};

// Emit evaluates one script per matching listener, in that listener's page. The script calls
// runCallback with the handler number and an object holding the event, the listener id and the
// payload. The "other" listener gets nothing. After unlisten by id, a second emit adds no script.
TEST_F(EventHubTest, EmitRunsTheListenersCallbacksInTheirPage) {
  const auto id = listen("sync-done", 41, nullptr);
  listen("other", 42, nullptr);
  ASSERT_TRUE(call("emit", Json{{"event", "sync-done"}, {"payload", {{"n", 2}}}}));
  const std::string internals = build::kBridgeInternalsGlobal;
  EXPECT_EQ(
      app_.scripts(),
      (std::vector<std::pair<std::uint64_t, std::string>>{
          {1, "window[\"" + internals + "\"].runCallback(41, {\"event\":\"sync-done\",\"id\":" +
                  std::to_string(id) + ",\"payload\":{\"n\":2}});"}}));

  ASSERT_TRUE(call("unlisten", Json{{"event", "sync-done"}, {"eventId", id}}));
  ASSERT_TRUE(call("emit", Json{{"event", "sync-done"}}));
  EXPECT_EQ(app_.scripts().size(), 1u);
}

// The untargeted listener hears every emit_to. A plain string target "main" acts as a window
// label. Kind "WebviewWindow" with label "other" reaches the listener registered as Window
// "other", and kind Any reaches all four. Handlers come back in registration order.
TEST_F(EventHubTest, EmitToReachesOnlyTheNamedTarget) {
  listen("e", 1, nullptr);                                      // hears everything
  listen("e", 2, Json{{"kind", "Window"}, {"label", "main"}});  // hears main
  listen("e", 3, Json{{"kind", "Window"}, {"label", "other"}});
  listen("e", 4, Json{{"kind", "App"}});
  auto handlers_reached = [&](const Json& target) {
    const std::size_t before = app_.scripts().size();
    EXPECT_TRUE(call("emit_to", Json{{"event", "e"}, {"target", target}}));
    std::vector<std::string> reached;
    const auto scripts = app_.scripts();
    for (std::size_t i = before; i < scripts.size(); ++i) {
      const auto& s = scripts[i].second;
      // The handler number starts right after the 12 characters of "runCallback(". Taking one
      // character works only because these handlers are 1 to 4.
      reached.push_back(s.substr(s.find("runCallback(") + 12, 1));
    }
    return reached;
  };
  EXPECT_EQ(handlers_reached("main"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(handlers_reached(Json{{"kind", "WebviewWindow"}, {"label", "other"}}),
            (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(handlers_reached(Json{{"kind", "App"}}), (std::vector<std::string>{"1", "4"}));
  EXPECT_EQ(handlers_reached(Json{{"kind", "Any"}}),
            (std::vector<std::string>{"1", "2", "3", "4"}));
}

// Once a listener is registered from page 2, the page 1 listener no longer runs, so the emit
// produces a single script, sent to page 2.
TEST_F(EventHubTest, ListenersOfAnEarlierPageAreForgotten) {
  listen("e", 1, nullptr, /*page=*/1);
  listen("e", 2, nullptr, /*page=*/2);
  ASSERT_TRUE(call("emit", Json{{"event", "e"}}, 2));
  const auto scripts = app_.scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].first, 2u);
}

// Every refusal uses the form "invalid args `key` for command `name`: reason". Here it covers a
// name with a space, an unknown target kind and a missing handler.
TEST_F(EventHubTest, RefusesBadNamesAndTargets) {
  EXPECT_EQ(call("emit", Json{{"event", "a b"}}).error_text(),
            "invalid args `event` for command `emit`: event names may hold only letters, digits, "
            "\"-\", \"/\", \":\" and \"_\"");
  EXPECT_EQ(call("emit_to", Json{{"event", "e"}, {"target", {{"kind", "Tab"}}}}).error_text(),
            "invalid args `target` for command `emit_to`: unknown target kind \"Tab\"");
  EXPECT_EQ(
      call("listen", Json{{"event", "e"}}).error_text(),
      "invalid args `handler` for command `listen`: command listen missing required key handler");
}

// The payload is written into the script as escaped JSON. Its quote stays escaped, so the string
// cannot end early, and U+2028 appears as the six-character escape. Where char is signed, the
// all-positive check rejects zero bytes and bytes of 0x80 or above, so the script holds only
// ASCII.
TEST_F(EventHubTest, PayloadTextCannotBreakOutOfTheScript) {
  listen("e", 9, nullptr);
  ASSERT_TRUE(call("emit", Json{{"event", "e"}, {"payload", "\");alert(1);//\u2028</script>"}}));
  const std::string script = app_.scripts().at(0).second;
  EXPECT_NE(script.find(R"(\");alert(1);//\u2028</script>)"), std::string::npos) << script;
  EXPECT_TRUE(std::all_of(script.begin(), script.end(), [](char c) { return c > 0; }));
}

// Sizes and positions come back exactly as stored. current_monitor and primary_monitor are indexes
// into monitors: 1 gives "B", and 0 gives A's work area of 1920x1050. The point (2000,10) lies
// within B's x range of 1920 to 5760, while (-5,10) lies on no monitor and gives null. A label
// other than the snapshot's is reported as not found.
TEST(WindowGetters, AnswerFromTheSnapshotInPhysicalPixels) {
  WindowSnapshot w;
  w.label = "main";
  w.title = "Vantrel \u00b7 Orvane";
  w.scale_factor = 2;
  w.inner_size = {2560, 1600};
  w.inner_position = {20, 40};
  w.maximized = true;
  w.theme = "dark";
  w.monitors = {MonitorInfo{"A", {0, 0}, {1920, 1080}, {0, 0}, {1920, 1050}, 1},
                MonitorInfo{"B", {1920, 0}, {3840, 2160}, {1920, 0}, {3840, 2160}, 2}};
  w.current_monitor = 1;
  w.primary_monitor = 0;
  w.webview_size = {2560, 1600};

  // The optional is dereferenced, so this lambda is only for commands window_getter handles. The
  // setter below returns an empty optional.
  auto get = [&](std::string_view command, const Json& args = Json::object()) {
    return *window_getter(command, args, w);
  };
  EXPECT_EQ(get("title").value(), "Vantrel \u00b7 Orvane");
  EXPECT_EQ(get("inner_size").value(), (Json{{"width", 2560}, {"height", 1600}}));
  EXPECT_EQ(get("inner_position", Json{{"label", "main"}}).value(), (Json{{"x", 20}, {"y", 40}}));
  EXPECT_EQ(get("is_maximized").value(), true);
  EXPECT_EQ(get("theme").value(), "dark");
  EXPECT_EQ(get("scale_factor").value(), 2.0);
  EXPECT_EQ(get("current_monitor").value()["name"], "B");
  EXPECT_EQ(get("primary_monitor").value()["workArea"]["size"],
            (Json{{"width", 1920}, {"height", 1050}}));
  EXPECT_EQ(get("available_monitors").value().size(), 2u);
  EXPECT_EQ(get("monitor_from_point", Json{{"x", 2000}, {"y", 10}}).value()["name"], "B");
  EXPECT_EQ(get("monitor_from_point", Json{{"x", -5}, {"y", 10}}).value(), nullptr);
  EXPECT_EQ(get("get_all_windows").value(), Json::array({"main"}));
  EXPECT_EQ(get("title", Json{{"label", "second"}}).error_text(), "window \"second\" not found");
  EXPECT_FALSE(window_getter("set_title", Json::object(), w).has_value());
  EXPECT_EQ(webview_getter("webview_size", Json::object(), w)->value(),
            (Json{{"width", 2560}, {"height", 1600}}));
  // The one webview is listed with both its label and windowLabel as "main".
  EXPECT_EQ(webview_getter("get_all_webviews", Json::object(), w)->value(),
            Json::array({Json{{"windowLabel", "main"}, {"label", "main"}}}));
}

}  // namespace
}  // namespace vantrel::framework

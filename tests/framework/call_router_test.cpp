// From the page's message to the handler: the secret, the access check, and
// which of plugin, core area or application handler answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "context/access_tables_data.h"
#include "context/app_context.h"
#include "fake_app.h"
#include "framework/call_router.h"
#include "framework/plugins/process_plugin.h"

namespace vantrel::framework {
namespace {

using testing::Answer;
using testing::FakeApp;

// The value every message must carry under "t". make_router gives this same value to the router.
constexpr std::string_view kSecret = "per-run-secret";

// A plugin that takes every command and remembers it.
class RecordingPlugin final : public Plugin {
 public:
  // calls points into the fixture's calls_, so that vector must outlive the plugin.
  explicit RecordingPlugin(std::string name, std::vector<std::string>* calls)
      : name_(std::move(name)), calls_(calls) {}
  std::string_view name() const override { return name_; }
  // Claims every command it is given, records it as "name:command", and answers "from name".
  // Returning true tells the router the call was handled.
  bool handle(const PluginCall& call, const Responder& respond) override {
    calls_->push_back(name_ + ":" + std::string(call.command));
    respond(Json("from " + name_));
    return true;
  }

 private:
  std::string name_;
  std::vector<std::string>* calls_;
};

class CallRouterTest : public ::testing::Test {
 protected:
  // Member order matters here: context_, calls_ and app_ are declared before router_, so they
  // already exist when make_router uses them, and they outlive the router.
  CallRouterTest() : context_(context::build_app_context(nullptr)), router_(make_router()) {}

  CallRouter make_router() {
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(std::make_unique<RecordingPlugin>("updater", &calls_));
    // The real process plugin sits between the two recorders. Its exit command is observed through
    // app_.exits() instead of ending the test process.
    plugins.push_back(std::make_unique<ProcessPlugin>());
    plugins.push_back(std::make_unique<RecordingPlugin>("notification", &calls_));
    // Handles the commands that carry no plugin prefix and records the command name followed by
    // its arguments as compact JSON.
    AppCommandHandler handler = [this](std::string_view command, const Json& args, MainWindow*,
                                       const Responder& respond) {
      calls_.push_back("app:" + std::string(command) + args.dump());
      respond(Json("from app"));
      return true;
    };
    return CallRouter(context_, std::move(plugins), std::move(handler), std::string(kSecret));
  }

  Result<Json> call(const std::string& command, const Json& args = Json::object(),
                    const context::CallOrigin& origin = embedded()) {
    // A well-formed envelope: secret, command and arguments.
    Json message{{"t", kSecret}, {"cmd", command}, {"args", args}};
    return route(message.dump(), origin);
  }

  Result<Json> route(const std::string& message, const context::CallOrigin& origin) {
    Answer answer;
    router_.route(message, origin, app_, answer.responder());
    // Each message, refused or not, must get exactly one answer; a second answer or none at all
    // fails here.
    EXPECT_EQ(answer.count(), 1u) << message;
    return answer.wait();
  }

  static context::CallOrigin embedded() {
    // The default caller is a local origin on the bundled login page, with both labels "main".
    return {context::CallOrigin::Kind::kLocal, "vantrel://app.localhost/login/index.html", "main",
            "main", 1};
  }

  context::AppContext context_;
  std::vector<std::string> calls_;
  FakeApp app_;
  CallRouter router_;
};

TEST_F(CallRouterTest, MessagesWithoutTheSecretOrShapeReachNothing) {
  const context::CallOrigin origin = embedded();
  // Text that is not JSON and an envelope without "t" get the same generic error. A wrong secret
  // gets the sender refusal instead, and none of them reach a handler.
  EXPECT_EQ(route("not json", origin).error_text(), "Invalid IPC message");
  EXPECT_EQ(route(R"({"cmd":"save_shop_db"})", origin).error_text(), "Invalid IPC message");
  EXPECT_EQ(route(R"({"t":"guess","cmd":"save_shop_db","args":{}})", origin).error_text(),
            "IPC message refused: unknown sender");
  EXPECT_TRUE(calls_.empty());
}

TEST_F(CallRouterTest, RefusedCallsNeverReachAHandler) {
  struct Case {
    std::string command;
    context::CallOrigin origin;
  };
  // Each row is refused by the access check for its command and origin: window commands from this
  // page, the updater from a second window, an app command from a remote origin, file reads, and
  // process kill.
  const std::vector<Case> cases = {
      {"plugin:window|close", embedded()},
      {"plugin:window|set_title", embedded()},
      {"plugin:updater|check",
       {context::CallOrigin::Kind::kLocal, "vantrel://app.localhost/", "second", "second", 1}},
      {"save_shop_db",
       {context::CallOrigin::Kind::kRemote, "https://elsewhere.example/", "main", "main", 1}},
      {"plugin:fs|read_text_file", embedded()},
      {"plugin:process|kill", embedded()},
  };
  for (const auto& [command, origin] : cases) {
    EXPECT_EQ(call(command, Json::object(), origin).error_text(),
              "Command " + command + " not allowed by ACL");
  }
  EXPECT_TRUE(calls_.empty());
  // The refused process kill must not have recorded an exit.
  EXPECT_TRUE(app_.exits().empty());
}

TEST_F(CallRouterTest, RoutesToTheApplicationThePluginsAndTheCoreAreas) {
  EXPECT_EQ(call("save_shop_db", Json{{"orgId", "o1"}}).value(), "from app");
  EXPECT_EQ(call("plugin:updater|check").value(), "from updater");
  EXPECT_EQ(call("plugin:notification|notify").value(), "from notification");
  // The recorders saw the calls in order, and the app handler received the arguments exactly as
  // sent.
  EXPECT_EQ(calls_, (std::vector<std::string>{R"(app:save_shop_db{"orgId":"o1"})", "updater:check",
                                              "notification:notify"}));

  EXPECT_EQ(call("plugin:app|version").value(), "1.0.2");
  EXPECT_EQ(call("plugin:app|name").value(), "Vantrel");
  EXPECT_EQ(call("plugin:app|identifier").value(), "com.tovani.shop");
  EXPECT_EQ(call("plugin:app|framework_version").value(), std::string(kFrameworkVersion));
  // Path join normalizes: "a" followed by "../b" cancels the "a", and appending "c" gives "b/c".
  EXPECT_EQ(call("plugin:path|join", Json{{"paths", {"a", "../b", "c"}}}).value(), "b/c");

  // Exit answers null, and FakeApp records code 3.
  EXPECT_EQ(call("plugin:process|exit", Json{{"code", 3}}).value(), nullptr);
  EXPECT_EQ(app_.exits(), std::vector<int>{3});
}

TEST_F(CallRouterTest, EveryAllowedCommandHasAnAnswerer) {
  for (auto key : context::kAllowedCommandKeys) {
    const std::string command(key);
    // Exit and restart are skipped because they act on the application itself.
    if (command == "plugin:process|exit" || command == "plugin:process|restart") continue;
    // Called with empty arguments, a command may still fail, but only for a reason of its own,
    // never because nothing answers it or the access check refuses it.
    auto answer = call(command);
    if (!answer) {
      EXPECT_NE(answer.error_text(), "command " + command + " not found");
      EXPECT_EQ(answer.error_text().find("not allowed by ACL"), std::string::npos) << command;
    }
  }
}

TEST_F(CallRouterTest, CommandsWithoutMeaningHereSaySoByName) {
  for (const std::string command :
       {"plugin:tray|new", "plugin:tray|set_icon", "plugin:menu|new", "plugin:menu|popup",
        "plugin:image|from_bytes", "plugin:window|activity_name", "plugin:window|scene_identifier",
        "plugin:webview|internal_toggle_devtools"}) {
    // These commands pass the access check but answer with an error that names them, instead of
    // "not found".
    EXPECT_EQ(call(command).error_text(),
              "Command " + command + " is not supported on this platform");
  }
}

TEST_F(CallRouterTest, ResourcesCloseOnlyWhatIsOpen) {
  // Closing an id that was never opened is an error, and a missing rid is reported with the key
  // and the command.
  EXPECT_EQ(call("plugin:resources|close", Json{{"rid", 7}}).error_text(),
            "resource id 7 is invalid");
  EXPECT_EQ(call("plugin:resources|close", Json::object()).error_text(),
            "invalid args `rid` for command `close`: command close missing required key rid");
}

TEST_F(CallRouterTest, DeepMessagesAreRefusedAndNothingOfThemIsReadBeforeTheChecks) {
  std::string deep;
  // Each iteration opens an object and an array, so the arguments are nested 200,000 levels deep.
  for (int i = 0; i < 100'000; ++i) deep += "{\"x\":[";
  for (int i = 0; i < 100'000; ++i) deep += "]}";
  const auto message = [&](std::string_view secret, std::string_view command) {
    return R"({"t":")" + std::string(secret) + R"(","cmd":")" + std::string(command) +
           R"(","args":{"x":)" + deep + "}}";
  };
  struct Case {
    std::string message;
    std::string answer;
  };
  // The depth limit only applies once the secret and access check pass. A wrong secret or a
  // refused command is answered from the envelope alone. When args comes before t and cmd, the
  // answer is the plain invalid-message error.
  const std::vector<Case> cases = {
      {message(kSecret, "save_shop_db"), "Invalid IPC message: nested deeper than 256 levels"},
      {message(kSecret, "plugin:event|emit"), "Invalid IPC message: nested deeper than 256 levels"},
      // Refused on the envelope alone: the arguments are never read.
      {message("guess", "save_shop_db"), "IPC message refused: unknown sender"},
      {message(kSecret, "plugin:window|close"), "Command plugin:window|close not allowed by ACL"},
      {R"({"args":)" + deep + R"(,"t":"per-run-secret","cmd":"save_shop_db"})",
       "Invalid IPC message"},
  };
  for (const auto& [text, answer] : cases) {
    EXPECT_EQ(route(text, embedded()).error_text(), answer);
  }
  // No deep message reached a handler.
  EXPECT_TRUE(calls_.empty());

  // At the limit the call goes through.
  std::string fits = R"({"orgId":"o1","v":)";
  // The outer message object, the args object and 254 arrays make 256 levels, exactly the limit.
  for (int i = 0; i < 254; ++i) fits += "[";
  for (int i = 0; i < 254; ++i) fits += "]";
  fits += "}";
  EXPECT_EQ(route(R"({"t":"per-run-secret","cmd":"save_shop_db","args":)" + fits + "}", embedded())
                .value(),
            "from app");
}

TEST(CallLanes, StorageAndTokensEachInOneLanePrintingByDestinationTheRestShort) {
  using Kind = Lane::Kind;
  struct Case {
    std::string command;
    std::string args;
    Lane lane;
  };
  // Storage and token commands each map to a single lane with an empty key. Print commands are
  // keyed by destination, built from "host" and "port" or from "printerName". A missing or
  // wrong-typed field becomes empty, as in "tcp::" and "printer:". Other commands go to the short
  // lane.
  const std::vector<Case> cases = {
      {"save_shop_db", R"({"orgId":"o","dataBase64":""})", {Kind::kStorage, ""}},
      {"append_shop_changes", R"({"orgId":"o","dataBase64":""})", {Kind::kStorage, ""}},
      {"load_shop_db", "{}", {Kind::kStorage, ""}},
      {"persist_shop_db", "{}", {Kind::kStorage, ""}},
      {"list_shop_orgs", "{}", {Kind::kStorage, ""}},
      {"save_native_tokens", "{}", {Kind::kTokens, ""}},
      {"load_native_tokens", "{}", {Kind::kTokens, ""}},
      {"clear_native_tokens", "{}", {Kind::kTokens, ""}},
      {"print_raw_tcp",
       R"({"dataBase64":"AA==","host":"10.0.0.9","port":9100})",
       {Kind::kPrint, "tcp:10.0.0.9:9100"}},
      {"print_raw_tcp", R"({"host":"10.0.0.9","port":9101})", {Kind::kPrint, "tcp:10.0.0.9:9101"}},
      {"print_raw_tcp", R"({"host":["x"]})", {Kind::kPrint, "tcp::"}},
      {"print_raw_spooler", R"({"printerName":"Counter"})", {Kind::kPrint, "printer:Counter"}},
      {"print_pdf_silent",
       R"({"printerName":"Counter","pdfBase64":""})",
       {Kind::kPrint, "printer:Counter"}},
      {"print_pdf_silent", R"({"printerName":null})", {Kind::kPrint, "printer:"}},
      {"list_printers", "{}", {Kind::kPrint, "list"}},
      // A print dialog left open holds up no other command.
      {"print_page", R"({"html":"<p>x</p>"})", {Kind::kPrint, "page"}},
      {"local_data_dir", "{}", {Kind::kShort, ""}},
      {"navigate_bundled_path", "{}", {Kind::kShort, ""}},
      {"plugin:event|emit", "{}", {Kind::kShort, ""}},
  };
  for (const auto& [command, args, lane] : cases) {
    EXPECT_EQ(lane_of_call(command, args), lane) << command << " " << args;
  }
}

}  // namespace
}  // namespace vantrel::framework

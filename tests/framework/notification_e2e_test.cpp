// The notification plugin against a stand-in notification service on a
// private session bus started for the test.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "context/app_context.h"
#include "fake_app.h"
#include "framework/plugins/desktop_notifications.h"
#include "framework/plugins/notification_plugin.h"
#include "stand_in_notifications.h"

namespace vantrel::framework {
namespace {

using testing::FakeApp;
using testing::StandInNotificationService;
namespace fs = std::filesystem;

// A bus daemon of the test's own, with no services to start on demand (so
// that no real notification daemon answers in place of the stand-in).
class PrivateBus {
 public:
  // The config file name carries the process id, so test processes running side by side do not
  // share one. dbus-daemon runs in the foreground and prints its address on its stdout, which is
  // read back through a pipe. On any failure, failure_ is set and address_ may stay empty, so each
  // test checks failure() before using the bus.
  PrivateBus() {
    config_ = fs::temp_directory_path() / ("vantrel-bus-" + std::to_string(::getpid()) + ".conf");
    // The policy lets any connection send anywhere and own any name, so the service can take the
    // notifications name. The daemon listens on a unix socket under /tmp.
    std::ofstream(config_)
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    const std::string config_arg = "--config-file=" + config_.string();
    const char* argv[] = {"dbus-daemon", config_arg.c_str(), "--nofork", "--print-address=1",
                          nullptr};
    gint out = -1;
    GError* err = nullptr;
    // Only stdout is piped. DO_NOT_REAP_CHILD keeps the pid valid until the destructor's waitpid,
    // and SEARCH_PATH finds dbus-daemon through PATH.
    if (!g_spawn_async_with_pipes(
            nullptr, const_cast<char**>(argv), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
            nullptr, &pid_, nullptr, &out, nullptr, &err)) {
      failure_ = err->message;
      g_error_free(err);
      return;
    }
    FILE* stream = fdopen(out, "r");
    char line[512] = {};
    // Only the first line is read, up to 511 characters. If nothing arrives, the zero-filled
    // buffer leaves address_ empty.
    if (std::fgets(line, sizeof line, stream) == nullptr)
      failure_ = "dbus-daemon printed no address";
    // Closing the stream closes the read end of the pipe; the daemon keeps running.
    std::fclose(stream);
    address_ = line;
    // Drops the trailing line ending so the address can be used as a bus address string.
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) {
      address_.pop_back();
    }
  }
  ~PrivateBus() {
    // pid_ stays 0 when the spawn failed, and then only the config file is removed. Otherwise
    // SIGTERM is followed by waitpid, so no zombie is left, and then the GLib pid handle is
    // released.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      g_spawn_close_pid(pid_);
    }
    fs::remove(config_);
  }
  const std::string& address() const { return address_; }
  const std::string& failure() const { return failure_; }

 private:
  fs::path config_;
  GPid pid_ = 0;
  std::string address_;
  std::string failure_;
};

class NotificationPluginTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, not in this list's order. bus_ is declared first, so
  // bus_.address() is ready when the plugin is made for the private bus.
  NotificationPluginTest()
      : context_(context::build_app_context(nullptr)),
        plugin_(make_dbus_notifications(bus_.address())) {}

  // Sends a command as if from window "main" of the given page. It expects handle() to accept the
  // call and to deliver the answer before it returns; if it does not, answer.value() throws
  // std::bad_optional_access.
  Result<Json> call(std::string_view command, const Json& args = Json::object(),
                    std::uint64_t page = 1) {
    std::optional<Result<Json>> answer;
    const context::CallOrigin origin{context::CallOrigin::Kind::kLocal, "", "main", "main", page};
    EXPECT_TRUE(plugin_.handle(PluginCall{command, args, context_, app_, origin, resources_},
                               [&](Result<Json> result) { answer = std::move(result); }));
    return answer.value();
  }

  // Signals arrive on the plugin's own thread; this waits for their effect.
  // The bound only ends a wait that will never succeed.
  template <typename Condition>
  bool eventually(Condition condition) {
    // 1000 tries at 5 ms each give about five seconds, with one last check after the loop.
    for (int i = 0; i < 1000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
  }

  // Destroyed in reverse order, so plugin_ goes before bus_ and the daemon outlives every
  // connection made to it.
  PrivateBus bus_;
  context::AppContext context_;
  FakeApp app_;
  ResourceTable resources_;
  NotificationPlugin plugin_;
};

// No service owns the notifications name on this bus. So permission reads as denied, and notify
// fails with a message that starts with a fixed prefix.
TEST_F(NotificationPluginTest, WithoutAServiceThereIsNoPermissionAndNothingIsShown) {
  ASSERT_EQ(bus_.failure(), "");
  EXPECT_EQ(call("is_permission_granted").value(), false);
  EXPECT_EQ(call("request_permission").value(), "denied");
  EXPECT_EQ(call("permission_state").value(), "denied");
  const auto refused = call("notify", Json{{"options", {{"title", "Low stock"}}}});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(
      refused.error_text().starts_with("The desktop notification service is not available: "))
      << refused.error_text();
}

TEST_F(NotificationPluginTest, ANotificationReachesTheServiceAndCanBeTakenBack) {
  ASSERT_EQ(bus_.failure(), "");
  // The constructor returns only after it has connected and tried to own the name, so the plugin
  // sees the service straight away.
  StandInNotificationService service(bus_.address());
  ASSERT_EQ(service.failure(), "");

  EXPECT_EQ(call("is_permission_granted").value(), true);
  EXPECT_EQ(call("request_permission").value(), "granted");
  EXPECT_EQ(call("notify", Json{{"options", {{"title", "Low stock"}, {"body", "Rice: 2 kg left"}}}})
                .value(),
            nullptr);
  const auto notified = service.notified();
  ASSERT_EQ(notified.size(), 1u);
  EXPECT_EQ(notified[0].app_name, "Vantrel");
  EXPECT_EQ(notified[0].summary, "Low stock");
  EXPECT_EQ(notified[0].body, "Rice: 2 kg left");
  EXPECT_EQ(notified[0].desktop_entry, "com.tovani.shop");
  // The page-side id is 1, while the service numbered the notification 100. The plugin keeps both,
  // and removing page id 1 closes service id 100.
  EXPECT_EQ(call("get_active").value(),
            Json::array({Json{{"id", 1}, {"title", "Low stock"}, {"body", "Rice: 2 kg left"}}}));

  EXPECT_EQ(call("remove_active", Json{{"notifications", Json::array({Json{{"id", 1}}})}}).value(),
            nullptr);
  EXPECT_EQ(service.closed(), std::vector<std::uint32_t>{100});
  EXPECT_EQ(call("get_active").value(), Json::array());
}

TEST_F(NotificationPluginTest, ClosingAndActionsOnTheDesktopReachThePage) {
  ASSERT_EQ(bus_.failure(), "");
  StandInNotificationService service(bus_.address());
  ASSERT_EQ(service.failure(), "");

  ASSERT_TRUE(call(
      "register_action_types",
      Json{{"types",
            Json::array({Json{
                {"id", "stock"},
                {"actions", Json::array({Json{{"id", "open"}, {"title", "Open item"}}})}}})}}));
  // Registered from page 3, so the callback script must be sent to page 3. Handler 7 is the number
  // that appears in runCallback.
  ASSERT_TRUE(call("register_listener", Json{{"event", "actionPerformed"}, {"handler", 7}}, 3));
  ASSERT_TRUE(call("notify",
                   Json{{"options", {{"id", 5}, {"title", "Expiry"}, {"actionTypeId", "stock"}}}}));
  ASSERT_EQ(service.notified().size(), 1u);
  // Actions travel as a flat list: the action id, then its title.
  EXPECT_EQ(service.notified()[0].actions, (std::vector<std::string>{"open", "Open item"}));

  // The signal arrives on the plugin's thread; wait_for_scripts blocks until one script has been
  // sent to a page.
  service.emit("ActionInvoked", g_variant_new("(us)", 100u, "open"));
  const auto scripts = app_.wait_for_scripts(1);
  EXPECT_EQ(scripts[0].first, 3u);
  EXPECT_NE(
      scripts[0].second.find(
          R"(runCallback(7, {"actionId":"open","notification":{"id":5,"title":"Expiry","body":""}});)"),
      std::string::npos)
      << scripts[0].second;

  // The same page id again updates the notification in place.
  ASSERT_TRUE(call("notify", Json{{"options", {{"id", 5}, {"title", "Expiry (2)"}}}}));
  // Page id 5 still maps to service id 100, which is sent as replaces_id.
  EXPECT_EQ(service.notified().at(1).replaces_id, 100u);

  service.emit("NotificationClosed", g_variant_new("(uu)", 100u, 2u));
  // The close is handled on the plugin's thread, so the test polls until the active list empties.
  EXPECT_TRUE(eventually([&] { return call("get_active").value() == Json::array(); }));
}

// No service is started and the bus is not checked, so these answers are expected even with
// nothing on the bus.
TEST_F(NotificationPluginTest, WhatTheDesktopCannotDoIsRefusedByName) {
  EXPECT_EQ(call("create_channel", Json{{"channel", {{"id", "c"}}}}).error_text(),
            "Command plugin:notification|create_channel is not supported on this platform");
  EXPECT_EQ(call("list_channels").error_text(),
            "Command plugin:notification|list_channels is not supported on this platform");
  EXPECT_EQ(call("notify", Json{{"options", {{"title", "Later"}, {"schedule", {{"at", "x"}}}}}})
                .error_text(),
            "Scheduled notifications are not supported on this platform");
  EXPECT_EQ(call("notify", Json{{"options", {{"body", "no title"}}}}).error_text(),
            "invalid args `options` for command `notify`: `title` must be a text");
  EXPECT_EQ(
      call("notify", Json{{"options", {{"title", "t"}, {"actionTypeId", "nope"}}}}).error_text(),
      "Unknown notification action type \"nope\"");
  EXPECT_EQ(call("get_pending").value(), Json::array());
}

}  // namespace
}  // namespace vantrel::framework

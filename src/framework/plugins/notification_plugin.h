// "notification": shows the page's notifications through the desktop's
// notification service. Permission is the service's presence: where one
// answers, notifications are shown; where none does, they cannot be.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/plugin.h"
#include "framework/plugins/desktop_notifications.h"

namespace vantrel::framework {

class NotificationPlugin final : public Plugin {
 public:
  explicit NotificationPlugin(std::unique_ptr<DesktopNotifications> service);
  std::string_view name() const override { return "notification"; }
  bool handle(const PluginCall& call, const Responder& respond) override;

 private:
  struct Shown {
    std::int32_t id = 0;  // the page's id
    std::uint32_t service_id = 0;
    std::string title;
    std::string body;
  };
  struct ActionButton {
    std::string id;
    std::string title;
  };
  struct Listener {
    std::string event;
    std::uint32_t handler = 0;
    std::uint64_t page = 0;
  };

  Result<Json> notify(const Json& options, std::string_view command,
                      const context::AppContext& context);
  Result<Json> run(const PluginCall& call);
  void on_closed(std::uint32_t service_id);
  void on_action(std::uint32_t service_id, const std::string& action);
  // Runs the listeners of `event` with `payload`; the caller holds mutex_.
  void emit_locked(std::string_view event, const Json& payload);

  std::mutex mutex_;
  std::map<std::int32_t, Shown> shown_;     // by the page's id
  std::deque<std::uint32_t> closed_early_;  // closed before notify() recorded them
  std::map<std::string, std::vector<ActionButton>> action_types_;
  std::vector<Listener> listeners_;
  AppControl* app_ = nullptr;  // the one application; known from the first call
  std::int32_t next_id_ = 1;
  // Last: destroyed first, so that its thread stops before the state it reports into.
  std::unique_ptr<DesktopNotifications> service_;
};

}  // namespace vantrel::framework

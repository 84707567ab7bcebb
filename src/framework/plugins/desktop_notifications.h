// The desktop's notification service (org.freedesktop.Notifications on the
// session bus), behind a small interface so that the plugin's rules can be
// tested without a bus.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/result.h"

namespace vantrel::framework {

struct DesktopNotification {
  std::string app_name;
  // The service's id of a notification this one replaces; 0 for a new one.
  std::uint32_t replaces_id = 0;
  std::string icon;
  std::string summary;
  std::string body;
  // (action key, label) pairs, shown as buttons.
  std::vector<std::pair<std::string, std::string>> actions;
  std::string desktop_entry;
  std::optional<std::string> sound_name;
  bool suppress_sound = false;
};

// What the service reports about notifications it shows.
struct DesktopNotificationEvents {
  std::function<void(std::uint32_t id)> closed;
  std::function<void(std::uint32_t id, const std::string& action_key)> action_invoked;
};

class DesktopNotifications {
 public:
  virtual ~DesktopNotifications() = default;
  // The service's name; an error when no service answers.
  virtual Result<std::string> server_name() = 0;
  // The service's id of the shown notification.
  virtual Result<std::uint32_t> show(const DesktopNotification& notification) = 0;
  virtual Status close(std::uint32_t id) = 0;
  // Set once, before the first call. The callbacks run on the service's own
  // thread.
  virtual void set_events(DesktopNotificationEvents events) = 0;
};

// Over GDBus: the session bus, or the bus at `bus_address` when given.
std::unique_ptr<DesktopNotifications> make_dbus_notifications(
    std::optional<std::string> bus_address = std::nullopt);

}  // namespace vantrel::framework

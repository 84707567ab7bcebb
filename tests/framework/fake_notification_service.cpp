// vantrel-fake-notifications: stands in for the desktop's notification
// service on the session bus (DBUS_SESSION_BUS_ADDRESS), for end-to-end tests
// of the real program. Prints "ready" once it owns the name, then one JSON
// line per notification shown; runs until standard input closes or it is
// signalled.
#include <gio/gio.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "lib/json.h"
#include "stand_in_notifications.h"

int main() {
  GError* err = nullptr;
  char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (address == nullptr) {
    std::fprintf(stderr, "no session bus: %s\n", err->message);
    g_error_free(err);
    return 1;
  }
  std::mutex output;
  vantrel::framework::testing::StandInNotificationService service(
      address, [&](const vantrel::framework::testing::NotifyCall& call) {
        const vantrel::Json line{{"app_name", call.app_name},
                                 {"summary", call.summary},
                                 {"body", call.body},
                                 {"actions", call.actions},
                                 {"desktop_entry", call.desktop_entry},
                                 {"replaces_id", call.replaces_id}};
        std::lock_guard lock(output);
        std::cout << line.dump() << std::endl;
      });
  g_free(address);
  if (!service.failure().empty()) {
    std::fprintf(stderr, "%s\n", service.failure().c_str());
    return 1;
  }
  {
    std::lock_guard lock(output);
    std::cout << "ready" << std::endl;
  }
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}

// A stand-in for the desktop's notification service: owns
// org.freedesktop.Notifications on a bus and records what it is asked.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/glib_loop_thread.h"

namespace vantrel::framework::testing {

// One recorded Notify request. replaces_id is what the caller sent, 0 for a new notification.
// actions alternates ids and titles, and desktop_entry stays empty without that hint.
struct NotifyCall {
  std::string app_name;
  std::uint32_t replaces_id = 0;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;
  std::string desktop_entry;
};

// Registration uses this node's first interface, so on_call is only reached for these methods and
// signals.
inline constexpr char kIntrospection[] = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

class StandInNotificationService {
 public:
  // `on_notify` (optional) sees every Notify call, on the service's thread.
  explicit StandInNotificationService(const std::string& address,
                                      std::function<void(const NotifyCall&)> on_notify = {})
      : on_notify_(std::move(on_notify)) {
    // The constructor blocks on this future until the loop thread has connected and tried to own
    // the name. address and ready are captured by reference but used only before set_value, which
    // the constructor waits for.
    std::promise<std::string> ready;
    auto started = ready.get_future();
    loop_thread_.start([&, this] {
      GError* err = nullptr;
      // Connects as an authenticating client and registers with the bus daemon, which is needed
      // before RequestName can be called.
      connection_ = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &err);
      if (connection_ == nullptr) {
        ready.set_value(err->message);
        g_error_free(err);
        return;
      }
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
      // Only method calls are handled; the interface has no properties.
      static const GDBusInterfaceVTable vtable = {
          &StandInNotificationService::on_call, nullptr, nullptr, {}};
      g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                        node->interfaces[0], &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(node);
      GVariant* owned = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      // reply stays 0 when the call itself failed, which is reported the same as not getting the
      // name; a reply of 1 counts as owning it.
      guint32 reply = 0;
      if (owned != nullptr) {
        g_variant_get(owned, "(u)", &reply);
        g_variant_unref(owned);
      }
      ready.set_value(reply == 1 ? "" : "could not own org.freedesktop.Notifications");
      // Serves calls until the loop thread is stopped; the connection is then closed and released
      // on this same thread.
      loop_thread_.run();
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    });
    failure_ = started.get();
  }
  const std::string& failure() const { return failure_; }
  // Returns a copy under the lock, because on_call appends on the loop thread.
  std::vector<NotifyCall> notified() {
    std::lock_guard lock(mutex_);
    return notified_;
  }
  std::vector<std::uint32_t> closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  // Runs on the caller's thread over the shared connection. The flush makes the signal leave
  // before this returns, so a test can start waiting right after.
  void emit(const char* signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", signal, parameters, nullptr);
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  }

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self_ptr) {
    auto* self = static_cast<StandInNotificationService*>(self_ptr);
    const std::string_view name = method;
    if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(ssss)", "Stand-in", "Tests", "1", "1.2"));
    } else if (name == "GetCapabilities") {
      const char* caps[] = {"body", "actions", nullptr};
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else if (name == "Notify") {
      NotifyCall call;
      // "&s" borrows strings from parameters, so they are copied into call before parameters can
      // go.
      const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      GVariantIter* actions = nullptr;
      GVariant* hints = nullptr;
      gint32 timeout = 0;
      // The format follows the Notify arguments; the icon and timeout are read but not kept.
      g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &call.replaces_id, &icon, &summary,
                    &body, &actions, &hints, &timeout);
      call.app_name = app;
      call.summary = summary;
      call.body = body;
      const gchar* action = nullptr;
      while (g_variant_iter_loop(actions, "&s", &action)) call.actions.emplace_back(action);
      g_variant_iter_free(actions);
      const gchar* entry = nullptr;
      // False when the hint is absent or not a string, leaving desktop_entry empty.
      if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) call.desktop_entry = entry;
      g_variant_unref(hints);
      std::uint32_t id = 0;
      {
        std::lock_guard lock(self->mutex_);
        self->notified_.push_back(call);
        // Recording and numbering share one lock. A replacing call answers with the id it named,
        // and a new one takes the next number from 100 upward.
        id = call.replaces_id != 0 ? call.replaces_id : self->next_id_++;
      }
      // Called outside the lock, so the callback may call notified() without deadlocking.
      if (self->on_notify_) self->on_notify_(call);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    } else if (name == "CloseNotification") {
      guint32 id = 0;
      g_variant_get(parameters, "(u)", &id);
      {
        std::lock_guard lock(self->mutex_);
        self->closed_.push_back(id);
      }
      // Replies to the close request first, then emits NotificationClosed for that id with reason
      // 3, so a client also learns of the close through the signal.
      g_dbus_method_invocation_return_value(invocation, nullptr);
      // Replies to the close request first, then emits NotificationClosed for that id with reason
      // 3, so a client also learns of the close through the signal.
      g_dbus_connection_emit_signal(self->connection_, nullptr, "/org/freedesktop/Notifications",
                                    "org.freedesktop.Notifications", "NotificationClosed",
                                    g_variant_new("(uu)", id, 3u), nullptr);
    }
  }

  std::function<void(const NotifyCall&)> on_notify_;
  GDBusConnection* connection_ = nullptr;
  std::string failure_;
  std::mutex mutex_;
  std::vector<NotifyCall> notified_;
  std::vector<std::uint32_t> closed_;
  // The first id handed out, which the tests expect as 100.
  std::uint32_t next_id_ = 100;
  // Last: the loop stops before the members it serves go.
  vantrel::testing::GLibLoopThread loop_thread_;
};

}  // namespace vantrel::framework::testing

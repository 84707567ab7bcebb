/*
 * Shows, closes and watches desktop notifications through the freedesktop notification service
 * over GDBus. DbusNotifications sends every call through with_link. with_link holds a mutex,
 * builds a BusLink on first use and replaces it once its connection is no longer usable. Each
 * BusLink opens its own connection on a dedicated thread that runs a private main context. It
 * subscribes there to NotificationClosed and ActionInvoked and forwards them into the
 * DesktopNotificationEvents held by DbusNotifications. Method calls are synchronous on the
 * caller's thread with a five-second timeout.
 */
#include "framework/plugins/desktop_notifications.h"

#include <gio/gio.h>

#include <future>
#include <mutex>
#include <thread>

#include "framework/gobject_ptr.h"

namespace vantrel::framework {
namespace {

// The signal subscriptions filter on the same name, path and interface as the method calls, so
// signals from other senders or objects never reach on_signal.
constexpr const char kBusName[] = "org.freedesktop.Notifications";
constexpr const char kObjectPath[] = "/org/freedesktop/Notifications";
constexpr const char kInterface[] = "org.freedesktop.Notifications";
// A notification service answers at once; one that hangs must not hold the
// command queue for long.
constexpr int kCallTimeoutMs = 5000;

// Lets each GError filled in by a GLib call be freed on every return path; on success the pointer
// stays null and nothing is freed.
struct GErrorFree {
  void operator()(GError* e) const {
    if (e != nullptr) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GVariantUnref {
  void operator()(GVariant* v) const {
    if (v != nullptr) g_variant_unref(v);
  }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// context_ and loop_ are released through these. Members are destroyed in reverse order, so loop_
// goes before the context it was made on.
struct MainContextUnref {
  void operator()(GMainContext* c) const {
    if (c != nullptr) g_main_context_unref(c);
  }
};
struct MainLoopUnref {
  void operator()(GMainLoop* l) const {
    if (l != nullptr) g_main_loop_unref(l);
  }
};

// Builds the one message every connection or call failure turns into; with no GError set it ends
// in "no answer".
std::string unavailable_text(const GError* e) {
  return "The desktop notification service is not available: " +
         std::string(e != nullptr ? e->message : "no answer");
}

// One connection to the bus, with a thread of its own that receives the
// service's signals. Made on first use; dropped and made again when the bus
// connection has closed.
class BusLink {
 public:
  // The constructor blocks until the thread has either connected or failed. The thread uses
  // `ready`, a local of this constructor, only until set_value, because the constructor returns as
  // soon as the future resolves.
  BusLink(std::optional<std::string> address, DesktopNotificationEvents* events)
      : context_(g_main_context_new()), loop_(g_main_loop_new(context_.get(), FALSE)) {
    std::promise<Result<GDBusConnection*>> ready;
    auto connected = ready.get_future();
    thread_ = std::thread([this, address = std::move(address), events, &ready] {
      // Made the thread default before the connection is opened and the signals are subscribed, so
      // that GDBus dispatches their callbacks into context_, which only this thread runs.
      g_main_context_push_thread_default(context_.get());
      auto connection = open(address);
      // On failure the thread ends without running the loop; failure_ then holds the text and
      // connection_ stays empty.
      if (!connection) {
        ready.set_value(connection.error());
        g_main_context_pop_thread_default(context_.get());
        return;
      }
      // connection_ takes over the reference returned by open and is written before set_value, so
      // the constructing thread sees it once get() returns.
      connection_.reset(*connection);
      // Subscribed from this thread, so that the signals are delivered here.
      const guint closed = g_dbus_connection_signal_subscribe(
          connection_.get(), kBusName, kInterface, "NotificationClosed", kObjectPath, nullptr,
          G_DBUS_SIGNAL_FLAGS_NONE, &BusLink::on_signal, events, nullptr);
      // Both subscriptions pass `events` as user data with no destroy function, so the events
      // object must outlive this thread; DbusNotifications orders its members for that.
      const guint action = g_dbus_connection_signal_subscribe(
          connection_.get(), kBusName, kInterface, "ActionInvoked", kObjectPath, nullptr,
          G_DBUS_SIGNAL_FLAGS_NONE, &BusLink::on_signal, events, nullptr);
      // Success is published only after both subscriptions exist. Signals that arrive before the
      // loop starts wait in context_ and are dispatched once it runs.
      ready.set_value(connection_.get());
      // Runs until the destructor quits it; the subscriptions are then removed on this same
      // thread.
      g_main_loop_run(loop_.get());
      g_dbus_connection_signal_unsubscribe(connection_.get(), closed);
      g_dbus_connection_signal_unsubscribe(connection_.get(), action);
      g_main_context_pop_thread_default(context_.get());
    });
    // failure_ is written only on failure, so an empty failure_ after construction means the link
    // is connected.
    auto outcome = connected.get();
    if (!outcome) failure_ = outcome.error_text();
  }

  // The quit is posted as a source in context_ rather than made directly. The thread may not have
  // entered g_main_loop_run yet, and a quit made before the loop runs would be lost; the source
  // fires once the loop is running.
  ~BusLink() {
    g_main_context_invoke(
        context_.get(),
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_.get());
    thread_.join();
    // Closed only after the thread has unsubscribed and ended; a link whose connection failed has
    // nothing to close.
    if (connection_) g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
  }
  BusLink(const BusLink&) = delete;
  BusLink& operator=(const BusLink&) = delete;

  // Empty when connected.
  const std::string& failure() const { return failure_; }
  // The service or bus can drop the connection at any time; a closed connection makes with_link
  // build a new link.
  bool usable() const {
    return failure_.empty() && connection_ && !g_dbus_connection_is_closed(connection_.get());
  }

  // Runs synchronously on the caller's thread, not the link's thread. GDBus checks the reply
  // against reply_type, so a wrong-shaped reply, a timeout or a missing service all become the
  // same unavailable_text error. Callers keep ownership of `parameters`; nullptr sends no
  // arguments.
  Result<GVariantPtr> call(const char* method, GVariant* parameters, const char* reply_type) {
    GError* raw = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(
        connection_.get(), kBusName, kObjectPath, kInterface, method, parameters,
        G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
    GErrorPtr failure(raw);
    if (!reply) return error(unavailable_text(failure.get()));
    return reply;
  }

 private:
  // With no address, resolves the session bus address first. It then opens a connection of its
  // own, authenticated and registered with the bus, so closing it in the destructor touches no
  // other user of the session bus.
  static Result<GDBusConnection*> open(const std::optional<std::string>& address) {
    GError* raw = nullptr;
    GCharPtr session;
    if (!address) {
      session.reset(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
      if (!session) {
        GErrorPtr failure(raw);
        return error(unavailable_text(failure.get()));
      }
    }
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address ? address->c_str() : session.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw);
    GErrorPtr failure(raw);
    if (connection == nullptr) return error(unavailable_text(failure.get()));
    // A closed bus then cannot end the process; usable() notices the closed connection instead.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
  }

  // Runs on the link's thread. Signals whose parameters have another type are ignored, because
  // g_variant_get needs the exact type. The close reason is read but not passed on. The "&s" key
  // is borrowed from `parameters` and valid only during this callback.
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* signal, GVariant* parameters, gpointer data) {
    const auto* events = static_cast<const DesktopNotificationEvents*>(data);
    const std::string_view name = signal;
    if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint32 id = 0;
      guint32 reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      if (events->closed) events->closed(id);
    } else if (name == "ActionInvoked" &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      guint32 id = 0;
      const gchar* key = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &key);
      if (events->action_invoked) events->action_invoked(id, key);
    }
  }

  std::unique_ptr<GMainContext, MainContextUnref> context_;
  std::unique_ptr<GMainLoop, MainLoopUnref> loop_;
  GObjectPtr<GDBusConnection> connection_;
  std::string failure_;
  std::thread thread_;
};

// All calls share one link and run one at a time under mutex_, so a slow or reconnecting call
// holds up callers on other threads.
class DbusNotifications final : public DesktopNotifications {
 public:
  explicit DbusNotifications(std::optional<std::string> address) : address_(std::move(address)) {}

  // NotificationPlugin treats a successful answer as permission. Only the name is kept; the other
  // three strings are read just to match the reply's format.
  Result<std::string> server_name() override {
    auto reply = with_link(
        [](BusLink& link) { return link.call("GetServerInformation", nullptr, "(ssss)"); });
    if (!reply) return reply.error();
    const gchar* name = nullptr;
    const gchar* vendor = nullptr;
    const gchar* version = nullptr;
    const gchar* spec = nullptr;
    // The "&s" strings are borrowed from the reply, so the name is copied into a std::string
    // before the reply is freed on return.
    g_variant_get(reply->get(), "(&s&s&s&s)", &name, &vendor, &version, &spec);
    return std::string(name);
  }

  // Actions go out flat as key, label, key, label, as the specification wants, and only the hints
  // that are set are sent. The final -1 leaves the expiry time to the server.
  Result<std::uint32_t> show(const DesktopNotification& n) override {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    for (const auto& [key, label] : n.actions) {
      g_variant_builder_add(&actions, "s", key.c_str());
      g_variant_builder_add(&actions, "s", label.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (!n.desktop_entry.empty()) {
      g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                            g_variant_new_string(n.desktop_entry.c_str()));
    }
    if (n.sound_name) {
      g_variant_builder_add(&hints, "{sv}", "sound-name",
                            g_variant_new_string(n.sound_name->c_str()));
    }
    if (n.suppress_sound) {
      g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
    }
    // Owned here (not floating), so that it is freed even when no call is made.
    GVariantPtr parameters(g_variant_ref_sink(
        g_variant_new("(susssasa{sv}i)", n.app_name.c_str(), n.replaces_id, n.icon.c_str(),
                      n.summary.c_str(), n.body.c_str(), &actions, &hints, -1)));
    // The "(u)" reply carries the id the service gave the notification.
    auto reply =
        with_link([&](BusLink& link) { return link.call("Notify", parameters.get(), "(u)"); });
    if (!reply) return reply.error();
    guint32 id = 0;
    g_variant_get(reply->get(), "(u)", &id);
    return id;
  }

  // The "()" reply type means the service must answer with no values.
  Status close(std::uint32_t id) override {
    GVariantPtr parameters(g_variant_ref_sink(g_variant_new("(u)", id)));
    auto reply = with_link(
        [&](BusLink& link) { return link.call("CloseNotification", parameters.get(), "()"); });
    if (!reply) return reply.error();
    return ok_status();
  }

  void set_events(DesktopNotificationEvents events) override { events_ = std::move(events); }

 private:
  // Runs `call` over a working connection, (re)connecting first when needed.
  template <typename Call>
  Result<GVariantPtr> with_link(Call&& call) {
    // The lock covers both reconnecting and the call. The old link is dropped before the new one
    // is built, so its thread has stopped first. When connecting fails, link_ stays empty and the
    // next call tries again.
    std::lock_guard lock(mutex_);
    if (!link_ || !link_->usable()) {
      link_.reset();
      auto link = std::make_unique<BusLink>(address_, &events_);
      if (!link->failure().empty()) return error(link->failure());
      link_ = std::move(link);
    }
    return call(*link_);
  }

  // nullopt means the session bus.
  std::optional<std::string> address_;
  DesktopNotificationEvents events_;
  std::mutex mutex_;
  // Last: its thread delivers into events_.
  std::unique_ptr<BusLink> link_;
};

}  // namespace

// The returned object connects lazily, on its first call, not here.
std::unique_ptr<DesktopNotifications> make_dbus_notifications(
    std::optional<std::string> bus_address) {
  return std::make_unique<DbusNotifications>(std::move(bus_address));
}

}  // namespace vantrel::framework

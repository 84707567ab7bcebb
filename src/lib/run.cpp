#include "lib/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "build_settings.h"
#include "context/embedded_assets.h"
#include "framework/app.h"
#include "framework/plugins/desktop_notifications.h"
#include "framework/plugins/notification_plugin.h"
#include "framework/plugins/process_plugin.h"
#include "framework/plugins/updater_plugin.h"
#include "framework/script_engine_policy.h"
#include "lib/background_work.h"
#include "lib/invoke_handler.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "platform/printers.h"
#include "platform/raw_tcp.h"
#include "platform/spooler.h"
#include "storage/shop_store.h"

namespace vantrel {
namespace {

[[noreturn]] void fatal(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  std::_Exit(kFatalStartupStatus);
}

struct ContextBuild {
  const std::function<context::AppContext()>* build;
  std::optional<context::AppContext> result;
};

void* build_context_thread(void* arg) {
  auto* job = static_cast<ContextBuild*>(arg);
  try {
    job->result = (*job->build)();
  } catch (const std::exception& e) {
    fatal(std::string("building the generated context panicked: ") + e.what());
  } catch (...) {
    fatal("building the generated context panicked");
  }
  return nullptr;
}

}  // namespace

context::AppContext build_context_on_thread(const std::function<context::AppContext()>& build,
                                            std::size_t stack_size) {
  ContextBuild job{&build, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attr, stack_size) == 0 &&
                       pthread_create(&thread, &attr, &build_context_thread, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) fatal("failed to spawn the context build thread with an 8 MiB stack");
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

void run() {
  // First, while this is the only thread: the web processes inherit it.
  framework::apply_script_engine_options();
  // Services the commands borrow for the life of the process.
  static const platform::XdgKnownFolders folders;
  static const std::unique_ptr<platform::DataProtection> data_protection =
      platform::make_user_data_protection(folders);
  static const platform::CupsRawSpooler raw_spooler;
  static const platform::PosixRawTcpTransport raw_tcp;
  static const platform::CupsSystemPrinters printers{platform::system_temp_dir()};
  static const CommandServices services{folders, *data_protection, raw_spooler, raw_tcp, printers};
  // Folds of the shop journals, beside the command lanes.
  static BackgroundWork background;

  framework::UpdaterOptions updater_options;
#ifdef VANTREL_TEST_CA_FILE
  // Test builds only (a CMake setting): the test update server's authority.
  updater_options.trusted_ca_file = VANTREL_TEST_CA_FILE;
#endif

  framework::Builder builder;
#ifdef VANTREL_TEST_WEB_CERT_FILE
  // Test builds only (a CMake setting): pages of the local test servers.
  builder.trust_certificate({VANTREL_TEST_WEB_CERT_FILE, {"127.0.0.1", build::kMakerWebHost}});
#endif
  // The largest message a page has cause to send is a whole save of the
  // largest snapshot: its Base64 and the call's envelope (the organisation id
  // and the names). A longer one is answered with the save's own size limit,
  // before the program takes its text in.
  constexpr std::size_t kEnvelopeRoom = std::size_t{64} << 10;
  builder.message_limit({4 * ((storage::kMaxSnapshotBytes + 2) / 3) + kEnvelopeRoom,
                         std::string(storage::kSnapshotTooLarge)});
  builder.plugin(std::make_unique<framework::UpdaterPlugin>(std::move(updater_options)))
      .plugin(std::make_unique<framework::ProcessPlugin>())
      .plugin(std::make_unique<framework::NotificationPlugin>(framework::make_dbus_notifications()))
      .invoke_handler(
          [](std::string_view command, Json args, MainWindow* window, const Responder& respond) {
            CommandContext ctx{services, window, &background};
            return invoke_handler(command, std::move(args), ctx, respond);
          });

  std::function<context::AppContext()> build = [] {
    return context::build_app_context(context::embedded_page_assets());
  };
  context::AppContext ctx = build_context_on_thread(build, kContextThreadStack);

  auto app = std::move(builder).build(std::move(ctx));
  if (!app) fatal("error while running the application: " + app.error_text());
  (*app)->run();
  __builtin_unreachable();
}

}  // namespace vantrel

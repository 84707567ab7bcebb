#include "framework/call_router.h"

#include <sodium.h>

namespace vantrel::framework {
namespace {

// Constant-time, so that timing does not leak the secret to a page guessing it.
bool same_secret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

CallRouter::CallRouter(const context::AppContext& context,
                       std::vector<std::unique_ptr<Plugin>> plugins, AppCommandHandler handler,
                       std::string ipc_secret)
    : context_(context),
      plugins_(std::move(plugins)),
      handler_(std::move(handler)),
      ipc_secret_(std::move(ipc_secret)) {}

void CallRouter::route(std::string_view message, const context::CallOrigin& origin, AppControl& app,
                       const Responder& respond) {
  Json parsed = Json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string() ||
      !parsed.contains("t") || !parsed["t"].is_string()) {
    respond(error(std::string(kInvalidMessageText)));
    return;
  }
  if (!same_secret(parsed["t"].get_ref<const std::string&>(), ipc_secret_)) {
    respond(error(std::string(kUnknownSenderText)));
    return;
  }
  const std::string& command = parsed["cmd"].get_ref<const std::string&>();
  Json args = parsed.contains("args") ? parsed["args"] : Json::object();

  // Nothing below runs for a call the tables do not admit.
  if (auto refusal = context::check_access(context_.access, command, origin)) {
    respond(error(*refusal));
    return;
  }

  constexpr std::string_view kPluginPrefix = "plugin:";
  if (command.starts_with(kPluginPrefix)) {
    const std::string_view rest = std::string_view(command).substr(kPluginPrefix.size());
    const auto bar = rest.find('|');
    if (bar != std::string_view::npos) {
      const std::string_view area = rest.substr(0, bar);
      PluginCall call{rest.substr(bar + 1), args, context_, app, origin, resources_};
      for (const auto& plugin : plugins_) {
        if (plugin->name() != area) continue;
        if (plugin->handle(call, respond)) return;
        respond(error(command_not_found_text(command)));
        return;
      }
      if (core_.handle(area, call, respond)) return;
    }
    respond(error(command_not_found_text(command)));
    return;
  }
  if (!handler_ || !handler_(command, std::move(args), app.main_window(), respond)) {
    respond(error(command_not_found_text(command)));
  }
}

}  // namespace vantrel::framework

#include "framework/call_router.h"

#include <sodium.h>

namespace vantrel::framework {
namespace {

// Constant-time, so that timing does not leak the secret to a page guessing it.
bool same_secret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string invalid_message_text(const Error& why, std::size_t max_depth) {
  // Only the nesting limit is worth telling the page: any other fault is a
  // message that the page API never sends.
  if (why.text == too_deep_text(max_depth)) {
    return std::string(kInvalidMessageText) + ": " + why.text;
  }
  return std::string(kInvalidMessageText);
}

// A printing command's destination, as far as its arguments name one; a
// value that is not of the expected type names none (the command refuses it).
std::string member_text(std::string_view args_text, std::string_view key) {
  auto member = find_member(args_text, key);
  if (!member) return {};
  auto value = read_json(*member);
  if (!value) return {};
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number_integer()) return value->dump();
  return {};
}

}  // namespace

MessageText::MessageText(std::string text) {
  auto owner = std::make_shared<const std::string>(std::move(text));
  text_ = *owner;
  owner_ = std::move(owner);
}

Lane lane_of_call(std::string_view command, std::string_view args_text) {
  static constexpr std::string_view kStorage[] = {
      "persist_shop_db", "save_shop_db", "append_shop_changes", "load_shop_db", "list_shop_orgs",
  };
  for (auto name : kStorage) {
    if (command == name) return Lane{Lane::Kind::kStorage, {}};
  }
  static constexpr std::string_view kTokens[] = {
      "save_native_tokens",
      "load_native_tokens",
      "clear_native_tokens",
  };
  for (auto name : kTokens) {
    if (command == name) return Lane{Lane::Kind::kTokens, {}};
  }
  if (command == "print_raw_tcp") {
    return Lane{Lane::Kind::kPrint,
                "tcp:" + member_text(args_text, "host") + ":" + member_text(args_text, "port")};
  }
  if (command == "print_raw_spooler" || command == "print_pdf_silent") {
    // The spooler and the PDF job go to the same queue of the same printer.
    return Lane{Lane::Kind::kPrint, "printer:" + member_text(args_text, "printerName")};
  }
  if (command == "list_printers") return Lane{Lane::Kind::kPrint, "list"};
  // A print dialog may stay open a long time; other commands go on meanwhile.
  if (command == "print_page") return Lane{Lane::Kind::kPrint, "page"};
  return Lane{};
}

CallRouter::CallRouter(const context::AppContext& context,
                       std::vector<std::unique_ptr<Plugin>> plugins, AppCommandHandler handler,
                       std::string ipc_secret)
    : context_(context),
      plugins_(std::move(plugins)),
      handler_(std::move(handler)),
      ipc_secret_(std::move(ipc_secret)) {}

std::optional<AdmittedCall> CallRouter::admit(MessageText message,
                                              const context::CallOrigin& origin,
                                              const Responder& respond) const {
  auto envelope = read_envelope(message.view());
  if (!envelope) {
    respond(error(invalid_message_text(envelope.error(), kMaxJsonDepth)));
    return std::nullopt;
  }
  if (!same_secret(envelope->secret, ipc_secret_)) {
    respond(error(std::string(kUnknownSenderText)));
    return std::nullopt;
  }
  // Nothing below runs for a call the tables do not admit.
  if (auto refusal = context::check_access(context_.access, envelope->command, origin)) {
    respond(error(*refusal));
    return std::nullopt;
  }
  const std::string_view args_text = envelope->args_at == std::string_view::npos
                                         ? std::string_view("{}")
                                         : message.view().substr(envelope->args_at);
  Lane lane = lane_of_call(envelope->command, args_text);
  return AdmittedCall{std::move(message), std::move(*envelope), origin, std::move(lane)};
}

void CallRouter::dispatch(AdmittedCall admitted, AppControl& app, const Responder& respond) {
  auto parsed = read_message_args(admitted.message.view(), admitted.envelope);
  // The arguments hold all the command needs; the message's own buffer (as
  // large as the arguments) goes before the command runs.
  admitted.message.release();
  if (!parsed) {
    respond(error(invalid_message_text(parsed.error(), kMaxJsonDepth)));
    return;
  }
  Json args = std::move(*parsed);
  const std::string& command = admitted.envelope.command;
  const context::CallOrigin& origin = admitted.origin;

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

void CallRouter::route(std::string_view message, const context::CallOrigin& origin, AppControl& app,
                       const Responder& respond) {
  if (auto admitted = admit(MessageText(std::string(message)), origin, respond)) {
    dispatch(std::move(*admitted), app, respond);
  }
}

}  // namespace vantrel::framework

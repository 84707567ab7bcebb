// Takes one message from the page, checks who sent it and whether the calling
// page may use the command, and hands it to a plugin, the framework's core
// areas or the application's handler. Kept apart from the webview so that the
// rules can be tested alone.
//
// A message is taken in two steps. `admit` reads only the envelope (the
// secret and the command name), checks the sender and the access tables and
// picks the command's lane; it runs where messages arrive, in their order.
// `dispatch` then reads the arguments and runs the call on that lane. Nothing
// of the arguments is read, copied or walked before both checks.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/access_tables.h"
#include "context/app_context.h"
#include "framework/app.h"
#include "framework/command_queue.h"
#include "framework/core_commands.h"
#include "framework/json_reader.h"
#include "framework/plugin.h"
#include "framework/resource_table.h"

namespace vantrel::framework {

inline constexpr std::string_view kInvalidMessageText = "Invalid IPC message";
inline constexpr std::string_view kUnknownSenderText = "IPC message refused: unknown sender";

// A message's text and whatever keeps it alive (the engine's buffer), held
// until the call's arguments have been read.
class MessageText {
 public:
  MessageText() = default;
  explicit MessageText(std::string text);
  MessageText(std::shared_ptr<const void> owner, std::string_view text)
      : owner_(std::move(owner)), text_(text) {}

  std::string_view view() const { return text_; }
  void release() {
    owner_.reset();
    text_ = {};
  }

 private:
  std::shared_ptr<const void> owner_;
  std::string_view text_;
};

// The lane of a call, from its command and its arguments' text (only the
// printing commands look inside, for their destination).
Lane lane_of_call(std::string_view command, std::string_view args_text);

// A message that passed the checks and waits on its lane.
struct AdmittedCall {
  MessageText message;
  MessageEnvelope envelope;
  context::CallOrigin origin;
  Lane lane;
};

class CallRouter {
 public:
  CallRouter(const context::AppContext& context, std::vector<std::unique_ptr<Plugin>> plugins,
             AppCommandHandler handler, std::string ipc_secret);

  // `message` is the JSON text the page API posted: {"t": secret, "cmd", "args"}.
  // `origin` is what the engine knows of the calling frame. A refused message
  // is answered through `respond` at once, and nothing is returned.
  std::optional<AdmittedCall> admit(MessageText message, const context::CallOrigin& origin,
                                    const Responder& respond) const;
  // Reads the arguments and runs the call. Answers through `respond` exactly
  // once (possibly later, from another thread).
  void dispatch(AdmittedCall call, AppControl& app, const Responder& respond);

  // Both steps at once, where the caller has no lanes.
  void route(std::string_view message, const context::CallOrigin& origin, AppControl& app,
             const Responder& respond);

  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

 private:
  const context::AppContext& context_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  AppCommandHandler handler_;
  std::string ipc_secret_;
  CoreCommands core_;
  ResourceTable resources_;
};

}  // namespace vantrel::framework

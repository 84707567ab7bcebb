/*
 * Answers the page's "exit" and "restart" commands by replying null first and then acting, so the
 * page gets its answer; any other command returns false and is left to other plugins.
 */
#include "framework/plugins/process_plugin.h"

#include <climits>

namespace vantrel::framework {

bool ProcessPlugin::handle(const PluginCall& call, const Responder& respond) {
  if (call.command == "exit") {
    int code = 0;
    if (call.args.is_object() && call.args.contains("code")) {
      const Json& value = call.args["code"];
      // The value is range-checked as a long long before it is narrowed, so 3000000000 is refused
      // rather than wrapped into an int.
      if (!value.is_number_integer() || value.get<long long>() < INT_MIN ||
          value.get<long long>() > INT_MAX) {
        respond(error("invalid args `code` for command `exit`: expected an integer"));
        return true;
      }
      code = value.get<int>();
    }
    respond(Json(nullptr));
    call.app.exit(code);
    return true;
  }
  if (call.command == "restart") {
    respond(Json(nullptr));
    call.app.restart();
    return true;
  }
  return false;
}

}  // namespace vantrel::framework

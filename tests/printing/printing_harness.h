// Calls the printing commands through the real command handler with chosen
// printing services, plus recording fakes for the services a test does not
// exercise.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/invoke_handler.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "platform/printers.h"
#include "platform/raw_tcp.h"
#include "platform/spooler.h"
#include "support/fake_services.h"

namespace vantrel::testing {

struct Reply {
  bool handled = false;
  int replies = 0;
  std::optional<Result<Json>> result;

  bool ok() const { return result && result->ok(); }
  std::string text() const {
    if (!result) return "<no reply>";
    return result->ok() ? result->value().dump() : result->error_text();
  }
};

// The printing services default to fakes; a test points them at real ones.
class PrintingServices : public FakeServices {
 public:
  using FakeServices::FakeServices;
  Reply invoke(std::string_view command, const Json& args, MainWindow* window = nullptr) const {
    const CommandServices command_services = services();
    CommandContext ctx{command_services, window};
    Reply reply;
    reply.handled = invoke_handler(command, args, ctx, [&](Result<Json> result) {
      reply.result.emplace(std::move(result));
      ++reply.replies;
    });
    return reply;
  }
};

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

}  // namespace vantrel::testing

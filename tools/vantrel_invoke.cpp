// vantrel-invoke COMMAND 'JSON-ARGS'
// Runs one native command exactly as a page call would reach the handler
// (without a window) and prints the JSON reply (exit 0), the error text on
// standard error (exit 1), or a notice when the command is not handled (exit 2).
#include <cstdio>
#include <string>

#include "lib/invoke_handler.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "platform/printers.h"
#include "platform/raw_tcp.h"
#include "platform/spooler.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: vantrel-invoke COMMAND ['JSON-ARGS']\n");
    return 2;
  }
  vantrel::Json args = vantrel::Json::object();
  if (argc == 3) {
    args = vantrel::Json::parse(argv[2], nullptr, false);
    if (args.is_discarded()) {
      std::fprintf(stderr, "JSON-ARGS is not valid JSON\n");
      return 2;
    }
  }
  const vantrel::platform::XdgKnownFolders folders;
  const auto data_protection = vantrel::platform::make_user_data_protection(folders);
  const vantrel::platform::CupsRawSpooler raw_spooler;
  const vantrel::platform::PosixRawTcpTransport raw_tcp;
  const vantrel::platform::CupsSystemPrinters printers{vantrel::platform::system_temp_dir()};
  const vantrel::CommandServices services{folders, *data_protection, raw_spooler, raw_tcp,
                                          printers};
  vantrel::CommandContext ctx{services, nullptr};
  int status = 0;
  const bool handled =
      vantrel::invoke_handler(argv[1], args, ctx, [&](vantrel::Result<vantrel::Json> reply) {
        if (reply.ok()) {
          std::printf(
              "%s\n",
              reply.value().dump(-1, ' ', false, vantrel::Json::error_handler_t::replace).c_str());
        } else {
          std::fprintf(stderr, "%s\n", reply.error_text().c_str());
          status = 1;
        }
      });
  if (!handled) {
    std::fprintf(stderr, "command %s not found\n", argv[1]);
    return 2;
  }
  return status;
}

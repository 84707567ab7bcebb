// vantrel-invoke COMMAND ['JSON-ARGS' | @FILE | -]
// Runs one native command exactly as a page call would reach the handler
// (without a window) and prints the JSON reply (exit 0), the error text on
// standard error (exit 1), or a notice when the command is not handled or the
// arguments cannot be read (exit 2). The arguments come from the command line,
// from a file (@FILE) or from standard input (-): one command-line argument
// is limited to 128 KiB on Linux, and a real snapshot is far bigger.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "lib/invoke_handler.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "platform/printers.h"
#include "platform/raw_tcp.h"
#include "platform/spooler.h"

namespace {

// The whole of `stream`; nothing (with a notice printed) on a read error.
std::optional<std::string> read_all(std::FILE* stream, const char* name) {
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, stream);
    text.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  if (std::ferror(stream)) {
    std::fprintf(stderr, "could not read %s: %s\n", name, std::strerror(errno));
    return std::nullopt;
  }
  return text;
}

// The arguments' JSON text: the argument itself, the file after "@", or
// standard input for "-".
std::optional<std::string> argument_text(const char* argument) {
  if (std::strcmp(argument, "-") == 0) return read_all(stdin, "standard input");
  if (argument[0] != '@') return std::string(argument);
  const char* path = argument + 1;
  const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path, "rb"),
                                                                &std::fclose);
  if (!file) {
    std::fprintf(stderr, "could not open %s: %s\n", path, std::strerror(errno));
    return std::nullopt;
  }
  return read_all(file.get(), path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: vantrel-invoke COMMAND ['JSON-ARGS' | @FILE | -]\n");
    return 2;
  }
  vantrel::Json args = vantrel::Json::object();
  if (argc == 3) {
    auto text = argument_text(argv[2]);
    if (!text) return 2;
    args = vantrel::Json::parse(*text, nullptr, false);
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
  const bool handled = vantrel::invoke_handler(
      argv[1], std::move(args), ctx, [&](vantrel::Result<vantrel::Json> reply) {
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

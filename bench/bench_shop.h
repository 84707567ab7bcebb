// What the storage benches share: a scratch folder with the real services of
// the program over it, the command handler to call, and the median of runs.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "lib/command_context.h"
#include "lib/invoke_handler.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "platform/printers.h"
#include "platform/raw_tcp.h"
#include "platform/spooler.h"

namespace vantrel::bench {

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A fresh FOLDER/vantrel-bench-XXXXXX (FOLDER: the temporary folder when not
// given), removed again when the bench ends normally.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::filesystem::path& parent) {
    std::string pattern = (parent / "vantrel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The command handler over the real services in a scratch folder.
class BenchShop {
 public:
  // `argv[1]`, when given, is the folder to make the scratch folder in.
  BenchShop(int argc, char** argv)
      : scratch_(argc > 1 ? std::filesystem::path(argv[1])
                          : std::filesystem::temp_directory_path()),
        folders_(scratch_.path() / "data", scratch_.path() / "state"),
        // The real protection with its key in a key file, so the keyring of
        // the person running the bench is left alone.
        protection_(folders_, std::make_unique<platform::NoKeyVault>(),
                    platform::current_user_binding()),
        printers_(scratch_.path()),
        services_{folders_, protection_, raw_spooler_, raw_tcp_, printers_},
        ctx_{services_, nullptr} {}

  const std::filesystem::path& scratch() const { return scratch_.path(); }
  const CommandServices& services() const { return services_; }

  // Runs the command like `call`; answers the milliseconds until its answer
  // and until it was done (work it left for after its answer included).
  std::pair<double, double> call_timed(std::string_view command, Json args) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    double answered = 0;
    bool ok = false;
    invoke_handler(command, std::move(args), ctx_, [&](Result<Json> reply) {
      answered = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      ok = reply.ok();
      if (!ok) std::fprintf(stderr, "%s failed: %s\n", command.data(), reply.error_text().c_str());
    });
    if (!ok) std::exit(1);
    return {answered, std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
  }

  // Runs the command; a failure is printed and ends the bench.
  void call(std::string_view command, Json args) {
    bool ok = false;
    invoke_handler(command, std::move(args), ctx_, [&](Result<Json> reply) {
      ok = reply.ok();
      if (!ok) std::fprintf(stderr, "%s failed: %s\n", command.data(), reply.error_text().c_str());
    });
    if (!ok) std::exit(1);
  }

 private:
  ScratchFolder scratch_;  // first, so it is removed after the services are gone
  const platform::FixedKnownFolders folders_;
  const platform::UserDataProtection protection_;
  const platform::CupsRawSpooler raw_spooler_;
  const platform::PosixRawTcpTransport raw_tcp_;
  const platform::CupsSystemPrinters printers_;
  const CommandServices services_;
  CommandContext ctx_;
};

}  // namespace vantrel::bench

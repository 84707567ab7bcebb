// "updater": asks the configured update server for a newer version, downloads
// it, checks its signature against the configured public key and replaces the
// program with it. Network work runs on the plugin's own thread, so neither
// the window nor the other commands wait for it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/command_queue.h"
#include "framework/plugin.h"
#include "framework/plugins/https_client.h"

namespace vantrel::framework {

struct UpdaterOptions {
  // The {{target}} and {{arch}} of the endpoint template.
  std::string target = "linux";
  std::string arch;  // empty: the machine's, as uname reports it ("x86_64")
  // Test builds only: the authorities (PEM) that the update server's
  // certificate must chain to, in place of the system's.
  std::optional<std::string> trusted_ca_file;
  // Tests replace the network and the program file.
  std::shared_ptr<HttpsClient> client;
  std::function<Result<std::string>()> program_path;
};

class UpdaterPlugin final : public Plugin {
 public:
  explicit UpdaterPlugin(UpdaterOptions options = {});
  std::string_view name() const override { return "updater"; }
  bool handle(const PluginCall& call, const Responder& respond) override;

 private:
  struct Job;
  void run(const Job& job);
  Result<Json> check(const Job& job);
  Status download(const Job& job);
  Status install(const Job& job);

  UpdaterOptions options_;
  // Last: its thread must stop before the members it uses go.
  CommandQueue worker_;
};

}  // namespace vantrel::framework

/*
 * Runs the updater's four commands off the calling thread. handle copies each call into a Job and
 * posts it to worker_, and run chains download and install before replying. check asks the
 * endpoints in turn and stores an accepted offer as a PendingUpdate in the resource table, whose
 * rid the page passes back. download fetches the artifact, verifies it and stores the bytes there.
 * install verifies them again and replaces the running program file. The settings and key are
 * re-read from the configuration on every command.
 */
#include "framework/plugins/updater_plugin.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "framework/plugin_args.h"
#include "framework/plugins/program_file.h"
#include "framework/plugins/update_logic.h"

namespace vantrel::framework {
namespace {

constexpr std::chrono::seconds kDefaultTimeout{30};

// A found update, held under its resource id until the page closes it.
class PendingUpdate final : public Resource {
 public:
  // Only the downloaded bytes change after construction, and they are read and written under the
  // mutex; the offer and version are const.
  PendingUpdate(UpdateOffer offer_in, std::string current)
      : offer(std::move(offer_in)), current_version(std::move(current)) {}
  const UpdateOffer offer;
  const std::string current_version;

  void set_verified(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    verified_ = std::move(bytes);
  }
  std::optional<std::vector<std::uint8_t>> verified() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller's bytes stay the same even if a later download replaces the
    // stored ones.
    return verified_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::vector<std::uint8_t>> verified_;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
};

Result<UpdaterSettings> read_settings(const context::AppContext& context) {
  const Json& plugins = context.config.plugins;
  const auto missing = [] { return error("The updater has no update endpoint configured"); };
  if (!plugins.is_object() || !plugins.contains("updater") || !plugins["updater"].is_object()) {
    return missing();
  }
  const Json& updater = plugins["updater"];
  UpdaterSettings settings;
  if (updater.contains("endpoints") && updater["endpoints"].is_array()) {
    // Entries that are not strings are skipped, and the rest keep their configured order, which
    // check tries in turn.
    for (const Json& endpoint : updater["endpoints"]) {
      if (endpoint.is_string()) settings.endpoints.push_back(endpoint.get<std::string>());
    }
  }
  if (settings.endpoints.empty()) return missing();
  // A missing or non-string pubkey leaves the text empty, and decode_public_key then refuses it.
  if (updater.contains("pubkey") && updater["pubkey"].is_string()) {
    settings.pubkey = updater["pubkey"].get<std::string>();
  }
  return settings;
}

std::string machine_arch() {
  utsname names{};
  return uname(&names) == 0 ? names.machine : "x86_64";
}

std::string user_agent(const context::AppContext& context) {
  return context.config.product_name + "/" + context.package_info.version.text() + " updater";
}

Result<std::chrono::seconds> read_timeout(const Json& args) {
  const Json* value = find_arg(args, "timeout");
  if (value == nullptr || value->is_null()) return kDefaultTimeout;
  // Milliseconds are rounded up to whole seconds, with a minimum of one: 1500 gives 2 s, and 1
  // gives 1 s.
  if (!value->is_number() || value->get<double>() <= 0) {
    return error(invalid_args_text("check", "timeout",
                                   type_reason(*value, "a positive number of milliseconds")));
  }
  return std::chrono::seconds(
      std::max<long long>(1, static_cast<long long>(std::ceil(value->get<double>() / 1000.0))));
}

Json offer_json(std::uint32_t rid, const PendingUpdate& update) {
  Json out = Json::object();
  out["rid"] = rid;
  out["currentVersion"] = update.current_version;
  out["version"] = update.offer.version.text();
  out["date"] = update.offer.pub_date ? Json(*update.offer.pub_date) : Json(nullptr);
  out["body"] = update.offer.notes ? Json(*update.offer.notes) : Json(nullptr);
  out["rawJson"] = update.offer.raw;
  return out;
}

}  // namespace

// Holds copies of the command and args but only references to context, app and resources, which
// must outlive the queued job.
struct UpdaterPlugin::Job {
  std::string command;
  Json args;
  const context::AppContext& context;
  AppControl& app;
  ResourceTable& resources;
  Responder respond;
};

UpdaterPlugin::UpdaterPlugin(UpdaterOptions options) : options_(std::move(options)) {
  if (options_.arch.empty()) options_.arch = machine_arch();
  if (!options_.client) options_.client = make_https_client(options_.trusted_ca_file);
  if (!options_.program_path) options_.program_path = &running_program_path;
}

bool UpdaterPlugin::handle(const PluginCall& call, const Responder& respond) {
  static constexpr std::string_view kCommands[] = {"check", "download", "install",
                                                   "download_and_install"};
  if (std::find(std::begin(kCommands), std::end(kCommands), call.command) == std::end(kCommands)) {
    return false;
  }
  // The args are copied because the call may be gone by the time the worker runs the job.
  auto job = std::make_shared<Job>(
      Job{std::string(call.command), call.args, call.context, call.app, call.resources, respond});
  worker_.post([this, job] { run(*job); });
  return true;
}

void UpdaterPlugin::run(const Job& job) {
  if (job.command == "check") {
    job.respond(check(job));
    return;
  }
  Status done = ok_status();
  // For "install" alone, done stays ok, so install runs by itself; for "download_and_install" it
  // runs only after a successful download.
  if (job.command == "download" || job.command == "download_and_install") done = download(job);
  if (done && (job.command == "install" || job.command == "download_and_install")) {
    done = install(job);
  }
  if (!done) {
    job.respond(done.error());
    return;
  }
  job.respond(Json(nullptr));
  // The new program takes over only after the page has its answer.
  if (job.command != "download") job.app.restart();
}

Result<Json> UpdaterPlugin::check(const Job& job) {
  auto settings = read_settings(job.context);
  if (!settings) return settings.error();
  // Without a usable key no update could ever be installed: say so now rather
  // than offer one.
  if (auto key = decode_public_key(settings->pubkey); !key) return key.error();
  auto timeout = read_timeout(job.args);
  if (!timeout) return timeout.error();

  const std::string current = job.context.package_info.version.text();
  auto current_version = parse_semantic_version(current);
  if (!current_version) return current_version.error();

  // Each transport or status failure replaces this, so when every endpoint fails the last failure
  // is reported.
  Error last_failure{"The update server could not be asked"};
  for (const auto& endpoint : settings->endpoints) {
    const std::string url = fill_endpoint(endpoint, options_.target, options_.arch, current);
    // A filled URL that is not https ends the check at once, without trying the remaining
    // endpoints.
    if (!is_https_url(url)) return error(not_https_text(url));
    auto response = options_.client->get(
        HttpsRequest{url, user_agent(job.context), "application/json", *timeout});
    if (!response) {
      last_failure = response.error();
      continue;
    }
    // 204 means no update and ends the search, while any status other than 200 or 204 moves on to
    // the next endpoint.
    if (response->status == 204) return Json(nullptr);
    if (response->status != 200) {
      last_failure =
          error("The update server answered with status " + std::to_string(response->status));
      continue;
    }
    auto offer = parse_update_offer(std::string_view(
        reinterpret_cast<const char*>(response->body.data()), response->body.size()));
    // An unusable answer from a server that did answer 200 ends the check instead of trying the
    // next endpoint.
    if (!offer) return offer.error();
    if (!is_https_url(offer->url)) return error(not_https_text(offer->url));
    // An equal or older version is reported as null, and no resource is created for it.
    if (compare_versions(offer->version, *current_version) <= 0) return Json(nullptr);
    auto update = std::make_shared<PendingUpdate>(std::move(*offer), current);
    const std::uint32_t rid = job.resources.add(update);
    return offer_json(rid, *update);
  }
  return last_failure;
}

Status UpdaterPlugin::download(const Job& job) {
  auto rid = read_integer(job.args, job.command, "rid", 0, UINT32_MAX);
  if (!rid) return rid.error();
  auto update = job.resources.get<PendingUpdate>(static_cast<std::uint64_t>(*rid));
  if (!update) return error(invalid_resource_text(static_cast<std::uint64_t>(*rid)));
  auto settings = read_settings(job.context);
  if (!settings) return settings.error();
  auto key = decode_public_key(settings->pubkey);
  if (!key) return key.error();
  if (!is_https_url(update->offer.url)) return error(not_https_text(update->offer.url));

  // The download always uses kDefaultTimeout; the page's timeout is read only by check.
  auto response = options_.client->get(HttpsRequest{update->offer.url, user_agent(job.context),
                                                    "application/octet-stream", kDefaultTimeout});
  if (!response) return error("Could not download the update: " + response.error_text());
  if (response->status != 200) {
    return error("Could not download the update: the server answered with status " +
                 std::to_string(response->status));
  }
  if (auto verified = verify_signature(response->body, update->offer.signature, *key); !verified) {
    return verified.error();
  }
  // Bytes are stored only after their signature matched, yet install still verifies them again
  // before writing.
  update->set_verified(std::move(response->body));
  return ok_status();
}

Status UpdaterPlugin::install(const Job& job) {
  auto rid = read_integer(job.args, job.command, "rid", 0, UINT32_MAX);
  if (!rid) return rid.error();
  auto update = job.resources.get<PendingUpdate>(static_cast<std::uint64_t>(*rid));
  if (!update) return error(invalid_resource_text(static_cast<std::uint64_t>(*rid)));
  auto bytes = update->verified();
  if (!bytes) return error("The update has not been downloaded yet");
  // Checked again right before the program is replaced, so that nothing but
  // signed bytes can ever reach the program file.
  auto settings = read_settings(job.context);
  if (!settings) return settings.error();
  auto key = decode_public_key(settings->pubkey);
  if (!key) return key.error();
  if (auto verified = verify_signature(*bytes, update->offer.signature, *key); !verified) {
    return verified.error();
  }
  auto program = options_.program_path();
  if (!program) return program.error();
  // The running process keeps executing its old file; the new program starts when run calls
  // restart after replying.
  return replace_file_atomically(*program, *bytes);
}

}  // namespace vantrel::framework

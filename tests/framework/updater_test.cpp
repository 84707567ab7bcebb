// The updater's decisions: versions, the endpoint, https only, and that only
// bytes signed by the configured key ever replace the program.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "fake_app.h"
#include "framework/plugins/program_file.h"
#include "framework/plugins/update_logic.h"
#include "framework/plugins/updater_plugin.h"

namespace vantrel::framework {
namespace {

using testing::Answer;
using testing::FakeApp;
namespace fs = std::filesystem;

// Views the string's characters as unsigned bytes without copying, so the span is only valid while
// that string lives and is not changed.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Encodes with libsodium's original, padded base64 alphabet; sodium_base64_ENCODED_LEN counts room
// for the terminating NUL that sodium_bin2base64 writes. For 32 bytes it gives 45: 44 characters
// plus the NUL.
std::string base64(std::span<const std::uint8_t> bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // Without this resize the NUL would stay inside the string, and a key or signature text would
  // not match what the updater decodes.
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// Each instance makes its own random Ed25519 key pair, so two instances such as signer and
// stranger hold independent keys.
struct SigningKey {
  SigningKey() {
    // sodium_init returns 0 on the first call and 1 when libsodium is already set up, so both
    // count as success here.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(public_key.data(), secret_key.data());
  }
  std::string public_base64() const { return base64(public_key); }
  // Makes a detached 64-byte (crypto_sign_BYTES) signature over exactly the text's bytes and
  // returns it as base64, the form an offer's signature field carries.
  std::string sign(const std::string& text) const {
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, bytes_of(text).data(), text.size(),
                         secret_key.data());
    return base64(signature);
  }
  // 32 bytes, the length decode_public_key requires. The secret key below never leaves the test.
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
};

// Checks ordering by semantic-version precedence and that malformed versions are rejected.
TEST(UpdateVersions, OrderBySemanticVersionPrecedence) {
  // Strictly ascending, so each neighbour pair must compare lower in one direction and higher in
  // the other. The list covers a prerelease below its release (1.0.0-rc.1 < 1.0.0), numeric
  // identifiers compared as numbers (beta.2 < beta.11), fewer identifiers first (alpha < alpha.1),
  // and components compared as numbers (1.9.9 < 1.10.0).
  const std::vector<std::string> ascending = {
      "0.9.9",      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
      "1.0.0",      "1.0.2-rc.1",   "1.0.2",         "1.0.3",
      "1.9.9",      "1.10.0",       "2.0.0"};
  // The `i + 1 < size` bound checks all 14 neighbour pairs of the 15 entries without reading past
  // the end.
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    auto lower = parse_semantic_version(ascending[i]);
    auto higher = parse_semantic_version(ascending[i + 1]);
    // Stops this test before dereferencing a failed parse below.
    ASSERT_TRUE(lower && higher) << ascending[i] << " " << ascending[i + 1];
    EXPECT_LT(compare_versions(*lower, *higher), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(compare_versions(*higher, *lower), 0);
  }
  // Build metadata after `+` takes no part in precedence, so 1.0.2+build.7 equals 1.0.2.
  EXPECT_EQ(
      compare_versions(*parse_semantic_version("1.0.2+build.7"), *parse_semantic_version("1.0.2")),
      0);
  // Rejected inputs include: two or four components, a leading zero in a component or in a numeric
  // prerelease identifier, an empty prerelease or build part after its separator, a leading `v`, a
  // letter, and an empty string or component. The error quotes the input as given.
  for (const std::string bad : {"1.0", "1.0.2.3", "01.0.0", "1.0.0-", "1.0.0-01", "v1.0.0",
                                "1.0.0+", "1.a.0", "", "1..0"}) {
    EXPECT_EQ(parse_semantic_version(bad).error_text(),
              "\"" + bad + "\" is not a semantic version");
  }
}

// Each placeholder is replaced by the matching argument: {{target}} by linux, {{arch}} by x86_64
// and {{current_version}} by 1.0.2, giving the URL on the expected line.
TEST(UpdateEndpoint, FillsThePlaceholdersAndKnowsHttps) {
  EXPECT_EQ(fill_endpoint("https://u.example/api/desktop-updates/{{target}}/{{arch}}/"
                          "{{current_version}}",
                          "linux", "x86_64", "1.0.2"),
            "https://u.example/api/desktop-updates/linux/x86_64/1.0.2");
  // The scheme is matched without regard to case, and a host may be an IP address with a port.
  for (const std::string ok :
       {"https://u.example/x", "HTTPS://u.example", "https://127.0.0.1:8788/"}) {
    EXPECT_TRUE(is_https_url(ok)) << ok;
  }
  // The function refuses other schemes, a single slash after the colon, an empty host, a missing
  // scheme and an empty text.
  for (const std::string bad : {"http://u.example/x", "https:/u.example", "https:///x", "ftp://u",
                                "file:///etc/passwd", "u.example/x", ""}) {
    EXPECT_FALSE(is_https_url(bad)) << bad;
  }
}

// Only the exact bytes, signed by the key decoded from configuration, pass verification.
TEST(UpdateSignature, AcceptsOnlyTheConfiguredKeysSignature) {
  const SigningKey signer;
  const SigningKey stranger;
  const std::string artifact = "new program bytes";
  // The decoded key is a Result; the assertion stops the test before `*key` would dereference a
  // failure.
  auto key = decode_public_key(signer.public_base64());
  ASSERT_TRUE(key);

  EXPECT_TRUE(verify_signature(bytes_of(artifact), signer.sign(artifact), *key));
  // Differs from the signed text in one final character.
  const std::string tampered = "new program bytez";
  // Valid base64, but it decodes to 63 bytes, one short of an Ed25519 signature.
  const std::string short_signature = base64(std::vector<std::uint8_t>(63, 1));
  // Every failing case has a different cause: changed data, another key, undecodable text, a wrong
  // length or an empty signature. All of them must give the same kBadSignatureText, so the error
  // never says which check failed.
  for (const auto& [data, signature] :
       std::vector<std::pair<std::string, std::string>>{{tampered, signer.sign(artifact)},
                                                        {artifact, stranger.sign(artifact)},
                                                        {artifact, "not base64!"},
                                                        {artifact, short_signature},
                                                        {artifact, ""}}) {
    EXPECT_EQ(verify_signature(bytes_of(data), signature, *key).error_text(), kBadSignatureText);
  }
}

// A key that cannot be used makes decode_public_key fail with kNoKeyText instead of verifying
// against it.
TEST(UpdateSignature, MissingOrPlaceholderKeysFailClosed) {
  // 32 zero bytes, one byte short and one byte long of the 32-byte Ed25519 public key.
  const std::string zero_key = base64(std::vector<std::uint8_t>(32, 0));
  const std::string short_key = base64(std::vector<std::uint8_t>(31, 7));
  const std::string long_key = base64(std::vector<std::uint8_t>(33, 7));
  for (const std::string& key : {std::string(), std::string("REPLACE_WITH_UPDATER_PUBLIC_KEY"),
                                 zero_key, short_key, long_key}) {
    EXPECT_EQ(decode_public_key(key).error_text(), kNoKeyText) << key;
  }
}

// The offer's fields are read into an update offer. Every error shares one prefix and ends with
// the specific reason.
TEST(UpdateOffer, ReadsTheServersAnswer) {
  auto offer = parse_update_offer(
      R"({"version":"1.1.0","url":"https://d.example/v.bin","signature":"c2ln","notes":"Fixes","pub_date":"2026-01-02T00:00:00Z"})");
  ASSERT_TRUE(offer) << offer.error_text();
  EXPECT_EQ(offer->version.text(), "1.1.0");
  EXPECT_EQ(offer->notes, "Fixes");
  EXPECT_EQ(offer->pub_date, "2026-01-02T00:00:00Z");
  const std::string prefix = "The update server's answer is not a valid update: ";
  // The top level must be an object; a JSON array is refused before any field is read.
  EXPECT_EQ(parse_update_offer("[]").error_text(), prefix + "not a JSON object");
  // A required field that is absent is reported by its name.
  EXPECT_EQ(parse_update_offer(R"({"version":"1.1.0","signature":"x"})").error_text(),
            prefix + "`url` is missing or not a text");
  // A bad version reuses parse_semantic_version's text after the shared prefix.
  EXPECT_EQ(
      parse_update_offer(R"({"version":"one","url":"https://d","signature":"x"})").error_text(),
      prefix + "\"one\" is not a semantic version");
  // When notes are present they must be a string; a number is an error rather than being ignored.
  EXPECT_EQ(parse_update_offer(R"({"version":"1.1.0","url":"https://d","signature":"x","notes":1})")
                .error_text(),
            prefix + "`notes` is not a text");
}

// Answers by URL and remembers what was asked.
class FakeHttps final : public HttpsClient {
 public:
  // Records every URL asked for, served or not, under the lock, so calls from the plugin's worker
  // do not race each other. An unknown URL fails with the same shape of text a refused connection
  // gives.
  Result<HttpsResponse> get(const HttpsRequest& request) override {
    std::lock_guard lock(mutex_);
    requested.push_back(request.url);
    auto it = responses.find(request.url);
    if (it == responses.end()) return error("Could not reach " + request.url + ": refused");
    return it->second;
  }
  // Replaces any earlier answer for the URL, which lets a test change what one address returns in
  // mid-test.
  void serve(const std::string& url, unsigned status, const std::string& body) {
    responses[url] = HttpsResponse{status, std::vector<std::uint8_t>(body.begin(), body.end())};
  }
  std::map<std::string, HttpsResponse> responses;
  std::vector<std::string> requested;

 private:
  std::mutex mutex_;
};

// The configured template filled with target linux, arch x86_64 and the current version 1.0.2. It
// is the only URL a check should request.
constexpr std::string_view kEndpoint =
    "https://updates.test/api/desktop-updates/linux/x86_64/1.0.2";
constexpr std::string_view kArtifactUrl = "https://downloads.test/vantrel-1.1.0";

// Each test gets a fresh plugin that talks to FakeHttps, a program file in a temporary folder, and
// configuration naming the endpoint template and signer_'s public key.
class UpdaterPluginTest : public ::testing::Test {
 protected:
  // All members, including signer_ and https_, are set up before this body runs, so the body can
  // already use the signer's key and pass the shared client on.
  UpdaterPluginTest() : context_(context::build_app_context(nullptr)) {
    context_.config.plugins["updater"]["endpoints"] = Json::array(
        {"https://updates.test/api/desktop-updates/{{target}}/{{arch}}/{{current_version}}"});
    context_.config.plugins["updater"]["pubkey"] = signer_.public_base64();
    // The process id keeps concurrent test processes apart; tests in one process reuse the folder,
    // and the destructor removes it each time.
    folder_ = fs::temp_directory_path() / ("vantrel-updater-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    program_ = folder_ / "vantrel";
    std::ofstream(program_) << "old program";
    // A distinct mode, so a later check can show that a replacement keeps the program's
    // permissions.
    fs::permissions(program_, fs::perms(0750));
    UpdaterOptions options;
    options.arch = "x86_64";
    options.client = https_;
    // Points the plugin at the scratch file, so replacement and the permission checks act on it.
    options.program_path = [this]() -> Result<std::string> { return program_.string(); };
    plugin_ = std::make_unique<UpdaterPlugin>(std::move(options));
  }
  // The plugin is destroyed first, so the folder is removed only after it is gone.
  ~UpdaterPluginTest() override {
    plugin_.reset();
    fs::remove_all(folder_);
  }

  // Sends one command as a local call from the main window, expects the plugin to claim it, then
  // blocks until the responder answers.
  Result<Json> call(std::string_view command, const Json& args = Json::object()) {
    Answer answer;
    const context::CallOrigin origin{context::CallOrigin::Kind::kLocal, "", "main", "main", 1};
    EXPECT_TRUE(plugin_->handle(PluginCall{command, args, context_, app_, origin, resources_},
                                answer.responder()));
    return answer.wait();
  }

  // Serves both the check answer at kEndpoint and the artifact at `url`. The signature is passed
  // separately so a test can pair an artifact with a signature that does not match it.
  void offer(const std::string& version, const std::string& url, const std::string& artifact,
             const std::string& signature) {
    https_->serve(std::string(kEndpoint), 200,
                  Json{{"version", version},
                       {"url", url},
                       {"signature", signature},
                       {"notes", "Faster sync"},
                       {"pub_date", "2026-03-01T10:00:00Z"}}
                      .dump());
    https_->serve(url, 200, artifact);
  }

  // The worker runs one job at a time, so once a later call has answered,
  // everything an earlier one did afterwards (a restart) has happened too.
  void settle() { static_cast<void>(call("install", Json{{"rid", 0}})); }

  std::string program_text() const {
    std::ifstream in(program_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Lists every entry of the folder, so a test can see that no temporary or backup file is left
  // beside the program.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename());
    return names;
  }

  SigningKey signer_;
  context::AppContext context_;
  // Shared with the plugin through options.client, so the test can keep serving answers and
  // reading requests.
  std::shared_ptr<FakeHttps> https_ = std::make_shared<FakeHttps>();
  FakeApp app_;
  ResourceTable resources_;
  fs::path folder_;
  fs::path program_;
  std::unique_ptr<UpdaterPlugin> plugin_;
};

// Status 204 means no update: the result is null, and exactly one request went to the filled
// endpoint.
TEST_F(UpdaterPluginTest, NoUpdateWhenTheServerSaysSoOrOffersNothingNewer) {
  https_->serve(std::string(kEndpoint), 204, "");
  EXPECT_EQ(call("check").value(), nullptr);
  EXPECT_EQ(https_->requested, std::vector<std::string>{std::string(kEndpoint)});

  // An equal version, an older one, and a prerelease of the current version (1.0.2-rc.9 < 1.0.2)
  // all yield null; only a strictly newer version is offered.
  for (const std::string version : {"1.0.2", "1.0.1", "1.0.2-rc.9"}) {
    offer(version, std::string(kArtifactUrl), "x", signer_.sign("x"));
    EXPECT_EQ(call("check").value(), nullptr) << version;
  }
}

// The check result renames notes to body and pub_date to date, and adds currentVersion and an
// unsigned rid that later download and install calls name.
TEST_F(UpdaterPluginTest, ANewerVersionIsOfferedWithItsNotes) {
  offer("1.1.0", std::string(kArtifactUrl), "x", signer_.sign("x"));
  auto meta = call("check");
  ASSERT_TRUE(meta) << meta.error_text();
  EXPECT_EQ(meta->at("currentVersion"), "1.0.2");
  EXPECT_EQ(meta->at("version"), "1.1.0");
  EXPECT_EQ(meta->at("body"), "Faster sync");
  EXPECT_EQ(meta->at("date"), "2026-03-01T10:00:00Z");
  EXPECT_TRUE(meta->at("rid").is_number_unsigned());
}

// The artifact URL must be https even though the check answer itself came over https; the error
// names the refused URL.
TEST_F(UpdaterPluginTest, FailsClosedWithoutHttpsOrAUsableKey) {
  offer("1.1.0", "http://downloads.test/vantrel-1.1.0", "x", signer_.sign("x"));
  EXPECT_EQ(call("check").error_text(),
            "Updates are only fetched over https: http://downloads.test/vantrel-1.1.0");

  // Clearing here lets the final assertion prove that neither the http endpoint nor a missing key
  // caused any request.
  https_->requested.clear();
  context_.config.plugins["updater"]["endpoints"] =
      Json::array({"http://updates.test/{{target}}/{{arch}}/{{current_version}}"});
  // The error shows the filled URL, so placeholders are substituted before the scheme is checked.
  EXPECT_EQ(call("check").error_text(),
            "Updates are only fetched over https: http://updates.test/linux/x86_64/1.0.2");

  context_.config.plugins["updater"]["endpoints"] = Json::array({std::string(kEndpoint)});
  // Both an empty key and a placeholder word fail with kNoKeyText before anything is fetched.
  for (const std::string key : {"", "PLACEHOLDER"}) {
    context_.config.plugins["updater"]["pubkey"] = key;
    EXPECT_EQ(call("check").error_text(), kNoKeyText);
  }
  EXPECT_TRUE(https_->requested.empty());
}

// A status other than 200 or 204 is reported with its number. Once the responses are cleared, the
// fake's refusal text is passed through unchanged.
TEST_F(UpdaterPluginTest, ServerFailuresAreReported) {
  https_->serve(std::string(kEndpoint), 500, "oops");
  EXPECT_EQ(call("check").error_text(), "The update server answered with status 500");
  https_->responses.clear();
  EXPECT_EQ(call("check").error_text(), "Could not reach " + std::string(kEndpoint) + ": refused");
}

// download_and_install answers null, and settle waits for the restart queued after it.
TEST_F(UpdaterPluginTest, ASignedUpdateReplacesTheProgramAndRestarts) {
  const std::string artifact = "new program 1.1.0";
  offer("1.1.0", std::string(kArtifactUrl), artifact, signer_.sign(artifact));
  auto meta = call("check");
  ASSERT_TRUE(meta);
  EXPECT_EQ(call("download_and_install", Json{{"rid", meta->at("rid")}}).value(), nullptr);
  settle();
  EXPECT_EQ(program_text(), artifact);
  // Masking drops the file-type bits and compares only the mode, which must still be 0750 after
  // the replacement.
  EXPECT_EQ(fs::status(program_).permissions() & fs::perms::mask, fs::perms(0750));
  // Only the program remains, so no temporary file outlives a successful install.
  EXPECT_EQ(folder_names(), std::vector<std::string>{"vantrel"});
  EXPECT_EQ(app_.restarts(), 1);
}

// Install before download is refused. A download on its own leaves the program and the restart
// count untouched; a later install replaces the program and restarts once.
TEST_F(UpdaterPluginTest, DownloadThenInstallInTwoSteps) {
  const std::string artifact = "new program 1.2.0";
  offer("1.2.0", std::string(kArtifactUrl), artifact, signer_.sign(artifact));
  const Json rid = call("check")->at("rid");
  EXPECT_EQ(call("install", Json{{"rid", rid}}).error_text(),
            "The update has not been downloaded yet");
  EXPECT_EQ(call("download", Json{{"rid", rid}}).value(), nullptr);
  settle();
  EXPECT_EQ(program_text(), "old program");
  EXPECT_EQ(app_.restarts(), 0);
  EXPECT_EQ(call("install", Json{{"rid", rid}}).value(), nullptr);
  settle();
  EXPECT_EQ(program_text(), artifact);
  EXPECT_EQ(app_.restarts(), 1);
  // 999 was never handed out by check, so the rid lookup fails.
  EXPECT_EQ(call("install", Json{{"rid", 999}}).error_text(), "resource id 999 is invalid");
}

// Both a changed artifact and a foreign signature are refused with the same text. The refused
// bytes are not kept, because a following install still reports that nothing was downloaded.
TEST_F(UpdaterPluginTest, ATamperedOrForeignArtifactIsRefusedAndNothingIsReplaced) {
  const SigningKey stranger;
  const std::string artifact = "new program 1.1.0";
  struct Case {
    std::string served;
    std::string signature;
  };
  for (const auto& [served, signature] : std::vector<Case>{
           {"evil program 1.1.0", signer_.sign(artifact)}, {artifact, stranger.sign(artifact)}}) {
    offer("1.1.0", std::string(kArtifactUrl), served, signature);
    const Json rid = call("check")->at("rid");
    EXPECT_EQ(call("download_and_install", Json{{"rid", rid}}).error_text(), kBadSignatureText);
    EXPECT_EQ(call("install", Json{{"rid", rid}}).error_text(),
              "The update has not been downloaded yet");
  }
  // Waits for anything the refused calls may have queued before the file, the folder and the
  // restart count are inspected.
  settle();
  EXPECT_EQ(program_text(), "old program");
  EXPECT_EQ(folder_names(), std::vector<std::string>{"vantrel"});
  EXPECT_EQ(app_.restarts(), 0);
}

// The check succeeds, then the artifact address starts answering 404.
TEST_F(UpdaterPluginTest, AFailedDownloadIsAFailure) {
  offer("1.1.0", std::string(kArtifactUrl), "x", signer_.sign("x"));
  const Json rid = call("check")->at("rid");
  // Overrides the artifact served by offer, so only the download step fails.
  https_->serve(std::string(kArtifactUrl), 404, "");
  EXPECT_EQ(call("download_and_install", Json{{"rid", rid}}).error_text(),
            "Could not download the update: the server answered with status 404");
  settle();
  EXPECT_EQ(program_text(), "old program");
  EXPECT_EQ(app_.restarts(), 0);
}

// Replacing a missing file fails at the reading step with the system's error text, and the folder
// stays empty, so no temporary file is left behind.
TEST(ProgramFile, AFailedReplacementLeavesNothingBehind) {
  const fs::path folder =
      fs::temp_directory_path() / ("vantrel-replace-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string missing = (folder / "absent").string();
  EXPECT_EQ(replace_file_atomically(missing, bytes_of("x")).error_text(),
            "Could not install the update (reading the program file): No such file or directory");
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vantrel::framework

// The updater against a real TLS server on loopback, with a test authority
// made for the run: certificates are verified, only https is followed, and a
// signed artifact (only a signed one) replaces a copy of a program.
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "context/app_context.h"
#include "fake_app.h"
#include "framework/plugins/https_client.h"
#include "framework/plugins/update_logic.h"
#include "framework/plugins/updater_plugin.h"
#include "support/glib_loop_thread.h"

namespace vantrel::framework {
namespace {

using testing::Answer;
using testing::FakeApp;
namespace fs = std::filesystem;

// One canned answer for a path: a status, a body, and a Location header that is set only for
// redirects.
struct Route {
  unsigned status = 200;
  std::string body;
  std::string location;  // for redirects
};

Route answer_with(std::string body) { return Route{200, std::move(body), ""}; }
Route redirect_to(std::string location) { return Route{302, "", std::move(location)}; }
Route no_content() { return Route{204, "", ""}; }

// Only the URL is set; every other request field keeps its default.
HttpsRequest request_for(std::string url) {
  HttpsRequest request;
  request.url = std::move(url);
  return request;
}

// An HTTPS server on 127.0.0.1 with its own thread and main context.
class TlsServer {
 public:
  // Starts the server on its loop thread and blocks until that thread reports either the origin or
  // an error. Each path sets the promise exactly once, so the `get` below always returns. After
  // the promise is set the lambda touches only members, since `started`, `cert` and `key` may be
  // gone once the constructor returns.
  TlsServer(const fs::path& cert, const fs::path& key) {
    std::promise<std::string> started;
    auto base = started.get_future();
    loop_thread_.start([&, this] {
      GError* err = nullptr;
      GTlsCertificate* certificate =
          g_tls_certificate_new_from_files(cert.c_str(), key.c_str(), &err);
      if (certificate == nullptr) {
        started.set_value(std::string("certificate: ") + err->message);
        g_error_free(err);
        return;
      }
      // The server keeps its own reference to the certificate, so the local one is released at
      // once.
      server_ = soup_server_new("tls-certificate", certificate, nullptr);
      g_object_unref(certificate);
      // A null path registers one handler for every request path.
      soup_server_add_handler(server_, nullptr, &TlsServer::on_request, this, nullptr);
      // Port 0 lets the system pick a free port; IPv4 only makes the listening URI name 127.0.0.1.
      if (!soup_server_listen_local(server_, 0,
                                    static_cast<SoupServerListenOptions>(
                                        SOUP_SERVER_LISTEN_HTTPS | SOUP_SERVER_LISTEN_IPV4_ONLY),
                                    &err)) {
        started.set_value(std::string("listen: ") + err->message);
        g_error_free(err);
      } else {
        // Reads the chosen port from the first listening URI, then frees the list and the URIs in
        // it.
        GSList* uris = soup_server_get_uris(server_);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        started.set_value("https://127.0.0.1:" + std::to_string(port_));
        // Blocks until loop_thread_ stops the loop when the server is destroyed.
        loop_thread_.run();
      }
      // Runs after the loop ends or after listening failed, so the server is released on the
      // thread that created it.
      g_object_unref(server_);
    });
    origin_ = base.get();
  }
  // "https://127.0.0.1:<port>", or what went wrong.
  const std::string& origin() const { return origin_; }
  int port() const { return port_; }

  // Locks because on_request reads routes_ on the loop thread.
  void serve(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
  }

 private:
  // Looks up the exact request path. An unknown path gets 404 with no body, and a Location header
  // is added only when the route has one. The body is copied into the response except for 204,
  // which carries no content.
  static void on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                         gpointer self_ptr) {
    auto* self = static_cast<TlsServer*>(self_ptr);
    std::lock_guard lock(self->mutex_);
    auto it = self->routes_.find(path);
    if (it == self->routes_.end()) {
      soup_server_message_set_status(message, 404, nullptr);
      return;
    }
    const Route& route = it->second;
    soup_server_message_set_status(message, route.status, nullptr);
    if (!route.location.empty()) {
      soup_message_headers_append(soup_server_message_get_response_headers(message), "Location",
                                  route.location.c_str());
    }
    if (route.status != 204) {
      soup_server_message_set_response(message, "application/octet-stream", SOUP_MEMORY_COPY,
                                       route.body.data(), route.body.size());
    }
  }

  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::string origin_;
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  // Last: the loop stops before the members it serves go.
  vantrel::testing::GLibLoopThread loop_thread_;
};

// A certificate authority and server certificate are made once for the whole suite; each test gets
// a fresh server on a new port.
class UpdaterTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = fs::temp_directory_path() / ("vantrel-tls-" + std::to_string(::getpid()));
    // VANTREL_MAKE_TEST_TLS names a shell script that is given the tls folder and writes ca.pem,
    // server.pem and server.key there. The single quotes keep paths with spaces intact.
    const std::string command =
        std::string("sh '") + VANTREL_MAKE_TEST_TLS + "' '" + (folder_ / "tls").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Initialises libsodium before the end-to-end fixture generates key pairs.
    ASSERT_GE(sodium_init(), 0);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  // Built from the suite's files; if startup fails, origin() carries the error instead of a URL.
  UpdaterTlsTest() : server_(folder_ / "tls" / "server.pem", folder_ / "tls" / "server.key") {}

  static std::string ca_file() { return (folder_ / "tls" / "ca.pem").string(); }

  static fs::path folder_;
  TlsServer server_;
};
// Static, so the suite setup, every test and the suite teardown share one folder.
fs::path UpdaterTlsTest::folder_;

std::string text_of(const HttpsResponse& response) {
  return std::string(response.body.begin(), response.body.end());
}

// A client trusting only the test authority succeeds. One using the system authorities fails to
// connect, and one asking for the server under another name fails on the certificate.
TEST_F(UpdaterTlsTest, FetchesOnlyFromAServerItCanVerify) {
  // Stops early and prints the startup error when the server could not start.
  ASSERT_TRUE(server_.origin().starts_with("https://")) << server_.origin();
  server_.serve("/artifact", answer_with("payload"));
  const std::string url = server_.origin() + "/artifact";

  auto trusted = make_https_client(ca_file())->get(request_for(url));
  ASSERT_TRUE(trusted) << trusted.error_text();
  EXPECT_EQ(trusted->status, 200u);
  EXPECT_EQ(text_of(*trusted), "payload");

  // The system's authorities do not know the test authority.
  auto untrusted = make_https_client(std::nullopt)->get(request_for(url));
  ASSERT_FALSE(untrusted);
  EXPECT_TRUE(untrusted.error_text().starts_with("Could not reach " + url + ": "))
      << untrusted.error_text();

  // Nor is the certificate accepted for a name it was not made for.
  const std::string by_name = "https://localhost:" + std::to_string(server_.port()) + "/artifact";
  auto wrong_name = make_https_client(ca_file())->get(request_for(by_name));
  ASSERT_FALSE(wrong_name);
  EXPECT_NE(wrong_name.error_text().find("certificate"), std::string::npos)
      << wrong_name.error_text();
}

// A relative redirect is followed within https. A redirect to http, and a direct http URL, both
// get the https rule's text rather than a connection error.
TEST_F(UpdaterTlsTest, FollowsRedirectsOnlyToHttps) {
  server_.serve("/artifact", answer_with("payload"));
  server_.serve("/moved", redirect_to("/artifact"));
  // The same port over plain http; it is refused by its scheme.
  const std::string plain = "http://127.0.0.1:" + std::to_string(server_.port()) + "/artifact";
  server_.serve("/downgrade", redirect_to(plain));
  auto client = make_https_client(ca_file());

  auto moved = client->get(request_for(server_.origin() + "/moved"));
  ASSERT_TRUE(moved) << moved.error_text();
  EXPECT_EQ(text_of(*moved), "payload");
  EXPECT_EQ(client->get(request_for(server_.origin() + "/downgrade")).error_text(),
            "Updates are only fetched over https: " + plain);
  EXPECT_EQ(client->get(request_for(plain)).error_text(),
            "Updates are only fetched over https: " + plain);
}

// Runs the real plugin with its own client trusting the test authority, a fresh key pair for each
// test, and a file standing in for the program.
class UpdaterEndToEnd : public UpdaterTlsTest {
 protected:
  UpdaterEndToEnd() : context_(context::build_app_context(nullptr)) {
    // libsodium was initialised in SetUpTestSuite, before this runs.
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
    context_.config.plugins["updater"]["endpoints"] = Json::array(
        {server_.origin() + "/api/desktop-updates/{{target}}/{{arch}}/{{current_version}}"});
    context_.config.plugins["updater"]["pubkey"] = base64(public_key_);
    program_ = folder_ / "program-copy";
    std::ofstream(program_) << "old program";
    UpdaterOptions options;
    options.arch = "x86_64";
    // The plugin gets a CA file rather than a client, so it builds its own HTTPS client and checks
    // certificates itself.
    options.trusted_ca_file = ca_file();
    options.program_path = [this]() -> Result<std::string> { return program_.string(); };
    plugin_ = std::make_unique<UpdaterPlugin>(std::move(options));
  }
  // The plugin goes before the context, app and resource table it was called with, and before the
  // base fixture's server.
  ~UpdaterEndToEnd() override { plugin_.reset(); }

  // `pop_back` drops the NUL that sodium_bin2base64 writes at the end of the sized buffer.
  static std::string base64(std::span<const std::uint8_t> bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
  }
  std::string sign(const std::string& text) {
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                         secret_key_.data());
    return base64(signature);
  }

  // Unlike the unit fixture, whether handle claims the command is not checked; only the answer is.
  Result<Json> call(std::string_view command, const Json& args = Json::object()) {
    Answer answer;
    const context::CallOrigin origin{context::CallOrigin::Kind::kLocal, "", "main", "main", 1};
    plugin_->handle(PluginCall{command, args, context_, app_, origin, resources_},
                    answer.responder());
    return answer.wait();
  }

  std::string program_text() const {
    std::ifstream in(program_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The check answer names an artifact on the same server and carries no pub_date.
  void offer(const std::string& served, const std::string& signature) {
    server_.serve(kCheckPath, answer_with(Json{
                                  {"version", "1.1.0"},
                                  {"url", server_.origin() + "/vantrel-1.1.0"},
                                  {"signature", signature},
                                  {"notes",
                                   "New"}}.dump()));
    server_.serve("/vantrel-1.1.0", answer_with(served));
  }

  static constexpr const char* kCheckPath = "/api/desktop-updates/linux/x86_64/1.0.2";
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key_{};
  context::AppContext context_;
  FakeApp app_;
  ResourceTable resources_;
  fs::path program_;
  std::unique_ptr<UpdaterPlugin> plugin_;
};

// Status 204 gives null. The signed artifact has replaced the file by the time
// download_and_install answers, so no settling is needed before reading it.
TEST_F(UpdaterEndToEnd, NoUpdateThenASignedUpdateIsInstalled) {
  server_.serve(kCheckPath, no_content());
  EXPECT_EQ(call("check").value(), nullptr);

  offer("program 1.1.0", sign("program 1.1.0"));
  auto meta = call("check");
  ASSERT_TRUE(meta) << meta.error_text();
  EXPECT_EQ(meta->at("version"), "1.1.0");
  EXPECT_EQ(call("download_and_install", Json{{"rid", meta->at("rid")}}).value(), nullptr);
  EXPECT_EQ(program_text(), "program 1.1.0");
}

// Bytes appended after the signed text make the signature fail; the file keeps its old content and
// no restart happens.
TEST_F(UpdaterEndToEnd, ATamperedArtifactIsRefusedAndNothingIsReplaced) {
  offer("program 1.1.0 with something added", sign("program 1.1.0"));
  auto meta = call("check");
  ASSERT_TRUE(meta) << meta.error_text();
  EXPECT_EQ(call("download_and_install", Json{{"rid", meta->at("rid")}}).error_text(),
            kBadSignatureText);
  EXPECT_EQ(program_text(), "old program");
  EXPECT_EQ(app_.restarts(), 0);
}

}  // namespace
}  // namespace vantrel::framework

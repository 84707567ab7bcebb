/*
 * Implements HttpsClient::get on libsoup's synchronous API. Each call builds a fresh session from
 * the request's timeout and user agent, and from the optional trusted-CA file that replaces the
 * system store. It then follows redirects by hand, checking every URL with is_https_url before it
 * is requested. A response that is not a redirect is returned with its status, whatever it is, and
 * its whole body. Transport failures, unusable redirects and too many hops become errors.
 */
#include "framework/plugins/https_client.h"

#include <libsoup/soup.h>

#include "framework/gobject_ptr.h"
#include "framework/plugins/update_logic.h"

namespace vantrel::framework {
namespace {

// A chain of redirects longer than this is a loop or a misconfiguration.
constexpr int kMaxRedirects = 5;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e != nullptr) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
  void operator()(GBytes* b) const {
    if (b != nullptr) g_bytes_unref(b);
  }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

class SoupHttpsClient final : public HttpsClient {
 public:
  explicit SoupHttpsClient(std::optional<std::string> trusted_ca_file)
      : trusted_ca_file_(std::move(trusted_ca_file)) {}

  Result<HttpsResponse> get(const HttpsRequest& request) override {
    // A session per request: a SoupSession belongs to the thread that made it,
    // and update checks are rare.
    GObjectPtr<SoupSession> session(soup_session_new());
    // One value serves as both the I/O timeout and the idle timeout; 30 seconds gives 30 for each.
    soup_session_set_timeout(session.get(), static_cast<guint>(request.timeout.count()));
    soup_session_set_idle_timeout(session.get(), static_cast<guint>(request.timeout.count()));
    if (!request.user_agent.empty()) {
      soup_session_set_user_agent(session.get(), request.user_agent.c_str());
    }
    // The file's authorities replace, not extend, the system store for this session only.
    if (trusted_ca_file_) {
      GError* raw = nullptr;
      GObjectPtr<GTlsDatabase> database(g_tls_file_database_new(trusted_ca_file_->c_str(), &raw));
      GErrorPtr failure(raw);
      if (!database) {
        return error("Could not load the trusted certificates: " + std::string(failure->message));
      }
      soup_session_set_tls_database(session.get(), database.get());
    }

    std::string url = request.url;
    // hop 0 is the requested URL, so up to kMaxRedirects redirects are followed. With 5, the sixth
    // request that is again a redirect ends the loop with "Too many redirects".
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
      // Checked on every hop, the first included, so a plain-http request fails before anything is
      // sent.
      if (!is_https_url(url)) return error(not_https_text(url));
      // soup_message_new returns null when the text cannot be parsed as a URI.
      GObjectPtr<SoupMessage> message(soup_message_new(SOUP_METHOD_GET, url.c_str()));
      if (!message) return error("Not a valid URL: " + url);
      // Redirects are followed here, so that every hop is held to https.
      soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
      if (!request.accept.empty()) {
        soup_message_headers_replace(soup_message_get_request_headers(message.get()), "Accept",
                                     request.accept.c_str());
      }
      GError* raw = nullptr;
      // Reads the whole body into memory for any status, redirects included.
      GBytesPtr body(soup_session_send_and_read(session.get(), message.get(), nullptr, &raw));
      GErrorPtr failure(raw);
      if (!body) return error("Could not reach " + url + ": " + std::string(failure->message));
      const unsigned status = soup_message_get_status(message.get());
      if (SOUP_STATUS_IS_REDIRECTION(status)) {
        const char* location = soup_message_headers_get_one(
            soup_message_get_response_headers(message.get()), "Location");
        if (location == nullptr) return error("The server at " + url + " redirected nowhere");
        // Borrowed from the message, so it is not unreffed here.
        GUri* base = soup_message_get_uri(message.get());
        GError* join_raw = nullptr;
        GUri* next = g_uri_parse_relative(base, location,
                                          static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &join_raw);
        GErrorPtr join_failure(join_raw);
        if (next == nullptr) return error("The server at " + url + " redirected to a bad URL");
        char* text = g_uri_to_string(next);
        url = text;
        g_free(text);
        g_uri_unref(next);
        continue;
      }
      gsize size = 0;
      const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(body.get(), &size));
      HttpsResponse response;
      response.status = status;
      // The bytes are copied out, so the response stays valid after body is freed on return.
      response.body.assign(data, data + size);
      return response;
    }
    return error("Too many redirects from " + request.url);
  }

 private:
  // nullopt means the system's trusted authorities.
  std::optional<std::string> trusted_ca_file_;
};

}  // namespace

std::unique_ptr<HttpsClient> make_https_client(std::optional<std::string> trusted_ca_file) {
  return std::make_unique<SoupHttpsClient>(std::move(trusted_ca_file));
}

}  // namespace vantrel::framework

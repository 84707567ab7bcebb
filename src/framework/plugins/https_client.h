// GET over https with the server's certificate verified, for the updater.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"

namespace vantrel::framework {

struct HttpsRequest {
  std::string url;
  std::string user_agent;
  std::string accept;
  // Idle time-out of the connection, not a limit on the whole transfer.
  std::chrono::seconds timeout{30};
};

struct HttpsResponse {
  unsigned status = 0;
  std::vector<std::uint8_t> body;
};

class HttpsClient {
 public:
  virtual ~HttpsClient() = default;
  // Follows redirects only to https URLs. Blocks: call it off the UI thread.
  virtual Result<HttpsResponse> get(const HttpsRequest& request) = 0;
};

// libsoup over GIO's TLS. The server's certificate must chain to the system's
// trusted authorities, or, when `trusted_ca_file` is given, to the
// authorities in that PEM file instead (test builds only).
std::unique_ptr<HttpsClient> make_https_client(std::optional<std::string> trusted_ca_file);

}  // namespace vantrel::framework

// Writing printer-ready bytes to a network printer's raw TCP port (9100 and
// the like): connect, send everything, close.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

#include "lib/result.h"

namespace vantrel::platform {

class RawTcpTransport {
 public:
  virtual ~RawTcpTransport() = default;
  // Sends `job` to host:port. `host` must be a literal address (IPv4 dotted
  // decimal, or IPv6 in square brackets); no name is looked up. Failures:
  //   "Invalid host/port: invalid socket address syntax"
  //   "TCP connect failed: {system text}"
  //   the system text alone when the send time-out cannot be set
  //   "TCP write failed: {system text}"
  virtual Status send_job(std::string_view host, std::uint16_t port,
                          std::span<const std::uint8_t> job) const = 0;
};

struct TcpTimeouts {
  std::chrono::milliseconds connect{15'000};
  // Applies to each send, and bounds the wait for the printer to acknowledge
  // the last bytes before the socket is closed.
  std::chrono::milliseconds send{15'000};
};

// POSIX sockets: a non-blocking connect bounded by poll, then a blocking
// socket with SO_SNDTIMEO; sends never raise SIGPIPE.
class PosixRawTcpTransport final : public RawTcpTransport {
 public:
  explicit PosixRawTcpTransport(TcpTimeouts timeouts = {}) : timeouts_(timeouts) {}
  Status send_job(std::string_view host, std::uint16_t port,
                  std::span<const std::uint8_t> job) const override;

 private:
  TcpTimeouts timeouts_;
};

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// Parses "{ip}:{port}" or "[{ipv6}]:{port}" (an optional numeric "%scope"
// inside the brackets). Anything else, host names included, is refused with
// "invalid socket address syntax".
Result<SocketAddress> parse_socket_address(std::string_view text);

}  // namespace vantrel::platform

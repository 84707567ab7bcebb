// Writing printer-ready bytes to a network printer's raw TCP port (9100 and
// the like): connect, send everything, wait for the printer to take it, close.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "lib/result.h"

namespace vantrel::platform {

class RawTcpTransport {
 public:
  virtual ~RawTcpTransport() = default;
  // Sends `job` to host:port and answers success only once the printer has
  // taken the whole job: every byte acknowledged and the connection closed by
  // the printer after our end of data. `host` must be a literal address (IPv4
  // dotted decimal, or IPv6 in square brackets); no name is looked up.
  // Failures:
  //   "Invalid host/port: invalid socket address syntax"
  //   "TCP connect failed: {system text}"
  //   "TCP write failed: {system text}" (a send fails, or the printer resets
  //     the connection)
  //   "TCP write failed: the printer did not take the whole job in time"
  //     (bytes still unsent, or not yet taken, when the deadline passes)
  //   "TCP write failed: the printer closed the connection before taking the
  //     whole job"
  virtual Status send_job(std::string_view host, std::uint16_t port,
                          std::span<const std::uint8_t> job) const = 0;
};

inline constexpr std::string_view kJobNotTakenInTime =
    "the printer did not take the whole job in time";
inline constexpr std::string_view kJobClosedEarly =
    "the printer closed the connection before taking the whole job";

struct TcpTimeouts {
  std::chrono::milliseconds connect{15'000};
  // A job's send deadline, counted from the moment it is connected, covers
  // every send and the wait for the printer to take the last bytes: `send`,
  // plus `send_per_64kib` for every 64 KiB of the job or part of it. With the
  // defaults, 15 s + 1 s per 64 KiB: a slow thermal printer takes raster at
  // about 60 KB/s (a 576-dot head at 100 mm/s), so a working printer finishes
  // in time, while a stalled one holds a receipt-sized job for 15 s and a
  // 1 MiB job for 31 s, not minutes.
  std::chrono::milliseconds send{15'000};
  std::chrono::milliseconds send_per_64kib{1'000};
};

// The send deadline of a job of `job_size` bytes under `timeouts`.
std::chrono::milliseconds job_send_limit(const TcpTimeouts& timeouts, std::size_t job_size);

// POSIX sockets, non-blocking throughout: connect and every later wait are
// bounded by poll against the deadlines; sends never raise SIGPIPE. A job that
// fails is aborted with a reset, so that a printer that recovers later does
// not print the rest of a job already reported as failed.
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

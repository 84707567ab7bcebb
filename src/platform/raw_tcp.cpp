#include "platform/raw_tcp.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>

namespace vantrel::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kAddressSyntax = "invalid socket address syntax";

std::string system_text(int errno_value) { return std::system_category().message(errno_value); }

class SocketFd {
 public:
  explicit SocketFd(int fd) : fd_(fd) {}
  SocketFd(const SocketFd&) = delete;
  SocketFd& operator=(const SocketFd&) = delete;
  ~SocketFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Makes the close discard whatever the system still holds for the printer
  // and reset the connection, instead of delivering it in the background.
  void abort_on_close() const {
    const linger reset{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }

 private:
  int fd_;
};

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Decimal without sign; at most `max_value`.
bool parse_decimal(std::string_view text, std::uint64_t max_value, std::uint64_t& value) {
  if (!all_digits(text) || text.size() > 10) return false;
  value = 0;
  for (const char c : text) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value <= max_value;
}

// Rounded up, so that a poll that times out has really reached the deadline.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), INT_MAX));
}

Status write_failed(std::string_view detail) {
  return error("TCP write failed: " + std::string(detail));
}

// Connects without blocking longer than `limit`; the socket stays
// non-blocking, as every later wait is a poll against the job's deadline.
Status connect_within(int fd, const SocketAddress& address, std::chrono::milliseconds limit) {
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) {
    return ok_status();
  }
  if (errno != EINPROGRESS && errno != EINTR) return error(system_text(errno));
  const Clock::time_point deadline = Clock::now() + limit;
  pollfd waiting{fd, POLLOUT, 0};
  for (;;) {
    const int ready = ::poll(&waiting, 1, remaining_ms(deadline));
    if (ready > 0) break;
    if (ready == 0) return error(system_text(ETIMEDOUT));
    if (errno != EINTR) return error(system_text(errno));
  }
  int socket_error = 0;
  socklen_t size = sizeof socket_error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &socket_error, &size) != 0) {
    return error(system_text(errno));
  }
  if (socket_error != 0) return error(system_text(socket_error));
  return ok_status();
}

// One job on a connected non-blocking socket, under one deadline.
//
// The printer has taken the job when it closes its side of the connection
// after our end of data, with every byte and the end of data acknowledged
// (the send queue, unsent and unacknowledged bytes together, is empty when its
// close arrives). An acknowledgement alone proves little: the printer's system
// acknowledges bytes into its receive buffer whether or not the printer ever
// reads them. A close that arrives while anything is still queued came before
// the printer could have read to the end. Whatever the printer says meanwhile
// (status bytes) is read and dropped, so that it never blocks on us and our
// final close does not turn into a reset.
class JobDelivery {
 public:
  JobDelivery(int fd, Clock::time_point deadline) : fd_(fd), deadline_(deadline) {}

  Status run(std::span<const std::uint8_t> job) {
    if (auto sent = send_all(job); !sent) return sent;
    return await_taken();
  }

 private:
  Status send_all(std::span<const std::uint8_t> job) {
    std::size_t sent = 0;
    while (sent < job.size()) {
      const ssize_t n = ::send(fd_, job.data() + sent, job.size() - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n == 0) return write_failed("failed to write whole buffer");
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return write_failed(system_text(errno));
      // The system's buffers are full: wait for room, reading meanwhile.
      if (Clock::now() >= deadline_) return write_failed(kJobNotTakenInTime);
      pollfd waiting{fd_, POLLOUT | POLLIN, 0};
      const int ready = ::poll(&waiting, 1, remaining_ms(deadline_));
      if (ready == 0) return write_failed(kJobNotTakenInTime);
      if (ready < 0 && errno != EINTR) return write_failed(system_text(errno));
      if (ready > 0 && (waiting.revents & POLLIN) != 0) {
        // Bytes are still unsent, so a close now is always too early.
        if (auto read = drain(); !read || printer_closed_) return closed_early(read);
      }
      // An error or hang-up is reported by the next send.
    }
    return ok_status();
  }

  Status await_taken() {
    if (::shutdown(fd_, SHUT_WR) != 0) return write_failed(system_text(pending_error(errno)));
    for (;;) {
      if (Clock::now() >= deadline_) return write_failed(kJobNotTakenInTime);
      pollfd waiting{fd_, POLLIN, 0};
      const int ready = ::poll(&waiting, 1, remaining_ms(deadline_));
      if (ready < 0 && errno != EINTR) return write_failed(system_text(errno));
      if (ready <= 0) continue;
      if (auto read = drain(); !read) return read;
      if (!printer_closed_) continue;
      int queued = 0;  // unsent and unacknowledged, our end of data included
      if (::ioctl(fd_, SIOCOUTQ, &queued) != 0) return write_failed(system_text(errno));
      return queued == 0 ? ok_status() : write_failed(kJobClosedEarly);
    }
  }

  Status closed_early(const Status& read) const {
    return read ? write_failed(kJobClosedEarly) : read;
  }

  // Reads and drops what the printer has sent, noting its close. A bounded
  // number of reads, so a printer that never stops talking cannot keep us
  // past the deadline.
  Status drain() {
    char discard[16384];
    for (int reads = 0; reads < 64; ++reads) {
      const ssize_t n = ::recv(fd_, discard, sizeof discard, MSG_DONTWAIT);
      if (n > 0) continue;
      if (n == 0) {
        printer_closed_ = true;
        break;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return write_failed(system_text(errno));
    }
    return ok_status();
  }

  // The socket's pending error (a reset, mostly), or `otherwise` when none.
  int pending_error(int otherwise) const {
    int socket_error = 0;
    socklen_t size = sizeof socket_error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &socket_error, &size) != 0) return otherwise;
    return socket_error != 0 ? socket_error : otherwise;
  }

  int fd_;
  Clock::time_point deadline_;
  bool printer_closed_ = false;
};

}  // namespace

Result<SocketAddress> parse_socket_address(std::string_view text) {
  SocketAddress address;
  // The address parsers read C strings; a NUL would hide the rest of the text.
  if (text.find('\0') != std::string_view::npos) return error(std::string(kAddressSyntax));
  std::string_view port_text;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return error(std::string(kAddressSyntax));
    }
    std::string_view inside = text.substr(1, close - 1);
    port_text = text.substr(close + 2);
    std::uint64_t scope = 0;
    if (const std::size_t percent = inside.find('%'); percent != std::string_view::npos) {
      if (!parse_decimal(inside.substr(percent + 1), 0xFFFFFFFFu, scope)) {
        return error(std::string(kAddressSyntax));
      }
      inside = inside.substr(0, percent);
    }
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address.storage);
    v6.sin6_family = AF_INET6;
    v6.sin6_scope_id = static_cast<std::uint32_t>(scope);
    if (::inet_pton(AF_INET6, std::string(inside).c_str(), &v6.sin6_addr) != 1) {
      return error(std::string(kAddressSyntax));
    }
    address.length = sizeof(sockaddr_in6);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return error(std::string(kAddressSyntax));
    port_text = text.substr(colon + 1);
    auto& v4 = reinterpret_cast<sockaddr_in&>(address.storage);
    v4.sin_family = AF_INET;
    // inet_pton takes only four dotted decimal parts without leading zeros;
    // inet_aton would also take "127.1" or hex forms.
    if (::inet_pton(AF_INET, std::string(text.substr(0, colon)).c_str(), &v4.sin_addr) != 1) {
      return error(std::string(kAddressSyntax));
    }
    address.length = sizeof(sockaddr_in);
  }
  std::uint64_t port = 0;
  if (!parse_decimal(port_text, 65535, port)) return error(std::string(kAddressSyntax));
  const auto network_port = htons(static_cast<std::uint16_t>(port));
  if (address.storage.ss_family == AF_INET6) {
    reinterpret_cast<sockaddr_in6&>(address.storage).sin6_port = network_port;
  } else {
    reinterpret_cast<sockaddr_in&>(address.storage).sin_port = network_port;
  }
  return address;
}

std::chrono::milliseconds job_send_limit(const TcpTimeouts& timeouts, std::size_t job_size) {
  constexpr std::size_t kStep = 64 * 1024;
  const auto steps = static_cast<std::chrono::milliseconds::rep>(job_size / kStep +
                                                                 (job_size % kStep != 0 ? 1 : 0));
  return timeouts.send + timeouts.send_per_64kib * steps;
}

Status PosixRawTcpTransport::send_job(std::string_view host, std::uint16_t port,
                                      std::span<const std::uint8_t> job) const {
  auto address = parse_socket_address(std::string(host) + ":" + std::to_string(port));
  if (!address) return error("Invalid host/port: " + address.error_text());

  SocketFd socket_fd(
      ::socket(address->storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket_fd.get() < 0) return error("TCP connect failed: " + system_text(errno));
  auto connected = connect_within(socket_fd.get(), *address, timeouts_.connect);
  if (!connected) return error("TCP connect failed: " + connected.error_text());

  JobDelivery delivery(socket_fd.get(), Clock::now() + job_send_limit(timeouts_, job.size()));
  auto delivered = delivery.run(job);
  if (!delivered) socket_fd.abort_on_close();
  return delivered;
}

}  // namespace vantrel::platform

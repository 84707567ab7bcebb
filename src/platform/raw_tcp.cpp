#include "platform/raw_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Connects without blocking longer than `limit`; the socket is left in
// blocking mode so that SO_SNDTIMEO governs the sends.
Status connect_within(int fd, const SocketAddress& address, std::chrono::milliseconds limit) {
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0) {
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
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return error(system_text(errno));
  }
  return ok_status();
}

Status send_all(int fd, std::span<const std::uint8_t> job) {
  std::size_t sent = 0;
  while (sent < job.size()) {
    const ssize_t n = ::send(fd, job.data() + sent, job.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return error("failed to write whole buffer");
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // On a blocking socket this is SO_SNDTIMEO expiring: the printer has
      // stopped taking bytes. Say so rather than "try again".
      return error(system_text(ETIMEDOUT));
    } else {
      return error(system_text(errno));
    }
  }
  return ok_status();
}

// Ends the connection without losing bytes already handed to the system. A
// plain close() of a socket that still holds unread bytes from the printer
// (status replies) makes the kernel reset the connection and drop whatever
// it had not sent yet. So: send FIN after the data, then, until the printer
// has acknowledged everything or `limit` has passed, read and discard what it
// sends. Nothing here turns a finished send into a failure.
void finish_sending(int fd, std::chrono::milliseconds limit) {
  if (::shutdown(fd, SHUT_WR) != 0) return;
  const Clock::time_point deadline = Clock::now() + limit;
  bool printer_finished = false;
  for (;;) {
    int unacknowledged = 0;
    if (::ioctl(fd, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0) return;
    const int wait_ms = std::min(remaining_ms(deadline), 10);
    if (wait_ms == 0) return;
    if (printer_finished) {
      // Nothing more to read; only the acknowledgements are awaited.
      ::poll(nullptr, 0, wait_ms);
      continue;
    }
    pollfd readable{fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, wait_ms);
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) continue;
    if ((readable.revents & (POLLERR | POLLNVAL)) != 0) return;
    char discard[4096];
    const ssize_t n = ::recv(fd, discard, sizeof discard, MSG_DONTWAIT);
    if (n == 0) printer_finished = true;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;
  }
}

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

Status PosixRawTcpTransport::send_job(std::string_view host, std::uint16_t port,
                                      std::span<const std::uint8_t> job) const {
  auto address = parse_socket_address(std::string(host) + ":" + std::to_string(port));
  if (!address) return error("Invalid host/port: " + address.error_text());

  SocketFd socket_fd(
      ::socket(address->storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket_fd.get() < 0) return error("TCP connect failed: " + system_text(errno));
  auto connected = connect_within(socket_fd.get(), *address, timeouts_.connect);
  if (!connected) return error("TCP connect failed: " + connected.error_text());

  const auto send_limit = std::chrono::duration_cast<std::chrono::microseconds>(timeouts_.send);
  timeval send_timeout{};
  send_timeout.tv_sec = static_cast<time_t>(send_limit.count() / 1'000'000);
  send_timeout.tv_usec = static_cast<suseconds_t>(send_limit.count() % 1'000'000);
  if (::setsockopt(socket_fd.get(), SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout) !=
      0) {
    return error(system_text(errno));
  }
  if (auto sent = send_all(socket_fd.get(), job); !sent) {
    return error("TCP write failed: " + sent.error_text());
  }
  finish_sending(socket_fd.get(), timeouts_.send);
  return ok_status();
}

}  // namespace vantrel::platform

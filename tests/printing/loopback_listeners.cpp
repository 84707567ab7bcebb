#include "loopback_listeners.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace vantrel::testing {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

UniqueFd bound_socket(Loopback family) {
  const int domain = family == Loopback::kIpv4 ? AF_INET : AF_INET6;
  UniqueFd fd(::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) fail("socket");
  sockaddr_storage address{};
  socklen_t length = 0;
  if (family == Loopback::kIpv4) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof v4;
  } else {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    length = sizeof v6;
  }
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), length) != 0) fail("bind");
  return fd;
}

std::uint16_t local_port(const UniqueFd& fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    fail("getsockname");
  }
  return address.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port)
                                      : ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port);
}

std::pair<UniqueFd, UniqueFd> stop_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

UniqueFd listening(UniqueFd fd, int backlog = 8) {
  if (::listen(fd.get(), backlog) != 0) fail("listen");
  return fd;
}

// Accepted connections inherit the listening socket's receive buffer, so it
// is made tiny before listening.
UniqueFd tiny_buffer_socket() {
  UniqueFd fd = bound_socket(Loopback::kIpv4);
  const int tiny = 1024;
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &tiny, sizeof tiny) != 0) fail("SO_RCVBUF");
  return fd;
}

// Waits until `fd` is readable; false when the stop pipe is signalled first.
bool wait_readable(int fd, int stop_fd) {
  pollfd waiting[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(waiting, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (waiting[1].revents != 0) return false;
    if (waiting[0].revents != 0) return true;
  }
}

}  // namespace

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}
UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

AcceptLoop::AcceptLoop(UniqueFd listening, Serve serve)
    : listen_fd_(std::move(listening)), port_(local_port(listen_fd_)) {
  std::tie(stop_read_, stop_write_) = stop_pipe();
  thread_ = std::thread([this, serve = std::move(serve)] {
    while (wait_readable(listen_fd_.get(), stop_read_.get())) {
      UniqueFd connection(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (connection.get() < 0) continue;
      if (!serve(std::move(connection), stop_read_.get())) return;
    }
  });
}

AcceptLoop::~AcceptLoop() {
  (void)!::write(stop_write_.get(), "x", 1);
  thread_.join();
}

RecordingListener::RecordingListener(Loopback family, std::string greeting)
    : greeting_(std::move(greeting)),
      loop_(listening(bound_socket(family)), [this](UniqueFd connection, int stop_fd) {
        return record(std::move(connection), stop_fd);
      }) {}

bool RecordingListener::record(UniqueFd connection, int stop_fd) {
  if (!greeting_.empty()) {
    (void)!::send(connection.get(), greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
  }
  std::string received;
  char buffer[65536];
  while (wait_readable(connection.get(), stop_fd)) {
    const ssize_t n = ::recv(connection.get(), buffer, sizeof buffer, 0);
    if (n > 0) {
      received.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // End of the job; a reset also ends it, with what had arrived.
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(received));
    }
    job_done_.notify_all();
    return true;
  }
  return false;
}

std::optional<std::string> RecordingListener::next_job(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (!job_done_.wait_for(lock, limit, [this] { return !jobs_.empty(); })) return std::nullopt;
  std::string job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

std::size_t RecordingListener::pending_jobs() {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

RefusingPort::RefusingPort() : fd_(bound_socket(Loopback::kIpv4)), port_(local_port(fd_)) {}

NonReadingListener::NonReadingListener()
    : loop_(listening(tiny_buffer_socket()), [this](UniqueFd connection, int) {
        std::lock_guard lock(mutex_);
        accepted_.push_back(std::move(connection));
        return true;
      }) {}

HangingUpListener::HangingUpListener(Hangup how)
    : loop_(listening(bound_socket(Loopback::kIpv4)), [how](UniqueFd connection, int) {
        if (how == Hangup::kReset) {
          const linger reset{1, 0};
          ::setsockopt(connection.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        return true;
      }) {}

BacklogFullListener::BacklogFullListener()
    : listen_fd_(listening(bound_socket(Loopback::kIpv4), 0)), port_(local_port(listen_fd_)) {}

bool BacklogFullListener::fill() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port_);
  // Keep connecting until an attempt stays unanswered: from then on the
  // queue is full and further attempts are dropped as well.
  for (int attempt = 0; attempt < 16; ++attempt) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return false;
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
      return false;
    }
    pollfd waiting{fd.get(), POLLOUT, 0};
    const int ready = ::poll(&waiting, 1, 300);
    fillers_.push_back(std::move(fd));
    if (ready == 0) return true;
  }
  return false;
}

}  // namespace vantrel::testing

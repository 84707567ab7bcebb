#include "loopback_listeners.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace vantrel::testing {
namespace {

// Reads errno when it throws, so call it right after the system call that failed.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The zeroed address leaves the port at 0, so the kernel assigns a free one, which local_port
// reads back.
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
  // ss_family decides which structure to read the port from; ntohs turns it from network to host
  // order.
  return address.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port)
                                      : ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port);
}

// The read end is never drained, so a single byte written to it keeps it readable and ends every
// later wait on it.
std::pair<UniqueFd, UniqueFd> stop_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Takes ownership of the socket and passes it back; BacklogFullListener asks for a backlog of 0.
UniqueFd listening(UniqueFd fd, int backlog = 8) {
  if (::listen(fd.get(), backlog) != 0) fail("listen");
  return fd;
}

// Accepted connections inherit the listening socket's receive buffer, so it
// is made tiny before listening.
UniqueFd tiny_buffer_socket() {
  UniqueFd fd = bound_socket(Loopback::kIpv4);
  const int tiny = 1024;
  // Set before listen, as the note above requires; NonReadingListener never reads, so its senders
  // soon block against this small buffer.
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &tiny, sizeof tiny) != 0) fail("SO_RCVBUF");
  return fd;
}

// Waits until `fd` is readable; false when the stop pipe is signalled first.
bool wait_readable(int fd, int stop_fd) {
  // The stop pipe is checked before the socket, so stop wins when both are ready. A hang-up or
  // error on the socket also sets revents, so it counts as readable, and the following recv then
  // sees the end or the failure.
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

// The moved-from object is left holding -1, so only one of the two ever closes the descriptor.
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

// port_ is read from the socket that was moved into listen_fd_ just before it.
AcceptLoop::AcceptLoop(UniqueFd listening, Serve serve)
    : listen_fd_(std::move(listening)), port_(local_port(listen_fd_)) {
  // The pipe is made before the thread starts, because the thread polls stop_read_ from its first
  // pass.
  std::tie(stop_read_, stop_write_) = stop_pipe();
  thread_ = std::thread([this, serve = std::move(serve)] {
    // A failed accept is skipped; serve returning false, as record does when stopped
    // mid-connection, ends the thread.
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
  // The greeting goes out once, before reading; MSG_NOSIGNAL avoids SIGPIPE if the peer has
  // already gone.
  if (!greeting_.empty()) {
    (void)!::send(connection.get(), greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
  }
  std::string received;
  char buffer[65536];
  // A job arrives across many recv calls of up to 64 KiB and is appended until recv returns 0 or
  // fails; EINTR just retries.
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
    // Notified after the lock is released, so a waiter in next_job can take the job at once.
    job_done_.notify_all();
    return true;
  }
  // Stopped mid-connection: the partial job is dropped, and returning false ends the accept loop.
  return false;
}

std::optional<std::string> RecordingListener::next_job(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // wait_for with a predicate returns false only on timeout with the queue still empty; jobs come
  // out in arrival order.
  if (!job_done_.wait_for(lock, limit, [this] { return !jobs_.empty(); })) return std::nullopt;
  std::string job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

std::size_t RecordingListener::pending_jobs() {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

// Bound but never listening, so connections to this port are refused.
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

// Each attempt is a non-blocking connect kept in fillers_. POLLOUT within 300 ms means the
// handshake finished and used a backlog slot; a poll that returns 0 means the connect went
// unanswered, so the backlog is full and fill returns true. A socket or connect error, or 16
// answered attempts, returns false.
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

namespace {

// The value of header `name` in an HTTP header block, or empty.
std::string header_value(std::string_view head, std::string_view name) {
  // The search runs on a lowercased copy whose offsets match head, so the value is cut from head
  // with its own case. The key starts with "\r\n", so it never matches the request line, and name
  // must be given in lower case. Leading spaces are skipped; trailing ones are kept.
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string key = "\r\n" + std::string(name) + ":";
  const std::size_t at = lower.find(key);
  if (at == std::string::npos) return {};
  std::size_t start = at + key.size();
  const std::size_t end = lower.find("\r\n", start);
  while (start < end && head[start] == ' ') ++start;
  return std::string(head.substr(start, end - start));
}

// The IPP answer of a scheduler holding the one queue `queue` to a request
// whose body is `body`.
std::string ipp_answer(std::string_view body, const std::string& queue) {
  // An IPP request starts with a 2-byte version, a 2-byte operation and a 4-byte request id,
  // big-endian. For example, bytes 02 00 00 0B 00 00 00 05 give operation 0x000B and request id 5.
  // A body shorter than 8 bytes gets operation 0, which falls to the default branch, and request
  // id 1.
  const auto u8 = [&body](std::size_t i) { return static_cast<unsigned char>(body[i]); };
  const int operation = body.size() >= 8 ? (u8(2) << 8) | u8(3) : 0;
  const int request_id =
      body.size() >= 8 ? static_cast<int>((u8(4) << 24) | (u8(5) << 16) | (u8(6) << 8) | u8(7)) : 1;
  ipp_t* answer = ippNew();
  ippSetVersion(answer, 2, 0);
  ippSetStatusCode(answer, IPP_STATUS_OK);
  ippSetRequestId(answer, request_id);
  ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
  ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr,
               "en");
  // Printer and default queries report the one queue as idle, job requests get job 7 as pending,
  // and any other operation gets only the status and the charset and language attributes.
  switch (operation) {
    case IPP_OP_GET_PRINTER_ATTRIBUTES:
    case IPP_OP_CUPS_GET_DEFAULT:
    case IPP_OP_CUPS_GET_PRINTERS:
      ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, queue.c_str());
      ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
      break;
    case IPP_OP_CREATE_JOB:
    case IPP_OP_PRINT_JOB:
      ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 7);
      ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PENDING);
      break;
    default:
      break;
  }
  // The encoded answer is appended to the string through the callback; the callback always reports
  // the whole length as written.
  std::string encoded;
  (void)ippWriteIO(
      &encoded,
      [](void* to, ipp_uchar_t* data, std::size_t length) -> ssize_t {
        static_cast<std::string*>(to)->append(reinterpret_cast<const char*>(data), length);
        return static_cast<ssize_t>(length);
      },
      1, nullptr, answer);
  ippDelete(answer);
  // Wrapped in an HTTP 200 whose Content-Length is the size of the IPP bytes.
  return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
         std::to_string(encoded.size()) + "\r\n\r\n" + encoded;
}

// Loops over partial sends; it stops without a word on an error or a send of 0 bytes.
void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

StallingScheduler::StallingScheduler(int answered, std::string queue)
    : queue_(std::move(queue)),
      answers_left_(answered),
      listen_fd_(listening(bound_socket(Loopback::kIpv4))),
      port_(local_port(listen_fd_)) {
  // The stop pipe exists before run() starts polling it.
  std::tie(stop_read_, stop_write_) = stop_pipe();
  thread_ = std::thread([this] { run(); });
}

StallingScheduler::~StallingScheduler() {
  (void)!::write(stop_write_.get(), "x", 1);
  thread_.join();
}

// Read under the mutex because the run thread increments the count.
int StallingScheduler::connections() {
  std::lock_guard lock(mutex_);
  return connections_;
}

void StallingScheduler::run() {
  std::vector<Client> clients;
  for (;;) {
    // Index 0 is the stop pipe, 1 the listening socket, and 2 onward the clients in order, so
    // client i is waiting[i + 2].
    std::vector<pollfd> waiting{{stop_read_.get(), POLLIN, 0}, {listen_fd_.get(), POLLIN, 0}};
    for (const Client& client : clients) waiting.push_back({client.fd.get(), POLLIN, 0});
    if (::poll(waiting.data(), waiting.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waiting[0].revents != 0) return;
    // Clients are walked backwards, so erasing client i does not shift the clients not yet visited
    // or their pollfd indices.
    for (std::size_t i = clients.size(); i-- > 0;) {
      if (waiting[i + 2].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::recv(clients[i].fd.get(), buffer, sizeof buffer, 0);
      // End of stream or an error drops the client, and dropping it closes its socket.
      if (n <= 0) {
        clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      clients[i].pending.append(buffer, static_cast<std::size_t>(n));
      serve(clients[i]);
    }
    // New clients are accepted only after the existing ones are served, so a new client joins the
    // next poll set.
    if (waiting[1].revents != 0) {
      UniqueFd accepted(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (accepted.get() >= 0) {
        clients.push_back(Client{std::move(accepted), {}, false});
        std::lock_guard lock(mutex_);
        ++connections_;
      }
    }
  }
}

void StallingScheduler::serve(Client& client) {
  // Answers every complete request in pending while answers remain; an incomplete one returns and
  // waits for more bytes.
  while (answers_left_ > 0) {
    const std::size_t head_end = client.pending.find("\r\n\r\n");
    if (head_end == std::string::npos) return;
    // The head ends with the last header's "\r\n", so header_value's "\r\n"+name search also finds
    // the last header.
    const std::string_view head(client.pending.data(), head_end + 2);
    // 100 Continue is sent at most once for each request; continued is reset after the answer.
    if (!client.continued &&
        header_value(head, "expect").find("100-continue") != std::string::npos) {
      send_all(client.fd.get(), "HTTP/1.1 100 Continue\r\n\r\n");
      client.continued = true;
    }
    // A document comes chunked; its IPP request leads the first chunk.
    std::size_t request_end = 0;
    std::string_view body;
    if (header_value(head, "transfer-encoding") == "chunked") {
      // The request is complete only once the last chunk "\r\n0\r\n\r\n" (7 bytes) has arrived.
      // first_data skips the chunk-size line that follows the blank line. Only the first 8 bytes
      // of body are read by ipp_answer, so the chunk framing further on does not matter.
      const std::size_t last_chunk = client.pending.find("\r\n0\r\n\r\n", head_end + 2);
      if (last_chunk == std::string::npos) return;
      request_end = last_chunk + 7;
      const std::size_t first_data = client.pending.find("\r\n", head_end + 4) + 2;
      body = std::string_view(client.pending).substr(first_data, last_chunk - first_data);
    } else {
      const std::string length = header_value(head, "content-length");
      // No Content-Length means an empty body.
      const std::size_t body_length = length.empty() ? 0 : std::stoul(length);
      request_end = head_end + 4 + body_length;
      if (client.pending.size() < request_end) return;
      body = std::string_view(client.pending).substr(head_end + 4, body_length);
    }
    send_all(client.fd.get(), ipp_answer(body, queue_));
    // The answered request is cut off, so a pipelined request behind it is handled on the next
    // pass.
    client.pending.erase(0, request_end);
    client.continued = false;
    --answers_left_;
  }
  // Reached only when no answers remain: bytes already received are dropped and never answered, so
  // the client stalls.
  client.pending.clear();
}

}  // namespace vantrel::testing

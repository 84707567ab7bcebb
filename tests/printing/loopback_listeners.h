// Stand-ins for network printers on the loopback interface: one that records
// what it receives, a port that refuses, one that accepts and never reads,
// one that hangs up at once, and one whose connection queue is full so
// connecting hangs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::testing {

enum class Loopback { kIpv4, kIpv6 };

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept;
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }

 private:
  int fd_;
};

// Accepts connections on a listening socket on a thread of its own and hands
// each to `serve` until it is destroyed. `serve` also gets a descriptor that
// becomes readable once the loop is stopping, and answers false to stop
// accepting.
class AcceptLoop {
 public:
  using Serve = std::function<bool(UniqueFd connection, int stop_fd)>;
  AcceptLoop(UniqueFd listening, Serve serve);
  AcceptLoop(const AcceptLoop&) = delete;
  AcceptLoop& operator=(const AcceptLoop&) = delete;
  ~AcceptLoop();
  std::uint16_t port() const { return port_; }

 private:
  UniqueFd listen_fd_;
  UniqueFd stop_read_;
  UniqueFd stop_write_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// Accepts one connection at a time and keeps everything it receives until
// the sender closes; each connection is one job. `greeting` is sent at once
// on every connection and never read back by anyone, like a printer that
// reports its status unasked.
class RecordingListener {
 public:
  explicit RecordingListener(Loopback family = Loopback::kIpv4, std::string greeting = {});

  std::uint16_t port() const { return loop_.port(); }
  // The bytes of the next finished connection, or nothing within `limit`.
  std::optional<std::string> next_job(std::chrono::milliseconds limit);
  // Finished connections not yet taken.
  std::size_t pending_jobs();

 private:
  bool record(UniqueFd connection, int stop_fd);

  std::string greeting_;
  std::mutex mutex_;
  std::condition_variable job_done_;
  std::deque<std::string> jobs_;
  AcceptLoop loop_;  // last: stopped before what it fills goes
};

// A port with nothing listening: the socket is bound (so no one else takes
// the port) but not listening, and connections to it are refused.
class RefusingPort {
 public:
  RefusingPort();
  std::uint16_t port() const { return port_; }

 private:
  UniqueFd fd_;
  std::uint16_t port_ = 0;
};

// Accepts connections with a tiny receive buffer and never reads, like a
// printer that jammed: the sender's buffers fill and its sends stall.
class NonReadingListener {
 public:
  NonReadingListener();
  std::uint16_t port() const { return loop_.port(); }

 private:
  std::mutex mutex_;
  std::vector<UniqueFd> accepted_;
  AcceptLoop loop_;  // last: stopped before what it fills goes
};

// Accepts each connection and at once closes it without reading, either
// normally or with a reset, like a printer that drops jobs it cannot take.
class HangingUpListener {
 public:
  enum class Hangup { kClose, kReset };
  explicit HangingUpListener(Hangup how);
  std::uint16_t port() const { return loop_.port(); }

 private:
  AcceptLoop loop_;
};

// Listens with the smallest queue and never accepts; once the queue is full
// the kernel drops further connection attempts, so a connect waits until its
// time-out. Returns false from fill() if the queue could not be filled.
class BacklogFullListener {
 public:
  BacklogFullListener();
  std::uint16_t port() const { return port_; }
  bool fill();

 private:
  UniqueFd listen_fd_;
  std::vector<UniqueFd> fillers_;
  std::uint16_t port_ = 0;
};

// A print scheduler on the loopback interface that answers the first
// `answered` IPP requests, whichever connection they come on, as a scheduler
// with the single queue `queue` (also its default) would, and from then on
// reads everything and answers nothing.
class StallingScheduler {
 public:
  StallingScheduler(int answered, std::string queue);
  StallingScheduler(const StallingScheduler&) = delete;
  StallingScheduler& operator=(const StallingScheduler&) = delete;
  ~StallingScheduler();
  std::uint16_t port() const { return port_; }
  // The connections accepted so far.
  int connections();

 private:
  struct Client {
    UniqueFd fd;
    std::string pending;     // received, not yet taken as a request
    bool continued = false;  // "100 Continue" sent for the request in `pending`
  };
  void run();
  // Answers every whole request in `client.pending` while answers are left.
  void serve(Client& client);

  const std::string queue_;
  int answers_left_;
  UniqueFd listen_fd_;
  UniqueFd stop_read_;
  UniqueFd stop_write_;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  int connections_ = 0;
  std::thread thread_;
};

}  // namespace vantrel::testing

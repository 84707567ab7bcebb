// Where commands run. Each lane is a serial queue, so calls of one lane keep
// their order, while lanes never wait for each other: a save of a large shop
// snapshot never holds up a short command, and a printer that stalls never
// holds up a save or another printer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::framework {

// One worker thread that runs jobs one at a time, in arrival order.
class CommandQueue {
 public:
  CommandQueue();
  ~CommandQueue();
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  void post(std::function<void()> job);
  // Blocks until every job posted before this call has run.
  void drain();
  // The same, giving up at `deadline`; answers whether the queue ran dry.
  bool drain_until(std::chrono::steady_clock::time_point deadline);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool running_job_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

// One serial queue per key (a printer, a host and port), run by at most
// `max_workers` threads: jobs of one key in arrival order, one at a time;
// jobs of different keys side by side. Threads start when first needed.
class KeyedQueues {
 public:
  explicit KeyedQueues(std::size_t max_workers);
  ~KeyedQueues();
  KeyedQueues(const KeyedQueues&) = delete;
  KeyedQueues& operator=(const KeyedQueues&) = delete;

  void post(const std::string& key, std::function<void()> job);
  void drain();

 private:
  void work();

  struct Queue {
    std::deque<std::function<void()>> jobs;
    bool running = false;
  };

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::map<std::string, Queue> queues_;  // keys with jobs waiting or running
  std::deque<std::string> ready_;        // keys with a job waiting and none running
  std::vector<std::thread> workers_;
  std::size_t max_workers_;
  std::size_t waiting_workers_ = 0;
  bool stopping_ = false;
};

// The class of a command, which decides its lane.
struct Lane {
  enum class Kind {
    kShort,    // everything quick: one serial worker
    kStorage,  // the shop snapshot: one serial worker, arrival order
    kTokens,   // the token file: one serial worker, arrival order
    kPrint,    // one serial queue per destination
  };
  Kind kind = Kind::kShort;
  std::string destination;  // kPrint only

  bool operator==(const Lane&) const = default;
};

class CommandLanes {
 public:
  // Printing to this many destinations can run at once; a job for a further
  // destination waits for one of them to finish.
  static constexpr std::size_t kPrintWorkers = 4;

  CommandLanes() : print_(kPrintWorkers) {}
  void post(const Lane& lane, std::function<void()> job);
  // Blocks until every job posted before this call has run.
  void drain();
  // What must finish before the program ends: the storage, token and short
  // commands posted before this call (a bill's change set in flight reaches
  // the disk), waited for until `deadline` at most: a command that hangs
  // must not keep the program alive, and every storage command leaves the
  // disk whole if the program ends under it. Answers whether they all ran.
  // Print jobs are not waited for: a printer or scheduler that stalls would
  // hold the program open long after its window closed.
  bool drain_for_exit(std::chrono::steady_clock::time_point deadline);

 private:
  CommandQueue short_;
  CommandQueue storage_;
  // Every page start reads the session's tokens before it asks the server
  // anything: the read must not queue behind a save of the shop, which at
  // a large shop (or behind a fold holding the copy's write lock) takes
  // seconds.
  CommandQueue tokens_;
  KeyedQueues print_;
};

}  // namespace vantrel::framework

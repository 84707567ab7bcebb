// Work a command leaves for after its answer, run on a thread of its own so
// that the command's lane goes on meanwhile: a fold of the shop's journal
// rewrites the whole shop, and the next bill's append must not wait for it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace vantrel {

class BackgroundWork {
 public:
  BackgroundWork();
  // Drops what waits and waits for the job that runs: a job is cut off by
  // nothing but the process ending, so each must leave the disk whole anyway.
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Runs `job` after the jobs before it; a job posted under a key that
  // already waits is dropped, since the waiting one does the same work.
  void post(std::string key, std::function<void()> job);
  // Blocks until nothing waits or runs.
  void drain();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::pair<std::string, std::function<void()>>> jobs_;
  std::set<std::string, std::less<>> waiting_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace vantrel

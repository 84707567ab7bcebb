#include "lib/background_work.h"

namespace vantrel {

BackgroundWork::BackgroundWork() : worker_([this] { work(); }) {}

BackgroundWork::~BackgroundWork() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
    waiting_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

void BackgroundWork::post(std::string key, std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || !waiting_.insert(key).second) return;
    jobs_.emplace_back(std::move(key), std::move(job));
  }
  wake_.notify_one();
}

void BackgroundWork::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !running_; });
}

void BackgroundWork::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      // The key stops waiting as its job starts: work asked for after this
      // point (the journal grown again meanwhile) gets a job of its own.
      waiting_.erase(jobs_.front().first);
      job = std::move(jobs_.front().second);
      jobs_.pop_front();
      running_ = true;
    }
    job();
    {
      std::lock_guard lock(mutex_);
      running_ = false;
    }
    idle_.notify_all();
  }
}

}  // namespace vantrel

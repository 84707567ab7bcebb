/*
 * Runs posted jobs on background threads. `CommandQueue` owns one worker that takes jobs from a
 * deque under a mutex. `KeyedQueues` starts workers up to a cap; they take keys from a ready list,
 * so each key has at most one job running. `CommandLanes` hands each job to the queue its `Lane`
 * names. Both queues signal `wake_` when work arrives and `idle_` when it finishes, and the drain
 * calls wait on `idle_`. Destruction sets `stopping_`, wakes the workers and joins them; a worker
 * stops only once no job is left for it to start.
 */
#include "framework/command_queue.h"

namespace vantrel::framework {

// `worker_` is the class's last member, so the thread starts only after the mutex, condition
// variables and deque it uses are built.
CommandQueue::CommandQueue() : worker_([this] { work(); }) {}

CommandQueue::~CommandQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void CommandQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void CommandQueue::drain() {
  std::unique_lock lock(mutex_);
  // `running_job_` is checked too: a popped job leaves `jobs_` empty while it still runs, so the
  // deque alone would end the wait early.
  idle_.wait(lock, [this] { return jobs_.empty() && !running_job_; });
}

bool CommandQueue::drain_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return idle_.wait_until(lock, deadline, [this] { return jobs_.empty() && !running_job_; });
}

void CommandQueue::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, nothing left
      job = std::move(jobs_.front());
      jobs_.pop_front();
      running_job_ = true;
    }
    job();
    {
      std::lock_guard lock(mutex_);
      running_job_ = false;
    }
    idle_.notify_all();
  }
}

KeyedQueues::KeyedQueues(std::size_t max_workers) : max_workers_(max_workers) {}

KeyedQueues::~KeyedQueues() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void KeyedQueues::post(const std::string& key, std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    Queue& queue = queues_[key];
    queue.jobs.push_back(std::move(job));
    // A key joins `ready_` only when its first job arrives and none is running. Otherwise the
    // worker finishing the key puts it back, so a key is never listed twice. Example: two posts
    // for "printer:A" with nothing running give sizes 1 and then 2, so only the first adds the
    // key.
    if (queue.jobs.size() == 1 && !queue.running) ready_.push_back(key);
    // A thread is added only when ready keys outnumber idle workers and the cap allows. Example:
    // cap 4, three threads, one waiting, two ready keys gives a fourth thread.
    if (waiting_workers_ < ready_.size() && workers_.size() < max_workers_) {
      workers_.emplace_back([this] { work(); });
    }
  }
  wake_.notify_one();
}

void KeyedQueues::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queues_.empty(); });
}

void KeyedQueues::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++waiting_workers_;
    wake_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
    --waiting_workers_;
    // Stopping ends a worker only once nothing is left to start; a key still
    // running is finished by the worker that runs it.
    if (ready_.empty()) return;
    const std::string key = std::move(ready_.front());
    ready_.pop_front();
    Queue& queue = queues_[key];
    std::function<void()> job = std::move(queue.jobs.front());
    queue.jobs.pop_front();
    queue.running = true;
    lock.unlock();
    job();
    job = nullptr;  // what the job holds goes before the next one starts
    lock.lock();
    Queue& after = queues_[key];
    after.running = false;
    if (after.jobs.empty()) {
      queues_.erase(key);
      if (queues_.empty()) idle_.notify_all();
    } else {
      ready_.push_back(key);
    }
  }
}

void CommandLanes::post(const Lane& lane, std::function<void()> job) {
  switch (lane.kind) {
    case Lane::Kind::kShort:
      short_.post(std::move(job));
      return;
    case Lane::Kind::kStorage:
      storage_.post(std::move(job));
      return;
    case Lane::Kind::kTokens:
      tokens_.post(std::move(job));
      return;
    case Lane::Kind::kPrint:
      print_.post(lane.destination, std::move(job));
      return;
  }
}

void CommandLanes::drain() {
  // A job of one lane never posts to another, so one pass suffices.
  storage_.drain();
  tokens_.drain();
  print_.drain();
  short_.drain();
}

bool CommandLanes::drain_for_exit(std::chrono::steady_clock::time_point deadline) {
  // Storage first: it is what a closing window must not cut off.
  const bool storage = storage_.drain_until(deadline);
  const bool tokens = tokens_.drain_until(deadline);
  const bool quick = short_.drain_until(deadline);
  return storage && tokens && quick;
}

}  // namespace vantrel::framework

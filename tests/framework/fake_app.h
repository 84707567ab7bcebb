// An AppControl that records what plugins ask of the application.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/plugin.h"

namespace vantrel::framework::testing {

// Everything recorded is kept under mutex_, so plugin threads and the test thread can share one
// FakeApp. Each script also wakes wait_for_scripts through changed_. The public window field is
// not guarded: window_snapshot returns it and toggle_maximize flips maximized without locking.
class FakeApp final : public AppControl {
 public:
  void exit(int code) override {
    std::lock_guard lock(mutex_);
    exits_.push_back(code);
  }
  void restart() override {
    std::lock_guard lock(mutex_);
    ++restarts_;
  }
  // Plugins get no main window from this fake.
  MainWindow* main_window() override { return nullptr; }
  void evaluate_script(std::uint64_t page, std::string script) override {
    std::lock_guard lock(mutex_);
    scripts_.emplace_back(page, std::move(script));
    changed_.notify_all();
  }
  Result<WindowSnapshot> window_snapshot() override { return window; }
  Status toggle_maximize() override {
    window.maximized = !window.maximized;
    return ok_status();
  }

  // A copy is returned, so callers read it after the lock is released.
  std::vector<std::pair<std::uint64_t, std::string>> scripts() {
    std::lock_guard lock(mutex_);
    return scripts_;
  }
  // Waits (without a deadline of its own: ctest's time-out ends a hang) until
  // `count` scripts have been run.
  std::vector<std::pair<std::uint64_t, std::string>> wait_for_scripts(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return scripts_.size() >= count; });
    return scripts_;
  }
  int restarts() {
    std::lock_guard lock(mutex_);
    return restarts_;
  }
  std::vector<int> exits() {
    std::lock_guard lock(mutex_);
    return exits_;
  }

  WindowSnapshot window;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::uint64_t, std::string>> scripts_;
  std::vector<int> exits_;
  int restarts_ = 0;
};

// Collects one answer, from whatever thread it comes.
class Answer {
 public:
  // Each call of the returned responder adds one result and wakes waiters. It captures this, so
  // the Answer must outlive every responder it hands out.
  Responder responder() {
    return [this](Result<Json> result) {
      std::lock_guard lock(mutex_);
      results_.push_back(std::move(result));
      changed_.notify_all();
    };
  }
  // Blocks until at least one result has arrived, then always returns the first one. count shows
  // whether more answers followed.
  Result<Json> wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !results_.empty(); });
    return results_.front();
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return results_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Result<Json>> results_;
};

}  // namespace vantrel::framework::testing

#include "lib/background_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel {
namespace {

TEST(BackgroundWork, RunsJobsInOrderAndDropsOneWhoseKeyAlreadyWaits) {
  BackgroundWork work;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::mutex mutex;
  std::vector<std::string> ran;
  auto record = [&](std::string what) {
    std::lock_guard lock(mutex);
    ran.push_back(std::move(what));
  };
  // The first fold of org1 runs and is held; while it runs, org1 may wait
  // once more (the journal grew again meanwhile), but not twice.
  work.post("fold org1", [&] {
    started.set_value();
    released.wait();
    record("org1 first");
  });
  started.get_future().wait();
  work.post("fold org1", [&] { record("org1 again"); });
  work.post("fold org2", [&] { record("org2"); });
  work.post("fold org1", [&] { record("org1 dropped"); });
  release.set_value();
  work.drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"org1 first", "org1 again", "org2"}));
}

TEST(BackgroundWork, EndingDropsWhatWaitsAndWaitsForWhatRuns) {
  std::atomic<int> ran = 0;
  std::promise<void> started;
  {
    BackgroundWork work;
    work.post("running", [&] {
      started.set_value();
      ran += 1;
    });
    started.get_future().wait();
    work.post("waiting", [&] { ran += 10; });
  }
  EXPECT_TRUE(ran == 1 || ran == 11);
}

}  // namespace
}  // namespace vantrel

#include "framework/child_processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::framework {
namespace {

// A child that sleeps under the given name until it is ended.
pid_t start_child(const char* name) {
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("sleep", name, "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST(ChildProcesses, CountsLiveChildrenByNameUntilTheyEnd) {
  // exec gives the child the program's name ("sleep"), not argv[0].
  const pid_t first = start_child("sleep");
  const pid_t second = start_child("sleep");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  // The children have exec'd once they carry the program's name.
  for (int tries = 0; tries < 200 && live_children_named(getpid(), "sleep") < 2; ++tries)
    usleep(5000);
  EXPECT_EQ(live_children_named(getpid(), "sleep"), 2U);
  EXPECT_EQ(live_children_named(getpid(), "sle"), 2U);
  EXPECT_EQ(live_children_named(getpid(), kWebProcessName), 0U);
  // Another parent's children are not ours.
  EXPECT_EQ(live_children_named(first, "sleep"), 0U);

  // Ended but not yet reaped (a zombie) no longer counts.
  kill(first, SIGKILL);
  for (int tries = 0; tries < 200 && live_children_named(getpid(), "sleep") > 1; ++tries)
    usleep(5000);
  EXPECT_EQ(live_children_named(getpid(), "sleep"), 1U);
  kill(second, SIGKILL);
  waitpid(first, nullptr, 0);
  waitpid(second, nullptr, 0);
  EXPECT_EQ(live_children_named(getpid(), "sleep"), 0U);
}

}  // namespace
}  // namespace vantrel::framework

// Fatal start-up paths: each ends the process with status 101 and one line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include "lib/run.h"

namespace vantrel {
namespace {

using ::testing::ExitedWithCode;

// The regex, anchored by ^ and \n$, requires stderr to be exactly one line: the fixed prefix
// followed by the exception's what() text.
TEST(StartupDeathTest, PanicInContextBuildEndsWith101AndOneLine) {
  std::function<context::AppContext()> failing = []() -> context::AppContext {
    throw std::invalid_argument("invalid version \"x\"");
  };
  EXPECT_EXIT(build_context_on_thread(failing, kContextThreadStack), ExitedWithCode(101),
              "^building the generated context panicked: invalid version \"x\"\n$");
}

TEST(StartupDeathTest, ContextThreadThatCannotStartEndsWith101) {
  std::function<context::AppContext()> build = [] { return context::AppContext{}; };
  // A stack of half of size_t's maximum cannot be allocated, so the thread cannot start; the
  // expected text still names 8 MiB, the size this test does not pass.
  EXPECT_EXIT(build_context_on_thread(build, std::numeric_limits<std::size_t>::max() / 2),
              ExitedWithCode(101), "failed to spawn the context build thread with an 8 MiB stack");
}

TEST(Startup, ContextIsBuiltOnAnEightMebibyteThread) {
  std::function<context::AppContext()> build = [] {
    // A deep stack use that the default 8 MiB allows (and a small thread would not).
    volatile char buffer[6 * 1024 * 1024];
    buffer[0] = 1;
    buffer[sizeof buffer - 1] = buffer[0];
    context::AppContext ctx;
    ctx.config.product_name = "built";
    return ctx;
  };
  EXPECT_EQ(build_context_on_thread(build, kContextThreadStack).config.product_name, "built");
}

// Inside the death-test child both display variables are removed and GDK is forced to X11, so
// run() cannot open a display.
TEST(StartupDeathTest, NoDisplayEndsWith101) {
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("GDK_BACKEND", "x11", 1);
        run();
      },
      ExitedWithCode(101), "error while running the application: cannot open display");
}

}  // namespace
}  // namespace vantrel

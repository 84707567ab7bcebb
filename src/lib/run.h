#pragma once

#include <cstddef>
#include <functional>

#include "context/app_context.h"

namespace vantrel {

inline constexpr int kFatalStartupStatus = 101;
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Assembles the application and runs its event loop; never returns.
[[noreturn]] void run();

// Builds the context on a thread of its own with a `stack_size` stack and
// waits for it. Ends the process with status 101 when the thread cannot be
// started or the build fails (one line on standard error).
context::AppContext build_context_on_thread(const std::function<context::AppContext()>& build,
                                            std::size_t stack_size);

}  // namespace vantrel

// How long the print scheduler may take to answer.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace vantrel::platform {

// Every command that talks to the print scheduler (CUPS) finishes within this
// time, counted from its first request, whatever the scheduler does: one that
// accepts the connection and then never answers is given up on, as a printer
// that stops taking a job is on the raw TCP path (15 s as well). Cancelling a
// job that failed half way uses a connection of its own under a deadline of
// the same length.
inline constexpr std::chrono::milliseconds kSchedulerDeadline{15'000};

// How print_page says that the window's print failed: "Page print failed: {}".
inline constexpr std::string_view kPagePrintFailed = "Page print failed: ";

// "the print scheduler did not answer within {limit}", the limit as "15 s" or
// "0.3 s".
inline std::string scheduler_timed_out_text(std::chrono::milliseconds limit) {
  char seconds[32];
  const auto ms = limit.count();
  if (ms % 1000 == 0) {
    std::snprintf(seconds, sizeof seconds, "%lld s", static_cast<long long>(ms / 1000));
  } else {
    std::snprintf(seconds, sizeof seconds, "%.1f s", static_cast<double>(ms) / 1000.0);
  }
  return "the print scheduler did not answer within " + std::string(seconds);
}

}  // namespace vantrel::platform

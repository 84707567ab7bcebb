// A GLib main loop on a thread of its own, for the services and servers that
// tests stand up. Declare it as the last member of its owner, so that the
// loop has stopped before anything it serves is destroyed.
#pragma once

#include <glib.h>

#include <functional>
#include <thread>

namespace vantrel::testing {

class GLibLoopThread {
 public:
  GLibLoopThread() = default;
  GLibLoopThread(const GLibLoopThread&) = delete;
  GLibLoopThread& operator=(const GLibLoopThread&) = delete;
  ~GLibLoopThread() {
    if (thread_.joinable()) {
      // Runs inside the loop's own iteration, so it cannot be lost before the loop starts.
      g_main_context_invoke(
          context_,
          [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
          },
          loop_);
      thread_.join();
    }
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  // Runs `body` on the thread, with this loop's context as the thread's
  // default; `body` sets up and then calls run() to serve until destruction.
  void start(std::function<void()> body) {
    thread_ = std::thread([this, body = std::move(body)] {
      g_main_context_push_thread_default(context_);
      body();
      g_main_context_pop_thread_default(context_);
    });
  }
  void run() { g_main_loop_run(loop_); }

 private:
  GMainContext* context_ = g_main_context_new();
  GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
  std::thread thread_;
};

}  // namespace vantrel::testing

// The lanes commands run on, with the real command handler behind the real
// router: a printer that never reads holds up no save, a large save holds up
// no short command and no read of the tokens, and each lane keeps its calls
// in order.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "context/app_context.h"
#include "fake_app.h"
#include "framework/call_router.h"
#include "framework/command_queue.h"
#include "lib/invoke_handler.h"
#include "platform/raw_tcp.h"
#include "storage/scratch_folder.h"
#include "support/fake_services.h"

namespace vantrel::framework {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::Answer;
using testing::FakeApp;
using vantrel::testing::ScratchFolder;

constexpr std::string_view kSecret = "lane-secret";

// A printer that takes the connection and never reads: the kernel accepts
// the handshake into the backlog, and the job's bytes pile up unread.
class NonReadingListener {
 public:
  NonReadingListener() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "no listener";
    }
    port_ = ntohs(addr.sin_port);
  }
  ~NonReadingListener() { close(); }
  // Resets the connections waiting in the backlog, which ends the job.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// Calls in the order the window takes them: checked where they arrive, run
// on their lane, each answer stamped with the order in which it came.
class LaneHarness {
 public:
  explicit LaneHarness(const platform::RawTcpTransport* tcp = nullptr)
      : folders_(scratch_.path(), std::nullopt), fakes_(folders_) {
    if (tcp != nullptr) fakes_.tcp = tcp;
    services_ = std::make_unique<CommandServices>(fakes_.services());
    AppCommandHandler handler = [this](std::string_view command, Json args, MainWindow* window,
                                       const Responder& respond) {
      CommandContext ctx{*services_, window};
      return invoke_handler(command, std::move(args), ctx, respond);
    };
    router_ = std::make_unique<CallRouter>(context_, std::vector<std::unique_ptr<Plugin>>{},
                                           std::move(handler), std::string(kSecret));
  }
  ~LaneHarness() { lanes_.reset(); }

  struct Pending {
    Answer answer;
    std::atomic<int> order{0};
    Clock::time_point answered;
  };

  std::shared_ptr<Pending> call(std::string_view command, const std::string& args_json) {
    auto pending = std::make_shared<Pending>();
    std::string message = R"({"t":")" + std::string(kSecret) + R"(","cmd":")" +
                          std::string(command) + R"(","args":)" + args_json + "}";
    Responder respond = [this, pending, inner = pending->answer.responder()](Result<Json> r) {
      pending->answered = Clock::now();
      pending->order = ++answers_;
      inner(std::move(r));
    };
    auto admitted = router_->admit(MessageText(std::move(message)), origin(), respond);
    if (admitted) {
      const Lane lane = admitted->lane;
      lanes_->post(lane, [this, call = std::make_shared<AdmittedCall>(std::move(*admitted)),
                          respond] { router_->dispatch(std::move(*call), app_, respond); });
    }
    return pending;
  }

  const fs::path& scratch() const { return scratch_.path(); }

  // Holds `lane` with a job of its own until the answer is called (at the
  // latest after 10 s, so that a call stuck behind it fails the test rather
  // than hanging it).
  std::function<void()> hold(const Lane& lane) {
    auto release = std::make_shared<std::promise<void>>();
    auto held = std::make_shared<std::promise<void>>();
    lanes_->post(lane, [released = release->get_future().share(), held] {
      held->set_value();
      released.wait_for(std::chrono::seconds(10));
    });
    held->get_future().wait();
    return [release] { release->set_value(); };
  }

 private:
  static context::CallOrigin origin() {
    return {context::CallOrigin::Kind::kLocal, "vantrel://app.localhost/", "main", "main", 1};
  }

  ScratchFolder scratch_;
  platform::FixedKnownFolders folders_;
  vantrel::testing::FakeServices fakes_;
  std::unique_ptr<CommandServices> services_;
  context::AppContext context_ = context::build_app_context(nullptr);
  std::unique_ptr<CallRouter> router_;
  FakeApp app_;
  std::atomic<int> answers_{0};
  std::unique_ptr<CommandLanes> lanes_ = std::make_unique<CommandLanes>();
};

std::string base64_of_size(std::size_t size) {
  std::string text(size, 'A');
  for (std::size_t i = 0; i < size; i += 4) text[i] = "QUJD"[(i / 4) % 4];
  return text;
}

TEST(CommandLanes, AStalledPrinterHoldsUpNoSave) {
  const platform::PosixRawTcpTransport tcp;
  NonReadingListener printer;
  LaneHarness lanes(&tcp);
  // Far more than the socket buffers hold, so that the job stalls.
  const std::string job = base64_of_size(32 << 20);
  auto print = lanes.call("print_raw_tcp", R"({"host":"127.0.0.1","port":)" +
                                               std::to_string(printer.port()) +
                                               R"(,"dataBase64":")" + job + "\"}");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(print->answer.count(), 0u) << "the job should still be stalled";

  const auto asked = Clock::now();
  auto save = lanes.call("save_shop_db", R"({"orgId":"org-1","dataBase64":"eyJhIjoxfQ=="})");
  auto saved = save->answer.wait();
  ASSERT_TRUE(saved) << saved.error_text();
  // It answers in milliseconds; the bound only shows it did not wait for the
  // job's deadline (minutes for this job), with room for a loaded machine.
  EXPECT_LT(save->answered - asked, std::chrono::seconds(5));
  EXPECT_EQ(print->answer.count(), 0u) << "the save answered first";

  printer.close();
  EXPECT_FALSE(print->answer.wait()) << "a job the printer never took is no success";
}

TEST(CommandLanes, AShortCommandAnswersDuringALargeSave) {
  LaneHarness lanes;
  const std::string snapshot = base64_of_size(24 << 20);
  auto save = lanes.call("save_shop_db", R"({"orgId":"big","dataBase64":")" + snapshot + "\"}");
  auto dir = lanes.call("local_data_dir", "{}");
  auto orgs = lanes.call("list_shop_orgs", "{}");
  auto load = lanes.call("load_shop_db", R"({"orgId":"big"})");

  auto answered_dir = dir->answer.wait();
  ASSERT_TRUE(answered_dir);
  EXPECT_EQ(answered_dir.value(), (lanes.scratch() / "Tovani").string());
  EXPECT_EQ(save->answer.count(), 0u) << "the short command waited for the save";

  // The storage lane keeps arrival order: the listing and the load see the save.
  ASSERT_TRUE(save->answer.wait());
  EXPECT_EQ(orgs->answer.wait().value(), Json::array({"big"}));
  EXPECT_EQ(load->answer.wait().value(), snapshot);
  EXPECT_LT(dir->order, save->order);
  EXPECT_LT(save->order, orgs->order);
  EXPECT_LT(orgs->order, load->order);
}

TEST(CommandLanes, TheTokensAnswerWhileTheShopCopyIsBusy) {
  LaneHarness lanes;
  // The shop's copy busy: a save of a large shop, or an append waiting for a
  // fold's write lock, holds its lane for seconds. A page's start reads the
  // tokens before it asks the server anything, and must not wait for it.
  auto release = lanes.hold(Lane{Lane::Kind::kStorage, {}});
  auto orgs = lanes.call("list_shop_orgs", "{}");
  auto saved = lanes.call("save_native_tokens", R"({"payload":"{\"t\":1}"})");
  auto loaded = lanes.call("load_native_tokens", "{}");
  ASSERT_TRUE(saved->answer.wait());
  // The tokens keep their own order: the load sees the save.
  EXPECT_EQ(loaded->answer.wait().value(), "{\"t\":1}");
  EXPECT_EQ(orgs->answer.count(), 0u) << "the tokens waited for the shop's copy";
  release();
  ASSERT_TRUE(orgs->answer.wait());
  EXPECT_LT(saved->order, loaded->order);
  EXPECT_LT(loaded->order, orgs->order);
}

TEST(CommandLanes, TheProgramEndWaitsForStorageCommandsForABoundedTime) {
  CommandLanes lanes;
  const Lane storage{Lane::Kind::kStorage, {}};
  // A bill's change set on its way to the disk when the window closes: the
  // end of the program waits for it.
  std::atomic<bool> appended{false};
  lanes.post(storage, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    appended = true;
  });
  EXPECT_TRUE(lanes.drain_for_exit(Clock::now() + std::chrono::seconds(30)));
  EXPECT_TRUE(appended);

  // A command that hangs does not keep the program alive past the deadline.
  std::promise<void> release;
  std::atomic<bool> finished{false};
  lanes.post(storage, [released = release.get_future().share(), &finished] {
    released.wait();
    finished = true;
  });
  EXPECT_FALSE(lanes.drain_for_exit(Clock::now() + std::chrono::milliseconds(100)));
  EXPECT_FALSE(finished);
  release.set_value();
  EXPECT_TRUE(lanes.drain_for_exit(Clock::now() + std::chrono::seconds(30)));
  EXPECT_TRUE(finished);
}

TEST(CommandLanes, EachKeyInOrderKeysSideBySide) {
  KeyedQueues queues(2);
  std::mutex mutex;
  std::vector<std::string> ran;
  std::atomic<bool> release{false};
  const auto record = [&](std::string what) {
    std::lock_guard lock(mutex);
    ran.push_back(std::move(what));
  };
  queues.post("stalled", [&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    record("stalled-1");
  });
  queues.post("stalled", [&] { record("stalled-2"); });
  for (int i = 0; i < 5; ++i)
    queues.post("other", [&, i] { record("other-" + std::to_string(i)); });
  for (int i = 0; i < 200 && ran.size() < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(ran,
              (std::vector<std::string>{"other-0", "other-1", "other-2", "other-3", "other-4"}));
  }
  release = true;
  queues.drain();
  EXPECT_EQ(ran.size(), 7u);
  EXPECT_EQ(ran[5], "stalled-1");
  EXPECT_EQ(ran[6], "stalled-2");
}

}  // namespace
}  // namespace vantrel::framework

// print_raw_tcp against loopback stand-ins for network printers: the bytes
// arrive unchanged, and each way of failing answers its own text.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <string>

#include "loopback_listeners.h"
#include "platform/base64.h"
#include "platform/raw_tcp.h"
#include "printing_harness.h"

namespace vantrel::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kArrival = 10s;

std::string random_bytes(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

Json tcp_args(std::string host, Json port, std::string_view job) {
  return Json{{"host", std::move(host)},
              {"port", std::move(port)},
              {"dataBase64", platform::encode_base64(bytes_of(job))}};
}

class RawTcp : public ::testing::Test {
 protected:
  void use(const platform::RawTcpTransport& transport) { services_.tcp = &transport; }
  Reply send(std::string host, Json port, std::string_view job) {
    return services_.invoke("print_raw_tcp", tcp_args(std::move(host), std::move(port), job));
  }
  PrintingServices services_;
  platform::PosixRawTcpTransport transport_{platform::TcpTimeouts{2s, 2s}};
  void SetUp() override { use(transport_); }
};

TEST_F(RawTcp, BytesArriveUnchangedOverIpv4AndIpv6) {
  struct Case {
    Loopback family;
    std::string host;
    std::string job;
  };
  const Case cases[] = {
      {Loopback::kIpv4, "127.0.0.1", "\x1b@Hello\n"},
      {Loopback::kIpv6, "[::1]", "^XA^FDlabel^FS^XZ"},
      {Loopback::kIpv4, "127.0.0.1", random_bytes(3 * 1024 * 1024 + 7, 1)},
      // An empty job still connects, sends nothing and closes.
      {Loopback::kIpv4, "127.0.0.1", ""},
  };
  for (const auto& c : cases) {
    RecordingListener printer(c.family);
    const Reply reply = send(c.host, printer.port(), c.job);
    EXPECT_TRUE(reply.handled);
    EXPECT_EQ(reply.replies, 1);
    EXPECT_EQ(reply.text(), "null") << c.host;
    const auto received = printer.next_job(kArrival);
    ASSERT_TRUE(received.has_value()) << c.host;
    EXPECT_TRUE(*received == c.job)
        << c.host << ": " << received->size() << " of " << c.job.size() << " bytes";
  }
}

TEST_F(RawTcp, PrinterThatTalksBackStillGetsEveryByte) {
  // The printer's unread status bytes must not make closing throw away the
  // end of the job.
  RecordingListener printer(Loopback::kIpv4, std::string(256 * 1024, 'S'));
  const std::string job = random_bytes(8 * 1024 * 1024, 2);
  EXPECT_EQ(send("127.0.0.1", printer.port(), job).text(), "null");
  const auto received = printer.next_job(kArrival);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->size(), job.size());
  EXPECT_TRUE(*received == job);
}

TEST_F(RawTcp, HostsThatAreNotLiteralAddressesAreRefusedWithoutConnecting) {
  RecordingListener printer;
  for (const char* host : {"localhost", "::1", " 127.0.0.1", "127.0.0.1 ", "127.1", "0x7f.0.0.1",
                           "[::1", "printer.local", "127.0.0.1:9100", "", "[127.0.0.1]"}) {
    EXPECT_EQ(send(host, printer.port(), "x").text(),
              "Invalid host/port: invalid socket address syntax")
        << "host: " << host;
  }
  EXPECT_FALSE(printer.next_job(200ms).has_value());
}

TEST_F(RawTcp, RefusedConnectionsAnswerTheConnectText) {
  RefusingPort refusing;
  EXPECT_EQ(send("127.0.0.1", refusing.port(), "x").text(),
            "TCP connect failed: Connection refused");
  // Port 0 passes the argument check and the address parse, then fails here.
  EXPECT_EQ(send("127.0.0.1", 0, "x").text(), "TCP connect failed: Connection refused");
}

TEST_F(RawTcp, ConnectGivesUpAtItsTimeOut) {
  BacklogFullListener unanswering;
  ASSERT_TRUE(unanswering.fill()) << "could not fill the listen queue";
  const platform::PosixRawTcpTransport quick(platform::TcpTimeouts{300ms, 2s});
  use(quick);
  EXPECT_EQ(send("127.0.0.1", unanswering.port(), "x").text(),
            "TCP connect failed: Connection timed out");
}

TEST_F(RawTcp, StalledPrinterFailsTheWriteAtTheSendTimeOut) {
  NonReadingListener jammed;
  const platform::PosixRawTcpTransport quick(platform::TcpTimeouts{2s, 300ms, 0ms});
  use(quick);
  // Far more than the socket buffers on both sides can hold.
  const std::string job(8 * 1024 * 1024, 'x');
  EXPECT_EQ(send("127.0.0.1", jammed.port(), job).text(),
            "TCP write failed: " + std::string(platform::kJobNotTakenInTime));
}

TEST_F(RawTcp, PrinterThatNeverTakesTheJobFailsAtTheJobDeadline) {
  // One deadline for the whole job, sends and the wait for the printer
  // together. Whether the bytes stay unsent, sit unacknowledged in the send
  // queue, or are acknowledged into a receive buffer the printer never reads,
  // the job fails once, at that deadline, and is never reported as printed.
  struct Case {
    std::size_t size;
    std::string expected;
  };
  const std::string not_taken = "TCP write failed: " + std::string(platform::kJobNotTakenInTime);
  const Case cases[] = {
      {100, not_taken},              // acknowledged, never read
      {8 * 1024, not_taken},         // beyond the printer's window
      {4 * 1024 * 1024, not_taken},  // beyond every buffer: still unsent
  };
  const platform::TcpTimeouts timeouts{2s, 1s, 2ms};
  const platform::PosixRawTcpTransport quick(timeouts);
  use(quick);
  for (const auto& c : cases) {
    NonReadingListener jammed;
    const auto limit = platform::job_send_limit(timeouts, c.size);
    const Json args = tcp_args("127.0.0.1", jammed.port(), std::string(c.size, 'x'));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(services_.invoke("print_raw_tcp", args).text(), c.expected) << c.size << " bytes";
    const auto took = std::chrono::steady_clock::now() - started;
    // Not before the deadline, and no second limit after it (the margin
    // covers decoding the job, slow in unoptimised builds).
    EXPECT_GE(took, limit) << c.size << " bytes";
    EXPECT_LT(took, limit + 1500ms) << c.size << " bytes";
  }
}

TEST_F(RawTcp, PrinterThatHangsUpAtOnceFailsTheJob) {
  // The bytes are mostly handed to the system before the hang-up arrives, so
  // only the wait for the printer to take them can tell; the answer is the
  // close or the reset, well before the deadline. Which step sees it first
  // depends on timing: a reset can even beat the check that the connect
  // succeeded.
  using Hangup = HangingUpListener::Hangup;
  struct Case {
    Hangup how;
    std::size_t size;
  };
  const Case cases[] = {{Hangup::kClose, 1},
                        {Hangup::kReset, 1},
                        {Hangup::kClose, 64 * 1024},
                        {Hangup::kReset, 64 * 1024}};
  const std::set<std::string> dropped = {
      "TCP write failed: Connection reset by peer", "TCP write failed: Broken pipe",
      "TCP write failed: " + std::string(platform::kJobClosedEarly),
      "TCP connect failed: Connection reset by peer"};
  const platform::PosixRawTcpTransport patient(platform::TcpTimeouts{2s, 30s, 0ms});
  use(patient);
  for (const auto& c : cases) {
    for (int round = 0; round < 5; ++round) {
      HangingUpListener dropping(c.how);
      const std::string answer =
          send("127.0.0.1", dropping.port(), std::string(c.size, 'x')).text();
      EXPECT_TRUE(dropped.contains(answer))
          << (c.how == Hangup::kClose ? "close, " : "reset, ") << c.size << " bytes: " << answer;
    }
  }
}

TEST(JobSendLimit, FifteenSecondsPlusOneSecondPerStartedSixtyFourKiB) {
  struct Case {
    std::size_t size;
    std::chrono::milliseconds limit;
  };
  const Case cases[] = {
      {0, 15s},           {1, 16s},
      {64 * 1024, 16s},   {64 * 1024 + 1, 17s},
      {1024 * 1024, 31s}, {8 * 1024 * 1024, 143s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::job_send_limit(platform::TcpTimeouts{}, c.size), c.limit) << c.size;
  }
  EXPECT_EQ(platform::job_send_limit(platform::TcpTimeouts{1s, 300ms, 5ms}, 3 * 64 * 1024), 315ms);
}

TEST_F(RawTcp, ArgumentAndBase64FaultsEndTheCallBeforeAnyConnection) {
  RecordingListener printer;
  const Json bad_port_values[] = {"9100", 65536, -1, 9100.5, nullptr};
  for (const auto& port : bad_port_values) {
    const Reply reply = send("127.0.0.1", port, "x");
    EXPECT_NE(reply.text().find("invalid args `port` for command `print_raw_tcp`"),
              std::string::npos)
        << reply.text();
  }
  const Reply bad_data = services_.invoke(
      "print_raw_tcp", Json{{"host", "127.0.0.1"}, {"port", printer.port()}, {"dataBase64", "QQ"}});
  EXPECT_EQ(bad_data.text(), "Invalid base64: Invalid padding");
  EXPECT_FALSE(printer.next_job(200ms).has_value());
}

TEST(ParseSocketAddress, TakesOnlyLiteralAddressesWithAPort) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"127.0.0.1:9100", true},
      {"192.168.1.50:0", true},
      {"[::1]:9100", true},
      {"[fe80::1%2]:9100", true},
      {"[::ffff:10.0.0.1]:9100", true},
      {"localhost:9100", false},
      {"::1:9100", false},
      {" 127.0.0.1:9100", false},
      {"127.0.0.1: 9100", false},
      {"127.0.0.1:65536", false},
      {"127.0.0.1:", false},
      {"127.0.0.1", false},
      {"01.2.3.4:1", false},
      {"1.2.3:1", false},
      {"[::1]9100", false},
      {"[::1]:", false},
      {"[fe80::1%eth0]:9100", false},
      {std::string("127.0.0.1\0:9100", 15), false},
  };
  for (const auto& c : cases) {
    auto parsed = platform::parse_socket_address(c.text);
    EXPECT_EQ(parsed.ok(), c.valid) << c.text;
    if (!parsed.ok()) {
      EXPECT_EQ(parsed.error_text(), "invalid socket address syntax");
    }
  }
}

}  // namespace
}  // namespace vantrel::testing

// The printing commands' own work: argument order and faults, the Base64
// step, the printer a PDF goes to, the printer-list reply, and what is left on
// disk, with fakes or with CUPS unreachable (no scheduler is started here).
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loopback_listeners.h"
#include "platform/base64.h"
#include "platform/printers.h"
#include "platform/spooler.h"
#include "printing_harness.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

// Creates a fresh folder under the system temporary directory for one test and deletes it with
// everything inside when the object goes out of scope.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-print-test-XXXXXX").native();
    // mkdtemp rewrites the trailing XXXXXX of the buffer in place, so `pattern` holds the created
    // folder's real name afterwards and must be passed as a writable buffer.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    // Uses the error_code overload so a destructor never throws; a failed removal is silently
    // ignored.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // The staging test relies on this to prove that no file was left behind after a command.
  bool empty() const { return fs::is_empty(path_); }

 private:
  fs::path path_;
};

// Points libcups at a scheduler socket that does not exist, so the real CUPS
// services fail to connect without ever reaching the machine's own CUPS.
class UnreachableScheduler {
 public:
  explicit UnreachableScheduler(const fs::path& folder) {
    // The old value is copied into a string now, because the pointer getenv returns may no longer
    // be valid once setenv changes the variable.
    if (const char* previous = std::getenv("CUPS_SERVER")) previous_ = previous;
    ::setenv("CUPS_SERVER", (folder / "absent.sock").c_str(), 1);
    cupsSetServer(nullptr);  // forget the server libcups resolved earlier
  }
  ~UnreachableScheduler() {
    if (previous_) {
      ::setenv("CUPS_SERVER", previous_->c_str(), 1);
    } else {
      ::unsetenv("CUPS_SERVER");
    }
    // Reset again so that later libcups calls re-read the variable that was just restored, rather
    // than keep the unreachable socket.
    cupsSetServer(nullptr);
  }

 private:
  std::optional<std::string> previous_;
};

// A window that records what it was asked to print and answers as told.
class PrintingWindow final : public MainWindow {
 public:
  // The same answer is returned for every call, whatever document is asked for.
  explicit PrintingWindow(Result<bool> answer) : answer_(std::move(answer)) {}
  Result<std::string> current_url() override { return error("no page"); }
  Status navigate(const std::string&) override { return error("no navigation"); }
  Result<bool> print_page(const std::optional<std::string>& html) override {
    // The request is recorded before answering, so a test can check what was asked even when the
    // answer is an error.
    asked.push_back(html);
    return answer_;
  }
  std::vector<std::optional<std::string>> asked;

 private:
  Result<bool> answer_;
};

// The window's answer passes through unchanged: `true` or `false` becomes {"printed":...}, and an
// error's text becomes the whole reply. A null `html` is treated like an absent key, so the window
// is asked for its own page (nullopt).
TEST(PrintPage, PrintsTheWindowOrTheGivenDocumentAndSaysWhetherTheJobWent) {
  struct Case {
    Json args;
    Result<bool> window_answer;
    std::optional<std::string> document;  // what the window was asked to print
    std::string reply;
  };
  const Case cases[] = {
      {Json::object(), true, std::nullopt, R"({"printed":true})"},
      {Json{{"html", nullptr}}, false, std::nullopt, R"({"printed":false})"},
      {Json{{"html", "<p>Badge</p>"}}, true, "<p>Badge</p>", R"({"printed":true})"},
      {Json{{"html", "<p>Badge</p>"}}, error("Could not load the document to print: gone"),
       "<p>Badge</p>", "Could not load the document to print: gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    PrintingServices services;
    PrintingWindow window(c.window_answer);
    EXPECT_EQ(services.invoke("print_page", c.args, &window).text(), c.reply);
    // Each invocation asks the window exactly once.
    ASSERT_EQ(window.asked.size(), 1U);
    EXPECT_EQ(window.asked[0], c.document);
  }
}

TEST(PrintPage, RefusesWithoutAWindowOrWithADocumentThatIsNotText) {
  PrintingServices services;
  // With no window pointer the command answers this text, and no print is attempted.
  EXPECT_EQ(services.invoke("print_page", Json::object()).text(), "Main window not found");
  PrintingWindow window(true);
  // The type of `html` is checked before the window is involved, so `asked` stays empty.
  EXPECT_EQ(services.invoke("print_page", Json{{"html", 5}}, &window).text(),
            "invalid args `html` for command `print_page`: invalid type: integer `5`, expected a "
            "string");
  EXPECT_TRUE(window.asked.empty());
}

// Keys are checked in a fixed order and only the first fault is reported. In the first case "%%%"
// is bad Base64, yet the missing printerName is reported because keys are read before anything is
// decoded.
TEST(PrintCommands, ArgumentsAreReadInOrderAndTheFirstFaultEndsTheCall) {
  struct Case {
    std::string command;
    Json args;
    std::string expected;
  };
  const Case cases[] = {
      {"print_raw_spooler", Json{{"dataBase64", "%%%"}},
       "invalid args `printerName` for command `print_raw_spooler`: command print_raw_spooler "
       "missing required key printerName"},
      {"print_raw_spooler", Json{{"printerName", nullptr}, {"dataBase64", "QQ=="}},
       "invalid args `printerName` for command `print_raw_spooler`: invalid type: null, expected "
       "a string"},
      {"print_raw_spooler", Json{{"printerName", "A"}},
       "invalid args `dataBase64` for command `print_raw_spooler`: command print_raw_spooler "
       "missing required key dataBase64"},
      {"print_raw_tcp", Json{{"port", 9100}, {"dataBase64", "QQ=="}},
       "invalid args `host` for command `print_raw_tcp`: command print_raw_tcp missing required "
       "key host"},
      {"print_pdf_silent", Json{{"printerName", 5}, {"pdfBase64", "QQ=="}},
       "invalid args `printerName` for command `print_pdf_silent`: invalid type: integer `5`, "
       "expected a string"},
      {"print_pdf_silent", Json{{"printerName", "A"}},
       "invalid args `pdfBase64` for command `print_pdf_silent`: command print_pdf_silent "
       "missing required key pdfBase64"},
      // Base64 is decoded before any printer is involved.
      {"print_raw_spooler", Json{{"printerName", "A"}, {"dataBase64", "QUJD\nREVG"}},
       "Invalid base64: Invalid symbol 10, offset 4."},
      {"print_pdf_silent", Json{{"pdfBase64", "JVBERi0_"}},
       "Invalid base64: Invalid symbol 95, offset 7."},
  };
  for (const auto& c : cases) {
    PrintingServices services;
    const Reply reply = services.invoke(c.command, c.args);
    // Even a refused call counts as handled and gets exactly one reply.
    EXPECT_TRUE(reply.handled);
    EXPECT_EQ(reply.replies, 1);
    EXPECT_EQ(reply.text(), c.expected) << c.command << " " << c.args.dump();
    // A fault must stop the call before any service fake sees a request.
    EXPECT_TRUE(services.fake_spooler.calls.empty());
    EXPECT_TRUE(services.fake_tcp.calls.empty());
    EXPECT_TRUE(services.fake_printers.calls.empty());
  }
}

// Neither the printer name nor the job bytes are trimmed or altered on the way to the services.
// Leading and trailing whitespace around the Base64 text is accepted, although the previous test
// refuses an inner newline.
TEST(PrintCommands, RawJobsReachTheServicesUnchanged) {
  PrintingServices services;
  EXPECT_EQ(services
                .invoke("print_raw_spooler",
                        Json{{"printerName", " RawA "}, {"dataBase64", " G0BIZWxsbwo=\n"}})
                .text(),
            "null");
  ASSERT_EQ(services.fake_spooler.calls.size(), 1u);
  EXPECT_EQ(services.fake_spooler.calls[0].target, " RawA ");
  EXPECT_EQ(services.fake_spooler.calls[0].job, bytes_of("\x1b@Hello\n"));

  // The unknown key "x" is ignored, and an empty Base64 string yields an empty job rather than a
  // fault.
  EXPECT_EQ(services
                .invoke("print_raw_tcp",
                        Json{{"host", "10.0.0.9"}, {"port", 9100}, {"dataBase64", ""}, {"x", 1}})
                .text(),
            "null");
  ASSERT_EQ(services.fake_tcp.calls.size(), 1u);
  // The TCP fake records its target as host and port joined by a single space.
  EXPECT_EQ(services.fake_tcp.calls[0].target, "10.0.0.9 9100");
  EXPECT_TRUE(services.fake_tcp.calls[0].job.empty());
}

TEST(PrintCommands, PdfGoesToTheNamedPrinterOrTheDefault) {
  struct Case {
    Json printer_name;  // a discarded value stands for an absent key
    std::optional<std::string> expected_printer;
  };
  // Absent, null, empty and whitespace-only names (including a no-break space) all select the
  // default printer (nullopt). Double quotes are stripped from the name, while surrounding spaces
  // and shell-like text are kept as they are.
  const Case cases[] = {
      {Json(Json::value_t::discarded), std::nullopt},
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {" \t\u00a0", std::nullopt},
      {"Office Laser", "Office Laser"},
      {" A ", " A "},
      {"\"A\"", "A"},
      {"My \"Best\" Printer", "My Best Printer"},
      {"$(touch /tmp/x)", "$(touch /tmp/x)"},
  };
  for (const auto& c : cases) {
    PrintingServices services;
    Json args{{"pdfBase64", platform::encode_base64(bytes_of("%PDF-1.4"))}};
    // Leaves the key out entirely for the discarded case, so that "absent" and "null" are tested
    // separately.
    if (!c.printer_name.is_discarded()) args["printerName"] = c.printer_name;
    EXPECT_EQ(services.invoke("print_pdf_silent", args).text(), "null");
    ASSERT_EQ(services.fake_printers.calls.size(), 1u);
    EXPECT_EQ(services.fake_printers.calls[0].printer, c.expected_printer) << args.dump();
    EXPECT_EQ(services.fake_printers.calls[0].pdf, bytes_of("%PDF-1.4"));
  }
}

// Entries are written as compact JSON in the order the service listed them, with embedded quotes
// escaped. An empty list gives "[]" and a listing error's text is the whole reply. The arguments
// are ignored, even null.
TEST(PrintCommands, PrinterListIsSerialisedCompactlyInOrder) {
  PrintingServices services;
  services.fake_printers.listed =
      std::vector<platform::PrinterEntry>{{"A", false}, {"B", true}, {"Zebra \"ZD\"", false}};
  EXPECT_EQ(services.invoke("list_printers", Json{{"ignored", true}}).text(),
            R"([{"name":"A","is_default":false},{"name":"B","is_default":true},)"
            R"({"name":"Zebra \"ZD\"","is_default":false}])");
  services.fake_printers.listed = std::vector<platform::PrinterEntry>{};
  EXPECT_EQ(services.invoke("list_printers", Json::object()).text(), "[]");
  services.fake_printers.listed = error("Failed to list printers: boom");
  EXPECT_EQ(services.invoke("list_printers", nullptr).text(), "Failed to list printers: boom");
}

TEST(PrintCommands, PdfStagingLeavesNoFileBehind) {
  ScratchFolder temp;
  UnreachableScheduler no_cups(temp.path());
  PrintingServices services;
  const platform::CupsSystemPrinters printers(temp.path());
  services.printers = &printers;

  // Refused Base64: nothing is written at all.
  EXPECT_EQ(services.invoke("print_pdf_silent", Json{{"pdfBase64", "JVBERi0"}}).text(),
            "Invalid base64: Invalid padding");
  EXPECT_TRUE(temp.empty());

  // Staged, then refused by the spooler: the staged file is removed too.
  const Reply refused = services.invoke(
      "print_pdf_silent",
      Json{{"printerName", "A"}, {"pdfBase64", platform::encode_base64(bytes_of("%PDF-1.4"))}});
  // rfind with position 0 is a starts-with check; the spooler's own error text follows the prefix.
  EXPECT_EQ(refused.text().rfind("PDF print failed: ", 0), 0u) << refused.text();
  EXPECT_TRUE(temp.empty());

  // A folder that cannot take the file answers the file system's text alone.
  const platform::CupsSystemPrinters nowhere(temp.path() / "missing");
  services.printers = &nowhere;
  EXPECT_EQ(services.invoke("print_pdf_silent", Json{{"pdfBase64", "JVBERi0x"}}).text(),
            "No such file or directory");
}

// With no scheduler listening, every command says why in the same words.
TEST(PrintCommands, UnreachableSpoolerAnswersEachCommandsTextWithItsCause) {
  ScratchFolder temp;
  UnreachableScheduler no_cups(temp.path());
  PrintingServices services;
  const platform::CupsRawSpooler spooler;
  const platform::CupsSystemPrinters printers(temp.path());
  services.spooler = &spooler;
  services.printers = &printers;

  // The cause reported by libcups is taken from this reply and then expected verbatim at the end
  // of the other two commands' replies.
  const std::string listed = services.invoke("list_printers", Json::object()).text();
  const std::string prefix = "Failed to list printers: ";
  ASSERT_EQ(listed.rfind(prefix, 0), 0u) << listed;
  const std::string cause = listed.substr(prefix.size());
  EXPECT_FALSE(cause.empty());
  // The cause must carry no digits, so it is plain text and not a numeric code.
  EXPECT_EQ(cause.find_first_of("0123456789"), std::string::npos) << cause;
  EXPECT_EQ(services.invoke("print_raw_spooler", Json{{"printerName", "A"}, {"dataBase64", "QQ=="}})
                .text(),
            "Could not open printer \"A\" (1282): " + cause);
  EXPECT_EQ(
      services.invoke("print_pdf_silent", Json{{"printerName", "A"}, {"pdfBase64", "JVBERi0x"}})
          .text(),
      "PDF print failed: " + cause);
}

// Points libcups at a scheduler on a loopback port for as long as it lives.
class SchedulerAt {
 public:
  // Like UnreachableScheduler, but points CUPS_SERVER at host:port form on the IPv4 loopback
  // address.
  explicit SchedulerAt(std::uint16_t port) {
    if (const char* previous = std::getenv("CUPS_SERVER")) previous_ = previous;
    ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    cupsSetServer(nullptr);
  }
  ~SchedulerAt() {
    if (previous_) {
      ::setenv("CUPS_SERVER", previous_->c_str(), 1);
    } else {
      ::unsetenv("CUPS_SERVER");
    }
    cupsSetServer(nullptr);
  }

 private:
  std::optional<std::string> previous_;
};

using TimedReply = std::pair<Reply, std::chrono::steady_clock::duration>;

// Runs `command` on a thread of its own: its reply, and how long it took.
std::future<TimedReply> invoke_timed(const PrintingServices& services, const std::string& command,
                                     const Json& args, MainWindow* window = nullptr) {
  // The lambda captures `services`, `command` and `args` by reference, so the caller must keep
  // them alive until the future is ready. A future from std::async also blocks in its destructor
  // until the call returns.
  return std::async(std::launch::async, [&services, &command, &args, window] {
    const auto started = std::chrono::steady_clock::now();
    Reply reply = services.invoke(command, args, window);
    return std::make_pair(std::move(reply), std::chrono::steady_clock::now() - started);
  });
}

// A scheduler that accepts connections and never answers.
class StalledScheduler {
 public:
  // `listener_` is declared first, so it exists before `at_` reads its port. Destruction runs in
  // reverse, so the environment is restored before the listener closes.
  StalledScheduler() : at_(listener_.port()) {}

 private:
  NonReadingListener listener_;
  SchedulerAt at_;
};

// A scheduler that takes the request and never answers holds each command
// only up to its deadline, and the answer says it ran out of time; storage
// and short commands answer meanwhile.
TEST(PrintCommands, StalledSchedulerFailsEachCommandAtItsDeadline) {
  using namespace std::chrono_literals;
  ScratchFolder temp;
  StalledScheduler stalled;
  // Gives save_shop_db a data folder inside the scratch folder so storage can succeed while
  // printing stalls.
  PrintingServices services(platform::FixedKnownFolders{temp.path() / "data", std::nullopt});
  const platform::CupsRawSpooler spooler(500ms);
  const platform::CupsSystemPrinters printers(temp.path(), 500ms);
  services.spooler = &spooler;
  services.printers = &printers;
  // The "0.5 s" in the text corresponds to the 500ms deadline given to both services.
  const std::string late = "the print scheduler did not answer within 0.5 s";
  struct Case {
    std::string command;
    Json args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"print_raw_spooler",
       {{"printerName", "q1"}, {"dataBase64", "QQ=="}},
       "Could not open printer \"q1\": " + late},
      {"print_pdf_silent",
       {{"printerName", "q1"}, {"pdfBase64", "JVBERi0x"}},
       "PDF print failed: " + late},
      {"list_printers", Json::object(), "Failed to list printers: " + late},
      // The window is not handed a print its printer look-up would wait on for good.
      {"print_page", Json::object(), "Page print failed: " + late},
  };
  PrintingWindow window(true);
  std::vector<std::future<TimedReply>> answers;
  // All four commands run at once, sharing one services object and one window.
  for (const auto& c : cases) answers.push_back(invoke_timed(services, c.command, c.args, &window));
  // While the three wait for the scheduler.
  const auto started = std::chrono::steady_clock::now();
  const Reply saved =
      services.invoke("save_shop_db", Json{{"orgId", "org1"}, {"dataBase64", "e30="}});
  const Reply short_command = services.invoke("local_data_dir", Json::object());
  // 400ms is below the 500ms print deadline, so a pass shows storage and short commands did not
  // wait behind the stalled print calls.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 400ms);
  EXPECT_TRUE(saved.ok()) << saved.text();
  EXPECT_TRUE(short_command.ok()) << short_command.text();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].command);
    // Bounded wait, so a command that never returns fails the test instead of hanging; the
    // future's destructor would still block on it.
    ASSERT_EQ(answers[i].wait_for(5s), std::future_status::ready) << "still waiting";
    const auto [reply, took] = answers[i].get();
    EXPECT_EQ(reply.text(), cases[i].expected);
    // Each command must have waited at least its full deadline, but not much longer.
    EXPECT_GE(took, 500ms);
    EXPECT_LT(took, 2s);
  }
  // No window print starts, because each print_page fails at the scheduler before the window is
  // asked.
  EXPECT_TRUE(window.asked.empty());
}

// A scheduler that answers the first request or two and then stalls holds
// each command only up to its deadline: every later request goes over the
// command's own connection, none over one that waits longer. The answer says
// at which step the time ran out.
TEST(PrintCommands, SchedulerThatStallsAfterItsFirstAnswersFailsEachCommandAtItsDeadline) {
  using namespace std::chrono_literals;
  // Each case gets a fresh scheduler, environment and services, so one case's stall cannot affect
  // the next.
  ScratchFolder temp;
  const std::string late = "the print scheduler did not answer within 0.5 s";
  struct Case {
    int answered;
    std::string command;
    Json args;
    std::string expected;
  };
  // With one answer, print_raw_spooler opens the queue and then times out at StartDocPrinter. With
  // two answers it gets one step further and times out while writing the single byte.
  const Case cases[] = {
      {1,
       "print_raw_spooler",
       {{"printerName", "q1"}, {"dataBase64", "QQ=="}},
       "StartDocPrinter failed: " + late},
      {2,
       "print_raw_spooler",
       {{"printerName", "q1"}, {"dataBase64", "QQ=="}},
       "WritePrinter failed (wrote 1 of 1): " + late},
      {1,
       "print_pdf_silent",
       {{"printerName", "q1"}, {"pdfBase64", "JVBERi0x"}},
       "PDF print failed: " + late},
      {1, "print_pdf_silent", {{"pdfBase64", "JVBERi0x"}}, "PDF print failed: " + late},
      {2, "print_pdf_silent", {{"pdfBase64", "JVBERi0x"}}, "PDF print failed: " + late},
      {1, "list_printers", Json::object(), "Failed to list printers: " + late},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump() + " after " + std::to_string(c.answered));
    StallingScheduler scheduler(c.answered, "q1");
    SchedulerAt at(scheduler.port());
    PrintingServices services;
    const platform::CupsRawSpooler spooler(500ms);
    const platform::CupsSystemPrinters printers(temp.path(), 500ms);
    services.spooler = &spooler;
    services.printers = &printers;
    auto answer = invoke_timed(services, c.command, c.args);
    // 2500ms leaves room above the 500ms deadline but catches a command that waits far longer.
    ASSERT_EQ(answer.wait_for(2500ms), std::future_status::ready) << "still waiting";
    const auto [reply, took] = answer.get();
    EXPECT_EQ(reply.text(), c.expected);
    EXPECT_GE(took, 500ms);
    // One connection for the whole command shows every request after the first reused the
    // command's own connection.
    EXPECT_EQ(scheduler.connections(), 1);
  }
}

}  // namespace
}  // namespace vantrel::testing

// The printing commands end to end against a private CUPS scheduler whose raw
// queues deliver to loopback listeners: what the pages send is what the
// printer receives, and names are only ever names.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "loopback_listeners.h"
#include "platform/base64.h"
#include "platform/printers.h"
#include "platform/spooler.h"
#include "printing_harness.h"
#include "private_cupsd.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a test waits for a job to reach a listener before calling it lost.
constexpr auto kArrival = 30s;
// CUPS's words for a queue it does not know.
const std::string kNoSuchQueue = "The printer or class does not exist.";

// A minimal PDF with a catalog and an empty page tree; raw queues pass it on unchanged, so it is
// compared byte for byte.
const std::string kTinyPdf =
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
    "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";

std::string base64_of(std::string_view bytes) { return platform::encode_base64(bytes_of(bytes)); }

// Text that would run a command if a printer name ever reached a shell; each
// creates its own marker file inside `folder`.
std::vector<std::string> shell_injections(const fs::path& folder) {
  // Each name uses a different shell form: $(...), backticks, a semicolon, & inside double quotes,
  // and a closed single quote.
  return {"$(touch " + (folder / "m1").native() + ")", "`touch " + (folder / "m2").native() + "`",
          "A; touch " + (folder / "m3").native(),
          "A\" & touch " + (folder / "m4").native() + " & \"",
          "A' ; touch '" + (folder / "m5").native()};
}

// True when any of the five marker files exists, that is, when some name reached a shell.
bool any_marker(const fs::path& folder) {
  for (const char* name : {"m1", "m2", "m3", "m4", "m5"}) {
    if (fs::exists(folder / name)) return true;
  }
  return false;
}

// Queues "A" and "B" (the default), each delivering to a listener of its own.
class CupsPrinting : public ::testing::Test {
 protected:
  // Runs once for the suite; the listeners start first so each queue can be pointed at a port that
  // already exists.
  static void SetUpTestSuite() {
    skip_reason_ = PrivateCupsd::unavailable_reason();
    if (skip_reason_) return;
    // A scheduler that is installed but cannot be set up (a missing backend,
    // say) fails every test: only a machine without CUPS skips them.
    try {
      printer_a_ = std::make_unique<RecordingListener>();
      printer_b_ = std::make_unique<RecordingListener>();
      cupsd_ = std::make_unique<PrivateCupsd>();
      cupsd_->add_raw_queue("A", printer_a_->port());
      cupsd_->add_raw_queue("B", printer_b_->port());
      cupsd_->set_default("B");
    } catch (const std::exception& e) {
      // Kept rather than rethrown, so SetUp fails each test with this text instead of the suite
      // ending silently.
      setup_error_ = e.what();
    }
  }
  // The scheduler is stopped before the listeners its queues deliver to.
  static void TearDownTestSuite() {
    cupsd_.reset();
    printer_a_.reset();
    printer_b_.reset();
  }
  // Skips, or fails on a setup error, before touching any shared state; the staging folder and the
  // service wiring are made anew for each test.
  void SetUp() override {
    if (skip_reason_) GTEST_SKIP() << *skip_reason_;
    ASSERT_FALSE(setup_error_) << *setup_error_;
    ASSERT_TRUE(cupsd_) << "the private cupsd did not start";
    fs::create_directories(staging_);
    services_.spooler = &spooler_;
    services_.printers = &printers_;
  }
  // Every test must collect each job it causes, so a leftover job means something reached a queue
  // it should not have.
  void TearDown() override {
    if (printer_a_) {
      EXPECT_EQ(printer_a_->pending_jobs(), 0u) << "an unexpected job reached A";
    }
    if (printer_b_) {
      EXPECT_EQ(printer_b_->pending_jobs(), 0u) << "an unexpected job reached B";
    }
  }

  // A discarded Json leaves the printerName key out entirely, which differs from sending null or
  // "".
  Reply pdf(const Json& printer_name, std::string_view bytes) {
    Json args{{"pdfBase64", base64_of(bytes)}};
    if (!printer_name.is_discarded()) args["printerName"] = printer_name;
    return services_.invoke("print_pdf_silent", args);
  }

  static inline std::optional<std::string> skip_reason_;
  static inline std::optional<std::string> setup_error_;
  static inline std::unique_ptr<RecordingListener> printer_a_;
  static inline std::unique_ptr<RecordingListener> printer_b_;
  static inline std::unique_ptr<PrivateCupsd> cupsd_;

  // staging_ is declared before printers_, so the path is already set when printers_ is built from
  // it.
  fs::path staging_ = cupsd_ ? cupsd_->folder() / "staging" : fs::path();
  const platform::CupsRawSpooler spooler_;
  const platform::CupsSystemPrinters printers_{staging_};
  PrintingServices services_;
};

// 200 KiB plus 3 random bytes, a length that is not a multiple of 3, so the encoding ends in
// padding; the reply "null" means success.
TEST_F(CupsPrinting, RawJobArrivesByteForByte) {
  std::mt19937 random(3);
  std::string large(200 * 1024 + 3, '\0');
  for (auto& b : large) b = static_cast<char>(random());
  for (const std::string& job : {std::string("\x1b@Hello\n"), large}) {
    const Reply reply = services_.invoke(
        "print_raw_spooler", Json{{"printerName", "A"}, {"dataBase64", base64_of(job)}});
    EXPECT_EQ(reply.text(), "null");
    const auto received = printer_a_->next_job(kArrival);
    ASSERT_TRUE(received.has_value()) << cupsd_->error_log();
    EXPECT_TRUE(*received == job) << received->size() << " of " << job.size() << " bytes";
  }
  // The page's own example.
  EXPECT_EQ(
      services_
          .invoke("print_raw_spooler", Json{{"printerName", "A"}, {"dataBase64", "G0BIZWxsbwo="}})
          .text(),
      "null");
  EXPECT_EQ(printer_a_->next_job(kArrival), std::optional<std::string>("\x1b@Hello\n"));
}

// Leading or trailing spaces, an empty name and a slash are passed to CUPS untouched, and each
// gets error 1030.
TEST_F(CupsPrinting, QueueNamesAreLookedUpExactlyAsSent) {
  RecordingListener printer_raw_a;
  cupsd_->add_raw_queue("RawA", printer_raw_a.port());
  for (const std::string name : {" RawA", "RawA ", "", "RawA/x"}) {
    EXPECT_EQ(services_
                  .invoke("print_raw_spooler",
                          Json{{"printerName", name}, {"dataBase64", "G0BIZWxsbwo="}})
                  .text(),
              "Could not open printer \"" + name + "\" (1030): " + kNoSuchQueue);
  }
  // The name is 6 bytes with a NUL in the middle, and the expected text is built with length 40
  // (24 + 6 + 10) so the NUL stays in; a name cut at the NUL would have printed to RawA.
  EXPECT_EQ(services_
                .invoke("print_raw_spooler",
                        Json{{"printerName", std::string("RawA\0B", 6)}, {"dataBase64", "QQ=="}})
                .text(),
            std::string("Could not open printer \"RawA\0B\" (1030): ", 40) + kNoSuchQueue);
  for (const auto& name : shell_injections(cupsd_->folder())) {
    EXPECT_EQ(services_
                  .invoke("print_raw_spooler",
                          Json{{"printerName", name}, {"dataBase64", "G0BIZWxsbwo="}})
                  .text(),
              "Could not open printer \"" + name + "\" (1030): " + kNoSuchQueue);
  }
  EXPECT_FALSE(any_marker(cupsd_->folder()));
  // RawA must not have received anything from the near-miss names.
  EXPECT_FALSE(printer_raw_a.next_job(500ms).has_value());
  // Removed so the later list test still sees only A and B.
  cupsd_->remove_queue("RawA");
}

TEST_F(CupsPrinting, EmptyRawJobAnswersNullWithoutCreatingAJob) {
  // Both inputs decode to no bytes, one of them after trimming white space; the job count shows
  // that no empty job was created.
  const int jobs_before = cupsd_->job_count("A");
  for (const char* empty : {"", "  \n"}) {
    EXPECT_EQ(
        services_.invoke("print_raw_spooler", Json{{"printerName", "A"}, {"dataBase64", empty}})
            .text(),
        "null");
  }
  EXPECT_EQ(cupsd_->job_count("A"), jobs_before);
  EXPECT_FALSE(printer_a_->next_job(500ms).has_value());
  // The queue is still opened, so an unknown one is still reported.
  EXPECT_EQ(services_.invoke("print_raw_spooler", Json{{"printerName", "Nope"}, {"dataBase64", ""}})
                .text(),
            "Could not open printer \"Nope\" (1030): " + kNoSuchQueue);
}

// Queues appear in name order, and only B is marked as the default.
TEST_F(CupsPrinting, PrinterListNamesBothQueuesAndMarksTheDefault) {
  EXPECT_EQ(services_.invoke("list_printers", Json::object()).text(),
            R"([{"name":"A","is_default":false},{"name":"B","is_default":true}])");
}

TEST_F(CupsPrinting, PdfReachesTheNamedQueueAndNoStagedFileRemains) {
  EXPECT_EQ(pdf("A", kTinyPdf).text(), "null");
  EXPECT_EQ(printer_a_->next_job(kArrival), std::optional<std::string>(kTinyPdf))
      << cupsd_->error_log();
  // Double quotes are not part of the name.
  EXPECT_EQ(pdf("\"A\"", kTinyPdf).text(), "null");
  EXPECT_EQ(printer_a_->next_job(kArrival), std::optional<std::string>(kTinyPdf));
  // Each staged PDF file is removed once it has been printed.
  EXPECT_TRUE(fs::is_empty(staging_));
}

TEST_F(CupsPrinting, PdfWithoutAPrinterNameGoesToTheDefaultQueue) {
  // Four ways to give no name: the key left out, JSON null, an empty string and white space only;
  // each one prints to B.
  const Json no_name[] = {Json(Json::value_t::discarded), nullptr, "", "   "};
  for (const auto& name : no_name) {
    EXPECT_EQ(pdf(name, kTinyPdf).text(), "null");
    EXPECT_EQ(printer_b_->next_job(kArrival), std::optional<std::string>(kTinyPdf)) << name.dump();
  }
  EXPECT_TRUE(fs::is_empty(staging_));
}

TEST_F(CupsPrinting, PdfPrinterNamesNeverRunAnything) {
  // Each injection is treated as an unknown queue name and fails with CUPS's text, and no marker
  // file appears.
  for (const auto& name : shell_injections(cupsd_->folder())) {
    EXPECT_EQ(pdf(name, kTinyPdf).text(), "PDF print failed: The printer or class does not exist.")
        << name;
  }
  EXPECT_EQ(pdf("Nope", kTinyPdf).text(), "PDF print failed: The printer or class does not exist.");
  EXPECT_FALSE(any_marker(cupsd_->folder()));
  EXPECT_TRUE(fs::is_empty(staging_));
}

// A scheduler with no queues at all.
class CupsWithoutPrinters : public ::testing::Test {
 protected:
  // A fresh scheduler with no queues for each test, owned by the test rather than the suite.
  void SetUp() override {
    if (auto reason = PrivateCupsd::unavailable_reason()) GTEST_SKIP() << *reason;
    cupsd_ = std::make_unique<PrivateCupsd>();
    staging_ = cupsd_->folder() / "staging";
    fs::create_directories(staging_);
  }
  std::unique_ptr<PrivateCupsd> cupsd_;
  fs::path staging_;
};

// With no queues the list is "[]", and a PDF sent without a name has no default to go to, so
// nothing is staged.
TEST_F(CupsWithoutPrinters, ListIsEmptyAndPdfHasNoDefaultToGoTo) {
  const platform::CupsSystemPrinters printers(staging_);
  PrintingServices services;
  services.printers = &printers;
  EXPECT_EQ(services.invoke("list_printers", Json::object()).text(), "[]");
  EXPECT_EQ(services.invoke("print_pdf_silent", Json{{"pdfBase64", base64_of(kTinyPdf)}}).text(),
            "PDF print failed: No default destination.");
  EXPECT_TRUE(fs::is_empty(staging_));
}

}  // namespace
}  // namespace vantrel::testing

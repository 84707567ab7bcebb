// The system's installed printers: listing them for the printer settings, and
// printing a PDF document on one of them without a dialog.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"
#include "platform/scheduler_deadline.h"

namespace vantrel::platform {

struct PrinterEntry {
  std::string name;  // trimmed, never empty
  bool is_default = false;
};

class SystemPrinters {
 public:
  virtual ~SystemPrinters() = default;
  // The printers in the system's order. Failure: "Failed to list printers: {text}".
  virtual Result<std::vector<PrinterEntry>> list_printers() const = 0;
  // Hands `pdf` to the system for printing on `printer`, or on the default
  // printer when there is no name. Success means the spooler has the job, not
  // that it has printed. Failures: the file system's text when the document
  // cannot be staged, "PDF print failed: {text}" when the spooler refuses.
  virtual Status print_pdf(std::optional<std::string_view> printer,
                           std::span<const std::uint8_t> pdf) const = 0;
  // Whether the scheduler answers a question within the deadline: the error
  // is the time-out's text alone ("the print scheduler did not answer within
  // 15 s"). A scheduler that cannot be reached at all answers at once, in
  // its own way, to whoever prints next: that is no error here.
  virtual Status scheduler_answers() const = 0;
};

// CUPS. Printers are the scheduler's printers and classes; the default is the
// user's (environment, lpoptions) or else the scheduler's, and a saved
// instance is not a separate printer.
// A PDF is staged in a private file in `temp_dir` (a fresh name per call,
// created exclusively with mode 0600, never through a link), submitted as an
// application/pdf job, and removed as soon as CUPS has its own copy. No
// printer name ever reaches a shell or a command line.
class CupsSystemPrinters final : public SystemPrinters {
 public:
  // `deadline` bounds each command's talk with the scheduler; a command that
  // runs out says so ("... the print scheduler did not answer within 15 s").
  explicit CupsSystemPrinters(std::filesystem::path temp_dir,
                              std::chrono::milliseconds deadline = kSchedulerDeadline)
      : temp_dir_(std::move(temp_dir)), deadline_(deadline) {}
  Result<std::vector<PrinterEntry>> list_printers() const override;
  Status print_pdf(std::optional<std::string_view> printer,
                   std::span<const std::uint8_t> pdf) const override;
  Status scheduler_answers() const override;

 private:
  std::filesystem::path temp_dir_;
  std::chrono::milliseconds deadline_;
};

// The user's temporary folder: $TMPDIR (or TMP, TEMP, TEMPDIR) when it names a
// folder, else /tmp.
std::filesystem::path system_temp_dir();

}  // namespace vantrel::platform

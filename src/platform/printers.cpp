#include "platform/printers.h"

#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "platform/cups_handles.h"
#include "platform/scheduler_deadline.h"
#include "platform/white_space.h"

namespace vantrel::platform {
namespace {

constexpr std::string_view kListFailed = "Failed to list printers: ";
constexpr std::string_view kPdfPrintFailed = "PDF print failed: ";
constexpr std::string_view kNoDefaultPrinter = "No default destination.";
constexpr const char* kPdfFormat = "application/pdf";

std::string system_text(int errno_value) { return std::system_category().message(errno_value); }

// A file only this user can read, with a name no other call uses, removed
// when the object goes away (also after a failed write, so a partial document
// never lingers in the temporary folder).
class PrivateTempFile {
 public:
  static Result<PrivateTempFile> create(const std::filesystem::path& dir) {
    // mkostemps opens with O_CREAT | O_EXCL and mode 0600, so an existing
    // file or link of that name is never reused; O_NOFOLLOW says the same
    // for any reader of this code.
    std::string pattern =
        (dir / ("vantrel-print-" + std::to_string(::getpid()) + "-XXXXXX.pdf")).native();
    const int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return error(system_text(errno));
    return PrivateTempFile(std::move(pattern), fd);
  }

  PrivateTempFile(PrivateTempFile&& other) noexcept
      : path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)) {}
  PrivateTempFile& operator=(PrivateTempFile&&) = delete;
  PrivateTempFile(const PrivateTempFile&) = delete;
  PrivateTempFile& operator=(const PrivateTempFile&) = delete;
  ~PrivateTempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  // Writes everything and closes the file, so the spooler reads it whole.
  Status write_all(std::span<const std::uint8_t> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return error(system_text(errno));
      written += static_cast<std::size_t>(n);
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return error(system_text(errno));
    return ok_status();
  }

  const std::string& path() const { return path_; }
  std::string file_name() const { return std::filesystem::path(path_).filename().native(); }

 private:
  PrivateTempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  int fd_;
};

Error pdf_print_failed(std::string_view detail) {
  return error(std::string(kPdfPrintFailed) + std::string(detail));
}

}  // namespace

Result<std::vector<PrinterEntry>> CupsSystemPrinters::list_printers() const {
  const cups::Scheduler http(deadline_);
  const auto failed = [&http] {
    return error(std::string(kListFailed) + (http.timed_out()
                                                 ? scheduler_timed_out_text(http.limit())
                                                 : cups::failure_text(http.get())));
  };
  if (!http) return failed();
  const std::optional<std::vector<std::string>> names = http.queue_names();
  if (!names) return failed();
  std::vector<PrinterEntry> printers;
  if (names->empty()) return printers;
  // The user's choice (environment, lpoptions) or the scheduler's; none is
  // no fault, but a scheduler that stops answering here is.
  const std::optional<std::string> default_name = http.default_queue_name();
  if (!default_name && http.timed_out()) return failed();
  for (const std::string& listed : *names) {
    const std::string_view name = trim_white_space(listed);
    if (name.empty()) continue;
    // CUPS matches queue names without regard to case.
    const bool is_default =
        default_name && ::strcasecmp(default_name->c_str(), listed.c_str()) == 0;
    printers.push_back(PrinterEntry{std::string(name), is_default});
  }
  return printers;
}

Status CupsSystemPrinters::scheduler_answers() const {
  const cups::Scheduler http(deadline_);
  // The question the system's print dialog asks first: the queues.
  if (http) static_cast<void>(http.queue_names());
  if (http.timed_out()) return error(scheduler_timed_out_text(http.limit()));
  return ok_status();
}

Status CupsSystemPrinters::print_pdf(std::optional<std::string_view> printer,
                                     std::span<const std::uint8_t> pdf) const {
  auto staged = PrivateTempFile::create(temp_dir_);
  if (!staged) return staged.error();
  if (auto written = staged->write_all(pdf); !written) return written.error();

  // A NUL would cut the name short and an empty name would ask for the default.
  if (printer && (printer->empty() || printer->find('\0') != std::string_view::npos)) {
    return pdf_print_failed(cups::kNoSuchQueue);
  }
  const cups::Scheduler http(deadline_);
  const auto failed = [&http] {
    return pdf_print_failed(http.timed_out() ? scheduler_timed_out_text(http.limit())
                                             : cups::failure_text(http.get()));
  };
  if (!http) return failed();
  std::optional<std::string> queue;
  if (printer) {
    queue = http.find_queue(std::string(*printer));
  } else if (const std::optional<std::string> name = http.default_queue_name()) {
    queue = http.find_queue(*name);
  } else if (!http.timed_out() && (cupsLastError() < IPP_STATUS_REDIRECTION_OTHER_SITE ||
                                   cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)) {
    // No default at all is a fact of this computer, not a fault of the scheduler.
    return pdf_print_failed(kNoDefaultPrinter);
  }
  if (!queue) return failed();

  // The job is named after the staged file, as a print verb would name it.
  if (http.print_file(*queue, staged->path(), staged->file_name(), kPdfFormat) == 0) {
    return failed();
  }
  // The scheduler has spooled its own copy; the staged file goes with `staged`.
  return ok_status();
}

std::filesystem::path system_temp_dir() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec || dir.empty()) return "/tmp";
  return dir;
}

}  // namespace vantrel::platform

#include "platform/spooler.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "platform/cups_handles.h"
#include "platform/scheduler_deadline.h"

namespace vantrel::platform {
namespace {

constexpr const char* kRawDocumentName = "Orvane Raw Print";
// Large jobs go out in pieces so that a failure can say how much was sent.
constexpr std::size_t kWriteChunk = 64 * 1024;

// Why a step failed: CUPS's status number and its cause in words, or that
// the scheduler ran out of time (then in words alone, since a status number
// would name some other failure).
std::string why(const cups::Scheduler& http) {
  if (http.timed_out()) return ": " + scheduler_timed_out_text(http.limit());
  return " (" + std::to_string(cups::failure_status()) + "): " + cups::failure_text(http.get());
}

Error could_not_open(std::string_view queue_name, std::string_view reason) {
  return error("Could not open printer \"" + std::string(queue_name) + "\"" + std::string(reason));
}
Error start_doc_failed(std::string_view reason) {
  return error("StartDocPrinter failed" + std::string(reason));
}
Error start_page_failed(std::string_view reason) {
  return error("StartPagePrinter failed" + std::string(reason));
}
Error write_failed(const cups::Scheduler& http, std::size_t written, std::size_t total) {
  const std::string counts =
      "wrote " + std::to_string(written) + " of " + std::to_string(total) + ")";
  if (http.timed_out()) {
    return error("WritePrinter failed (" + counts + ": " + scheduler_timed_out_text(http.limit()));
  }
  return error("WritePrinter failed (" + std::to_string(cups::failure_status()) + ", " + counts +
               ": " + cups::failure_text(http.get()));
}

// Cancels a created job unless it was completed. It uses a connection of its
// own because the job's connection may be stuck in the middle of a request,
// and it ends with the command's deadline: a scheduler that let the job's
// connection run out of time would not answer the cancel either.
class JobGuard {
 public:
  JobGuard(std::string queue, int job_id, const cups::Scheduler& job_connection)
      : queue_(std::move(queue)),
        job_id_(job_id),
        limit_(job_connection.limit()),
        deadline_(job_connection.deadline()) {}
  JobGuard(const JobGuard&) = delete;
  JobGuard& operator=(const JobGuard&) = delete;
  ~JobGuard() {
    if (job_id_ == 0) return;
    const cups::Scheduler http(limit_, deadline_);
    if (http) (void)cupsCancelJob2(http.get(), queue_.c_str(), job_id_, /*purge=*/0);
  }
  void release() { job_id_ = 0; }

 private:
  std::string queue_;
  int job_id_;
  std::chrono::milliseconds limit_;
  cups::Scheduler::Clock::time_point deadline_;
};

}  // namespace

Status CupsRawSpooler::print_raw(std::string_view queue_name,
                                 std::span<const std::uint8_t> job) const {
  // An empty name would ask CUPS for the default destination and a NUL would
  // cut the name short; neither names a queue.
  if (queue_name.empty() || queue_name.find('\0') != std::string_view::npos) {
    return could_not_open(queue_name, " (" + std::to_string(IPP_STATUS_ERROR_NOT_FOUND) +
                                          "): " + std::string(cups::kNoSuchQueue));
  }
  const cups::Scheduler http(deadline_);
  if (!http) return could_not_open(queue_name, why(http));
  // CUPS names match without regard to case; the scheduler's own spelling is
  // what the job requests use.
  const std::optional<std::string> found = http.find_queue(std::string(queue_name));
  if (!found) return could_not_open(queue_name, why(http));
  if (job.empty()) return ok_status();

  const std::string& queue = *found;
  const int job_id = http.create_job(queue, kRawDocumentName);
  if (job_id == 0) return start_doc_failed(why(http));
  JobGuard guard(queue, job_id, http);

  if (cupsStartDocument(http.get(), queue.c_str(), job_id, kRawDocumentName, CUPS_FORMAT_RAW,
                        /*last_document=*/1) != HTTP_STATUS_CONTINUE) {
    return start_page_failed(why(http));
  }
  std::size_t written = 0;
  while (written < job.size()) {
    const std::size_t piece = std::min(kWriteChunk, job.size() - written);
    if (cupsWriteRequestData(http.get(), reinterpret_cast<const char*>(job.data() + written),
                             piece) != HTTP_STATUS_CONTINUE) {
      return write_failed(http, written, job.size());
    }
    written += piece;
  }
  // Only the scheduler's answer to the finished document says whether it took
  // the job; bytes sent into the request are not yet a printed job, and no
  // answer at all is no acceptance (libcups may then keep an earlier status).
  const std::string resource = "/printers/" + queue;
  const cups::Response accepted(cupsGetResponse(http.get(), resource.c_str()));
  if (!accepted || http.timed_out() || cupsLastError() >= IPP_STATUS_REDIRECTION_OTHER_SITE) {
    return write_failed(http, written, job.size());
  }
  guard.release();
  return ok_status();
}

}  // namespace vantrel::platform

// Handing printer-ready bytes (ESC/POS, ZPL, TSPL) to a printer queue of the
// system's print spooler as one raw document, so no driver changes a byte.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

#include "lib/result.h"
#include "platform/scheduler_deadline.h"

namespace vantrel::platform {

class RawSpooler {
 public:
  virtual ~RawSpooler() = default;
  // Prints `job` on the queue named `queue_name`, looked up exactly as given
  // (no trimming). Failures are one of
  //   'Could not open printer "{name}" ({status}): {cause}'
  //   "StartDocPrinter failed ({status}): {cause}"
  //   "StartPagePrinter failed ({status}): {cause}"
  //   "WritePrinter failed ({status}, wrote {n} of {total}): {cause}"
  // where {cause} says in words what went wrong.
  virtual Status print_raw(std::string_view queue_name,
                           std::span<const std::uint8_t> job) const = 0;
};

// The spooler is CUPS. The document is named "Orvane Raw Print" and sent in
// the raw format. Steps and texts:
//   open        connect to the scheduler and look the queue up
//   start doc   a Create-Job request
//   start page  cupsStartDocument (raw format, last document)
//   write       cupsWriteRequestData, then the scheduler's answer to the
//               document (cupsGetResponse): it accepts or refuses it there
// {status} is CUPS's IPP status number (cupsLastError) in decimal, {cause}
// CUPS's message or the system's text for a broken connection; a job that
// fails after it was created is cancelled, so nothing half-sent prints.
// An empty job only opens the queue: CUPS refuses documents of zero bytes, and
// an empty raw document prints nothing anyway.
//
// `deadline` bounds the command's whole talk with the scheduler, cancelling a
// half-sent job included; a step that runs
// out says so in place of the status: 'Could not open printer "{name}": the
// print scheduler did not answer within 15 s', "WritePrinter failed (wrote
// {n} of {total}): the print scheduler did not answer within 15 s".
class CupsRawSpooler final : public RawSpooler {
 public:
  explicit CupsRawSpooler(std::chrono::milliseconds deadline = kSchedulerDeadline)
      : deadline_(deadline) {}
  Status print_raw(std::string_view queue_name, std::span<const std::uint8_t> job) const override;

 private:
  std::chrono::milliseconds deadline_;
};

}  // namespace vantrel::platform

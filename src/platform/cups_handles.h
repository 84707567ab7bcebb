// Owning wrappers for the CUPS objects the printing services use, so that a
// connection, a destination or an option list is released on every path.
// Internal to the platform layer.
#pragma once

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel::platform::cups {

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct DestFree {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Destination = std::unique_ptr<cups_dest_t, DestFree>;

// A connection to the scheduler the environment names (CUPS_SERVER,
// client.conf, or the local default) whose every wait ends by one deadline.
// Each command opens its own, so no connection state is carried between
// calls. libcups waits for the scheduler in slices and asks keep_waiting
// after each; past the deadline it gets no, and the request fails at once
// (libcups then reports an error of its own or none at all, so timed_out()
// is what tells a time-out apart).
class Scheduler {
 public:
  explicit Scheduler(std::chrono::milliseconds limit)
      : limit_(limit), deadline_(std::chrono::steady_clock::now() + limit) {
    http_.reset(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                             /*blocking=*/1, remaining_ms(), nullptr));
    if (http_) httpSetTimeout(http_.get(), kWaitSlice, &Scheduler::keep_waiting, this);
  }
  // Registered with libcups by address.
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Null when the scheduler could not be reached, with cupsLastError() and
  // timed_out() telling why.
  http_t* get() const { return http_.get(); }
  explicit operator bool() const { return http_ != nullptr; }
  bool timed_out() const { return std::chrono::steady_clock::now() >= deadline_; }
  // Asks the scheduler a small question on this connection first: some of
  // libcups's own look-ups (a destination by name, the list) open further
  // connections of their own, which wait for an answer far longer than the
  // deadline and retry. A scheduler that does not answer here within the
  // deadline is stalled, and nothing else is asked of it.
  bool stalled() const {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ipp_t* response = cupsDoRequest(http_.get(), request, "/");  // takes `request`
    if (response != nullptr) {
      ippDelete(response);
      return false;
    }
    return timed_out();
  }
  std::chrono::milliseconds limit() const { return limit_; }

 private:
  static constexpr double kWaitSlice = 0.1;  // seconds

  static int keep_waiting(http_t*, void* self) {
    return static_cast<const Scheduler*>(self)->timed_out() ? 0 : 1;
  }
  int remaining_ms() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
  }

  std::chrono::milliseconds limit_;
  std::chrono::steady_clock::time_point deadline_;
  Connection http_;
};

// The array cupsGetDests2 fills.
class DestinationList {
 public:
  DestinationList() = default;
  DestinationList(const DestinationList&) = delete;
  DestinationList& operator=(const DestinationList&) = delete;
  ~DestinationList() { cupsFreeDests(count_, dests_); }

  int count() const { return count_; }
  const cups_dest_t& operator[](int index) const { return dests_[index]; }
  // For cupsGetDests2; only on an empty list.
  int fill(http_t* http) {
    count_ = cupsGetDests2(http, &dests_);
    return count_;
  }

 private:
  int count_ = 0;
  cups_dest_t* dests_ = nullptr;
};

class OptionList {
 public:
  OptionList() = default;
  OptionList(const OptionList&) = delete;
  OptionList& operator=(const OptionList&) = delete;
  ~OptionList() { cupsFreeOptions(count_, options_); }

  void add(const char* name, const char* value) {
    count_ = cupsAddOption(name, value, count_, &options_);
  }
  int count() const { return count_; }
  cups_option_t* options() const { return options_; }

 private:
  int count_ = 0;
  cups_option_t* options_ = nullptr;
};

// CUPS's last status for this thread as a number that names a failure. Some
// calls fail without recording an error status (a broken connection inside a
// write, for example); those are reported as an internal error rather than as
// the misleading 0 of "successful-ok".
inline int failure_status() {
  const ipp_status_t status = cupsLastError();
  return status >= IPP_STATUS_REDIRECTION_OTHER_SITE ? static_cast<int>(status)
                                                     : static_cast<int>(IPP_STATUS_ERROR_INTERNAL);
}

// CUPS's message for the last failure. libcups leaves "Success" (the text of
// a clear errno) or nothing when a connection broke without an answer; the
// connection's own error, or the status name, says more then.
inline std::string failure_text(http_t* http = nullptr) {
  const char* text = cupsLastErrorString();
  const bool told = text != nullptr && *text != '\0' && std::string_view(text) != "Success" &&
                    cupsLastError() >= IPP_STATUS_REDIRECTION_OTHER_SITE;
  if (told) return text;
  if (http != nullptr && httpError(http) != 0) return std::strerror(httpError(http));
  if (cupsLastError() >= IPP_STATUS_REDIRECTION_OTHER_SITE) return ippErrorString(cupsLastError());
  return "the print scheduler ended the request without an answer";
}

}  // namespace vantrel::platform::cups

// Owning wrappers for the CUPS objects the printing services use, so that a
// connection, a destination or an option list is released on every path.
// Internal to the platform layer.
#pragma once

#include <cups/cups.h>

#include <memory>
#include <string>

namespace vantrel::platform::cups {

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct DestFree {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Destination = std::unique_ptr<cups_dest_t, DestFree>;

// A fresh connection to the scheduler the environment names (CUPS_SERVER,
// client.conf, or the local default). Each command opens its own, so no
// connection state is carried between calls; null when the scheduler does
// not answer, with cupsLastError() telling why.
inline Connection connect_to_scheduler() {
  return Connection(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                 /*blocking=*/1, /*msec=*/30000, nullptr));
}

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

// CUPS's message for the last failure, with the status name as a fallback
// when CUPS left no message.
inline std::string failure_text() {
  const char* text = cupsLastErrorString();
  if (text != nullptr && *text != '\0') return text;
  return ippErrorString(cupsLastError());
}

}  // namespace vantrel::platform::cups

// The printing services' talk with CUPS: owning wrappers, so that a
// connection, a request or a response is released on every path, and the
// connection to the scheduler with the requests the services make of it.
// Internal to the platform layer.
#pragma once

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::platform::cups {

// CUPS's own wording for a queue it does not know, for names that cannot even
// be asked about.
inline constexpr std::string_view kNoSuchQueue = "The printer or class does not exist.";

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
// A request until libcups takes it to send, and the scheduler's answer.
using Request = std::unique_ptr<ipp_t, IppDelete>;
using Response = std::unique_ptr<ipp_t, IppDelete>;

// A connection to the scheduler the environment names (CUPS_SERVER,
// client.conf, or the local default) whose every wait ends by one deadline.
// Each command opens its own, so no connection state is carried between
// calls. libcups waits for the scheduler in slices and asks keep_waiting
// after each; past the deadline it gets no, and the request fails at once
// (libcups then reports an error of its own or none at all, so timed_out()
// is what tells a time-out apart).
//
// Every request of a command goes over this connection: libcups's own
// destination look-ups (cupsGetNamedDest and the enumeration it falls back
// to) open connections of their own that wait a minute and more whatever
// this deadline says, so queues are looked up here with plain requests.
class Scheduler {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Scheduler(std::chrono::milliseconds limit) : Scheduler(limit, Clock::now() + limit) {}
  // A further connection of a command that started earlier: it ends when the
  // command's deadline does.
  Scheduler(std::chrono::milliseconds limit, Clock::time_point deadline)
      : limit_(limit), deadline_(deadline) {
    if (timed_out()) return;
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
  bool timed_out() const { return Clock::now() >= deadline_; }
  std::chrono::milliseconds limit() const { return limit_; }
  Clock::time_point deadline() const { return deadline_; }

  // The scheduler's own spelling of the queue `name`, a printer or a class
  // (it matches names without regard to case), or nothing when the scheduler
  // does not know it or did not answer; cupsLastError() and timed_out() tell
  // which.
  std::optional<std::string> find_queue(const std::string& name) const {
    const std::optional<std::string> uri = queue_uri(name);
    if (!uri) return std::nullopt;
    Request request(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 uri->c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    const Response response = ask(std::move(request), "/");
    if (!response) return std::nullopt;
    const char* spelled =
        ippGetString(ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME), 0, nullptr);
    return std::string(spelled != nullptr && *spelled != '\0' ? spelled : name);
  }

  // The user's default queue: the one their environment or lpoptions name,
  // else the scheduler's default (a saved instance, "Office/draft", stands
  // for its printer). Nothing when there is none or the scheduler did not
  // answer.
  std::optional<std::string> default_queue_name() const {
    const char* name = cupsGetDefault2(http_.get());
    if (name == nullptr || *name == '\0') return std::nullopt;
    return std::string(name, std::strcspn(name, "/"));
  }

  // The names of the scheduler's printers and classes, in its order; nothing
  // when it refused or did not answer.
  std::optional<std::vector<std::string>> queue_names() const {
    Request request(ippNewRequest(IPP_OP_CUPS_GET_PRINTERS));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    // Not through ask(): "not found" is an answer here.
    const Response response(cupsDoRequest(http_.get(), request.release(), "/"));  // takes it
    if (!response) return std::nullopt;
    std::vector<std::string> names;
    // A scheduler without queues answers "not found".
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return names;
    if (cupsLastError() >= IPP_STATUS_REDIRECTION_OTHER_SITE) return std::nullopt;
    for (ipp_attribute_t* attr = ippFirstAttribute(response.get()); attr != nullptr;
         attr = ippNextAttribute(response.get())) {
      const char* attr_name = ippGetName(attr);
      if (attr_name == nullptr || std::strcmp(attr_name, "printer-name") != 0) continue;
      const char* value = ippGetString(attr, 0, nullptr);
      if (value != nullptr) names.emplace_back(value);
    }
    return names;
  }

  // Creates a job on `queue` for documents sent later; its id, or 0.
  int create_job(const std::string& queue, const std::string& title) const {
    Request request = job_request(IPP_OP_CREATE_JOB, queue, title);
    if (!request) return 0;
    const Response response = ask(std::move(request), "/");
    return response ? job_id_of(response.get()) : 0;
  }

  // Prints the file at `path` on `queue` as one job of `format`; its id, or 0.
  int print_file(const std::string& queue, const std::string& path, const std::string& title,
                 const char* format) const {
    Request request = job_request(IPP_OP_PRINT_JOB, queue, title);
    if (!request) return 0;
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 format);
    const std::string resource = "/printers/" + queue;
    const Response response = ask(std::move(request), resource.c_str(), path.c_str());
    return response ? job_id_of(response.get()) : 0;
  }

 private:
  static constexpr double kWaitSlice = 0.1;  // seconds

  static std::optional<std::string> queue_uri(const std::string& queue) {
    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                         ippPort(), "/printers/%s", queue.c_str()) != HTTP_URI_STATUS_OK) {
      return std::nullopt;
    }
    return std::string(uri);
  }
  // A job request for `queue`, or null when the name cannot make an address
  // (libcups records no status for that).
  static Request job_request(ipp_op_t operation, const std::string& queue,
                             const std::string& title) {
    const std::optional<std::string> uri = queue_uri(queue);
    if (!uri) return nullptr;
    Request request(ippNewRequest(operation));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 uri->c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 title.c_str());
    return request;
  }
  static int job_id_of(ipp_t* response) {
    return ippGetInteger(ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), 0);
  }
  // Sends `request`, followed by the file at `document` when there is one,
  // and answers the scheduler's reply when it says success; null otherwise,
  // with cupsLastError() telling why.
  Response ask(Request request, const char* resource, const char* document = nullptr) const {
    Response response(
        cupsDoFileRequest(http_.get(), request.release(), resource, document));  // takes it
    if (!response || cupsLastError() >= IPP_STATUS_REDIRECTION_OTHER_SITE) return nullptr;
    return response;
  }

  static int keep_waiting(http_t*, void* self) {
    return static_cast<const Scheduler*>(self)->timed_out() ? 0 : 1;
  }
  int remaining_ms() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
  }

  std::chrono::milliseconds limit_;
  Clock::time_point deadline_;
  Connection http_;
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

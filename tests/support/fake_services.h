// Fakes of the platform services that commands borrow, so that a test wires
// the real command handler with only the services it exercises made real.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_context.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "platform/printers.h"
#include "platform/raw_tcp.h"
#include "platform/spooler.h"

namespace vantrel::testing {

// target holds the queue name for the spooler, or "host port" for TCP.
struct RawJobCall {
  std::string target;
  std::vector<std::uint8_t> job;
};

class RecordingSpooler final : public platform::RawSpooler {
 public:
  Status print_raw(std::string_view queue_name, std::span<const std::uint8_t> job) const override {
    // The job span is copied, since its bytes need not outlive the call. Calls are always reported
    // as successful.
    calls.push_back({std::string(queue_name), {job.begin(), job.end()}});
    return ok_status();
  }
  mutable std::vector<RawJobCall> calls;
};

class RecordingTcp final : public platform::RawTcpTransport {
 public:
  Status send_job(std::string_view host, std::uint16_t port,
                  std::span<const std::uint8_t> job) const override {
    calls.push_back({std::string(host) + " " + std::to_string(port), {job.begin(), job.end()}});
    return ok_status();
  }
  mutable std::vector<RawJobCall> calls;
};

struct PdfCall {
  std::optional<std::string> printer;
  std::vector<std::uint8_t> pdf;
};

class RecordingPrinters final : public platform::SystemPrinters {
 public:
  // Tests assign listed and answering to make listing or the scheduler check fail.
  Result<std::vector<platform::PrinterEntry>> list_printers() const override { return listed; }
  Status print_pdf(std::optional<std::string_view> printer,
                   std::span<const std::uint8_t> pdf) const override {
    // The printer view is copied into an owned string, while nullopt stays nullopt for the default
    // printer.
    calls.push_back(
        {printer ? std::optional<std::string>(*printer) : std::nullopt, {pdf.begin(), pdf.end()}});
    return ok_status();
  }
  Status scheduler_answers() const override { return answering; }
  Result<std::vector<platform::PrinterEntry>> listed = std::vector<platform::PrinterEntry>{};
  Status answering = ok_status();
  mutable std::vector<PdfCall> calls;
};

// Every service a command context needs: the folders given, an in-memory
// key, and recording printers. Tests swap the pointers for real services.
class FakeServices {
 public:
  // By default no folders are known, and a test passes folders to enable file commands.
  explicit FakeServices(platform::FixedKnownFolders folders = {std::nullopt, std::nullopt})
      : folders_(std::move(folders)) {}
  // Copying is deleted because the three pointers aim at this object's own recorders, and a copy
  // would still point into the original.
  FakeServices(const FakeServices&) = delete;
  FakeServices& operator=(const FakeServices&) = delete;

  // Tests repoint these before calling services() to substitute real services.
  const platform::RawSpooler* spooler = &fake_spooler;
  const platform::RawTcpTransport* tcp = &fake_tcp;
  const platform::SystemPrinters* printers = &fake_printers;

  RecordingSpooler fake_spooler;
  RecordingTcp fake_tcp;
  RecordingPrinters fake_printers;

  // The pointers are read at each call, so swaps made before it take effect. Services built
  // earlier keep the old targets.
  CommandServices services() const {
    return CommandServices{folders_, data_protection_, *spooler, *tcp, *printers};
  }

 private:
  platform::FixedKnownFolders folders_;
  platform::InMemoryDataProtection data_protection_;
};

}  // namespace vantrel::testing

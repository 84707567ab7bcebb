// What a command body gets: the platform services of this process and, when
// there is one, the main window.
#pragma once

#include <functional>

#include "lib/main_window.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "platform/printers.h"
#include "platform/raw_tcp.h"
#include "platform/spooler.h"

namespace vantrel {

class BackgroundWork;

// Long-lived services owned by the program (or by a test); commands only
// borrow them, so the handler itself keeps no state between calls.
struct CommandServices {
  const platform::KnownFolders& folders;
  // Protects the shop snapshots and the session tokens kept on disk.
  const platform::DataProtection& data_protection;
  // Printing: raw jobs to a spooler queue or a network printer, the
  // installed printers and silent PDF jobs.
  const platform::RawSpooler& raw_spooler;
  const platform::RawTcpTransport& raw_tcp;
  const platform::SystemPrinters& printers;
};

struct CommandContext {
  const CommandServices& services;
  // Null when there is no window (the command harness).
  MainWindow* main_window = nullptr;
  // Where a command's work for after its answer runs; without it (the
  // command harness, tests) the work runs on the command's own thread, right
  // after the answer.
  BackgroundWork* background = nullptr;
  // Set by a command for work that runs after its answer has gone out.
  std::function<void()> after_reply = nullptr;
};

}  // namespace vantrel

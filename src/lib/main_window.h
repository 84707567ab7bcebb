// What commands may do with the main window. The framework implements it
// over the real webview; the command harness has no window at all.
#pragma once

#include <optional>
#include <string>

#include "lib/result.h"

namespace vantrel {

class MainWindow {
 public:
  virtual ~MainWindow() = default;
  // The URL the main webview shows now.
  virtual Result<std::string> current_url() = 0;
  virtual Status navigate(const std::string& url) = 0;
  // Prints what the window shows, or the HTML document `html` when one is
  // given, through the system print dialog: true once the job is handed to
  // the printer chosen there, false when the user cancelled the dialog.
  virtual Result<bool> print_page(const std::optional<std::string>& html) = 0;
};

}  // namespace vantrel

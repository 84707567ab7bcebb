// What commands may do with the main window. The framework implements it
// over the real webview; the command harness has no window at all.
#pragma once

#include <string>

#include "lib/result.h"

namespace vantrel {

class MainWindow {
 public:
  virtual ~MainWindow() = default;
  // The URL the main webview shows now.
  virtual Result<std::string> current_url() = 0;
  virtual Status navigate(const std::string& url) = 0;
};

}  // namespace vantrel

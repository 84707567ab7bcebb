// What the page may read about the main window, captured in one visit to the
// UI thread. Sizes and positions are physical pixels, as the page API reports
// them; positions are on the virtual screen.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::framework {

struct PhysicalPosition {
  int x = 0;
  int y = 0;
};

struct PhysicalSize {
  int width = 0;
  int height = 0;
};

struct MonitorInfo {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  PhysicalPosition work_area_position;
  PhysicalSize work_area_size;
  double scale_factor = 1.0;
};

struct WindowSnapshot {
  std::string label;
  std::string title;
  double scale_factor = 1.0;
  PhysicalPosition inner_position;
  PhysicalPosition outer_position;
  PhysicalSize inner_size;
  PhysicalSize outer_size;
  bool fullscreen = false;
  bool maximized = false;
  bool minimized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool enabled = true;
  bool always_on_top = false;
  // "light" or "dark"
  std::string theme = "light";
  std::vector<MonitorInfo> monitors;
  // Indexes into `monitors`.
  std::optional<std::size_t> current_monitor;
  std::optional<std::size_t> primary_monitor;
  PhysicalPosition cursor_position;
  // The webview inside the window, relative to the window's client area.
  PhysicalPosition webview_position;
  PhysicalSize webview_size;
};

}  // namespace vantrel::framework

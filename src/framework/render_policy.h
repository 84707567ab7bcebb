// How the webview composites its pages. WebKit's accelerated compositing
// without a GPU driver runs on Mesa's software GL, which keeps several cores
// busy after every page load and through every print: on a small shop PC, a
// virtual machine or a remote desktop that starves the page itself. So the
// policy follows what the machine has, and a setting can override it.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::framework {

enum class Acceleration { OnDemand, Never, Always };

struct RenderPolicy {
  Acceleration acceleration;
  // One line for the start-up log: the policy and why it was chosen.
  std::string reason;

  // Overlay scrollbars fade in and out after every page load. Without
  // compositing each step of that fade repaints the page in software: on a
  // page taller than the window, about 0.4 CPU-s for every page change. So
  // pages drawn without compositing get classic scrollbars, which hold still.
  bool overlay_scrollbars() const { return acceleration != Acceleration::Never; }
};

// The setting's name: "on-demand", "never" or "always"; unset or empty lets
// the machine decide.
inline constexpr const char* kAccelerationSetting = "VANTREL_HARDWARE_ACCELERATION";

// Pure choice: the setting's text (may be empty) and whether the machine has
// a GPU render node. An unknown setting is reported and ignored.
RenderPolicy choose_render_policy(std::string_view setting, bool has_render_node);

// Whether /dev/dri holds a render node (renderD*), i.e. a GPU driver that
// hardware GL can use.
bool machine_has_render_node();

// The policy for this run, read from the environment and the machine.
RenderPolicy render_policy_for_this_machine();

}  // namespace vantrel::framework

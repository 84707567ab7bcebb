/*
 * Chooses the webview's acceleration from the environment setting and from whether /dev/dri holds
 * a render node. A recognised setting wins. Empty or unknown text leaves the choice to the
 * machine, and unknown text is named in the reason. policy_of appends the scrollbar note whenever
 * the result is Never.
 */
#include "framework/render_policy.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vantrel::framework {

namespace {

const char* name_of(Acceleration acceleration) {
  switch (acceleration) {
    case Acceleration::OnDemand:
      return "on demand";
    case Acceleration::Never:
      return "never";
    case Acceleration::Always:
      return "always";
  }
  // Reached only for a value outside the three enumerators.
  return "never";
}

// The policy of `acceleration`; its reason says when the scrollbars are classic.
RenderPolicy policy_of(Acceleration acceleration, std::string reason) {
  RenderPolicy policy{acceleration, std::move(reason)};
  if (!policy.overlay_scrollbars()) policy.reason += ", classic scrollbars";
  return policy;
}

RenderPolicy by_machine(bool has_render_node, std::string prefix) {
  if (has_render_node) {
    return policy_of(Acceleration::OnDemand,
                     prefix + "hardware acceleration on demand (a GPU render node is present)");
  }
  return policy_of(Acceleration::Never,
                   prefix + "hardware acceleration never (no GPU render node: software GL only)");
}

}  // namespace

RenderPolicy choose_render_policy(std::string_view setting, bool has_render_node) {
  // Empty text, which also covers an unset variable, lets the machine decide, with no prefix in
  // the reason.
  if (setting.empty()) return by_machine(has_render_node, "");
  Acceleration chosen;
  if (setting == "on-demand") {
    chosen = Acceleration::OnDemand;
  } else if (setting == "never") {
    chosen = Acceleration::Never;
  } else if (setting == "always") {
    chosen = Acceleration::Always;
  } else {
    // With the setting "yes" and a render node present, the reason reads:
    // VANTREL_HARDWARE_ACCELERATION="yes" is not on-demand, never or always; hardware acceleration
    // on demand (a GPU render node is present).
    return by_machine(has_render_node, std::string(kAccelerationSetting) + "=\"" +
                                           std::string(setting) +
                                           "\" is not on-demand, never or always; ");
  }
  return policy_of(chosen, std::string("hardware acceleration ") + name_of(chosen) + " (set by " +
                               kAccelerationSetting + ")");
}

bool machine_has_render_node() {
  std::error_code error;
  std::filesystem::directory_iterator entries("/dev/dri", error);
  // A missing or unreadable /dev/dri counts as having no render node.
  if (error) return false;
  for (const auto& entry : entries) {
    // rfind starting at 0 tests for the "renderD" prefix, as in renderD128.
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

RenderPolicy render_policy_for_this_machine() {
  const char* setting = std::getenv(kAccelerationSetting);
  return choose_render_policy(setting != nullptr ? setting : "", machine_has_render_node());
}

}  // namespace vantrel::framework

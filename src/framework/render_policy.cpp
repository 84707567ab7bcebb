#include "framework/render_policy.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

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
  return "never";
}

RenderPolicy by_machine(bool has_render_node, std::string prefix) {
  if (has_render_node) {
    return {Acceleration::OnDemand, true,
            prefix + "hardware acceleration on demand (a GPU render node is present)"};
  }
  return {Acceleration::Never, false,
          prefix +
              "hardware acceleration never (no GPU render node: software GL only), classic "
              "scrollbars"};
}

}  // namespace

RenderPolicy choose_render_policy(std::string_view setting, bool has_render_node) {
  if (setting.empty()) return by_machine(has_render_node, "");
  Acceleration chosen;
  if (setting == "on-demand") {
    chosen = Acceleration::OnDemand;
  } else if (setting == "never") {
    chosen = Acceleration::Never;
  } else if (setting == "always") {
    chosen = Acceleration::Always;
  } else {
    return by_machine(has_render_node, std::string(kAccelerationSetting) + "=\"" +
                                           std::string(setting) +
                                           "\" is not on-demand, never or always; ");
  }
  const bool overlay = chosen != Acceleration::Never;
  return {chosen, overlay,
          std::string("hardware acceleration ") + name_of(chosen) + " (set by " +
              kAccelerationSetting + ")" + (overlay ? "" : ", classic scrollbars")};
}

bool machine_has_render_node() {
  std::error_code error;
  std::filesystem::directory_iterator entries("/dev/dri", error);
  if (error) return false;
  for (const auto& entry : entries) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

RenderPolicy render_policy_for_this_machine() {
  const char* setting = std::getenv(kAccelerationSetting);
  return choose_render_policy(setting != nullptr ? setting : "", machine_has_render_node());
}

}  // namespace vantrel::framework

/*
 * Checks choose_render_policy, which picks hardware acceleration from a setting text and whether a
 * GPU render node exists, and explains its choice. A recognised setting overrides the machine. An
 * empty or unknown setting falls back to the render-node rule, and for an unknown one the reason
 * quotes the bad value. In every case listed, overlay scrollbars are on exactly when acceleration
 * is not Never.
 */
#include "framework/render_policy.h"

#include <gtest/gtest.h>

namespace vantrel::framework {
namespace {

struct Case {
  const char* setting;
  bool render_node;
  Acceleration expected;
  bool overlay_scrollbars;
  const char* reason_has;
};

TEST(RenderPolicy, FollowsTheMachineUnlessTheSettingSaysOtherwise) {
  const Case cases[] = {
      {"", false, Acceleration::Never, false, "no GPU render node"},
      {"", true, Acceleration::OnDemand, true, "render node is present"},
      {"always", false, Acceleration::Always, true, "set by VANTREL_HARDWARE_ACCELERATION"},
      {"never", true, Acceleration::Never, false, "set by"},
      {"on-demand", false, Acceleration::OnDemand, true, "set by"},
      {"fast", false, Acceleration::Never, false, "\"fast\" is not on-demand, never or always"},
      {"fast", true, Acceleration::OnDemand, true, "is not on-demand"},
  };
  for (const auto& c : cases) {
    const RenderPolicy policy = choose_render_policy(c.setting, c.render_node);
    EXPECT_EQ(policy.acceleration, c.expected) << c.setting << " " << c.render_node;
    EXPECT_EQ(policy.overlay_scrollbars(), c.overlay_scrollbars)
        << c.setting << " " << c.render_node;
    // Only a substring of the reason is pinned, so rewording around it still passes.
    EXPECT_NE(policy.reason.find(c.reason_has), std::string::npos) << policy.reason;
  }
}

}  // namespace
}  // namespace vantrel::framework

// The compiled-in configuration's single values that other parts rely on.
#include <gtest/gtest.h>

#include "build_settings.h"
#include "context/app_context.h"

namespace vantrel::context {
namespace {

// Pins the single window's settings and the package identity from the built-in configuration.
TEST(AppContext, MainWindowAndIdentity) {
  AppContext ctx = build_app_context(nullptr);
  ASSERT_EQ(ctx.config.windows.size(), 1u);
  const WindowSettings& w = ctx.config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "login/index.html");
  // The non-ASCII characters are written as UTF-8 byte escapes, so the comparison is byte for byte
  // whatever the source encoding.
  EXPECT_EQ(w.title, "Vantrel \xC2\xB7 Orvane");
  // Compares width, height, minimum width and minimum height in one assertion, in that order.
  EXPECT_EQ((std::array{w.width, w.height, w.min_width, w.min_height}),
            (std::array{1280, 800, 1024, 680}));
  EXPECT_TRUE(w.user_agent.ends_with(" WholesaleVantrelNative/Windows"));
  EXPECT_EQ(ctx.config.identifier, "com.tovani.shop");
  EXPECT_EQ(ctx.package_info.version.text(), "1.0.2");
  EXPECT_EQ(ctx.package_info.description, "Vantrel by Orvane \xE2\x80\x94 shop desktop shell");
  // Only the length of the policy text is pinned.
  EXPECT_EQ(ctx.config.content_security_policy.size(), 407u);
}

TEST(AppContext, UpdaterSettingsFromTheBuild) {
  AppContext ctx = build_app_context(nullptr);
  const Json& updater = ctx.config.plugins.at("updater");
  // Comparing dumps checks every key and value of the updater settings at once, with the endpoint
  // template built from the build's host constant.
  EXPECT_EQ(updater.dump(),
            Json({{"active", true},
                  {"endpoints", Json::array({std::string("https://") + build::kUpdateHost +
                                             "/api/desktop-updates/{{target}}/{{arch}}/"
                                             "{{current_version}}"})},
                  {"pubkey", build::kUpdaterPubkey}})
                .dump());
  // The updater is the only plugin with configuration.
  EXPECT_EQ(ctx.config.plugins.size(), 1u);
}

TEST(AppContext, PluginScriptsAddNothingWithoutThePageApi) {
  AppContext ctx = build_app_context(nullptr);
  for (const std::string* script :
       {&ctx.page_scripts.notification, &ctx.page_scripts.process, &ctx.page_scripts.updater}) {
    // Each plugin script returns early when the bridge global is missing from the page.
    EXPECT_NE(script->find(std::string("var api = window[\"") + build::kBridgeGlobal +
                           "\"];\n  if (!api) return;"),
              std::string::npos)
        << *script;
  }
  // The process script sends exit code 0 when none is given.
  EXPECT_NE(ctx.page_scripts.process.find("{ code: code === undefined ? 0 : code }"),
            std::string::npos);
}

}  // namespace
}  // namespace vantrel::context

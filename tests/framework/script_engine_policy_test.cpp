/*
 * Checks the script-engine threshold options and how they reach the environment. Every option must
 * be a JSC_threshold name with a value above 1000. script_engine_options_to_set drops any name the
 * lookup already finds. apply_script_engine_options sets the rest in the real process environment
 * and leaves preset values in place.
 */
#include "framework/script_engine_policy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace vantrel::framework {
namespace {

TEST(ScriptEnginePolicy, RaisesTheOptimisingThresholdsAboveWebKitsDefault) {
  const auto& options = script_engine_options();
  ASSERT_FALSE(options.empty());
  for (const auto& option : options) {
    // rfind from position 0 matches only at the start, so this is a prefix check.
    EXPECT_EQ(option.name.rfind("JSC_threshold", 0), 0u) << option.name;
    // WebKit's default for each is 1,000; anything at or below it changes nothing.
    EXPECT_GT(std::stol(option.value), 1000) << option.name;
  }
}

TEST(ScriptEnginePolicy, KeepsWhatTheEnvironmentAlreadySets) {
  const auto& options = script_engine_options();
  std::map<std::string, std::string> environment = {{options.front().name, "500"}};
  // Behaves like getenv over the map: nullptr for a name that is not set.
  const auto lookup = [&](const char* name) -> const char* {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
  const auto to_set = script_engine_options_to_set(lookup);
  EXPECT_EQ(to_set.size(), options.size() - 1);
  for (const auto& option : to_set) EXPECT_NE(option.name, options.front().name);

  environment.clear();
  EXPECT_EQ(script_engine_options_to_set(lookup).size(), options.size());
}

TEST(ScriptEnginePolicy, AppliesToTheProcessEnvironmentWithoutOverwriting) {
  const auto& options = script_engine_options();
  ::setenv(options.front().name.c_str(), "1234", 1);
  for (std::size_t i = 1; i < options.size(); ++i) ::unsetenv(options[i].name.c_str());
  apply_script_engine_options();
  EXPECT_STREQ(std::getenv(options.front().name.c_str()), "1234");
  for (std::size_t i = 1; i < options.size(); ++i) {
    EXPECT_STREQ(std::getenv(options[i].name.c_str()), options[i].value.c_str());
  }
}

}  // namespace
}  // namespace vantrel::framework

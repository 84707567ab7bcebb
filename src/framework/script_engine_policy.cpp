#include "framework/script_engine_policy.h"

#include <cstdlib>

namespace vantrel::framework {

const std::vector<ScriptEngineOption>& script_engine_options() {
  // WebKit's defaults are 1,000 for all three: a function called or looping
  // that often goes to the optimising compiler. Twenty times more keeps the
  // start-up code of a page life (a few hundred to a few thousand runs) in
  // the baseline tier; the long warm-up applies to code whose optimised form
  // was thrown away before, which a short page life should not compile again.
  static const std::vector<ScriptEngineOption> options = {
      {"JSC_thresholdForOptimizeAfterWarmUp", "20000"},
      {"JSC_thresholdForOptimizeAfterLongWarmUp", "100000"},
      {"JSC_thresholdForOptimizeSoon", "20000"},
  };
  return options;
}

std::vector<ScriptEngineOption> script_engine_options_to_set(
    const std::function<const char*(const char*)>& lookup) {
  std::vector<ScriptEngineOption> missing;
  for (const auto& option : script_engine_options()) {
    if (lookup(option.name.c_str()) == nullptr) missing.push_back(option);
  }
  return missing;
}

void apply_script_engine_options() {
  const auto missing =
      script_engine_options_to_set([](const char* name) { return std::getenv(name); });
  for (const auto& option : missing) {
    ::setenv(option.name.c_str(), option.value.c_str(), /*overwrite=*/0);
  }
}

}  // namespace vantrel::framework

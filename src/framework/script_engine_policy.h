// Tuning of the page's JavaScript engine. In the shell every move between
// the built-in pages is a new document, so each page life runs the whole
// application's start-up code once and is then mostly idle. With WebKit's
// default thresholds that start-up code is warm enough for the optimising
// compiler, which then compiles it again in every page life on worker
// threads and finalises it on the page's own thread: on a small shop PC a
// third of each page change's processor time, for code that runs a few more
// times before the document is thrown away. Truly hot code (a receipt's
// picture, a large catalogue) runs long enough to cross the higher
// thresholds at once and is optimised as before.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vantrel::framework {

struct ScriptEngineOption {
  std::string name;  // an environment variable the engine reads at start
  std::string value;
};

// The engine's options as the shell sets them for its web processes.
const std::vector<ScriptEngineOption>& script_engine_options();

// The options still to set: those the environment does not set already
// (`lookup` answers a variable's value or null), so that a value set by hand
// for a measurement or a fault hunt wins.
std::vector<ScriptEngineOption> script_engine_options_to_set(
    const std::function<const char*(const char*)>& lookup);

// Puts the options into this process's environment, which the web processes
// inherit. Must run before the program starts any thread: changing the
// environment is not safe while another thread may read it.
void apply_script_engine_options();

}  // namespace vantrel::framework

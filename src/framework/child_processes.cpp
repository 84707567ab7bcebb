#include "framework/child_processes.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace vantrel::framework {

namespace {

struct ProcessStat {
  std::string name;
  char state = 0;
  pid_t parent = 0;
};

// /proc/<pid>/stat: "pid (name) state ppid ...", where the name may hold
// spaces and parentheses, so it runs to the last ')'.
bool read_stat(const std::filesystem::path& file, ProcessStat& stat) {
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line)) return false;
  const auto open = line.find('(');
  const auto close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open ||
      close + 4 >= line.size())
    return false;
  stat.name = line.substr(open + 1, close - open - 1);
  stat.state = line[close + 2];
  try {
    stat.parent = static_cast<pid_t>(std::stol(line.substr(close + 4)));
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

std::size_t live_children_named(pid_t parent, std::string_view name_prefix) {
  std::size_t count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string pid = entry->path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    ProcessStat stat;
    // A process may end while the list is read: it no longer counts.
    if (!read_stat(entry->path() / "stat", stat)) continue;
    if (stat.parent == parent && stat.state != 'Z' && stat.name.starts_with(name_prefix)) ++count;
  }
  return count;
}

}  // namespace vantrel::framework

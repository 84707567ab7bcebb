// storage_invoke_bench [FOLDER [MEGABYTES RUNS]]
// Saves and loads 1, 12 and 50 MB snapshots (or one size, for profiling) through `invoke_handler`,
// as a page call reaches it once its message is parsed, and prints for each size the median time,
// the peak resident memory of the process during the call (and how much of it the call added), and
// the ratio to the floor: `dd bs=1M conv=fsync` writing the same bytes to a new file, run in the
// same process tree a moment before. Beside each wall time, the CPU time the process spent in the
// call (all its threads), so that waiting for the disk and working are told apart. Prints figures
// only.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_shop.h"
#include "platform/base64.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Resident memory figures of this process in KiB, from /proc/self/status.
long status_kib(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  return -1;
}

// Starts the peak (VmHWM) again from the current resident size.
void reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// CPU time of the whole process (every thread) so far, in milliseconds.
double process_cpu_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Measured {
  double ms;
  double cpu_ms;
  double peak_mib;   // the process's peak during the call
  double added_mib;  // peak minus the resident size just before the call
};

Measured measure(const std::function<void()>& work) {
  reset_peak();
  const long before = status_kib("VmRSS");
  const double cpu_before = process_cpu_ms();
  const auto start = Clock::now();
  work();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const double cpu_ms = process_cpu_ms() - cpu_before;
  const long peak = status_kib("VmHWM");
  return {ms, cpu_ms, peak / 1024.0, (peak - before) / 1024.0};
}

// A snapshot-like payload: JSON text whose content does not repeat.
std::string payload(std::size_t size) {
  std::mt19937_64 generator(size);
  constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,:";
  std::string text(size, '\0');
  text.front() = '{';
  for (std::size_t i = 1; i < size; ++i) text[i] = kAlphabet[generator() % kAlphabet.size()];
  return text;
}

void write_file(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `dd if=SOURCE of=TARGET bs=1M conv=fsync` into a new file; milliseconds.
double dd_ms(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  fs::remove(target, ec);
  const std::string in = "if=" + source.string();
  const std::string out = "of=" + target.string();
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execlp("dd", "dd", in.c_str(), out.c_str(), "bs=1M", "conv=fsync", "status=none",
             static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "dd failed\n");
    std::exit(1);
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantrel;
  bench::BenchShop shop(argc, argv);
  const fs::path& scratch = shop.scratch();

  std::printf("%-6s %4s %9s %9s %9s %9s %9s %10s %10s %14s %14s\n", "size", "runs", "save ms",
              "save cpu", "load ms", "load cpu", "dd ms", "save/dd", "load/dd", "save peak MiB",
              "load peak MiB");
  struct Size {
    const char* label;
    std::size_t bytes;
    int runs;
  };
  std::vector<Size> sizes = {{"1 MB", 1000000, 15}, {"12 MB", 12000000, 7}, {"50 MB", 50000000, 5}};
  std::string one_label;
  if (argc > 3) {
    one_label = std::string(argv[2]) + " MB";
    sizes = {{one_label.c_str(), std::stoul(argv[2]) * 1000000, std::stoi(argv[3])}};
  }
  for (const Size& size : sizes) {
    const std::string bytes = payload(size.bytes);
    const std::string text = platform::encode_base64(bytes);
    write_file(scratch / "dd-source", bytes);
    const Json load_args = {{"orgId", "bench"}};
    shop.call("save_shop_db",
              {{"orgId", "bench"}, {"dataBase64", text}});  // creates the key and files

    std::vector<double> saves, loads, floors, save_cpus, load_cpus;
    Measured save_peak{}, load_peak{};
    for (int run = 0; run < size.runs; ++run) {
      floors.push_back(dd_ms(scratch / "dd-source", scratch / "dd-target"));
      // The arguments are built before the clock starts: the handler is
      // handed the parsed message, as the window does.
      Json save_args = {{"orgId", "bench"}, {"dataBase64", text}};
      const Measured save = measure([&] { shop.call("save_shop_db", std::move(save_args)); });
      const Measured load = measure([&] { shop.call("load_shop_db", load_args); });
      saves.push_back(save.ms);
      loads.push_back(load.ms);
      save_cpus.push_back(save.cpu_ms);
      load_cpus.push_back(load.cpu_ms);
      if (save.peak_mib > save_peak.peak_mib) save_peak = save;
      if (load.peak_mib > load_peak.peak_mib) load_peak = load;
    }
    const double save = bench::median(saves), load = bench::median(loads),
                 floor = bench::median(floors);
    std::printf(
        "%-6s %4d %9.1f %9.1f %9.1f %9.1f %9.1f %10.2f %10.2f %6.0f (+%5.0f) %6.0f (+%5.0f)\n",
        size.label, size.runs, save, bench::median(save_cpus), load, bench::median(load_cpus),
        floor, save / floor, load / floor, save_peak.peak_mib, save_peak.added_mib,
        load_peak.peak_mib, load_peak.added_mib);
  }
  return 0;
}

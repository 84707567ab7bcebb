// storage_invoke_bench [FOLDER [MEGABYTES RUNS]]
// Saves and loads 1, 12 and 50 MB snapshots (or one size, for profiling) through `invoke_handler`,
// as a page call reaches it once its message is parsed, and prints for each size the median time,
// the peak resident memory of the process during the call (and how much of it the call added), and
// the ratio to the floor: `dd bs=1M conv=fsync` writing the same bytes to a new file, run in the
// same process tree a moment before. Prints figures only.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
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

#include "lib/command_context.h"
#include "lib/invoke_handler.h"
#include "platform/base64.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "platform/printers.h"
#include "platform/raw_tcp.h"
#include "platform/spooler.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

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

struct Measured {
  double ms;
  double peak_mib;   // the process's peak during the call
  double added_mib;  // peak minus the resident size just before the call
};

Measured measure(const std::function<void()>& work) {
  reset_peak();
  const long before = status_kib("VmRSS");
  const auto start = Clock::now();
  work();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const long peak = status_kib("VmHWM");
  return {ms, peak / 1024.0, (peak - before) / 1024.0};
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
  std::string pattern =
      ((argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / "vantrel-bench-XXXXXX")
          .string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path scratch = pattern;

  const platform::FixedKnownFolders folders(scratch / "data", scratch / "state");
  // The real protection with its key in a key file, so the keyring of the
  // person running the bench is left alone.
  const platform::UserDataProtection protection(folders, std::make_unique<platform::NoKeyVault>(),
                                                platform::current_user_binding());
  const platform::CupsRawSpooler raw_spooler;
  const platform::PosixRawTcpTransport raw_tcp;
  const platform::CupsSystemPrinters printers(scratch);
  const CommandServices services{folders, protection, raw_spooler, raw_tcp, printers};
  CommandContext ctx{services, nullptr};

  auto call = [&](std::string_view command, Json args) {
    bool ok = false;
    invoke_handler(command, std::move(args), ctx, [&](Result<Json> reply) {
      ok = reply.ok();
      if (!ok) std::fprintf(stderr, "%s failed: %s\n", command.data(), reply.error_text().c_str());
    });
    if (!ok) std::exit(1);
  };

  std::printf("%-6s %4s %9s %9s %9s %10s %10s %14s %14s\n", "size", "runs", "save ms", "load ms",
              "dd ms", "save/dd", "load/dd", "save peak MiB", "load peak MiB");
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
    call("save_shop_db", {{"orgId", "bench"}, {"dataBase64", text}});  // creates the key and files

    std::vector<double> saves, loads, floors;
    Measured save_peak{}, load_peak{};
    for (int run = 0; run < size.runs; ++run) {
      floors.push_back(dd_ms(scratch / "dd-source", scratch / "dd-target"));
      // The arguments are built before the clock starts: the handler is
      // handed the parsed message, as the window does.
      Json save_args = {{"orgId", "bench"}, {"dataBase64", text}};
      const Measured save = measure([&] { call("save_shop_db", std::move(save_args)); });
      const Measured load = measure([&] { call("load_shop_db", load_args); });
      saves.push_back(save.ms);
      loads.push_back(load.ms);
      if (save.peak_mib > save_peak.peak_mib) save_peak = save;
      if (load.peak_mib > load_peak.peak_mib) load_peak = load;
    }
    const double save = median(saves), load = median(loads), floor = median(floors);
    std::printf("%-6s %4d %9.1f %9.1f %9.1f %10.2f %10.2f %6.0f (+%5.0f) %6.0f (+%5.0f)\n",
                size.label, size.runs, save, load, floor, save / floor, load / floor,
                save_peak.peak_mib, save_peak.added_mib, load_peak.peak_mib, load_peak.added_mib);
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return 0;
}

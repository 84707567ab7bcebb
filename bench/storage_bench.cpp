// storage_bench [FOLDER]
// Saves and loads 1 MB and 20 MB snapshots through the command handler and
// prints the median times next to the floor: writing the same bytes to two
// files with an fsync each, which is the least any durable two-copy save can
// cost. Prints figures only.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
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

double median_ms(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return vantrel::bench::median(std::move(times));
}

void write_with_fsync(const fs::path& file, const std::string& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) std::abort();
  ::close(fd);
}

std::string random_bytes(std::size_t size) {
  std::mt19937_64 generator(size);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t word = generator();
    for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<char>(word >> (8 * k));
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantrel;
  bench::BenchShop shop(argc, argv);
  const fs::path& scratch = shop.scratch();

  std::printf("%-7s %5s %10s %10s %10s %11s %11s\n", "size", "runs", "save ms", "load ms",
              "floor ms", "save/floor", "load/floor");
  struct Size {
    const char* label;
    std::size_t bytes;
    int runs;
  };
  for (const Size& size : {Size{"1 MB", 1u << 20, 21}, Size{"20 MB", 20u << 20, 7}}) {
    const std::string bytes = random_bytes(size.bytes);
    const Json save_args = {{"orgId", "bench"}, {"dataBase64", platform::encode_base64(bytes)}};
    const Json load_args = {{"orgId", "bench"}};
    shop.call("save_shop_db", save_args);  // first save creates the database and the key

    const double save = median_ms(size.runs, [&] { shop.call("save_shop_db", save_args); });
    const double load = median_ms(size.runs, [&] { shop.call("load_shop_db", load_args); });
    const double floor = median_ms(size.runs, [&] {
      write_with_fsync(scratch / "floor-a", bytes);
      write_with_fsync(scratch / "floor-b", bytes);
    });
    std::printf("%-7s %5d %10.1f %10.1f %10.1f %11.2f %11.2f\n", size.label, size.runs, save, load,
                floor, save / floor, load / floor);
  }
  return 0;
}

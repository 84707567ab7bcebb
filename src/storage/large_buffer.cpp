#include "storage/large_buffer.h"

#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

namespace vantrel::storage {
namespace {

// Below this, a few hundred faults at most: not worth a system call.
constexpr std::size_t kHugePagesFrom = std::size_t{4} << 20;

// SQLite's own allocator, which the advising one below wraps. Written once,
// under the once-flag, before SQLite can call the wrapper.
sqlite3_mem_methods sqlite_allocator{};

void* sqlite_malloc(int size) {
  void* memory = sqlite_allocator.xMalloc(size);
  if (memory != nullptr && size > 0) advise_huge_pages(memory, static_cast<std::size_t>(size));
  return memory;
}

void* sqlite_realloc(void* memory, int size) {
  void* moved = sqlite_allocator.xRealloc(memory, size);
  if (moved != nullptr && size > 0) advise_huge_pages(moved, static_cast<std::size_t>(size));
  return moved;
}

}  // namespace

void advise_huge_pages(void* data, std::size_t size) {
  if (size < kHugePagesFrom) return;
  // Only whole pages inside the range: the allocator's own bookkeeping
  // around it is left alone.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + size) / page * page;
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

std::string make_large_string(std::size_t size) {
  std::string text;
  text.reserve(size);
  advise_huge_pages(text.data(), text.capacity());
  text.resize(size);
  return text;
}

void advise_huge_pages_for_sqlite() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_mem_methods original{};
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &original) != SQLITE_OK) return;
    sqlite_allocator = original;
    sqlite3_mem_methods advising = original;
    advising.xMalloc = &sqlite_malloc;
    advising.xRealloc = &sqlite_realloc;
    // Refused (SQLITE_MISUSE) once SQLite has started: it then keeps its own.
    (void)sqlite3_config(SQLITE_CONFIG_MALLOC, &advising);
  });
}

}  // namespace vantrel::storage

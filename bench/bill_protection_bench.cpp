// bill_protection_bench [FOLDER]
// What protecting one bill costs the shell at a small and a large shop: the
// whole-shop save every bill used to make, against appending the bill's
// change set to the journal (median and worst of 200 bills, measured to the
// command's answer), the fold that now and then lays the journal into the
// snapshot after an answer, a load of the shop with the journal laid over
// it, the load a restart makes when its store already holds the copy, and
// the room the copy takes on disk (shop.sqlite and shop.db), and the memory
// a fold of the 50 bills' journal and a load of the folded row take beyond
// what the process held before each (its peak resident memory).
// Real data protection, real files. Prints figures only.
//
// BILL_PROTECTION_SHOP=FILE takes the large shop's snapshot (JSON) from FILE
// instead, for example a year of the scale benchmark's bills.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_shop.h"
#include "lib/json.h"
#include "platform/base64.h"
#include "storage/shop_store.h"
#include "storage/stored_frame.h"

namespace {

using vantrel::Json;
using Clock = std::chrono::steady_clock;

constexpr const char* kOrg = "bench-org";

Json sale_row(int n) {
  Json lines = Json::array();
  for (int line = 0; line < 4; ++line) {
    lines.push_back({{"inventoryItemId", "item-" + std::to_string((n * 7 + line) % 20000)},
                     {"name", "Engine Oil 1L grade " + std::to_string(line)},
                     {"qty", 1 + line},
                     {"priceRupees", 450.5}});
  }
  return {{"id", "sale-" + std::to_string(n)},
          {"orgId", kOrg},
          {"data",
           {{"id", "sale-" + std::to_string(n)},
            {"billNumber", "MAIN/26-27/" + std::to_string(n)},
            {"customerName", "Customer " + std::to_string(n % 10000)},
            {"gstin", "27AAPFU0939F1ZV"},
            {"totalRupees", 1801.75},
            {"items", lines}}}};
}

Json item_row(int n) {
  return {{"id", "item-" + std::to_string(n)},
          {"orgId", kOrg},
          {"data",
           {{"name", "Item " + std::to_string(n)},
            {"barcode", std::to_string(8901234000000LL + n)},
            {"quantity", 120},
            {"gstRate", 18}}}};
}

// A shop of `bills` bills and `items` items, as the page exports it.
std::string shop(int bills, int items) {
  Json sales = Json::array();
  for (int n = 0; n < bills; ++n) sales.push_back(sale_row(n));
  Json inventory = Json::array();
  for (int n = 0; n < items; ++n) inventory.push_back(item_row(n));
  return Json{{"version", 1},
              {"orgId", kOrg},
              {"exportedAt", "2026-12-15T00:00:00Z"},
              {"revision", bills + items},
              {"meta", {{"orgId", kOrg}, {"billSeq", bills}}},
              {"outbox", Json::array()},
              {"kv", {{"sales", sales}, {"inventory", inventory}}}}
      .dump();
}

// What one bill sends now: its sale, outbox item, stock row and the counter.
std::string bill_changes(int n, int revision) {
  return Json{{"version", 1},
              {"orgId", kOrg},
              {"exportedAt", "2026-12-15T00:00:00Z"},
              {"revision", revision},
              {"meta", {{"orgId", kOrg}, {"billSeq", n}}},
              {"outbox",
               {{{"id", "sale-" + std::to_string(n)},
                 {"orgId", kOrg},
                 {"kind", "sale.create"},
                 {"status", "PENDING"},
                 {"payload", sale_row(n)["data"]}}}},
              {"kv", {{"sales", {sale_row(n)}}, {"inventory", {item_row(n % 20000)}}}}}
      .dump();
}

// The snapshot in BILL_PROTECTION_SHOP, when it is set.
std::string shop_from_file() {
  const char* file = std::getenv("BILL_PROTECTION_SHOP");
  if (file == nullptr || *file == '\0') return {};
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The bytes the copy takes on disk: the database with its log, and shop.db.
double stored_megabytes(const std::filesystem::path& scratch) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch / "data")) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return static_cast<double>(bytes) / 1e6;
}

// A figure of /proc/self/status ("VmRSS:", "VmHWM:") in MB.
double status_megabytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stod(line.substr(field.size())) / 1024.0;
  }
  return 0;
}

// Runs `work` and answers how far the resident memory rose above what the
// process held before it, freed memory handed back first.
template <typename Work>
double peak_megabytes_of(Work work) {
  malloc_trim(0);
  // Writing 5 sets the peak back to the memory held now.
  std::ofstream("/proc/self/clear_refs") << "5";
  const double before = status_megabytes("VmRSS:");
  work();
  return status_megabytes("VmHWM:") - before;
}

Json args_with(const std::string& text) {
  return {{"orgId", kOrg}, {"dataBase64", vantrel::platform::encode_base64(text)}};
}

}  // namespace

int main(int argc, char** argv) {
  struct Size {
    const char* label;
    int bills;
    int items;
  };
  // The bills and items of a small shop and of a wholesaler's year. The
  // page's real exports are fatter (customers, settled outbox items), so
  // these snapshots are smaller than a real shop's of the same counts.
  const Size sizes[] = {{"S", 1000, 500}, {"L", 100000, 20000}};
  constexpr int kBills = 200;
  std::printf("%-4s %9s %10s %14s %14s %14s %10s %12s %10s %14s %13s %13s\n", "size", "shop MB",
              "stored MB", "whole save ms", "bill median ms", "bill worst ms", "fold ms",
              "bills/fold", "load ms", "restart ms", "fold peak MB", "load peak MB");
  const std::string from_file = shop_from_file();
  for (const auto& size : sizes) {
    vantrel::bench::BenchShop bench(argc, argv);
    const bool large = &size == &sizes[1];
    const std::string whole =
        large && !from_file.empty() ? from_file : shop(size.bills, size.items);
    // The old per-bill cost: the whole shop saved again.
    const auto [saved, saved_done] = bench.call_timed("save_shop_db", args_with(whole));
    (void)saved_done;
    std::vector<double> answers;
    double fold_ms = 0;
    int folds = 0;
    for (int n = 0; n < kBills; ++n) {
      const auto [answered, done] =
          bench.call_timed("append_shop_changes",
                           args_with(bill_changes(size.bills + n, size.bills + size.items + n)));
      answers.push_back(answered);
      if (done - answered > 1.0) {
        fold_ms = done - answered;
        ++folds;
      }
    }
    // A fold of what the bills left in the journal, as one runs after an
    // answer once the journal passes its share of the snapshot.
    if (folds == 0) {
      const auto fold_start = Clock::now();
      if (!vantrel::storage::fold_shop_changes(bench.services().folders,
                                               bench.services().data_protection, kOrg)) {
        std::fprintf(stderr, "fold failed\n");
        return 1;
      }
      fold_ms = std::chrono::duration<double, std::milli>(Clock::now() - fold_start).count();
      folds = 1;
    }
    for (int n = 0; n < 50; ++n) {
      (void)bench.call_timed(
          "append_shop_changes",
          args_with(bill_changes(size.bills + kBills + n, size.bills + size.items + kBills + n)));
    }
    const auto load_start = Clock::now();
    bench.call("load_shop_db", {{"orgId", kOrg}});
    const double load_ms =
        std::chrono::duration<double, std::milli>(Clock::now() - load_start).count();
    // A restart whose store holds every revision the copy does: no records.
    const auto restart_start = Clock::now();
    bench.call("load_shop_db",
               {{"orgId", kOrg}, {"holdsRevision", size.bills + size.items + kBills + 50}});
    const double restart_ms =
        std::chrono::duration<double, std::milli>(Clock::now() - restart_start).count();
    const double fold_peak = peak_megabytes_of([&] {
      if (!vantrel::storage::fold_shop_changes(bench.services().folders,
                                               bench.services().data_protection, kOrg)) {
        std::fprintf(stderr, "fold failed\n");
        std::exit(1);
      }
    });
    const double load_peak = peak_megabytes_of([&] {
      bench.call("load_shop_db", {{"orgId", kOrg}});
    });
    std::vector<double> sorted = answers;
    std::sort(sorted.begin(), sorted.end());
    // How many bills the journal takes before a fold: its stored share of
    // the stored snapshot, each counted as the store compresses it.
    const vantrel::storage::FrameBounds unbounded{SIZE_MAX, "", SIZE_MAX, ""};
    const auto stored_size = [&](const std::string& text) {
      return static_cast<double>(
          vantrel::storage::compress_to_frame(text, 0, 0, unbounded).value().size());
    };
    const double bills_per_fold =
        std::max(static_cast<double>(vantrel::storage::kFoldMinBytes),
                 stored_size(whole) / vantrel::storage::kFoldShareOfSnapshot) /
        stored_size(bill_changes(size.bills, 0));
    std::printf("%-4s %9.1f %10.1f %14.1f %14.2f %14.2f %10s %12.0f %10.1f %14.2f %13.1f %13.1f\n",
                size.label, static_cast<double>(whole.size()) / 1e6,
                stored_megabytes(bench.scratch()), saved, vantrel::bench::median(answers),
                sorted.back(), std::to_string(static_cast<int>(fold_ms)).c_str(), bills_per_fold,
                load_ms, restart_ms, fold_peak, load_peak);
  }
  return 0;
}

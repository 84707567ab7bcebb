// A process saving snapshots in a loop is killed at random moments; after
// every kill the store must still give a whole snapshot: the last one whose
// save finished, or the one that was being saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "lib/json.h"
#include "platform/base64.h"
#include "scratch_folder.h"
#include "stored_text.h"
#include "storage/base64.h"
#include "storage/data_folder.h"
#include "storage/protected_file.h"
#include "storage/shop_store.h"

namespace vantrel::storage {
namespace {

using vantrel::testing::read_bytes;
using vantrel::testing::ScratchFolder;

constexpr std::string_view kOrg = "org1";

// Snapshot number n: a header naming n, then a body only n produces, so a
// torn or mixed snapshot cannot pass for a whole one. Sizes vary so that
// saves of different lengths overlap on disk.
std::string snapshot(std::uint64_t n) {
  std::string text = "{\"n\":" + std::to_string(n) + ",\"body\":\"";
  const std::size_t body = 20000 + (n * 7919) % 60000;
  std::mt19937_64 generator(n);
  for (std::size_t i = 0; i < body; ++i) text += static_cast<char>('a' + generator() % 26);
  return text + "\"}";
}

// The number of a whole snapshot, or nothing.
std::optional<std::uint64_t> snapshot_number(std::string_view text) {
  const auto start = text.find(':');
  const auto end = text.find(',');
  if (!text.starts_with("{\"n\":") || start == std::string_view::npos ||
      end == std::string_view::npos) {
    return std::nullopt;
  }
  const std::uint64_t n = std::stoull(std::string(text.substr(start + 1, end - start - 1)));
  if (text != snapshot(n)) return std::nullopt;
  return n;
}

class CrashTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
  platform::FixedKnownFolders folders_{scratch_.path(), std::nullopt};
  // Fork copies the key, so the parent can read what the children wrote.
  platform::InMemoryDataProtection protection_;
};

// Saves first, first + 1, ... and reports each finished save on `pipe_fd`.
[[noreturn]] void save_forever(const platform::KnownFolders& folders,
                               const platform::DataProtection& protection, std::uint64_t first,
                               int pipe_fd) {
  for (std::uint64_t n = first;; ++n) {
    if (!save_shop_db(folders, protection, kOrg, platform::encode_base64(snapshot(n)))) _exit(3);
    if (::write(pipe_fd, &n, sizeof n) != sizeof n) _exit(4);
  }
}

TEST_F(CrashTest, KilledSavesLeaveTheOldOrTheNewSnapshot) {
  ASSERT_TRUE(save_shop_db(folders_, protection_, kOrg, platform::encode_base64(snapshot(0))));
  std::uint64_t stored = 0;       // what the store gave after the previous kill
  std::uint64_t file_stored = 0;  // what shop.db held then
  std::random_device seed_source;
  const unsigned seed = seed_source();
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> delay_us(0, 40000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
  int kills = 0;
  int kills_after_commit = 0;

  for (; kills < 300 && std::chrono::steady_clock::now() < deadline; ++kills) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(kills));
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      save_forever(folders_, protection_, stored + 1, pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(generator)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process failed on its own: " << status;

    std::optional<std::uint64_t> finished;
    std::uint64_t number = 0;
    while (::read(pipe_fds[0], &number, sizeof number) == sizeof number) finished = number;
    ::close(pipe_fds[0]);
    // The last save known to be whole, and the one the kill interrupted.
    const std::uint64_t previous = finished.value_or(stored);
    const std::uint64_t interrupted = previous + 1;

    auto loaded = load_shop_db(folders_, protection_, kOrg);
    ASSERT_TRUE(loaded) << loaded.error_text();
    ASSERT_TRUE(*loaded) << "the snapshot vanished";
    auto plain = base64_decode_lenient(**loaded);
    ASSERT_TRUE(plain);
    const auto n = snapshot_number(*plain);
    ASSERT_TRUE(n) << "torn snapshot";
    ASSERT_TRUE(*n == previous || *n == interrupted)
        << "loaded " << *n << ", last finished save " << previous;
    if (*n == interrupted) ++kills_after_commit;

    // The file copy on its own is whole too and never goes back: it holds
    // the last finished save, or the interrupted one, or (when a kill came
    // between the database commit and the file) an earlier one it held before.
    const std::string file_copy = read_bytes(scratch_.path() / "Tovani" / kOrg / "shop.db");
    auto file_plain = dpapi_unprotect(protection_, file_copy);
    ASSERT_TRUE(file_plain) << file_plain.error_text();
    const auto file_n = snapshot_number(vantrel::testing::opened_text(*file_plain));
    ASSERT_TRUE(file_n) << "torn shop.db";
    ASSERT_LE(*file_n, *n);
    ASSERT_GE(*file_n, finished ? *finished : file_stored);

    stored = *n;
    file_stored = *file_n;
  }
  RecordProperty("kills", kills);
  RecordProperty("kills_after_a_commit", kills_after_commit);
  RecordProperty("last_snapshot", static_cast<int>(stored));
  EXPECT_GE(kills, 50);
}

// Change set n: bill "b<n>" (with a body of letters that compresses poorly
// enough that the journal is folded every fifty or so change sets) and the
// revision n.
std::string change_set(std::uint64_t n) {
  std::string body(32000 + n % 1000, '\0');
  std::mt19937_64 generator(n);
  for (auto& c : body) c = static_cast<char>('a' + generator() % 26);
  const Json bill = {
      {"id", "b" + std::to_string(n)}, {"orgId", kOrg}, {"data", {{"n", n}, {"body", body}}}};
  return Json{{"version", 1}, {"orgId", kOrg}, {"revision", n}, {"kv", {{"sales", {bill}}}}}.dump();
}

// What the appending child reports besides the number of each finished
// append: that it starts a fold.
constexpr std::uint64_t kFoldStarts = ~std::uint64_t{0};

// Appends change sets first, first + 1, ... as the command does (folding
// after the answer when due) and reports each finished append, and each fold
// it starts, on `pipe_fd`.
[[noreturn]] void append_forever(const platform::KnownFolders& folders,
                                 const platform::DataProtection& protection, std::uint64_t first,
                                 int pipe_fd) {
  for (std::uint64_t n = first;; ++n) {
    auto appended =
        append_shop_changes(folders, protection, kOrg, platform::encode_base64(change_set(n)));
    if (!appended) _exit(3);
    if (::write(pipe_fd, &n, sizeof n) != sizeof n) _exit(4);
    if (appended->fold_due) {
      if (::write(pipe_fd, &kFoldStarts, sizeof kFoldStarts) != sizeof kFoldStarts) _exit(4);
      if (!fold_shop_changes(folders, protection, kOrg)) _exit(5);
    }
  }
}

TEST_F(CrashTest, KilledAppendsAndFoldsLoseNoBillThatWasAcknowledged) {
  // The first change set is in before the kills begin: a database killed while
  // its tables were first created answers SQLite's error until the next save.
  // It stands as a build before compression wrote it, so the kills also meet
  // folds of a copy in both forms.
  ASSERT_TRUE(
      append_shop_changes(folders_, protection_, kOrg, platform::encode_base64(change_set(1))));
  {
    const std::string earlier = dpapi_protect(protection_, change_set(1)).value();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((scratch_.path() / "Tovani" / kOrg / "shop.sqlite").c_str(), &db),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "UPDATE snapshot_changes SET data = ?1", -1, &statement, nullptr);
    sqlite3_bind_blob(statement, 1, earlier.data(), static_cast<int>(earlier.size()),
                      SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
  }
  std::uint64_t acknowledged = 1;  // every bill up to this one was answered
  int folds_started = 0;
  std::random_device seed_source;
  const unsigned seed = seed_source();
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> delay_us(0, 400000);
  // Eight seconds, or longer on a busy machine until kills have met folds
  // (the journal passes its threshold after some fifty bills).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  const auto last_resort = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int kills = 0;

  for (; kills < 200; ++kills) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= last_resort || (now >= deadline && folds_started >= 2)) break;
    SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(kills));
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      append_forever(folders_, protection_, acknowledged + 1, pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(generator)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the appending process failed on its own: " << status;
    std::uint64_t number = 0;
    while (::read(pipe_fds[0], &number, sizeof number) == sizeof number) {
      if (number == kFoldStarts) {
        ++folds_started;
      } else {
        acknowledged = number;
      }
    }
    ::close(pipe_fds[0]);

    auto loaded = load_shop_db(folders_, protection_, kOrg);
    ASSERT_TRUE(loaded) << loaded.error_text();
    ASSERT_TRUE(*loaded) << "the copy vanished";
    auto plain = base64_decode_lenient(**loaded);
    ASSERT_TRUE(plain);
    // The bills by their ids (the change sets' AEAD already stands for their
    // bodies; a whole parse per kill would take most of the test's time).
    std::set<std::uint64_t> bills;
    const std::string_view text(*plain);
    for (auto at = text.find("\"id\":\"b"); at != std::string_view::npos;
         at = text.find("\"id\":\"b", at + 1)) {
      const auto digits = at + 7;
      const auto end = text.find('"', digits);
      ASSERT_NE(end, std::string_view::npos);
      ASSERT_TRUE(bills.insert(std::stoull(std::string(text.substr(digits, end - digits)))).second)
          << "a bill twice";
    }
    // Every acknowledged bill, and at most the one being appended.
    for (std::uint64_t n = 1; n <= acknowledged; ++n) ASSERT_TRUE(bills.contains(n)) << n;
    ASSERT_LE(bills.size(), acknowledged + 1);
    if (bills.size() == acknowledged + 1) acknowledged += 1;
  }
  RecordProperty("kills", kills);
  RecordProperty("bills", static_cast<int>(acknowledged));
  RecordProperty("folds_started", folds_started);
  EXPECT_GE(kills, 10);
  // The journal passed its threshold along the way, so kills also met folds.
  EXPECT_GE(folds_started, 2);
}

}  // namespace
}  // namespace vantrel::storage

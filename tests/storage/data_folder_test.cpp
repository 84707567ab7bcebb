/*
 * Tests the data-folder helpers: finding and creating the app folder, checking organisation ids,
 * building per-organisation database paths, writing through a temporary file and a rename, and
 * reading a file that may be absent. Each test works inside its own ScratchFolder, and
 * FixedKnownFolders supplies the known folders from the test rather than the platform. The write
 * tests check both the error text of a failure and what is left on disk.
 */
#include "storage/data_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "scratch_folder.h"

namespace vantrel::storage {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::read_bytes;
using vantrel::testing::ScratchFolder;
using vantrel::testing::write_bytes;

TEST(AppDataDir, UnresolvedRoamingFolderIsReportedAndNothingIsCreated) {
  // With neither folder given, app_data_dir has nothing to build on and fails with this fixed
  // text.
  const platform::FixedKnownFolders folders(std::nullopt, std::nullopt);
  auto dir = app_data_dir(folders);
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error_text(), "Could not resolve AppData");
}

TEST(AppDataDir, CreatesTheFolderWithParentsAndAcceptsItOnLaterCalls) {
  ScratchFolder scratch;
  const platform::FixedKnownFolders folders(scratch.path() / "a" / "b", std::nullopt);
  // The first call creates both missing parents and the app folder. The second call finds the
  // folder already there and must still succeed with the same path.
  for (int call = 0; call < 2; ++call) {
    auto dir = app_data_dir(folders);
    ASSERT_TRUE(dir) << dir.error_text();
    EXPECT_EQ(*dir, scratch.path() / "a" / "b" / "Tovani");
    EXPECT_TRUE(fs::is_directory(*dir));
  }
}

TEST(CheckOrgId, AcceptsOnlyOnePlainPathComponent) {
  struct Case {
    std::string id;
    bool accepted;
  };
  // Accepted ids include names starting with a dot, three dots, and a colon after a digit. Refused
  // ids are empty, ".", "..", anything containing a forward or back slash, a letter followed by a
  // colon, and an embedded NUL. The NUL case passes its length of 3 explicitly so the string does
  // not stop at the NUL.
  const std::vector<Case> cases = {
      {"org_123", true},    {"6f1c2a7e-0d3b-4b8e-9a51-2c4f0e7d1a22", true},
      {"with space", true}, {"\xC3\xBCnicode", true},
      {".hidden", true},    {"...", true},
      {"1:2", true},        {"", false},
      {".", false},         {"..", false},
      {"a/b", false},       {"/etc", false},
      {"../x", false},      {"x/..", false},
      {"a\\b", false},      {"C:", false},
      {"c:org", false},     {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    auto checked = check_org_id(c.id);
    EXPECT_EQ(checked.ok(), c.accepted) << "id: " << c.id;
    if (!checked) {
      // Every refusal shares the one kInvalidOrgId text.
      EXPECT_EQ(checked.error_text(), kInvalidOrgId);
    }
  }
}

TEST(OrgPaths, CreateTheOrganisationFolderButNotTheFile) {
  ScratchFolder scratch;
  const platform::FixedKnownFolders folders(scratch.path(), std::nullopt);
  // shop_db_path puts the file under the app folder taken from the known folders. shop_sqlite_path
  // takes its base folder directly.
  auto db = shop_db_path(folders, "org1");
  ASSERT_TRUE(db) << db.error_text();
  EXPECT_EQ(*db, scratch.path() / "Tovani" / "org1" / "shop.db");
  EXPECT_TRUE(fs::is_directory(db->parent_path()));
  EXPECT_FALSE(fs::exists(*db));

  auto sqlite = shop_sqlite_path(scratch.path() / "elsewhere", "org2");
  ASSERT_TRUE(sqlite) << sqlite.error_text();
  EXPECT_EQ(*sqlite, scratch.path() / "elsewhere" / "org2" / "shop.sqlite");
  EXPECT_TRUE(fs::is_directory(sqlite->parent_path()));
  EXPECT_FALSE(fs::exists(*sqlite));
}

TEST(OrgPaths, RefusedIdTouchesNothing) {
  ScratchFolder scratch;
  const platform::FixedKnownFolders folders(scratch.path() / "data", std::nullopt);
  auto db = shop_db_path(folders, "../outside");
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error_text(), kInvalidOrgId);
  auto sqlite = shop_sqlite_path(scratch.path() / "data", "..");
  ASSERT_FALSE(sqlite);
  // The scratch folder stays empty, so the id is checked before any folder, even the data root, is
  // made.
  EXPECT_TRUE(fs::is_empty(scratch.path()));
}

TEST(WriteAtomic, TemporaryNameReplacesTheExtension) {
  // Only the extension changes. "shop.db" and a sibling "shop.sqlite" would therefore both map to
  // "shop.tmp".
  EXPECT_EQ(temporary_path_for("/d/org/shop.db"), fs::path("/d/org/shop.tmp"));
  EXPECT_EQ(temporary_path_for("/d/native-session.dat"), fs::path("/d/native-session.tmp"));
}

TEST(WriteAtomic, CreatesReplacesAndLeavesNoTemporaryFile) {
  ScratchFolder scratch;
  const fs::path target = scratch.path() / "shop.db";
  const fs::path temp = scratch.path() / "shop.tmp";
  struct Step {
    std::string bytes;
    bool stale_temporary;  // a temporary file left by an earlier failure
  };
  // The second step gives its length of 15 explicitly so the bytes after the NUL are kept. The
  // empty step must still replace the target.
  const std::vector<Step> steps = {
      {"first", false},
      {std::string("second\0with nul", 15), false},
      {"", false},
      {"after a failure", true},
  };
  for (const auto& step : steps) {
    // The stale bytes are longer than the new ones, so any leftover tail would show up in the
    // target read.
    if (step.stale_temporary) write_bytes(temp, "stale bytes that are longer than the new ones");
    auto written = write_atomic(target, step.bytes);
    ASSERT_TRUE(written) << written.error_text();
    EXPECT_EQ(read_bytes(target), step.bytes);
    EXPECT_FALSE(fs::exists(temp));
  }
}

TEST(WriteAtomic, FailedRenameKeepsTheTargetAndLeavesTheNewBytesInTheTemporaryFile) {
  ScratchFolder scratch;
  // A folder with an entry cannot be replaced by a file.
  const fs::path target = scratch.path() / "shop.db";
  // Writing target/keep makes the target a non-empty folder, so the final rename over it fails.
  // The new bytes stay behind in shop.tmp.
  write_bytes(target / "keep", "old");
  auto written = write_atomic(target, "new bytes");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error_text(), "Is a directory");
  EXPECT_EQ(read_bytes(target / "keep"), "old");
  EXPECT_EQ(read_bytes(scratch.path() / "shop.tmp"), "new bytes");
}

TEST(WriteAtomic, MissingFolderIsAnError) {
  ScratchFolder scratch;
  auto written = write_atomic(scratch.path() / "absent" / "shop.db", "x");
  ASSERT_FALSE(written);
  // write_atomic does not create the missing parent folder; the error is the system's text.
  EXPECT_EQ(written.error_text(), "No such file or directory");
}

// Writers that share one temporary file (as two processes on the same data
// folder do) must never interleave: every read of the target is one whole
// content, and every write succeeds.
TEST(WriteAtomic, ConcurrentWritersNeverTearTheTarget) {
  ScratchFolder scratch;
  const fs::path target = scratch.path() / "shop.db";
  // Each writer's five lengths span 1000+37w to 1004+37w and never overlap another writer's. For
  // example, writer 2 in round 7 writes 1076 'c' bytes.
  auto content = [](int writer, int round) {
    return std::string(1000 + 37 * writer + round % 5, static_cast<char>('a' + writer));
  };
  // The writer is read from the first byte. A mix of two writers, or a short read, matches none of
  // that writer's five candidates.
  auto is_whole = [&](const std::string& bytes) {
    if (bytes.empty()) return false;
    const int writer = bytes[0] - 'a';
    for (int round = 0; round < 5; ++round) {
      if (bytes == content(writer, round)) return true;
    }
    return false;
  };
  // Seeding the target means the reader never meets an absent or empty file, which is_whole would
  // count as torn.
  ASSERT_TRUE(write_atomic(target, content(0, 0)));

  constexpr int kWriters = 4;
  constexpr int kRounds = 150;
  // failures is atomic because four threads increment it. torn is touched only by the reader and
  // read after join.
  std::atomic<int> failures{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int round = 0; round < kRounds; ++round) {
        if (!write_atomic(target, content(w, round))) ++failures;
      }
    });
  }
  int torn = 0;
  std::thread reader([&] {
    while (!done) {
      if (!is_whole(read_bytes(target))) ++torn;
    }
  });
  for (auto& t : writers) t.join();
  // done is set only after every writer has joined, so the reader samples for the whole run.
  done = true;
  reader.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(torn, 0);
  EXPECT_TRUE(is_whole(read_bytes(target)));
}

TEST(ReadFileIfPresent, AbsentIsNothingPresentIsTheWholeFile) {
  ScratchFolder scratch;
  auto absent = read_file_if_present(scratch.path() / "none");
  ASSERT_TRUE(absent);
  // An absent file succeeds with an empty optional; absence is not an error.
  EXPECT_FALSE(*absent);
  const std::string big(300000, 'z');
  write_bytes(scratch.path() / "big", big);
  auto present = read_file_if_present(scratch.path() / "big");
  ASSERT_TRUE(present);
  EXPECT_EQ(**present, big);
  // A folder at the path is an error, not absence.
  auto folder = read_file_if_present(scratch.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error_text(), "Is a directory");
}

}  // namespace
}  // namespace vantrel::storage

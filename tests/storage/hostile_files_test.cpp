// What another program (or a person) can leave in the data folder must never
// make a command write through it, hang on it, fill memory from it, or break
// the shell's own files; each case answers or fails with a clear text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "platform/base64.h"
#include "storage/data_folder.h"
#include "storage/protected_file.h"
#include "storage/shop_store.h"
#include "storage/token_file.h"
#include "storage_fixture.h"

namespace vantrel::storage {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::read_bytes;
using vantrel::testing::StorageTest;
using vantrel::testing::write_bytes;

class HostileFilesTest : public StorageTest {
 protected:
  // A command that does not answer within the limit is hung: the test
  // cannot go on (its thread cannot be stopped), so the whole run ends here.
  Result<Json> invoke_in_time(std::string_view command, const Json& args = Json::object()) {
    std::packaged_task<Result<Json>()> call([&] { return invoke(command, args); });
    auto answer = call.get_future();
    std::thread worker(std::move(call));
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      std::fprintf(stderr, "%s did not answer within 10 s: it hangs\n",
                   std::string(command).c_str());
      std::fflush(stderr);
      std::_Exit(1);
    }
    worker.join();
    return answer.get();
  }
  Result<Json> save(std::string_view org_id, std::string_view plain) {
    return invoke_in_time("save_shop_db",
                          {{"orgId", org_id}, {"dataBase64", platform::encode_base64(plain)}});
  }
  Result<Json> load(std::string_view org_id) {
    return invoke_in_time("load_shop_db", {{"orgId", org_id}});
  }
  fs::path victim() const { return scratch_.path() / "victim.txt"; }
};

void make_fifo(const fs::path& file) {
  fs::create_directories(file.parent_path());
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
}

void make_link(const fs::path& target, const fs::path& file) {
  fs::create_directories(file.parent_path());
  fs::create_symlink(target, file);
}

// Whatever stands at the temporary name is removed, never written through;
// the save succeeds and the other file keeps its contents.
TEST_F(HostileFilesTest, NothingAtTheTemporaryNameIsWrittenThrough) {
  struct Case {
    std::string name;
    std::string command;  // save_shop_db or save_native_tokens
    fs::path temporary;
    std::function<void(const fs::path&)> plant;
    bool victim_exists;  // false: the link points at a file that must not appear
  };
  const fs::path shop_tmp = org_folder("org1") / "shop.tmp";
  const fs::path token_tmp = data_folder() / "native-session.tmp";
  const std::vector<Case> cases = {
      {"link to a file", "save_shop_db", shop_tmp,
       [&](const fs::path& at) { make_link(victim(), at); }, true},
      {"link to no file yet", "save_shop_db", shop_tmp,
       [&](const fs::path& at) { make_link(victim(), at); }, false},
      {"hard link to a file", "save_shop_db", shop_tmp,
       [&](const fs::path& at) {
         fs::create_directories(at.parent_path());
         fs::create_hard_link(victim(), at);
       },
       true},
      {"pipe", "save_shop_db", shop_tmp, [&](const fs::path& at) { make_fifo(at); }, true},
      {"token link to a file", "save_native_tokens", token_tmp,
       [&](const fs::path& at) { make_link(victim(), at); }, true},
      {"token pipe", "save_native_tokens", token_tmp, [&](const fs::path& at) { make_fifo(at); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(roaming());
    fs::remove(victim());
    if (c.victim_exists) write_bytes(victim(), "precious");
    c.plant(c.temporary);

    const bool shop = c.command == "save_shop_db";
    auto saved =
        shop ? save("org1", "{\"n\":1}") : invoke_in_time(c.command, {{"payload", "{\"t\":1}"}});
    ASSERT_TRUE(saved) << saved.error_text();
    if (c.victim_exists) {
      EXPECT_EQ(read_bytes(victim()), "precious");
    } else {
      EXPECT_FALSE(fs::exists(victim()));
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(c.temporary)));
    if (shop) {
      EXPECT_EQ(*load("org1"), platform::encode_base64("{\"n\":1}"));
    } else {
      EXPECT_EQ(*invoke_in_time("load_native_tokens"), "{\"t\":1}");
    }
  }
}

// A pipe or a device where a stored file belongs is refused at once, before
// anything is read; a good copy elsewhere is still used.
TEST_F(HostileFilesTest, PipesDevicesAndLinksAreRefusedWithoutWaiting) {
  struct Case {
    std::string name;
    std::function<fs::path()> plant;  // answers the planted path
    std::string command;
    bool good_shop_db;  // a readable shop.db beside a bad shop.sqlite
  };
  const auto fifo_at = [](fs::path at) {
    return [at] {
      make_fifo(at);
      return at;
    };
  };
  const auto zero_at = [](fs::path at) {
    return [at] {
      make_link("/dev/zero", at);
      return at;
    };
  };
  const fs::path shop_db = org_folder("org1") / "shop.db";
  const fs::path shop_sqlite = org_folder("org1") / "shop.sqlite";
  const fs::path tokens = data_folder() / "native-session.dat";
  const std::vector<Case> cases = {
      {"shop.db pipe", fifo_at(shop_db), "load_shop_db", false},
      {"shop.db /dev/zero", zero_at(shop_db), "load_shop_db", false},
      {"shop.sqlite pipe", fifo_at(shop_sqlite), "load_shop_db", false},
      {"shop.sqlite /dev/zero", zero_at(shop_sqlite), "load_shop_db", false},
      {"shop.sqlite pipe beside a good shop.db", fifo_at(shop_sqlite), "load_shop_db", true},
      {"tokens pipe", fifo_at(tokens), "load_native_tokens", false},
      {"tokens /dev/zero", zero_at(tokens), "load_native_tokens", false},
      {"saving beside a shop.sqlite pipe", fifo_at(shop_sqlite), "save_shop_db", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(roaming());
    if (c.good_shop_db) write_bytes(shop_db, "{\"from\":\"file\"}");
    const fs::path planted = c.plant();
    const Json args = c.command == "save_shop_db" ? Json{{"orgId", "org1"}, {"dataBase64", "e30="}}
                      : c.command == "load_shop_db" ? Json{{"orgId", "org1"}}
                                                    : Json::object();
    auto reply = invoke_in_time(c.command, args);
    if (c.good_shop_db) {
      ASSERT_TRUE(reply) << reply.error_text();
      EXPECT_EQ(*reply, platform::encode_base64("{\"from\":\"file\"}"));
      continue;
    }
    ASSERT_FALSE(reply) << reply->dump();
    EXPECT_EQ(reply.error_text(), not_regular_file_text(planted));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(planted)) ||
                fs::is_symlink(fs::symlink_status(planted)))
        << "the planted entry is left as it was";
    if (c.command == "save_shop_db") {
      EXPECT_FALSE(fs::exists(shop_db)) << "nothing written";
    }
  }
}

// A link or pipe at the write-ahead log is refused before SQLite opens it:
// a save then fails naming it and the previous snapshot still loads.
TEST_F(HostileFilesTest, PlantedDatabaseCompanionFilesNeverTakeASave) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> plant;
  };
  const std::vector<Case> cases = {
      {"link", [&](const fs::path& at) { make_link(victim(), at); }},
      {"pipe", [](const fs::path& at) { make_fifo(at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(roaming());
    write_bytes(victim(), "precious");
    ASSERT_TRUE(save("org1", "{\"n\":1}"));
    const fs::path wal = fs::path(org_folder("org1") / "shop.sqlite").concat("-wal");
    c.plant(wal);
    auto saved = save("org1", "{\"n\":2}");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error_text(), not_regular_file_text(wal));
    EXPECT_EQ(read_bytes(victim()), "precious");
    EXPECT_EQ(*load("org1"), platform::encode_base64("{\"n\":1}"));
  }
}

// Files bigger than any the shell writes are refused before they are read.
TEST_F(HostileFilesTest, OversizedFilesAreRefusedBeforeTheyAreRead) {
  struct Case {
    std::string name;
    fs::path file;
    std::size_t size;
    std::string command;
    std::string text;
  };
  const fs::path shop_db = org_folder("org1") / "shop.db";
  const fs::path tokens = data_folder() / "native-session.dat";
  const std::vector<Case> cases = {
      {"shop.db", shop_db, kMaxStoredFileBytes + 1, "load_shop_db",
       file_too_large_text(shop_db, "768 MiB")},
      {"tokens", tokens, kMaxTokenBytes + kStoredOverhead + 1, "load_native_tokens",
       file_too_large_text(tokens, "1 MiB")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(c.file, "");
    // Sparse: the size is there, the disk space and the bytes are not.
    fs::resize_file(c.file, c.size);
    auto reply =
        invoke_in_time(c.command, c.command == "load_shop_db" ? Json{{"orgId", "org1"}} : Json{});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error_text(), c.text);
    EXPECT_EQ(fs::file_size(c.file), c.size) << "the file is kept";
  }
  // And the shell never writes a file it would refuse to read.
  auto saved =
      invoke_in_time("save_native_tokens", {{"payload", std::string(kMaxTokenBytes + 1, 'x')}});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error_text(), kTokensTooLarge);
  ASSERT_TRUE(
      invoke_in_time("save_native_tokens", {{"payload", std::string(kMaxTokenBytes, 'x')}}));
  EXPECT_EQ(*invoke_in_time("load_native_tokens"), std::string(kMaxTokenBytes, 'x'));
}

// An organisation folder named like one of the shell's own files would stand
// where that file belongs and break it.
TEST_F(HostileFilesTest, OrganisationIdsNamingTheShellsOwnFilesAreRefused) {
  ASSERT_TRUE(invoke_in_time("save_native_tokens", {{"payload", "{\"t\":1}"}}));
  for (std::string_view id : {"native-session.dat", "native-session.tmp", "data-protection.key",
                              "data-protection.in-keyring", "data-protection.key.0a1b2c3d"}) {
    for (auto& [command, args] : std::vector<std::pair<std::string, Json>>{
             {"persist_shop_db", {{"orgId", id}}},
             {"save_shop_db", {{"orgId", id}, {"dataBase64", "e30="}}},
             {"load_shop_db", {{"orgId", id}}}}) {
      auto reply = invoke_in_time(command, args);
      ASSERT_FALSE(reply) << command << " " << id;
      EXPECT_EQ(reply.error_text(), kReservedOrgId) << command << " " << id;
    }
  }
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(data_folder()), {}),
            std::vector<fs::path>{data_folder() / "native-session.dat"});
  EXPECT_EQ(*invoke_in_time("load_native_tokens"), "{\"t\":1}");
  // Ids that only look alike are ordinary ids.
  ASSERT_TRUE(save("native-session", "{}"));
  ASSERT_TRUE(save("native-session.dat2", "{}"));
}

// What an earlier version let happen: a folder at a file's name. It is not
// listed as an organisation, and an empty one gives way to the token file.
TEST_F(HostileFilesTest, FoldersLeftAtTheShellsOwnFileNamesAreHandled) {
  write_bytes(data_folder() / "data-protection.key" / "shop.db", "{}");
  fs::create_directories(data_folder() / "native-session.dat");
  write_bytes(org_folder("org1") / "shop.db", "{}");
  EXPECT_EQ(*invoke_in_time("list_shop_orgs"), Json::array({"org1"}));

  auto loaded = invoke_in_time("load_native_tokens");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error_text(), "Is a directory");
  ASSERT_TRUE(invoke_in_time("save_native_tokens", {{"payload", "{\"t\":2}"}}));
  EXPECT_EQ(*invoke_in_time("load_native_tokens"), "{\"t\":2}");
}

// Records everything that happens to the files of one folder (and the
// folder itself): opens, reads, writes, new entries.
class FolderWatch {
 public:
  explicit FolderWatch(const fs::path& folder)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watch_(::inotify_add_watch(fd_, folder.c_str(), IN_ALL_EVENTS)) {}
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch() { ::close(fd_); }
  bool armed() const { return fd_ >= 0 && watch_ >= 0; }
  // How many events came since the last call.
  int events() {
    alignas(inotify_event) char buffer[4096];
    int count = 0;
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return count;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        ++count;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
  int watch_;
};

void make_device(const fs::path& file) {
  fs::create_directories(file.parent_path());
  // The null device's numbers; making a device takes privileges a test run
  // may lack, and a link to the null device stands in then.
  if (::mknod(file.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) != 0) make_link("/dev/null", file);
}

// SQLite opens a database's side files by itself, and its open of a pipe
// waits for a writer for good. Whatever is not a regular file at a side
// file's name is refused at once, by name, before SQLite opens anything; the
// file copy still loads, nothing is written through a link, and the planted
// entry is left alone.
TEST_F(HostileFilesTest, PlantedSideFilesAreRefusedAtOnce) {
  const fs::path outside = scratch_.path() / "outside";
  fs::create_directories(outside);
  const fs::path target = outside / "target";
  struct Kind {
    std::string name;
    std::function<void(const fs::path&)> plant;
  };
  const std::vector<Kind> kinds = {
      {"pipe", [](const fs::path& at) { make_fifo(at); }},
      {"link", [&](const fs::path& at) { make_link(target, at); }},
      {"folder", [](const fs::path& at) { fs::create_directories(at); }},
      {"device", [](const fs::path& at) { make_device(at); }},
  };
  for (std::string_view suffix : kDatabaseSideFileSuffixes) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(suffix) + " as a " + kind.name);
      fs::remove_all(roaming());
      write_bytes(target, "precious");
      ASSERT_TRUE(save("org1", "{\"n\":1}"));
      const fs::path side = fs::path(org_folder("org1") / "shop.sqlite").concat(suffix);
      ASSERT_FALSE(fs::exists(fs::symlink_status(side))) << "a save leaves no side file";
      kind.plant(side);
      FolderWatch watch(outside);
      ASSERT_TRUE(watch.armed());

      const auto started = std::chrono::steady_clock::now();
      auto saved = save("org1", "{\"n\":2}");
      auto loaded = load("org1");
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error_text(), not_regular_file_text(side));
      ASSERT_TRUE(loaded) << loaded.error_text();
      EXPECT_EQ(*loaded, platform::encode_base64("{\"n\":1}")) << "the file copy loads";
      EXPECT_EQ(watch.events(), 0) << "nothing outside was opened or written";
      EXPECT_EQ(read_bytes(target), "precious");
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(side))) << "left as it was";
      // With no file copy to fall back on, the load says what is wrong.
      fs::remove(org_folder("org1") / "shop.db");
      auto alone = load("org1");
      ASSERT_FALSE(alone);
      EXPECT_EQ(alone.error_text(), not_regular_file_text(side));
    }
  }
}

// An organisation folder that is a link to a folder elsewhere is refused by
// every command that would use it; nothing there is read or written, and
// the organisation is not listed.
TEST_F(HostileFilesTest, ALinkedOrganisationFolderIsRefused) {
  const fs::path outside = scratch_.path() / "outside";
  write_bytes(outside / "shop.db", "{\"outside\":1}");
  write_bytes(outside / "shop.sqlite", "");
  ASSERT_TRUE(save("org2", "{\"n\":2}"));
  fs::create_symlink(outside, org_folder("org1"));
  const auto listing = [&] {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& entry : fs::directory_iterator(outside)) {
      entries.emplace_back(entry.path().filename(), read_bytes(entry.path()));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  const auto before = listing();
  FolderWatch watch(outside);
  ASSERT_TRUE(watch.armed());

  const std::string refused = not_a_folder_text(org_folder("org1"));
  const auto started = std::chrono::steady_clock::now();
  for (auto& [command, args] : std::vector<std::pair<std::string, Json>>{
           {"save_shop_db", {{"orgId", "org1"}, {"dataBase64", "e30="}}},
           {"load_shop_db", {{"orgId", "org1"}}},
           {"persist_shop_db", {{"orgId", "org1"}}}}) {
    auto reply = invoke_in_time(command, args);
    ASSERT_FALSE(reply) << command;
    EXPECT_EQ(reply.error_text(), refused) << command;
  }
  EXPECT_EQ(*invoke_in_time("list_shop_orgs"), Json::array({"org2"}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(watch.events(), 0) << "nothing outside was opened or written";
  EXPECT_EQ(listing(), before);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(org_folder("org1")))) << "left as it was";
  EXPECT_EQ(*load("org2"), platform::encode_base64("{\"n\":2}"));
}

}  // namespace
}  // namespace vantrel::storage

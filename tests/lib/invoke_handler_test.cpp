// Dispatch and argument reading of the application's command handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "lib/command_args.h"
#include "lib/invoke_handler.h"
#include "platform/known_folders.h"
#include "support/fake_services.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Named from the run's random seed and the test name so tests do not share a folder. Any leftover
// from an earlier run is removed before the folder is created.
class ScratchFolder {
 public:
  ScratchFolder() {
    path_ = fs::temp_directory_path() /
            ("vantrel-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Records whether the handler claimed the command, the last reply, and how many replies arrived.
struct Call {
  bool handled = false;
  std::optional<Result<Json>> reply;
  int replies = 0;
};

// Only replies given before invoke_handler returns are recorded, so these tests expect the
// commands they call to answer synchronously.
Call invoke(std::string_view command, const Json& args,
            const platform::FixedKnownFolders& folders) {
  const testing::FakeServices fakes(folders);
  const CommandServices services = fakes.services();
  CommandContext ctx{services, nullptr};
  Call call;
  call.handled = invoke_handler(command, args, ctx, [&](Result<Json> r) {
    call.reply.emplace(std::move(r));
    ++call.replies;
  });
  return call;
}

// Names must match exactly: case, surrounding spaces, hyphens, an empty name and a plugin-style
// name are all unclaimed and get no reply. The exact name gets one reply.
TEST(InvokeHandler, NamesMatchExactly) {
  ScratchFolder scratch;
  platform::FixedKnownFolders folders(scratch.path(), std::nullopt);
  for (const char* name : {"Local_data_dir", "local_data_dir ", " local_data_dir", "LOCAL_DATA_DIR",
                           "local-data-dir", "", "plugin:app|version"}) {
    Call call = invoke(name, Json::object(), folders);
    EXPECT_FALSE(call.handled) << name;
    EXPECT_EQ(call.replies, 0) << name;
  }
  Call call = invoke("local_data_dir", Json::object(), folders);
  EXPECT_TRUE(call.handled);
  EXPECT_EQ(call.replies, 1);
}

// Commands that take no arguments answer the same for an object with extra keys, an array or null.
TEST(InvokeHandler, ArgumentlessCommandsIgnoreWhateverKeysArrive) {
  ScratchFolder scratch;
  platform::FixedKnownFolders folders(scratch.path(), std::nullopt);
  for (const Json& args : {Json::object(), Json{{"orgId", 5}, {"printerName", nullptr}},
                           Json::array(), Json(nullptr)}) {
    Call dir = invoke("local_data_dir", args, folders);
    ASSERT_TRUE(dir.reply && dir.reply->ok()) << args.dump();
    // The result is the known data folder with one fixed subfolder name appended.
    EXPECT_EQ(dir.reply->value(), Json((scratch.path() / "Tovani").string()));
    Call orgs = invoke("list_shop_orgs", args, folders);
    ASSERT_TRUE(orgs.reply && orgs.reply->ok()) << args.dump();
    // The scratch folder has no data subfolder, which gives an empty list rather than an error.
    EXPECT_EQ(orgs.reply->value(), Json::array());
  }
}

// When the data folder cannot be resolved, both commands fail with the same text.
TEST(InvokeHandler, UnresolvedDataFolderGivesItsText) {
  platform::FixedKnownFolders nowhere(std::nullopt, std::nullopt);
  for (const char* name : {"local_data_dir", "list_shop_orgs"}) {
    Call call = invoke(name, Json::object(), nowhere);
    ASSERT_TRUE(call.reply);
    ASSERT_FALSE(call.reply->ok());
    EXPECT_EQ(call.reply->error_text(), "Could not resolve AppData");
  }
}

// Only subfolders holding a file named shop.db or shop.sqlite count. A folder with that name does
// not count, and files at the top level are ignored. The names are sorted because their order is
// not fixed.
TEST(ListShopOrgs, CountsOnlyFoldersHoldingAStore) {
  ScratchFolder scratch;
  const fs::path data = scratch.path() / "Tovani";
  fs::create_directories(data / "org-with-db");
  std::ofstream(data / "org-with-db" / "shop.db") << "{}";
  fs::create_directories(data / "org-with-sqlite");
  std::ofstream(data / "org-with-sqlite" / "shop.sqlite") << "";
  fs::create_directories(data / "org-other-files");
  std::ofstream(data / "org-other-files" / "notes.txt") << "x";
  fs::create_directories(data / "org-folder-named-like-store" / "shop.db");
  std::ofstream(data / "shop.db") << "{}";
  std::ofstream(data / "native-session.dat") << "x";

  platform::FixedKnownFolders folders(scratch.path(), std::nullopt);
  Call call = invoke("list_shop_orgs", Json::object(), folders);
  ASSERT_TRUE(call.reply && call.reply->ok());
  std::vector<std::string> names = call.reply->value().get<std::vector<std::string>>();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"org-with-db", "org-with-sqlite"}));
}

// A folder whose name is not valid UTF-8 is left out, while a valid multibyte name is returned as
// is.
TEST(ListShopOrgs, SkipsNamesThatAreNotUtf8) {
  ScratchFolder scratch;
  const fs::path data = scratch.path() / "Tovani";
  fs::create_directories(data / "\xff\xfe");
  std::ofstream(data / "\xff\xfe" / "shop.db") << "{}";
  fs::create_directories(data / "caf\xc3\xa9");
  std::ofstream(data / "caf\xc3\xa9" / "shop.db") << "{}";
  platform::FixedKnownFolders folders(scratch.path(), std::nullopt);
  Call call = invoke("list_shop_orgs", Json::object(), folders);
  ASSERT_TRUE(call.reply && call.reply->ok());
  EXPECT_EQ(call.reply->value(), Json::array({"caf\xc3\xa9"}));
}

// The argument readers against every shape a page can send.
struct ArgCase {
  const char* label;
  Json args;
  std::optional<std::string> error;  // nothing = accepted
};

// The port must be a JSON integer from 0 to 65535 inclusive. Each error adds the reason after the
// prefix: a value out of range, or a wrong type given with its value, or a missing key.
TEST(CommandArgs, PortMustBeAnIntegerFrom0To65535) {
  const std::string prefix = "invalid args `port` for command `print_raw_tcp`: ";
  const ArgCase cases[] = {
      {"0", Json{{"port", 0}}, std::nullopt},
      {"65535", Json{{"port", 65535}}, std::nullopt},
      {"9100", Json{{"port", 9100}}, std::nullopt},
      {"65536", Json{{"port", 65536}},
       prefix + "invalid value: integer `65536`, expected an integer from 0 to 65535"},
      {"-1", Json{{"port", -1}},
       prefix + "invalid value: integer `-1`, expected an integer from 0 to 65535"},
      {"9100.5", Json{{"port", 9100.5}},
       prefix + "invalid type: floating point `9100.5`, expected an integer from 0 to 65535"},
      {"string", Json{{"port", "9100"}},
       prefix + "invalid type: string \"9100\", expected an integer from 0 to 65535"},
      {"null", Json{{"port", nullptr}},
       prefix + "invalid type: null, expected an integer from 0 to 65535"},
      {"missing", Json::object(), prefix + "command print_raw_tcp missing required key port"},
  };
  for (const auto& c : cases) {
    auto port = read_port_arg(c.args, "print_raw_tcp", "port");
    if (c.error) {
      ASSERT_FALSE(port.ok()) << c.label;
      EXPECT_EQ(port.error_text(), *c.error) << c.label;
    } else {
      ASSERT_TRUE(port.ok()) << c.label;
      // An accepted port is returned as the same integer the arguments held.
      EXPECT_EQ(*port, c.args["port"].get<int>()) << c.label;
    }
  }
}

// For a required string, a missing key and a null are both errors. For an optional string, a
// missing key or null gives an empty value, while a value of another type is still an error.
TEST(CommandArgs, StringsAndOptionalStrings) {
  auto missing = read_string_arg(Json{{"dataBase64", 5}}, "print_raw_spooler", "printerName");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error_text(),
            "invalid args `printerName` for command `print_raw_spooler`: command print_raw_spooler "
            "missing required key printerName");
  auto null_string = read_string_arg(Json{{"path", nullptr}}, "navigate_bundled_path", "path");
  ASSERT_FALSE(null_string.ok());
  EXPECT_EQ(
      null_string.error_text(),
      "invalid args `path` for command `navigate_bundled_path`: invalid type: null, expected a "
      "string");
  // A key spelled with a different case does not count as the required one.
  EXPECT_EQ(read_string_arg(Json{{"Path", "x"}}, "c", "path").ok(),
            false);  // keys are case-sensitive

  for (const Json& args : {Json::object(), Json{{"printerName", nullptr}}}) {
    auto name = read_optional_string_arg(args, "print_pdf_silent", "printerName");
    ASSERT_TRUE(name.ok());
    EXPECT_FALSE(name->has_value());
  }
  auto wrong =
      read_optional_string_arg(Json{{"printerName", 3}}, "print_pdf_silent", "printerName");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error_text(),
            "invalid args `printerName` for command `print_pdf_silent`: invalid type: integer `3`, "
            "expected a string");
}

}  // namespace
}  // namespace vantrel

// The data folder comes from the XDG variables, and a relative value is
// ignored as the XDG rules say, so the folder never depends on the current
// directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_context.h"
#include "lib/invoke_handler.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "scratch_folder.h"
#include "support/fake_services.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::ScratchFolder;

// Sets a variable (or unsets it, for nothing) for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Runs in a current directory of its own, to see that nothing lands there.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const fs::path& dir) : old_(fs::current_path()) {
    fs::current_path(dir);
  }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;
  ~ScopedCurrentDirectory() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(XdgFolders, RelativeOrEmptyValuesFallBackToTheDefaultsUnderHome) {
  ScratchFolder scratch;
  const fs::path home = scratch.path() / "home";
  const fs::path cwd = scratch.path() / "cwd";
  fs::create_directories(cwd);
  const ScopedEnv home_env("HOME", home.string());
  const ScopedCurrentDirectory in_cwd(cwd);

  struct Case {
    std::optional<std::string> value;
    bool honoured;  // else the default under HOME
  };
  const std::vector<Case> cases = {
      {std::nullopt, false},
      {"", false},
      {"relative/dir", false},
      {"./dot", false},
      {"../up", false},
      {"~/tilde", false},
      {(scratch.path() / "abs").string(), true},
  };
  struct Base {
    const char* variable;
    XdgBase which;
    fs::path fallback;
  };
  const std::vector<Base> bases = {
      {"XDG_DATA_HOME", XdgBase::data, home / ".local/share"},
      {"XDG_STATE_HOME", XdgBase::state, home / ".local/state"},
      {"XDG_CONFIG_HOME", XdgBase::config, home / ".config"},
      {"XDG_CACHE_HOME", XdgBase::cache, home / ".cache"},
  };
  const XdgKnownFolders folders;
  for (const auto& base : bases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(base.variable) + "=" + c.value.value_or("(unset)"));
      const ScopedEnv env(base.variable, c.value);
      const fs::path expected = c.honoured ? fs::path(*c.value) : base.fallback;
      EXPECT_EQ(xdg_base_dir(base.which), expected);
      if (base.which == XdgBase::data) EXPECT_EQ(folders.roaming_app_data(), expected);
      if (base.which == XdgBase::state) EXPECT_EQ(folders.local_state(), expected);
    }
  }

  // Without an absolute HOME either, the password database's home is used;
  // never a relative folder.
  const ScopedEnv no_home("HOME", "relative-home");
  const ScopedEnv data("XDG_DATA_HOME", "relative/dir");
  auto resolved = xdg_base_dir(XdgBase::data);
  if (resolved) EXPECT_TRUE(resolved->is_absolute()) << *resolved;
}

// Through the command handler: the data folder of a relative XDG_DATA_HOME
// is the default one, and the current directory stays empty.
TEST(XdgFolders, CommandsNeverUseAFolderUnderTheCurrentDirectory) {
  ScratchFolder scratch;
  const fs::path home = scratch.path() / "home";
  const fs::path cwd = scratch.path() / "cwd";
  fs::create_directories(cwd);
  const ScopedEnv home_env("HOME", home.string());
  const ScopedEnv state_env("XDG_STATE_HOME", "state");
  const ScopedCurrentDirectory in_cwd(cwd);

  const XdgKnownFolders folders;
  InMemoryDataProtection protection;
  vantrel::testing::RecordingSpooler spooler;
  vantrel::testing::RecordingTcp tcp;
  vantrel::testing::RecordingPrinters printers;
  const CommandServices services{folders, protection, spooler, tcp, printers};
  CommandContext ctx{services, nullptr};
  auto call = [&](std::string_view command, const Json& args) {
    std::optional<Result<Json>> reply;
    EXPECT_TRUE(invoke_handler(command, args, ctx, [&](Result<Json> answer) { reply = answer; }));
    return reply.value_or(error("no reply"));
  };

  for (std::string value : {"data", "./data", ""}) {
    SCOPED_TRACE("XDG_DATA_HOME=" + value);
    const ScopedEnv data_env("XDG_DATA_HOME", value);
    auto dir = call("local_data_dir", Json::object());
    ASSERT_TRUE(dir) << dir.error_text();
    EXPECT_EQ(*dir, (home / ".local/share/Tovani").string());
    ASSERT_TRUE(call("save_shop_db", {{"orgId", "org1"}, {"dataBase64", "e30="}}));
    EXPECT_TRUE(fs::exists(home / ".local/share/Tovani/org1/shop.db"));
    EXPECT_TRUE(fs::is_empty(cwd)) << "something was made under the current directory";
  }
}

}  // namespace
}  // namespace vantrel::platform

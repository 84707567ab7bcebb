// A scratch data folder and state folder per test, an in-memory key, and the
// command handler wired to them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "lib/command_context.h"
#include "lib/invoke_handler.h"
#include "platform/data_protection.h"
#include "platform/known_folders.h"
#include "scratch_folder.h"
#include "support/fake_services.h"

namespace vantrel::testing {

class StorageTest : public ::testing::Test {
 protected:
  // Where the roaming folder points; the data folder is <roaming>/Tovani.
  std::filesystem::path roaming() const { return scratch_.path() / "data"; }
  std::filesystem::path state() const { return scratch_.path() / "state"; }
  std::filesystem::path data_folder() const { return roaming() / "Tovani"; }
  std::filesystem::path org_folder(std::string_view org_id) const { return data_folder() / org_id; }

  Result<Json> invoke(std::string_view command, const Json& args = Json::object()) {
    CommandContext ctx{services_, nullptr};
    std::optional<Result<Json>> reply;
    const bool handled =
        invoke_handler(command, args, ctx, [&](Result<Json> answer) { reply = std::move(answer); });
    EXPECT_TRUE(handled) << command;
    if (!reply) return error("no reply");
    return std::move(*reply);
  }

  ScratchFolder scratch_;
  platform::FixedKnownFolders folders_{roaming(), state()};
  platform::InMemoryDataProtection protection_;
  // The storage commands never print; the printing services are fakes.
  RecordingSpooler raw_spooler_;
  RecordingTcp raw_tcp_;
  RecordingPrinters printers_;
  CommandServices services_{folders_, protection_, raw_spooler_, raw_tcp_, printers_};
};

}  // namespace vantrel::testing

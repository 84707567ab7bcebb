// Outside addresses reach the desktop's default browser: a stand-in browser
// (a desktop entry for https in this test's own XDG folders) records what it
// was asked to open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/default_browser.h"

namespace fs = std::filesystem;
using vantrel::platform::kOnlyHttpsOpens;
using vantrel::platform::kOnlyMailtoOpens;
using vantrel::platform::open_in_default_browser;
using vantrel::platform::open_in_mail_program;

namespace {

class StandInBrowser {
 public:
  StandInBrowser() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-browser-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    const fs::path apps = root_ / "data" / "applications";
    fs::create_directories(apps);
    fs::create_directories(root_ / "config");
    record_ = root_ / "opened.txt";
    const fs::path script = root_ / "record.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record_.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(apps / "vantrel-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;\nNoDisplay=true\n";
    std::ofstream(root_ / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=vantrel-test-browser.desktop\n"
        << "x-scheme-handler/mailto=vantrel-test-browser.desktop\n";
    // GLib reads these once, on first use; the test sets them before any call.
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ / "config").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  ~StandInBrowser() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  StandInBrowser(const StandInBrowser&) = delete;
  StandInBrowser& operator=(const StandInBrowser&) = delete;

  // What the browser was asked to open, once it has written it (or "" after 10 s).
  std::string opened(std::size_t lines) const {
    for (int attempt = 0; attempt < 200; ++attempt) {
      std::ifstream in(record_);
      std::stringstream text;
      text << in.rdbuf();
      const std::string seen = text.str();
      if (static_cast<std::size_t>(std::count(seen.begin(), seen.end(), '\n')) >= lines)
        return seen;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }

 private:
  fs::path root_;
  fs::path record_;
};

TEST(DefaultBrowser, OpensHttpsAddressesAndRefusesEveryOtherScheme) {
  const StandInBrowser browser;
  for (const char* refused : {"file:///etc/passwd", "http://example.com/", "mailto:a@b.example",
                              "smb://host/share", "https:", "vantrel://app.localhost/"}) {
    const auto status = open_in_default_browser(refused);
    ASSERT_FALSE(status.ok()) << refused;
    EXPECT_EQ(status.error_text(), kOnlyHttpsOpens) << refused;
  }
  const std::string chat =
      "https://wa.me/919876543210?text=%2ATest%20Traders%2A%0ABill%20%23INV-0042";
  const auto opened = open_in_default_browser(chat);
  ASSERT_TRUE(opened.ok()) << opened.error_text();
  EXPECT_EQ(browser.opened(1), chat + "\n");

  // mailto: goes to the mail program (here the same stand-in), as one
  // argument: the quote and the semicolon never reach a shell.
  for (const char* refused : {"https://vantrel.example/", "mailto:", "file:///etc/passwd"}) {
    const auto status = open_in_mail_program(refused);
    ASSERT_FALSE(status.ok()) << refused;
    EXPECT_EQ(status.error_text(), kOnlyMailtoOpens) << refused;
  }
  const std::string mail = "mailto:owner@testtraders.test?subject=Bill%20INV-0042';touch%20x;'";
  const auto mailed = open_in_mail_program(mail);
  ASSERT_TRUE(mailed.ok()) << mailed.error_text();
  EXPECT_EQ(browser.opened(2), chat + "\n" + mail + "\n");
}

}  // namespace

/*
 * Tests how a suggested download name becomes a plain file name and how a free path is chosen for
 * it in a folder. ScratchFolder makes a fresh temporary directory with mkdtemp and removes it,
 * with everything in it, when it goes out of scope. read_all reads a whole file in binary. The
 * name tests call download_file_name and numbered_file_name directly, while the reservation tests
 * run inside a scratch folder and check that a file already there keeps its content.
 */
#include "framework/download_target.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vantrel::framework {
namespace {

namespace fs = std::filesystem;

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-downloads-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only the last path part is kept, with either slash as separator. Whitespace and control
// characters are removed ("  bill\n\t.pdf  " becomes "bill.pdf"), trailing dots are cut, and an
// empty result or ".." becomes "download".
TEST(DownloadFileName, KeepsOnlyAPlainNameOfTheSuggestion) {
  const std::pair<std::string, std::string> cases[] = {
      {"shop-customers.csv", "shop-customers.csv"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"C:\\Users\\x\\report.pdf", "report.pdf"},
      {"  bill\n\t.pdf  ", "bill.pdf"},
      {"..", "download"},
      {"", "download"},
      {"folder/", "download"},
      {"name...", "name"},
  };
  for (const auto& [suggested, expected] : cases) {
    EXPECT_EQ(download_file_name(suggested), expected) << suggested;
  }
}

// 400 letters plus ".csv" is 404 characters. It is cut to 255 while keeping ".csv", which leaves
// 251 letters.
TEST(DownloadFileName, ShortensLongNamesKeepingTheExtension) {
  const std::string name = download_file_name(std::string(400, 'a') + ".csv");
  EXPECT_EQ(name.size(), 255u);
  EXPECT_TRUE(name.ends_with(".csv"));
}

// Number 0 adds nothing. The number goes before the extension, and ".env" counts as having no
// extension.
TEST(NumberedFileName, PutsTheNumberBeforeTheExtension) {
  EXPECT_EQ(numbered_file_name("shop-customers.csv", 0), "shop-customers.csv");
  EXPECT_EQ(numbered_file_name("shop-customers.csv", 2), "shop-customers (2).csv");
  EXPECT_EQ(numbered_file_name("README", 1), "README (1)");
  EXPECT_EQ(numbered_file_name(".env", 1), ".env (1)");
}

// The missing Downloads folder is created. The test never writes "(1)", yet the third call gets
// "(2)", so reserving claims the path itself. "../" is reduced to the plain name, keeping the file
// inside the folder.
TEST(ReserveDownloadPath, NeverTouchesAFileThatIsThere) {
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "Downloads";
  const auto first = reserve_download_path(folder, "shop-customers.csv");
  ASSERT_TRUE(first.ok()) << first.error_text();
  EXPECT_EQ(*first, folder / "shop-customers.csv");
  { std::ofstream(*first) << "kept"; }
  const auto second = reserve_download_path(folder, "shop-customers.csv");
  const auto third = reserve_download_path(folder, "../shop-customers.csv");
  ASSERT_TRUE(second.ok() && third.ok());
  EXPECT_EQ(*second, folder / "shop-customers (1).csv");
  EXPECT_EQ(*third, folder / "shop-customers (2).csv");
  EXPECT_EQ(read_all(*first), "kept");
}

// A regular file standing where the folder must go makes folder creation fail, and this comes back
// as an error, not an exception.
TEST(ReserveDownloadPath, ReportsAFolderItCannotWrite) {
  ScratchFolder scratch;
  const fs::path blocker = scratch.path() / "file";
  std::ofstream(blocker) << "x";
  const auto reserved = reserve_download_path(blocker / "Downloads", "a.csv");
  ASSERT_FALSE(reserved.ok());
  EXPECT_NE(reserved.error_text().find("cannot create the folder"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::framework

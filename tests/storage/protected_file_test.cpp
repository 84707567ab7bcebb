/*
 * Tests the protected-snapshot format. dpapi_protect puts a fixed header before its output.
 * dpapi_unprotect decides by the header first, then by a leading "{" as plain JSON, and otherwise
 * refuses. decode_stored_snapshot passes an empty input through and wraps every failure in the
 * modified-or-corrupted text. The tests use InMemoryDataProtection instances, one of which can be
 * told to refuse protection.
 */
#include "storage/protected_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vantrel::storage {
namespace {

using platform::InMemoryDataProtection;

// The header is seven bytes including the line feed.
constexpr std::string_view kHeader{"TVENC1\n", 7};

class ProtectedFileTest : public ::testing::Test {
 protected:
  // On failure this returns an empty string after recording the failure, so later checks still
  // run.
  std::string protect(std::string_view plain, const InMemoryDataProtection& by) {
    auto stored = dpapi_protect(by, plain);
    EXPECT_TRUE(stored) << stored.error_text();
    return stored ? *stored : std::string();
  }

  InMemoryDataProtection mine_{"user a"};
  // This is built from the same name as mine_, yet the tests expect its blobs not to decrypt with
  // mine_.
  InMemoryDataProtection other_key_{"user a"};
};

TEST_F(ProtectedFileTest, RoundTripsAnyBytesBehindTheHeader) {
  const std::vector<std::string> plains = {"", "{}", std::string("\0\x01\xFF", 3),
                                           std::string(100000, 'x')};
  for (const auto& plain : plains) {
    const std::string stored = protect(plain, mine_);
    EXPECT_TRUE(stored.starts_with(kHeader));
    auto back = dpapi_unprotect(mine_, stored);
    ASSERT_TRUE(back) << back.error_text();
    EXPECT_EQ(*back, plain);
  }
  // Two protections of the same text differ, so the output is not deterministic.
  EXPECT_NE(protect("same", mine_), protect("same", mine_)) << "each blob is fresh";
}

// The order of the checks: the header first (decrypt or fail), then "{" as
// plain text, then refusal.
TEST_F(ProtectedFileTest, UnprotectChecksInOrder) {
  struct Case {
    std::string name;
    std::function<std::string()> stored;
    Result<std::string> expected;
  };
  // Only the exact header, with its line feed and in upper case, sends input to decryption, even
  // when plain JSON follows it. Input without the header is accepted only if it starts with "{".
  const std::vector<Case> cases = {
      {"plain json", [] { return std::string("{}"); }, std::string("{}")},
      {"plain json with more", [] { return std::string("{\"a\":1}"); }, std::string("{\"a\":1}")},
      {"empty", [] { return std::string(); }, error(std::string(kNotASnapshot))},
      {"header without line feed", [] { return std::string("TVENC1"); },
       error(std::string(kNotASnapshot))},
      {"other text", [] { return std::string("[1,2]"); }, error(std::string(kNotASnapshot))},
      {"lower-case header", [] { return std::string("tvenc1\n{}"); },
       error(std::string(kNotASnapshot))},
      {"header only", [] { return std::string(kHeader); }, error(std::string(kCouldNotDecrypt))},
      {"header then plain json", [] { return std::string(kHeader) + "{}"; },
       error(std::string(kCouldNotDecrypt))},
      {"blob from another key", [&] { return protect("{}", other_key_); },
       error(std::string(kCouldNotDecrypt))},
      {"blob with one bit flipped",
       [&] {
         std::string stored = protect("{\"a\":1}", mine_);
         // Changing one bit of the last byte must make decryption fail rather than return altered
         // text.
         stored.back() ^= 1;
         return stored;
       },
       error(std::string(kCouldNotDecrypt))},
      {"truncated blob",
       [&] {
         std::string stored = protect("{\"a\":1}", mine_);
         stored.pop_back();
         return stored;
       },
       error(std::string(kCouldNotDecrypt))},
  };
  for (const auto& c : cases) {
    auto got = dpapi_unprotect(mine_, c.stored());
    // Success is compared first; then either the value or the error text must match.
    ASSERT_EQ(got.ok(), c.expected.ok()) << c.name;
    if (got) {
      EXPECT_EQ(*got, *c.expected) << c.name;
    } else {
      EXPECT_EQ(got.error_text(), c.expected.error_text()) << c.name;
    }
  }
}

TEST_F(ProtectedFileTest, ProtectFailureHasTheFixedText) {
  mine_.refuse_protect(true);
  auto stored = dpapi_protect(mine_, "{}");
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error_text(), "Windows DPAPI could not encrypt the shop database");
}

TEST_F(ProtectedFileTest, DecodeStoredSnapshotKeepsEmptyAndWrapsEveryFailure) {
  // Empty input is an empty snapshot here, whereas dpapi_unprotect refuses it as kNotASnapshot.
  auto empty = decode_stored_snapshot(mine_, "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "");

  auto good = decode_stored_snapshot(mine_, protect("{\"x\":2}", mine_));
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, "{\"x\":2}");

  auto foreign = decode_stored_snapshot(mine_, protect("{}", other_key_));
  ASSERT_FALSE(foreign);
  // The wrapped text ends with the inner error in parentheses.
  EXPECT_EQ(foreign.error_text(),
            "Shop data on this PC was modified or corrupted. Sign in online and use Repair full "
            "catalog from cloud. (Windows DPAPI could not decrypt the shop database)");

  auto not_snapshot = decode_stored_snapshot(mine_, "TVENC1");
  ASSERT_FALSE(not_snapshot);
  EXPECT_EQ(not_snapshot.error_text(), modified_or_corrupted_text(kNotASnapshot));
}

}  // namespace
}  // namespace vantrel::storage

/*
 * Checks platform::encode_base64 against padded known outputs, and checks storage's
 * base64_decode_lenient. The decoder must accept listed whitespace and missing padding, and reject
 * every other deviation with the single text "Invalid base64". It must also round-trip inputs of
 * every length from 0 to 63.
 */
#include "platform/base64.h"
#include "storage/base64.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel::storage {
namespace {

TEST(Base64, EncodesWithPadding) {
  // The last pair produces both '+' and '/', which the letter-only cases never reach.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xFB\xFF", 2), "+/8="},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(platform::encode_base64(bytes), text) << text;
}

// Space, tab, newline, carriage return and form feed are skipped even between padding characters,
// and input of only whitespace decodes to empty bytes.
TEST(Base64, LenientDecodeSkipsWhiteSpaceAndOptionalPadding) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"Zm9vYmFy", "foobar"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYg", "foob"},
      {"Zm9vYmE", "fooba"},
      {"Zm 9v\nYm\r\nFy", "foobar"},
      {"\tZm9v\fYg=\n=  ", "foob"},
      {"+/8=", std::string("\xFB\xFF", 2)},
      {" \n\t", ""},
  };
  for (const auto& [text, bytes] : cases) {
    auto decoded = base64_decode_lenient(text);
    ASSERT_TRUE(decoded) << text;
    EXPECT_EQ(*decoded, bytes) << text;
  }
}

TEST(Base64, LenientDecodeRefusesEverythingElseWithOneText) {
  // Rejected inputs include URL-safe letters, a leftover single character, padding in the middle
  // or in the wrong amount, vertical tab (unlike form feed), an embedded NUL and non-ASCII bytes.
  const std::vector<std::string> cases = {
      "ab-c",
      "ab_c",
      "Zm9v.",
      "Z",
      "Zm9vY",
      "Zm=9v",
      "Zm9vYg=",
      "Zm9vYg===",
      "====",
      "Zm9v\vYg==",
      std::string("Zm9v\0Yg==", 9),
      "Zm9v\xC3\xA9",
  };
  for (const auto& text : cases) {
    auto decoded = base64_decode_lenient(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error_text(), "Invalid base64") << text;
  }
}

TEST(Base64, RoundTripsEveryRemainder) {
  std::string bytes;
  // Lengths 0 to 63 cover every remainder modulo 3; each added byte is n * 37 + 11 truncated to a
  // char, for example 48 for n = 1.
  for (int n = 0; n < 64; ++n) {
    auto back = base64_decode_lenient(platform::encode_base64(bytes));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bytes);
    bytes += static_cast<char>(n * 37 + 11);
  }
}

}  // namespace
}  // namespace vantrel::storage

// Strict standard Base64: the texts the pages see for each kind of fault, and
// that every byte string survives encode then decode.
#include "platform/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vantrel::platform {
namespace {

struct DecodeCase {
  std::string text;
  std::string expected_bytes;  // when decoding succeeds
  std::string expected_error;  // when it fails
};

std::string decoded_or_error(std::string_view text) {
  auto decoded = decode_base64(text);
  if (!decoded) return "error: " + decoded.error_text();
  return std::string(decoded->begin(), decoded->end());
}

TEST(DecodeBase64, AcceptsCanonicalTextAndRefusesEveryFaultWithItsText) {
  const DecodeCase cases[] = {
      {"G0BIZWxsbwo=", "\x1b@Hello\n", ""},
      {"QUJDREVG", "ABCDEF", ""},
      {"QUI=", "AB", ""},
      {"QQ==", "A", ""},
      {"+/+/", "\xfb\xff\xbf", ""},
      // White space around the text is trimmed, the Unicode kinds too.
      {"  QUJDREVG\n", "ABCDEF", ""},
      {"\t\r\nQUJD \f\v", "ABC", ""},
      {"\u00a0\u2003QUJD\u3000\u2029", "ABC", ""},
      {"", "", ""},
      {" \n\t ", "", ""},
      // White space inside is a fault at its offset.
      {"QUJD\nREVG", "", "Invalid base64: Invalid symbol 10, offset 4."},
      {"QU JD", "", "Invalid base64: Invalid symbol 32, offset 2."},
      // Missing or extra padding.
      {"QUJDRA", "", "Invalid base64: Invalid padding"},
      {"QUJDRA=", "", "Invalid base64: Invalid padding"},
      {"QUJDREU", "", "Invalid base64: Invalid padding"},
      {"Q===", "", "Invalid base64: Invalid symbol 61, offset 1."},
      {"QUJD====", "", "Invalid base64: Invalid symbol 61, offset 4."},
      {"=", "", "Invalid base64: Invalid symbol 61, offset 0."},
      {"QQ=A", "", "Invalid base64: Invalid symbol 61, offset 2."},
      {"QQ==QUJD", "", "Invalid base64: Invalid symbol 61, offset 2."},
      // The URL-safe alphabet is not the standard one.
      {"QUJD-A==", "", "Invalid base64: Invalid symbol 45, offset 4."},
      {"QUJD_A==", "", "Invalid base64: Invalid symbol 95, offset 4."},
      {"Pz8_", "", "Invalid base64: Invalid symbol 95, offset 3."},
      // Bits that no byte uses must be zero.
      {"QR==", "", "Invalid base64: Invalid last symbol 82, offset 1."},
      {"QUJ=", "", "Invalid base64: Invalid last symbol 74, offset 2."},
      // A lone last symbol.
      {"Q", "", "Invalid base64: Invalid input length: 1"},
      {"QUJDR", "", "Invalid base64: Invalid input length: 5"},
      // A stray invalid last character is named before earlier faults.
      {"Q-JD!", "", "Invalid base64: Invalid symbol 33, offset 4."},
      // Bytes outside ASCII are reported byte by byte.
      {"QUJ\xc3\xa9"
       "A",
       "", "Invalid base64: Invalid symbol 195, offset 3."},
  };
  for (const auto& c : cases) {
    const std::string expected =
        c.expected_error.empty() ? c.expected_bytes : "error: " + c.expected_error;
    EXPECT_EQ(decoded_or_error(c.text), expected) << "input: " << c.text;
  }
}

TEST(EncodeBase64, RoundTripsEveryLengthAndByteValue) {
  std::mt19937 random(7);
  for (std::size_t length = 0; length < 300; ++length) {
    Bytes bytes(length);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const std::string text = encode_base64(bytes);
    EXPECT_EQ(text.size() % 4, 0u);
    auto decoded = decode_base64(text);
    ASSERT_TRUE(decoded.ok()) << decoded.error_text();
    EXPECT_EQ(*decoded, bytes) << "length " << length;
  }
  EXPECT_EQ(encode_base64(Bytes{0x1b, '@', 'H', 'e', 'l', 'l', 'o', '\n'}), "G0BIZWxsbwo=");
}

}  // namespace
}  // namespace vantrel::platform

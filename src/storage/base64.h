// Reading the snapshot that crosses the page boundary as Base64 text. (Its
// encoding is the platform's `encode_base64`.)
#pragma once

#include <string>
#include <string_view>

#include "lib/result.h"

namespace vantrel::storage {

inline constexpr std::string_view kInvalidBase64 = "Invalid base64";

// Lenient: tab, line feed, form feed, carriage return and space are skipped
// wherever they stand, and the padding may be left off. Any other character
// outside the alphabet, a lone trailing character, or padding that is not at
// the end gives "Invalid base64".
Result<std::string> base64_decode_lenient(std::string_view text);

}  // namespace vantrel::storage

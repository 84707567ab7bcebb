// Reading the snapshot that crosses the page boundary as Base64 text. (Its
// encoding is the platform's `encode_base64`.)
#pragma once

#include <cstddef>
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

// The most bytes a text of `length` characters can decode to.
constexpr std::size_t base64_decoded_size_bound(std::size_t length) { return length / 4 * 3 + 3; }

// The same, writing to `out` (room for base64_decoded_size_bound bytes) and
// answering how many bytes it wrote. `out` may be `text.data()`: the text is
// then decoded in place. On failure `out` holds partial bytes.
Result<std::size_t> base64_decode_lenient_into(std::string_view text, char* out);

}  // namespace vantrel::storage

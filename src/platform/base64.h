// Standard Base64 (RFC 4648 alphabet, "=" padding), as the pages send printer
// jobs and snapshots. Decoding is strict so that a damaged or URL-safe text is
// refused instead of silently printing or storing different bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace vantrel::platform {

using Bytes = std::vector<std::uint8_t>;

// Decodes `text` after trimming Unicode white space at both ends (white space
// inside is a fault). Padding must be canonical and the unused low bits of the
// last symbol zero. An empty or blank text is zero bytes. Failures read
// "Invalid base64: " followed by one of "Invalid symbol {byte}, offset {n}.",
// "Invalid input length: {n}", "Invalid last symbol {byte}, offset {n}." or
// "Invalid padding"; offsets count bytes of the trimmed text.
Result<Bytes> decode_base64(std::string_view text);

// Standard alphabet with padding; the inverse of decode_base64.
std::string encode_base64(std::span<const std::uint8_t> bytes);
std::string encode_base64(std::string_view bytes);

// The length of the encoding of `length` bytes.
constexpr std::size_t encoded_base64_size(std::size_t length) { return (length + 2) / 3 * 4; }

// Encodes the `length` bytes that stand at `from` in `buffer` and writes the
// text to the start of the same buffer; answers its length. The text grows
// by a third as it goes, so the bytes must stand far enough in:
// `from` >= (length + 2) / 3 and encoded_base64_size(length) <= buffer.size().
std::size_t encode_base64_in_place(std::span<char> buffer, std::size_t from, std::size_t length);

}  // namespace vantrel::platform

#include "platform/base64.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "platform/white_space.h"

namespace vantrel::platform {
namespace {

constexpr std::string_view kInvalidBase64 = "Invalid base64: ";
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}
constexpr auto kDecodeTable = make_decode_table();

std::uint8_t sextet(char symbol) { return kDecodeTable[static_cast<std::uint8_t>(symbol)]; }

Error invalid_symbol(std::size_t offset, char symbol) {
  return error(std::string(kInvalidBase64) + "Invalid symbol " +
               std::to_string(static_cast<std::uint8_t>(symbol)) + ", offset " +
               std::to_string(offset) + ".");
}
Error invalid_length(std::size_t length) {
  return error(std::string(kInvalidBase64) + "Invalid input length: " + std::to_string(length));
}
Error invalid_last_symbol(std::size_t offset, char symbol) {
  return error(std::string(kInvalidBase64) + "Invalid last symbol " +
               std::to_string(static_cast<std::uint8_t>(symbol)) + ", offset " +
               std::to_string(offset) + ".");
}
Error invalid_padding() { return error(std::string(kInvalidBase64) + "Invalid padding"); }

// The last group (one to four symbols, possibly with padding) decides the
// padding and trailing-bit faults, so it is read on its own and the faults are
// checked in a fixed order: misplaced "=", bad symbol, too few symbols,
// non-canonical padding, then non-zero trailing bits.
Status decode_last_group(std::string_view text, std::size_t start, Bytes& out) {
  std::array<std::uint8_t, 4> sextets{};
  std::size_t symbol_count = 0;
  std::size_t pad_count = 0;
  std::size_t first_pad = 0;
  char last_symbol = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kPad) {
      // Padding can only follow two or three symbols of a group.
      if (i - start < 2) return invalid_symbol(i, c);
      if (pad_count == 0) first_pad = i;
      ++pad_count;
      continue;
    }
    // A symbol after padding: the first "=" is the fault.
    if (pad_count > 0) return invalid_symbol(first_pad, kPad);
    if (sextet(c) == kInvalid) return invalid_symbol(i, c);
    last_symbol = c;
    sextets[symbol_count++] = sextet(c);
  }
  if (!text.empty() && symbol_count < 2) return invalid_length(start + symbol_count);
  if ((pad_count + symbol_count) % 4 != 0) return invalid_padding();

  const std::size_t byte_count = symbol_count * 6 / 8;
  const std::uint32_t bits = (std::uint32_t{sextets[0]} << 26) | (std::uint32_t{sextets[1]} << 20) |
                             (std::uint32_t{sextets[2]} << 14) | (std::uint32_t{sextets[3]} << 8);
  // Bits of the last symbol that no output byte uses must be zero, so that
  // each byte string has exactly one accepted encoding.
  const std::uint32_t unused = ~std::uint32_t{0} >> (byte_count * 8);
  if ((bits & unused) != 0) return invalid_last_symbol(start + symbol_count - 1, last_symbol);
  for (std::size_t k = 0; k < byte_count; ++k) {
    out.push_back(static_cast<std::uint8_t>(bits >> (24 - 8 * k)));
  }
  return ok_status();
}

}  // namespace

Result<Bytes> decode_base64(std::string_view untrimmed) {
  const std::string_view text = trim_white_space(untrimmed);
  const std::size_t remainder = text.size() % 4;
  // A stray single character at the end (a line break, say) is named as the
  // fault before anything else, since that is the likeliest mistake.
  if (remainder == 1) {
    const char last = text.back();
    if (last != kPad && sextet(last) == kInvalid) return invalid_symbol(text.size() - 1, last);
  }
  // Every group but the last is plain symbols; the last may hold padding.
  std::size_t full_groups_end = text.size() - remainder;
  if (remainder == 0 && full_groups_end >= 4) full_groups_end -= 4;

  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < full_groups_end; i += 4) {
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint8_t value = sextet(text[i + k]);
      if (value == kInvalid) return invalid_symbol(i + k, text[i + k]);
      bits = (bits << 6) | value;
    }
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
    out.push_back(static_cast<std::uint8_t>(bits));
  }
  if (auto last = decode_last_group(text, full_groups_end, out); !last) return last.error();
  return out;
}

namespace {

// Reads each group of three bytes before it writes its four characters, so
// the output may run over input already read: in place, the input stands far
// enough ahead that a write never reaches a byte not yet read.
std::size_t encode_to(const unsigned char* in, std::size_t size, char* const start) {
  char* out = start;
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t bits =
        (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    out[0] = kAlphabet[(bits >> 18) & 0x3F];
    out[1] = kAlphabet[(bits >> 12) & 0x3F];
    out[2] = kAlphabet[(bits >> 6) & 0x3F];
    out[3] = kAlphabet[bits & 0x3F];
    out += 4;
  }
  const std::size_t rest = size - i;
  if (rest > 0) {
    std::uint32_t bits = std::uint32_t{in[i]} << 16;
    if (rest == 2) bits |= std::uint32_t{in[i + 1]} << 8;
    *out++ = kAlphabet[(bits >> 18) & 0x3F];
    *out++ = kAlphabet[(bits >> 12) & 0x3F];
    *out++ = rest == 2 ? kAlphabet[(bits >> 6) & 0x3F] : kPad;
    *out++ = kPad;
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  // Written through a pointer into a string sized once: snapshots run to tens
  // of megabytes, and appending a character at a time costs several times more.
  std::string text(encoded_base64_size(bytes.size()), '\0');
  encode_to(bytes.data(), bytes.size(), text.data());
  return text;
}

std::size_t encode_base64_in_place(std::span<char> buffer, std::size_t from, std::size_t length) {
  // Group k is read from from + 3k and written to 4k..4k+3, before group
  // k + 1 (at from + 3k + 3) is read: safe while k < from for every group.
  if (from < (length + 2) / 3 || encoded_base64_size(length) > buffer.size() ||
      from + length > buffer.size()) {
    std::abort();
  }
  return encode_to(reinterpret_cast<const unsigned char*>(buffer.data() + from), length,
                   buffer.data());
}

std::string encode_base64(std::string_view bytes) {
  return encode_base64(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace vantrel::platform

/*
 * Decodes Base64 leniently through a 256-entry table built at compile time, which maps each byte
 * to its six-bit value or to a skip, padding or invalid marker. base64_decode_lenient sizes a
 * string by the bound, lets base64_decode_lenient_into write the bytes and report their count,
 * then shrinks the string to that count.
 */
#include "storage/base64.h"

#include <array>
#include <cstdint>

namespace vantrel::storage {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// All three markers lie above 63, so one comparison with 64 separates alphabet values from
// everything else.
constexpr std::uint8_t kSkipped = 0xFE;
constexpr std::uint8_t kPadding = 0xFD;
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  for (char c : {'\t', '\n', '\f', '\r', ' '}) table[static_cast<unsigned char>(c)] = kSkipped;
  table['='] = kPadding;
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecodeTable = make_decode_table();

}  // namespace

Result<std::string> base64_decode_lenient(std::string_view text) {
  // Example: eight characters give a bound of 8 / 4 * 3 + 3 = 9, room for their six bytes; the
  // extra three cover a trailing partial group.
  std::string bytes(base64_decoded_size_bound(text.size()), '\0');
  auto size = base64_decode_lenient_into(text, bytes.data());
  if (!size) return size.error();
  bytes.resize(*size);
  return bytes;
}

Result<std::size_t> base64_decode_lenient_into(std::string_view text, char* const start) {
  // Every write lands at or before the character just read (three bytes for
  // every four characters), so `start` may be `text.data()` itself.
  char* out = start;
  std::uint32_t group = 0;
  std::size_t in_group = 0;
  std::size_t data_chars = 0;
  std::size_t padding = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    // Whole groups of four alphabet characters, the common case, go at once.
    if (in_group == 0 && padding == 0 && i + 4 <= size) {
      const std::uint32_t a = kDecodeTable[in[i]], b = kDecodeTable[in[i + 1]],
                          c = kDecodeTable[in[i + 2]], d = kDecodeTable[in[i + 3]];
      // Any marker value sets bits above 63, so the OR of the four stays below 64 only when every
      // one is an alphabet character.
      if ((a | b | c | d) < 64) {
        const std::uint32_t whole = (a << 18) | (b << 12) | (c << 6) | d;
        *out++ = static_cast<char>((whole >> 16) & 0xFF);
        *out++ = static_cast<char>((whole >> 8) & 0xFF);
        *out++ = static_cast<char>(whole & 0xFF);
        data_chars += 4;
        // Three here plus the loop's own increment move past the whole group of four.
        i += 3;
        continue;
      }
    }
    const std::uint8_t value = kDecodeTable[in[i]];
    if (value < 64 && padding == 0) {
      group = (group << 6) | value;
      ++data_chars;
      if (++in_group == 4) {
        *out++ = static_cast<char>((group >> 16) & 0xFF);
        *out++ = static_cast<char>((group >> 8) & 0xFF);
        *out++ = static_cast<char>(group & 0xFF);
        group = 0;
        in_group = 0;
      }
    } else if (value == kSkipped) {
      continue;
    } else if (value == kPadding) {
      ++padding;
    } else {
      // Outside the alphabet, or data after padding.
      return error(std::string(kInvalidBase64));
    }
  }
  // One character cannot carry a byte; padding, when present, must complete
  // the last group of four.
  if (in_group == 1 || padding > 2 || (padding > 0 && (data_chars + padding) % 4 != 0)) {
    // Example: "QQ=" has two data characters and one padding, three in all, not a multiple of
    // four, so it is refused; "QQ" alone decodes to one byte.
    return error(std::string(kInvalidBase64));
  }
  // Three leftover characters hold 18 bits, shifted by 6 to give two whole bytes; two hold 12,
  // shifted by 12 to give one. Bits below the last byte are dropped.
  if (in_group == 3) {
    group <<= 6;
    *out++ = static_cast<char>((group >> 16) & 0xFF);
    *out++ = static_cast<char>((group >> 8) & 0xFF);
  } else if (in_group == 2) {
    group <<= 12;
    *out++ = static_cast<char>((group >> 16) & 0xFF);
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace vantrel::storage

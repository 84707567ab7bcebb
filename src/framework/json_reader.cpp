/*
 * Reads JSON without recursion: read_value walks arrays and objects with an explicit stack of
 * Frames, either building a Json in place or only checking, and counts nesting against a limit.
 * Strings go through read_string, whose fast path scans eight bytes at a time with word tricks;
 * numbers go through read_number and literals through read_literal. read_json builds a whole
 * document, while skip_json_value and find_member only check. read_envelope reads a page message's
 * "t" and "cmd" and stops at "args", so that read_message_args can build the arguments later from
 * the recorded offset. append_json writes values back out.
 */
#include "framework/json_reader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace vantrel::framework {
namespace {

// One in every byte: multiplying a byte value by it repeats that value in all eight bytes of a
// word.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
// The high bit of every byte.
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Nonzero when a byte of `x` is below `n` (n <= 128).
constexpr std::uint64_t has_less(std::uint64_t x, std::uint64_t n) {
  // Subtracting n from every byte sets a byte's high bit when it borrows below zero; masking with
  // ~x drops bytes whose high bit was already set, so for n <= 128 the result is nonzero when some
  // byte is below n.
  return (x - kOnes * n) & ~x & kHighs;
}
constexpr std::uint64_t has_byte(std::uint64_t x, std::uint64_t b) {
  // XOR turns every byte equal to b into zero, and a zero byte is the only byte below one.
  return has_less(x ^ (kOnes * b), 1);
}

// Bytes that can go into a string's text unchanged: no control character, quote, backslash or byte
// of a multibyte UTF-8 sequence.
bool is_plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// The first byte at or after `at` that ends a run of plain string bytes
// (printable ASCII other than '"' and '\'): eight bytes per step, since a
// Base64 argument is tens of megabytes of nothing else.
std::size_t end_of_plain_run(std::string_view text, std::size_t at) {
  const char* p = text.data();
  const std::size_t n = text.size();
  // Whole words are read only while eight bytes remain; the tail, and the word that stopped the
  // loop, are finished one byte at a time below.
  while (at + 8 <= n) {
    std::uint64_t w;
    // memcpy reads the word without needing alignment, and byte order does not matter because
    // every byte is tested alike.
    std::memcpy(&w, p + at, sizeof w);
    // Stops on a word holding a control byte, a byte with its high bit set (non-ASCII), a quote or
    // a backslash.
    if ((has_less(w, 0x20) | (w & kHighs) | has_byte(w, '"') | has_byte(w, '\\')) != 0) break;
    at += 8;
  }
  while (at < n && is_plain(static_cast<unsigned char>(p[at]))) ++at;
  return at;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view text, std::size_t at) {
  while (at < text.size() && is_space(text[at])) ++at;
  return at;
}

Error syntax_error(std::size_t at, std::string_view what) {
  // The message names the offset where the problem was found, e.g. "invalid JSON at byte 7:
  // expected ':'".
  return error("invalid JSON at byte " + std::to_string(at) + ": " + std::string(what));
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at `at`, or -1.
long read_hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  long value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int d = hex_digit(text[at + i]);
    if (d < 0) return -1;
    // E.g. "00e9" gives 0, 0, 14, then 14 * 16 + 9 = 233.
    value = value * 16 + d;
  }
  return value;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629), or 0.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) -> unsigned {
    // Past the end answers 0x100, which lies in no range below, so a sequence cut off by the end
    // of the text fails.
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0x100;
  };
  const auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
  const unsigned b0 = byte(0);
  // Leads 0xC0 and 0xC1 could only encode overlong forms of ASCII, so they fall to the final else
  // and two-byte sequences start at 0xC2.
  if (in(b0, 0xC2, 0xDF)) return in(byte(1), 0x80, 0xBF) ? 2 : 0;
  unsigned lo = 0x80;
  unsigned hi = 0xBF;
  std::size_t length = 0;
  // The narrowed second-byte ranges follow RFC 3629: after 0xE0 and 0xF0 they exclude overlong
  // encodings, after 0xED the UTF-16 surrogates, and after 0xF4 code points above 0x10FFFF.
  if (b0 == 0xE0) {
    lo = 0xA0, length = 3;
  } else if (in(b0, 0xE1, 0xEC) || in(b0, 0xEE, 0xEF)) {
    length = 3;
  } else if (b0 == 0xED) {
    hi = 0x9F, length = 3;
  } else if (b0 == 0xF0) {
    lo = 0x90, length = 4;
  } else if (in(b0, 0xF1, 0xF3)) {
    length = 4;
  } else if (b0 == 0xF4) {
    hi = 0x8F, length = 4;
  } else {
    return 0;
  }
  if (!in(byte(1), lo, hi)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!in(byte(i), 0x80, 0xBF)) return 0;
  }
  return length;
}

// The string whose opening quote is at `at - 1`; its text goes to `out` when
// given. Answers the position after the closing quote.
Result<std::size_t> read_string(std::string_view text, std::size_t at, std::string* out) {
  const std::size_t start = at;
  // Fast path: a string with no escape and no non-ASCII byte is found closed by one scan and
  // assigned in one piece.
  at = end_of_plain_run(text, at);
  if (at < text.size() && text[at] == '"') {
    if (out != nullptr) out->assign(text.data() + start, at - start);
    return at + 1;
  }
  // Otherwise the plain prefix is copied first, and the loop appends each escape, multibyte
  // sequence and following plain run to it.
  if (out != nullptr) out->assign(text.data() + start, at - start);
  for (;;) {
    if (at >= text.size()) return syntax_error(at, "unterminated string");
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '"') return at + 1;
    if (c < 0x20) return syntax_error(at, "control character in a string");
    if (c == '\\') {
      // A backslash as the last byte leaves the string unterminated.
      if (at + 1 >= text.size()) return syntax_error(at, "unterminated string");
      const char e = text[at + 1];
      char plain = 0;
      switch (e) {
        case '"':
          plain = '"';
          break;
        case '\\':
          plain = '\\';
          break;
        case '/':
          plain = '/';
          break;
        case 'b':
          plain = '\b';
          break;
        case 'f':
          plain = '\f';
          break;
        case 'n':
          plain = '\n';
          break;
        case 'r':
          plain = '\r';
          break;
        case 't':
          plain = '\t';
          break;
        case 'u':
          break;
        default:
          return syntax_error(at, "invalid escape");
      }
      if (e != 'u') {
        if (out != nullptr) out->push_back(plain);
        at += 2;
      } else {
        long cp = read_hex4(text, at + 2);
        if (cp < 0) return syntax_error(at, "invalid \\u escape");
        at += 6;
        // A low surrogate with no high one before it can form no code point.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return syntax_error(at, "lone low surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          const long low = at + 1 < text.size() && text[at] == '\\' && text[at + 1] == 'u'
                               ? read_hex4(text, at + 2)
                               : -1;
          if (low < 0xDC00 || low > 0xDFFF) return syntax_error(at, "lone high surrogate");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          at += 6;
        }
        if (out != nullptr) append_utf8(*out, static_cast<std::uint32_t>(cp));
      }
    } else if (c >= 0x80) {
      // Non-ASCII bytes are copied as they are, but only as whole well-formed sequences.
      const std::size_t n = utf8_sequence(text, at);
      if (n == 0) return syntax_error(at, "invalid UTF-8");
      if (out != nullptr) out->append(text.data() + at, n);
      at += n;
    }
    // After any escape or sequence the word-at-a-time scan resumes; a quote or control byte it
    // stops on is handled at the top of the loop.
    const std::size_t run_end = end_of_plain_run(text, at);
    if (out != nullptr) out->append(text.data() + at, run_end - at);
    at = run_end;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number at `at`; its value goes to `out` when given, as nlohmann's parser
// would store it (unsigned, signed, else floating point).
Result<std::size_t> read_number(std::string_view text, std::size_t at, Json* out) {
  const std::size_t start = at;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    return at - from;
  };
  bool negative = false;
  if (at < text.size() && text[at] == '-') negative = true, ++at;
  // A single leading 0 takes no more digits, so in "012" the number ends after the 0 and the
  // caller then meets an unexpected '1'.
  if (at < text.size() && text[at] == '0') {
    ++at;
  } else if (digits() == 0) {
    // A '-' followed by no digit is no number.
    return syntax_error(at, "invalid number");
  }
  bool integral = true;
  if (at < text.size() && text[at] == '.') {
    ++at;
    // A '.' or an exponent needs at least one digit after it, so "1." and "1e+" fail.
    if (digits() == 0) return syntax_error(at, "invalid number");
    integral = false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return syntax_error(at, "invalid number");
    integral = false;
  }
  // Without `out` only the syntax is checked; the range check below runs only when a value is
  // built.
  if (out == nullptr) return at;
  const std::string token(text.substr(start, at - start));
  errno = 0;
  char* end = nullptr;
  // Integers without fraction or exponent are tried as signed when negative, else unsigned; if
  // strtoll or strtoull sets errno (ERANGE on overflow), the token falls through to double, so
  // "18446744073709551616" becomes floating point.
  if (integral && negative) {
    const long long v = std::strtoll(token.c_str(), &end, 10);
    if (errno == 0) {
      *out = static_cast<std::int64_t>(v);
      return at;
    }
  } else if (integral) {
    const unsigned long long v = std::strtoull(token.c_str(), &end, 10);
    if (errno == 0) {
      *out = static_cast<std::uint64_t>(v);
      return at;
    }
  }
  errno = 0;
  const double d = std::strtod(token.c_str(), &end);
  // Values too large even for double, such as "1e400", are rejected rather than stored as
  // infinity.
  if (!std::isfinite(d)) return syntax_error(start, "number out of range");
  *out = d;
  return at;
}

Result<std::size_t> read_literal(std::string_view text, std::size_t at, Json* out) {
  // kind 1 is true, 0 is false and -1 is null.
  static constexpr std::pair<std::string_view, int> kLiterals[] = {
      {"true", 1}, {"false", 0}, {"null", -1}};
  for (const auto& [word, kind] : kLiterals) {
    // substr clips at the end of the text, so a truncated "tru" never matches.
    if (text.substr(at, word.size()) != word) continue;
    if (out != nullptr) *out = kind < 0 ? Json(nullptr) : Json(kind == 1);
    return at + word.size();
  }
  // Anything that starts no string, number, array, object or literal lands here.
  return syntax_error(at, "unexpected character");
}

// Wide objects get a key index, so that a page's object of a million keys
// costs a million lookups, not a million squared.
constexpr std::size_t kIndexFrom = 16;

// One open array or object: where it is built, its kind and, for wide objects, a key index. Each
// value pointer stays valid because a container grows only while its frame is on top, after every
// frame opened inside it has been popped.
struct Frame {
  Json* value = nullptr;  // null when only checking
  bool object = false;
  std::size_t members = 0;
  // Empty until the object reaches kIndexFrom members; once filled it holds every key.
  std::unordered_map<std::string, std::size_t> index;
};

// Makes room for the next member `key` of the object in `frame` and answers
// where its value goes. A repeated key keeps its place; the value is replaced.
Json* object_slot(Frame& frame, std::string key) {
  // The object's members as a sequence in insertion order, so a repeated key can be found and
  // overwritten in place.
  auto& members = static_cast<Json::object_t::Container&>(frame.value->get_ref<Json::object_t&>());
  std::size_t found = members.size();
  // Below kIndexFrom members a linear scan is cheaper than hashing; e.g. the tenth key is compared
  // with nine.
  if (frame.index.empty() && members.size() < kIndexFrom) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].first == key) found = i;
    }
  } else {
    if (frame.index.empty()) {
      // The first lookup at 16 members builds the index from all existing keys; later lookups only
      // add to it.
      for (std::size_t i = 0; i < members.size(); ++i) frame.index.emplace(members[i].first, i);
    }
    if (auto it = frame.index.find(key); it != frame.index.end()) found = it->second;
  }
  if (found < members.size()) {
    // A repeated key resets its value to null, so the new value is built in the first key's place:
    // {"a":1,"b":2,"a":3} gives a:3 before b:2.
    members[found].second = nullptr;
    return &members[found].second;
  }
  // The key is indexed before it is moved into the members.
  if (!frame.index.empty()) frame.index.emplace(key, members.size());
  members.emplace_back(std::move(key), nullptr);
  return &members.back().second;
}

// One value starting at `at` (after white space), built into `out` when
// given, nested at most `max_depth` deep. Answers the position after it.
// Iterative: the open arrays and objects live in `stack`, not on the C stack.
Result<std::size_t> read_value(std::string_view text, std::size_t at, std::size_t max_depth,
                               Json* out) {
  const bool build = out != nullptr;
  std::vector<Frame> stack;
  Json* slot = out;
  std::string key;

  // Reads a member's key and colon; the value's slot is made from the key.
  const auto read_key = [&]() -> Status {
    at = skip_space(text, at);
    if (at >= text.size() || text[at] != '"') return syntax_error(at, "expected a key");
    // When building, read_string overwrites `key`, which the previous member may have left
    // moved-from.
    auto end = read_string(text, at + 1, build ? &key : nullptr);
    if (!end) return end.error();
    at = skip_space(text, *end);
    if (at >= text.size() || text[at] != ':') return syntax_error(at, "expected ':'");
    ++at;
    if (build) slot = object_slot(stack.back(), std::move(key));
    return ok_status();
  };
  // Arrays get a null element appended for their next value; for objects, read_key sets the slot
  // instead.
  const auto next_slot = [&] {
    if (!build) return;
    Frame& top = stack.back();
    if (!top.object) {
      auto& items = top.value->get_ref<Json::array_t&>();
      items.emplace_back();
      slot = &items.back();
    }
  };

  for (;;) {
    // A value is due at `at`, to go into `slot`.
    at = skip_space(text, at);
    if (at >= text.size()) return syntax_error(at, "unexpected end");
    const char c = text[at];
    if (c == '{' || c == '[') {
      // The new level would be stack.size() + 1: with max_depth 1, [1] reads but [[1]] fails; with
      // 0, any array or object fails while scalars still read.
      if (stack.size() >= max_depth) return error(too_deep_text(max_depth));
      const bool object = c == '{';
      // The slot becomes the empty container first, so the frame can point at it and its children
      // are built inside it.
      if (build) *slot = object ? Json::object() : Json::array();
      stack.push_back(Frame{slot, object, 0, {}});
      at = skip_space(text, at + 1);
      // An empty array or object closes at once and falls through to the completion loop, as a
      // scalar would.
      if (at < text.size() && text[at] == (object ? '}' : ']')) {
        ++at;
        stack.pop_back();
      } else {
        if (object) {
          if (auto k = read_key(); !k) return k.error();
        } else {
          next_slot();
        }
        continue;
      }
    } else {
      Result<std::size_t> end = std::size_t{0};
      if (c == '"') {
        std::string s;
        end = read_string(text, at + 1, build ? &s : nullptr);
        if (end && build) *slot = std::move(s);
      } else if (c == '-' || is_digit(c)) {
        // read_number and read_literal take the slot directly; it is null when only checking.
        end = read_number(text, at, slot);
      } else {
        end = read_literal(text, at, slot);
      }
      if (!end) return end.error();
      at = *end;
    }
    // A value is complete: close what it completes, or move to the next one.
    for (;;) {
      // With no container open, the top-level value is complete and the position after it is the
      // answer.
      if (stack.empty()) return at;
      at = skip_space(text, at);
      if (at >= text.size()) return syntax_error(at, "unexpected end");
      Frame& top = stack.back();
      if (text[at] == ',') {
        ++at;
        if (top.object) {
          if (auto k = read_key(); !k) return k.error();
        } else {
          next_slot();
        }
        // After a ',' another value is due; breaking out returns to the top of the outer loop to
        // read it.
        break;
      }
      // Otherwise the top container must close here, which completes a value one level up, so the
      // loop goes on with the next frame.
      if (text[at] != (top.object ? '}' : ']')) {
        return syntax_error(at, top.object ? "expected ',' or '}'" : "expected ',' or ']'");
      }
      ++at;
      stack.pop_back();
    }
  }
}

Status expect_end(std::string_view text, std::size_t at) {
  at = skip_space(text, at);
  // Only white space may follow a value that must fill the text.
  if (at != text.size()) return syntax_error(at, "unexpected text after the value");
  return ok_status();
}

}  // namespace

void append_json(std::string& out, const Json& value) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    // A plain run covering the whole string needs no escaping, so it is copied straight between
    // quotes instead of going through dump.
    if (end_of_plain_run(text, 0) == text.size()) {
      out.reserve(out.size() + text.size() + 2);
      out.push_back('"');
      out.append(text);
      out.push_back('"');
      return;
    }
  }
  // Compact (indent -1), non-ASCII kept as UTF-8 rather than escaped, and invalid UTF-8 replaced
  // instead of thrown on.
  out.append(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string too_deep_text(std::size_t max_depth) {
  return "nested deeper than " + std::to_string(max_depth) + " levels";
}

Result<Json> read_json(std::string_view text, std::size_t max_depth) {
  Json value;
  auto end = read_value(text, 0, max_depth, &value);
  if (!end) return end.error();
  if (auto done = expect_end(text, *end); !done) return done.error();
  return value;
}

Result<std::size_t> skip_json_value(std::string_view text, std::size_t at, std::size_t max_depth) {
  return read_value(text, at, max_depth, nullptr);
}

std::optional<std::string_view> find_member(std::string_view text, std::string_view key,
                                            std::size_t max_depth) {
  std::size_t at = skip_space(text, 0);
  // The object itself takes one level, so a max_depth of 0 finds nothing and member values get one
  // level less.
  if (at >= text.size() || text[at] != '{' || max_depth == 0) return std::nullopt;
  at = skip_space(text, at + 1);
  if (at < text.size() && text[at] == '}') return std::nullopt;
  std::optional<std::string_view> found;
  std::string name;
  // Every member is checked even after a match, so a later duplicate wins and a malformed member
  // anywhere empties the result; text after the closing brace is not looked at.
  for (;;) {
    if (at >= text.size() || text[at] != '"') return std::nullopt;
    auto end = read_string(text, at + 1, &name);
    if (!end) return std::nullopt;
    at = skip_space(text, *end);
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    const std::size_t value_at = skip_space(text, at + 1);
    auto value_end = read_value(text, value_at, max_depth - 1, nullptr);
    if (!value_end) return std::nullopt;
    if (name == key) found = text.substr(value_at, *value_end - value_at);
    at = skip_space(text, *value_end);
    if (at < text.size() && text[at] == ',') {
      // A trailing comma then fails at the next key check.
      at = skip_space(text, at + 1);
      continue;
    }
    if (at < text.size() && text[at] == '}') return found;
    return std::nullopt;
  }
}

Result<MessageEnvelope> read_envelope(std::string_view message) {
  MessageEnvelope envelope;
  bool has_secret = false;
  bool has_command = false;
  std::size_t at = skip_space(message, 0);
  if (at >= message.size() || message[at] != '{') return syntax_error(at, "expected '{'");
  at = skip_space(message, at + 1);
  std::string name;
  // Any key other than "t", "cmd" or "args", and any repeat of "t" or "cmd", is an error; an empty
  // object fails at the first key check.
  for (;;) {
    if (at >= message.size() || message[at] != '"') return syntax_error(at, "expected a key");
    auto end = read_string(message, at + 1, &name);
    if (!end) return end.error();
    at = skip_space(message, *end);
    if (at >= message.size() || message[at] != ':') return syntax_error(at, "expected ':'");
    at = skip_space(message, at + 1);
    // Stops at "args" without reading its value: args_at records where it starts, and
    // read_message_args later requires it to be the last member.
    if (name == "args") {
      if (!has_secret || !has_command) return syntax_error(at, "\"args\" before \"t\" and \"cmd\"");
      envelope.args_at = at;
      return envelope;
    }
    std::string* field = nullptr;
    if (name == "t" && !has_secret) {
      field = &envelope.secret, has_secret = true;
    } else if (name == "cmd" && !has_command) {
      field = &envelope.command, has_command = true;
    } else {
      return syntax_error(at, "unexpected key");
    }
    // Both fields must be strings.
    if (at >= message.size() || message[at] != '"') return syntax_error(at, "expected a string");
    end = read_string(message, at + 1, field);
    if (!end) return end.error();
    at = skip_space(message, *end);
    if (at < message.size() && message[at] == ',') {
      at = skip_space(message, at + 1);
      continue;
    }
    if (at < message.size() && message[at] == '}') {
      // Without "args" the envelope is complete here, and args_at stays npos.
      if (!has_secret || !has_command) return syntax_error(at, "\"t\" or \"cmd\" missing");
      if (auto done = expect_end(message, at + 1); !done) return done.error();
      return envelope;
    }
    return syntax_error(at, "expected ',' or '}'");
  }
}

Result<Json> read_message_args(std::string_view message, const MessageEnvelope& envelope,
                               std::size_t max_depth) {
  if (envelope.args_at == std::string_view::npos) return Json::object();
  // The message's own object is the first level.
  if (max_depth == 0) return error(too_deep_text(max_depth));
  Json args;
  // The message's object took one level, so the arguments get max_depth - 1.
  auto end = read_value(message, envelope.args_at, max_depth - 1, &args);
  if (!end) {
    // The depth error is renamed to the caller's limit: with max_depth 256 the inner reader fails
    // at 255 levels, and the message says 256.
    if (end.error_text() == too_deep_text(max_depth - 1)) return error(too_deep_text(max_depth));
    return end.error();
  }
  const std::size_t at = skip_space(message, *end);
  // The arguments must end the message's object, and the object must end the text.
  if (at >= message.size() || message[at] != '}') return syntax_error(at, "expected '}'");
  if (auto done = expect_end(message, at + 1); !done) return done.error();
  return args;
}

}  // namespace vantrel::framework

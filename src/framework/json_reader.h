// JSON from outside (page messages, server answers) read without recursion
// and with a nesting limit, so that no text can exhaust the stack here or in
// anything that later copies, compares or prints the value (those recurse).
// Strings are scanned a word at a time and built once, then moved into the
// value: a page's 50 MB Base64 argument is copied exactly once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.h"
#include "lib/result.h"

namespace vantrel::framework {

// Every command and event payload nests a handful of levels; this leaves
// ample room while keeping the recursion of later copies and dumps shallow.
inline constexpr std::size_t kMaxJsonDepth = 256;

// "nested deeper than {} levels"
std::string too_deep_text(std::size_t max_depth);

// One JSON value filling `text` (white space around it allowed), arrays and
// objects nested at most `max_depth` deep. Duplicate keys keep the first
// key's place and the last value, as nlohmann's parser does.
Result<Json> read_json(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// Where one JSON value starting at `text[at]` ends (after white space before
// it), checked but not built; an error for anything that is no value.
Result<std::size_t> skip_json_value(std::string_view text, std::size_t at, std::size_t max_depth);

// The text of the value of member `key` of the object `object_text` (the last
// one when the key repeats); nothing when `object_text` is no object or has
// no such member. Builds nothing but the keys.
std::optional<std::string_view> find_member(std::string_view object_text, std::string_view key,
                                            std::size_t max_depth = kMaxJsonDepth);

// The page API's message, {"t": secret, "cmd": command, "args": value}, in
// that order ("t" and "cmd" may swap; "args" may be absent). Reading the
// envelope stops where "args" begins, so the arguments are neither walked nor
// copied until the sender and its access have been checked.
struct MessageEnvelope {
  std::string secret;
  std::string command;
  // Offset of the arguments' value in the message, or npos when absent.
  std::size_t args_at = std::string_view::npos;
};
Result<MessageEnvelope> read_envelope(std::string_view message);

// The arguments of a message whose envelope was read: the value at
// `envelope.args_at` (an empty object without one), which must end the
// message's object. Nesting counts from the message's own object.
Result<Json> read_message_args(std::string_view message, const MessageEnvelope& envelope,
                               std::size_t max_depth = kMaxJsonDepth);

// Appends `value` as compact JSON (invalid UTF-8 replaced); a string of
// plain characters, such as a Base64 reply, is copied in one piece.
void append_json(std::string& out, const Json& value);

}  // namespace vantrel::framework

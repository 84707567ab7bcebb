// The reader for JSON from outside: the same values as nlohmann's parser for
// what it accepts, a clear refusal past the nesting limit, and no recursion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/json_reader.h"

namespace vantrel::framework {
namespace {

// Builds depth copies of open, then inner, then depth copies of close: nested(2) is "[[1]]". With
// the object form, any levels in inner add to depth.
std::string nested(std::size_t depth, std::string_view open = "[", std::string_view close = "]",
                   std::string_view inner = "1") {
  std::string text;
  text.reserve(depth * (open.size() + close.size()) + inner.size());
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

// Each text is read both ways and compared by dump and by type. The type check tells unsigned,
// signed and float numbers apart where the dumped text alone might not. 18446744073709551615 still
// fits unsigned, while the next value up and -9223372036854775809 fall outside the 64-bit integer
// types.
TEST(JsonReader, ReadsWhatNlohmannReadsAlike) {
  const std::vector<std::string> texts = {
      R"({"orgId":"o1","dataBase64":"QUJD"})",
      R"( [1, -2, 0, -0, 18446744073709551615, 18446744073709551616, -9223372036854775808,
           -9223372036854775809, 1.5, -2e-3, 1E+2, 0.0] )",
      R"({"s":"a\"b\\c\/d\b\f\n\r\t\u00e9\u20ac\ud83d\ude00 é €","k":[true,false,null]})",
      R"({"b":1,"a":2,"b":3,"c":{"x":[]},"a":{}})",
      R"("plain")",
      R"({})",
      R"([[],[[]],{"":""}])",
  };
  for (const auto& text : texts) {
    auto read = read_json(text);
    ASSERT_TRUE(read) << text << ": " << read.error_text();
    const Json expected = Json::parse(text);
    EXPECT_EQ(read->dump(), expected.dump()) << text;
    EXPECT_EQ(read->type(), expected.type()) << text;
  }
}

// Refused inputs include leading zeros, bare signs and dots, lone or unpaired surrogate escapes,
// raw tabs in strings, malformed or out-of-range UTF-8, a number too large for a double, and
// trailing text.
TEST(JsonReader, RefusesWhatIsNotJson) {
  for (const std::string text : {"",
                                 " ",
                                 "{",
                                 "[1,]",
                                 "{\"a\":1,}",
                                 "{\"a\" 1}",
                                 "01",
                                 "1.",
                                 ".5",
                                 "-",
                                 "1e",
                                 "+1",
                                 "nul",
                                 "[1] x",
                                 "\"abc",
                                 "\"a\\x\"",
                                 "\"\\u12\"",
                                 "\"\\ud800\"",
                                 "\"\\udc00\"",
                                 "\"\\ud800\\u0041\"",
                                 "\"tab\there\"",
                                 "\"\xff\"",
                                 "\"\xc3\"",
                                 "\"\xed\xa0\x80\"",
                                 "\"\xf4\x90\x80\x80\"",
                                 "1e400",
                                 "{1:2}",
                                 "[1 2]"}) {
    EXPECT_FALSE(read_json(text)) << text;
  }
}

// kMaxJsonDepth arrays is the limit. An inner "[]" adds one level, so kMaxJsonDepth - 1 objects
// around it pass and kMaxJsonDepth objects around it fail. A million levels would exhaust a
// recursive reader's stack, yet both read_json and skip_json_value simply refuse.
TEST(JsonReader, RefusesNestingPastTheLimitWithoutRecursing) {
  EXPECT_TRUE(read_json(nested(kMaxJsonDepth)));
  EXPECT_TRUE(read_json(nested(kMaxJsonDepth - 1, "{\"x\":", "}", "[]")));
  for (const std::string& text :
       {nested(kMaxJsonDepth + 1), nested(kMaxJsonDepth, "{\"x\":", "}", "[]"), nested(1'000'000),
        nested(1'000'000, "{\"x\":", "}"), nested(1'000'000, "[")}) {
    auto read = read_json(text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error_text(), "nested deeper than 256 levels");
    EXPECT_FALSE(skip_json_value(text, 0, kMaxJsonDepth));
  }
}

TEST(JsonReader, LargeStringsAndWideObjects) {
  // 30 << 20 is 31,457,280 bytes. Every 977th byte is swapped for another base64 character so the
  // string is not uniform.
  std::string payload(30 << 20, 'A');
  for (std::size_t i = 0; i < payload.size(); i += 977) payload[i] = "+/=9z"[i % 5];
  auto read = read_json("{\"dataBase64\":\"" + payload + "\"}");
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["dataBase64"].get_ref<const std::string&>(), payload);

  // Two hundred thousand members, every key twice: the later value wins, in the first place.
  std::string text = "{";
  // i % 100'000 makes keys k0 to k99999, each appearing twice. The second value, i + 100'000,
  // replaces the first, but the key stays where it first appeared.
  for (int i = 0; i < 200'000; ++i)
    text += "\"k" + std::to_string(i % 100'000) + "\":" + std::to_string(i) + ",";
  text.back() = '}';
  auto wide = read_json(text);
  ASSERT_TRUE(wide);
  ASSERT_EQ(wide->size(), 100'000u);
  EXPECT_EQ(wide->begin().key(), "k0");
  EXPECT_EQ((*wide)["k0"], 100'000);
  EXPECT_EQ((*wide)["k99999"], 199'999);
}

// The envelope reads only t and cmd and records args_at, the offset where the args value begins.
// The arguments are parsed later by read_message_args.
TEST(JsonReader, EnvelopeStopsWhereTheArgumentsBegin) {
  const std::string message = R"( {"t":"s3cret","cmd":"save_shop_db","args":{"orgId":"o"}} )";
  auto envelope = read_envelope(message);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->secret, "s3cret");
  EXPECT_EQ(envelope->command, "save_shop_db");
  EXPECT_EQ(message.substr(envelope->args_at, 5), R"({"org)");
  EXPECT_EQ(read_message_args(message, *envelope)->dump(), R"({"orgId":"o"})");

  // Arguments that are no JSON are only found out once they are read.
  const std::string broken = R"({"cmd":"x","t":"s","args":[[[)";
  envelope = read_envelope(broken);
  ASSERT_TRUE(envelope);
  EXPECT_FALSE(read_message_args(broken, *envelope));

  // With no args member, read_message_args gives an empty object whatever text it is handed.
  envelope = read_envelope(R"({"t":"s","cmd":"local_data_dir"})");
  ASSERT_TRUE(envelope);
  EXPECT_EQ(read_message_args("", *envelope)->dump(), "{}");

  // These are refused: args before t or cmd, a missing cmd, a non-string t, an unknown key, a
  // repeated t, a non-object and trailing text.
  for (const std::string bad :
       {R"({"args":{},"t":"s","cmd":"c"})", R"({"t":"s","args":{},"cmd":"c"})", R"({"t":"s"})",
        R"({"t":1,"cmd":"c"})", R"({"t":"s","cmd":"c","x":1})", R"({"t":"s","t":"s","cmd":"c"})",
        R"([])", R"({"t":"s","cmd":"c"} x)"}) {
    EXPECT_FALSE(read_envelope(bad)) << bad;
  }
  // The envelope stops at args, so a repeated key after args is caught only when the arguments are
  // read.
  const std::string trailing = R"({"t":"s","cmd":"c","args":{},"t":"other"})";
  envelope = read_envelope(trailing);
  ASSERT_TRUE(envelope);
  EXPECT_FALSE(read_message_args(trailing, *envelope));

  const std::string deep = R"({"t":"s","cmd":"c","args":)" + nested(kMaxJsonDepth) + "}";
  envelope = read_envelope(deep);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(read_message_args(deep, *envelope).error_text(), "nested deeper than 256 levels");
}

// find_member returns the raw text of the last top-level value for the key, with quotes included.
// The nested "host" is skipped, and a value a million levels deep gives nullopt.
TEST(JsonReader, FindsMembersWithoutBuildingTheRest) {
  const std::string args =
      R"({"host":"10.0.0.5","data":[1,{"host":"inner"}],"port":9100,"host":"last"})";
  EXPECT_EQ(find_member(args, "port"), "9100");
  EXPECT_EQ(find_member(args, "host"), R"("last")");
  EXPECT_EQ(find_member(args, "nope"), std::nullopt);
  EXPECT_EQ(find_member("[1]", "host"), std::nullopt);
  EXPECT_EQ(find_member(R"({"host":)" + nested(1'000'000) + "}", "host"), std::nullopt);
}

// Output is appended after what out already holds and matches nlohmann's dump with replace, so
// invalid UTF-8 such as "\xff" becomes the replacement character.
TEST(JsonReader, WritesPlainStringsInOnePieceAndOthersEscaped) {
  for (const Json& value : {Json("QUJD+/=="), Json("quote\" back\\ nl\n é"), Json(nullptr),
                            Json{{"path", "/a/b"}, {"n", 1}}, Json(std::string("\xff"))}) {
    std::string out = "[";
    append_json(out, value);
    EXPECT_EQ(out, "[" + value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
}

}  // namespace
}  // namespace vantrel::framework

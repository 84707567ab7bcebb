// What the build step reads out of a web export: script hashes and inline
// script texts.
#include "tools/asset_generator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantrel::tools {
namespace {

using ::testing::ElementsAreArray;

// Both expected values are a complete policy source: a quote, "sha256-", the base64 of the digest,
// and a closing quote. The empty input still gets a full hash.
TEST(ScriptHashSource, IsTheBase64Sha256InPolicyForm) {
  EXPECT_EQ(sha256_source("window.a=1"), "'sha256-WpNQcWxgTJamkluTtRGYllok20MyGquJpWh9YXWGA4E='");
  EXPECT_EQ(sha256_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  // The length is the same for any input: 8 characters of prefix, 44 of base64 for the 32-byte
  // digest (11 groups of three bytes, the last one padded), and the closing quote, so 8 + 44 + 1 =
  // 53.
  EXPECT_EQ(sha256_source("x").size(), 53u);
}

// One table row. The name labels a failure, html is the input, and scripts lists the expected
// texts in document order.
struct ScriptCase {
  const char* name;
  std::string_view html;
  std::vector<std::string> scripts;
};

TEST(InlineScriptTexts, CollectsExactlyTheScriptsWithoutSrcInDocumentOrder) {
  // The rows cover attribute parsing, tag-name boundaries, comments, raw-text elements and newline
  // handling. An empty inline element still yields one empty entry, and a src attribute in any
  // form drops the element entirely.
  const ScriptCase cases[] = {
      {"plain", "<script>a()</script><p>x</p><script>b()</script>", {"a()", "b()"}},
      {"empty element", "<script></script>", {""}},
      {"text kept byte for byte", "<script>\n  if (a < b) {}\n</script>", {"\n  if (a < b) {}\n"}},
      {"src excludes", "<script src=\"/a.js\"></script><script>c()</script>", {"c()"}},
      {"src in any case, unquoted or empty",
       "<script SRC=/a.js></script><script src></script>",
       {}},
      {"other attributes keep it inline",
       "<script id=\"tv-theme-init\" async>t()</script>",
       {"t()"}},
      {"quoted > inside an attribute", "<script data-x=\"a>b\" src='/x.js'></script>", {}},
      {"attribute named like src", "<script data-src=\"/a.js\">d()</script>", {"d()"}},
      {"upper-case tags", "<SCRIPT>e()</SCRIPT >", {"e()"}},
      {"end tag needs a delimiter", "<script>f(\"</scripts>\")</script>", {"f(\"</scripts>\")"}},
      {"comment is not an element", "<!-- <script>no()</script> --><script>g()</script>", {"g()"}},
      {"raw text elements hide tags",
       "<title><script>no()</script></title><style>a{}</style><textarea><script></textarea>",
       {}},
      {"doctype", "<!DOCTYPE html><html><script>h()</script></html>", {"h()"}},
      {"CR LF as the browser reads it", "<script>a()\r\nb()\rc()</script>", {"a()\nb()\nc()"}},
      {"unterminated runs to the end", "<script>i()", {"i()"}},
      {"similar tag names", "<scripts>no</scripts><noscript><script>no()</script></noscript>", {}},
  };
  for (const auto& c : cases) {
    // Streaming the case name into the assertion shows which row failed.
    EXPECT_THAT(inline_script_texts(c.html), ElementsAreArray(c.scripts)) << c.name;
  }
}

}  // namespace
}  // namespace vantrel::tools

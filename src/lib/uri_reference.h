// URI references as RFC 3986 defines them: splitting one into its parts,
// resolving it against a base (section 5.2) and putting it back together.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

struct UriReference {
  std::optional<std::string> scheme;  // lower case
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // Section 5.3: the parts joined back into one text.
  std::string text() const;
};

// Splits any text into the five parts (appendix B). A first part before ":"
// that is not a valid scheme ("1a:b") leaves the reference relative.
UriReference parse_uri_reference(std::string_view text);

// Section 5.2.2 (strict: a reference with a scheme is never taken as
// relative). `base` must have a scheme.
UriReference resolve_reference(const UriReference& base, const UriReference& reference);

// Section 5.2.4.
std::string remove_dot_segments(std::string_view path);

// The host of an authority, without user information or port, in lower case.
std::string authority_host(std::string_view authority);

}  // namespace vantrel

/*
 * Implements RFC 3986 reference handling on plain strings. parse_uri_reference splits text into
 * optional scheme, authority, query and fragment plus a path. resolve_reference joins a base and a
 * reference through merge and remove_dot_segments, and text puts the parts back together.
 * authority_host gives a lower-case host for origin comparisons. Apart from the lower-cased
 * scheme, parts are kept exactly as written, with no percent-decoding.
 */
#include "lib/uri_reference.h"

#include <algorithm>
#include <cctype>

namespace vantrel {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A scheme must start with a letter and go on with letters, digits, "+", "-" or ".". So "1a:b"
// fails and stays a relative path.
bool is_scheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// Section 5.2.3.
std::string merge(const UriReference& base, const std::string& reference_path) {
  if (base.authority && base.path.empty()) return "/" + reference_path;
  const std::size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return reference_path;
  return base.path.substr(0, slash + 1) + reference_path;
}

}  // namespace

std::string UriReference::text() const {
  std::string out;
  if (scheme) out += *scheme + ":";
  if (authority) out += "//" + *authority;
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

UriReference parse_uri_reference(std::string_view text) {
  UriReference ref;
  std::string_view rest = text;
  // The fragment is cut off first and the query second, so "a#b?c" has fragment "b?c" and no
  // query.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    ref.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    ref.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  // A colon counts only before any slash; with no slash, find returns npos, the largest value, so
  // any colon qualifies. "a/b:c" stays a path.
  if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos &&
                                                colon < rest.find('/') &&
                                                is_scheme(rest.substr(0, colon))) {
    ref.scheme = lower(rest.substr(0, colon));
    rest = rest.substr(colon + 1);
  }
  // The authority runs to the next slash or to the end; query and fragment are already removed.
  if (rest.starts_with("//")) {
    rest = rest.substr(2);
    const std::size_t end = std::min(rest.find('/'), rest.size());
    ref.authority = std::string(rest.substr(0, end));
    rest = rest.substr(end);
  }
  ref.path = std::string(rest);
  return ref;
}

// Example: "/a/b/../c/./d" appends "/a" and "/b", drops "/b" at "/../", appends "/c", skips "/./"
// and ends "/a/c/d".
std::string remove_dot_segments(std::string_view path) {
  std::string input(path);
  std::string output;
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.erase(0, 3);
    } else if (input.starts_with("./")) {
      input.erase(0, 2);
    } else if (input.starts_with("/./")) {
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../") || input == "/..") {
      // A final "/.." leaves "/", so the result ends in a slash. On an empty output, rfind finds
      // nothing and erase(0) removes nothing.
      input = input == "/.." ? "/" : input.substr(3);
      const std::size_t last = output.rfind('/');
      output.erase(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      // Each copied segment carries its own leading slash and runs up to the next one.
      const std::size_t next = input.find('/', input.front() == '/' ? 1 : 0);
      const std::size_t end = next == std::string::npos ? input.size() : next;
      output += input.substr(0, end);
      input.erase(0, end);
    }
  }
  return output;
}

// The fragment always comes from the reference. An empty reference path keeps the base path, and
// the base query unless the reference has its own.
UriReference resolve_reference(const UriReference& base, const UriReference& reference) {
  UriReference target;
  if (reference.scheme) {
    target = reference;
    target.path = remove_dot_segments(reference.path);
    return target;
  }
  target.scheme = base.scheme;
  target.fragment = reference.fragment;
  if (reference.authority) {
    target.authority = reference.authority;
    target.path = remove_dot_segments(reference.path);
    target.query = reference.query;
    return target;
  }
  target.authority = base.authority;
  if (reference.path.empty()) {
    target.path = base.path;
    target.query = reference.query ? reference.query : base.query;
    return target;
  }
  target.path = reference.path.front() == '/' ? remove_dot_segments(reference.path)
                                              : remove_dot_segments(merge(base, reference.path));
  target.query = reference.query;
  return target;
}

// User information is dropped up to the last "@". A bracketed IPv6 host keeps its brackets
// ("u@[::1]:80" gives "[::1]"); otherwise the port is cut at the first ":" ("Host:8080" gives
// "host").
std::string authority_host(std::string_view authority) {
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  if (authority.starts_with("[")) {
    const std::size_t close = authority.find(']');
    return lower(
        authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1));
  }
  return lower(authority.substr(0, authority.find(':')));
}

}  // namespace vantrel

#include "lib/navigation.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "build_settings.h"
#include "lib/uri_reference.h"

namespace vantrel {
namespace {

constexpr std::string_view kAssetScheme = "asset";
constexpr std::string_view kAssetHost = "asset.localhost";
constexpr std::string_view kLocalhost = "localhost";

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Percent-encodes what RFC 3986 does not allow in a path (or, with
// `in_query`, a query or fragment); "%XX" already encoded stays as it is.
std::string encode(std::string_view text, bool in_query) {
  static constexpr std::string_view kAllowed =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!$&'()*+,;=:@/";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool encoded =
        c == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2]);
    if (encoded || kAllowed.find(c) != std::string_view::npos || (in_query && c == '?')) {
      out.push_back(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

Result<BundledPath> read_bundled_path(std::string_view path) {
  path.remove_prefix(std::min(path.find_first_not_of('/'), path.size()));
  if (path.empty()) return error(std::string(kEmptyPathText));
  std::string page(path);
  std::replace(page.begin(), page.end(), '\\', '/');
  BundledPath out;
  const std::size_t question = page.find('?');
  out.page = page.substr(0, question);
  if (question != std::string::npos) out.query = page.substr(question + 1);
  return out;
}

std::string navigation_base(std::string_view current_url) {
  const UriReference current = parse_uri_reference(current_url);
  const std::string scheme = current.scheme.value_or("");
  const std::string host = current.authority ? authority_host(*current.authority) : "";
  if (!scheme.empty() &&
      (host == kLocalhost || host == build::kEmbeddedHost || host == kAssetHost)) {
    return scheme + "://" + host;
  }
  // A page of the file-asset scheme without a host stands for "localhost";
  // one of our own scheme without a host can only mean our embedded host,
  // the one host that scheme serves.
  if (scheme == kAssetScheme)
    return scheme + "://" + (host.empty() ? std::string(kLocalhost) : host);
  if (scheme == build::kEmbeddedScheme) {
    return scheme + "://" + (host.empty() ? std::string(build::kEmbeddedHost) : host);
  }
  return std::string(build::kEmbeddedScheme) + "://" + build::kEmbeddedHost;
}

Result<std::string> navigation_target(std::string_view current_url, const BundledPath& path) {
  const std::string base_text = navigation_base(current_url);
  UriReference base = parse_uri_reference(base_text);
  base.path = "/";
  UriReference target =
      path.page == "index.html" ? base : resolve_reference(base, parse_uri_reference(path.page));
  const bool same_origin = target.scheme == base.scheme && target.authority &&
                           lower(*target.authority) == lower(*base.authority);
  if (!same_origin) {
    return error("Navigation refused: " + target.text() + " is not a page of " + base_text);
  }
  target.authority = base.authority;
  if (target.path.empty()) target.path = "/";
  target.path = encode(target.path, false);
  if (target.fragment) target.fragment = encode(*target.fragment, true);
  if (!path.query.empty()) target.query = encode(path.query, true);
  return target.text();
}

Result<std::string> navigation_target(std::string_view current_url, std::string_view path) {
  auto bundled = read_bundled_path(path);
  if (!bundled) return bundled.error();
  return navigation_target(current_url, *bundled);
}

Status navigate_to_bundled_path(MainWindow* window, std::string_view path) {
  if (window == nullptr) return error("Main window not found");
  // The path is checked before the window is asked anything, so an empty
  // path is reported as such even when the window has no URL yet.
  auto bundled = read_bundled_path(path);
  if (!bundled) return bundled.error();
  auto current = window->current_url();
  if (!current) return current.error();
  auto target = navigation_target(*current, *bundled);
  if (!target) return target.error();
  return window->navigate(*target);
}

}  // namespace vantrel

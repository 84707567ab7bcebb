/*
 * Parses and orders semantic versions, fills endpoint templates, checks https URLs, and decodes
 * Base64 keys and signatures with libsodium. It also turns the update server's JSON answer into an
 * UpdateOffer. split, is_digits, is_identifier and parse_number carry the version grammar.
 * decode_base64_exact serves both decode_public_key and verify_signature.
 */
#include "framework/plugins/update_logic.h"

#include "framework/json_reader.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>

namespace vantrel::framework {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Empty pieces are kept: "a..b" gives "a", "", "b", and "" gives one empty piece, which
// is_identifier then refuses.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto end = s.find(sep, start);
    parts.push_back(s.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::optional<std::uint64_t> parse_number(std::string_view s) {
  // "0" alone passes, but "07" is refused, and from_chars refuses values above 2^64-1.
  if (!is_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Standard Base64 into exactly `out.size()` bytes.
template <std::size_t N>
bool decode_base64_exact(std::string_view text, std::array<std::uint8_t, N>& out) {
  if (sodium_init() < 0) return false;
  std::size_t length = 0;
  // One spare byte, so that a too-long input is caught rather than cut.
  std::array<std::uint8_t, N + 1> buffer{};
  const int rc = sodium_base642bin(buffer.data(), buffer.size(), text.data(), text.size(),
                                   " \t\r\n", &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  // A length other than N rejects both short input and input one byte too long, which the spare
  // byte lets reach this check; the listed whitespace is skipped while decoding.
  if (rc != 0 || length != N) return false;
  std::copy_n(buffer.begin(), N, out.begin());
  return true;
}

}  // namespace

std::string SemanticVersion::text() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  // The first prerelease identifier follows a dash and later ones follow dots: {"rc","1"} on 1.2.3
  // gives "1.2.3-rc.1".
  for (std::size_t i = 0; i < prerelease.size(); ++i) out += (i == 0 ? "-" : ".") + prerelease[i];
  if (!build.empty()) out += "+" + build;
  return out;
}

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  const auto invalid = [&] {
    return error("\"" + std::string(text) + "\" is not a semantic version");
  };
  SemanticVersion version;
  std::string_view rest = text;
  // The build part is cut off first because it may itself hold dashes: in "1.0.0-rc+x-y" the dash
  // search then sees only "1.0.0-rc".
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    const std::string_view build = rest.substr(plus + 1);
    for (auto part : split(build, '.')) {
      if (!is_identifier(part)) return invalid();
    }
    version.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (auto part : split(rest.substr(dash + 1), '.')) {
      // A numeric identifier with a leading zero such as "01" is refused, while an alphanumeric
      // one such as "0a" is kept as written.
      if (!is_identifier(part) || (is_digits(part) && !parse_number(part))) return invalid();
      version.prerelease.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  const auto core = split(rest, '.');
  if (core.size() != 3) return invalid();
  const auto major = parse_number(core[0]);
  const auto minor = parse_number(core[1]);
  const auto patch = parse_number(core[2]);
  if (!major || !minor || !patch) return invalid();
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  // A release orders after any prerelease of it (1.0.0 > 1.0.0-rc), and two releases with equal
  // numbers are equal whatever their build.
  if (a.prerelease.empty() || b.prerelease.empty()) {
    return a.prerelease.empty() == b.prerelease.empty() ? 0 : (a.prerelease.empty() ? 1 : -1);
  }
  for (std::size_t i = 0; i < std::min(a.prerelease.size(), b.prerelease.size()); ++i) {
    const std::string& x = a.prerelease[i];
    const std::string& y = b.prerelease[i];
    if (x == y) continue;
    const bool x_numeric = is_digits(x);
    const bool y_numeric = is_digits(y);
    if (x_numeric && y_numeric) {
      // Both strings are digits without leading zeros, so the shorter one is the smaller number
      // and equal lengths compare as text: "9" < "10".
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      return x < y ? -1 : 1;
    }
    // Numeric identifiers order before alphanumeric ones: "1" < "alpha".
    if (x_numeric != y_numeric) return x_numeric ? -1 : 1;
    return x < y ? -1 : 1;
  }
  if (a.prerelease.size() == b.prerelease.size()) return 0;
  // When all shared identifiers are equal, the longer list orders after, so 1.0.0-alpha <
  // 1.0.0-alpha.1.
  return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

std::string fill_endpoint(std::string_view endpoint_template, std::string_view target,
                          std::string_view arch, std::string_view current_version) {
  std::string url(endpoint_template);
  const std::pair<std::string_view, std::string_view> kPlaceholders[] = {
      {"{{target}}", target}, {"{{arch}}", arch}, {"{{current_version}}", current_version}};
  for (const auto& [placeholder, value] : kPlaceholders) {
    // The search resumes after the inserted value, so a value that contains its own placeholder is
    // not expanded again and the loop ends.
    for (auto at = url.find(placeholder); at != std::string::npos;
         at = url.find(placeholder, at + value.size())) {
      url.replace(at, placeholder.size(), value);
    }
  }
  return url;
}

bool is_https_url(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char c = url[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return false;
  }
  const char first_of_host = url[kScheme.size()];
  return first_of_host != '/' && first_of_host != '?' && first_of_host != '#';
}

std::string not_https_text(std::string_view url) {
  return "Updates are only fetched over https: " + std::string(url);
}

Result<Ed25519PublicKey> decode_public_key(std::string_view base64_key) {
  Ed25519PublicKey key{};
  if (!decode_base64_exact(base64_key, key) ||
      std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; })) {
    return error(std::string(kNoKeyText));
  }
  return key;
}

Status verify_signature(std::span<const std::uint8_t> bytes, std::string_view signature_base64,
                        const Ed25519PublicKey& key) {
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  // A signature that is not exactly crypto_sign_BYTES bytes after decoding gets the same text as
  // one that fails verification.
  if (!decode_base64_exact(signature_base64, signature))
    return error(std::string(kBadSignatureText));
  if (crypto_sign_verify_detached(signature.data(), bytes.data(), bytes.size(), key.data()) != 0) {
    return error(std::string(kBadSignatureText));
  }
  return ok_status();
}

Result<UpdateOffer> parse_update_offer(std::string_view body) {
  const auto invalid = [](std::string_view why) {
    return error("The update server's answer is not a valid update: " + std::string(why));
  };
  // Read with the nesting limit: the answer goes back to the page whole
  // ("rawJson"), and copying or printing a deeper value would recurse.
  auto parsed = read_json(body);
  // Only the nesting-limit failure keeps its own text; any other parse failure is reported as "not
  // a JSON object".
  if (!parsed && parsed.error_text() == too_deep_text(kMaxJsonDepth)) {
    return invalid(parsed.error_text());
  }
  if (!parsed || !parsed->is_object()) return invalid("not a JSON object");
  Json json = std::move(*parsed);
  for (const char* key : {"version", "url", "signature"}) {
    if (!json.contains(key) || !json[key].is_string() ||
        json[key].get_ref<const std::string&>().empty()) {
      return invalid(std::string("`") + key + "` is missing or not a text");
    }
  }
  UpdateOffer offer;
  auto version = parse_semantic_version(json["version"].get_ref<const std::string&>());
  if (!version) return invalid(version.error_text());
  offer.version = std::move(*version);
  offer.url = json["url"].get<std::string>();
  offer.signature = json["signature"].get<std::string>();
  for (auto [key, field] : {std::pair{"notes", &offer.notes}, {"pub_date", &offer.pub_date}}) {
    // Optional fields may be missing or null, but any other type that is not a string refuses the
    // whole answer.
    if (!json.contains(key) || json[key].is_null()) continue;
    if (!json[key].is_string()) return invalid(std::string("`") + key + "` is not a text");
    *field = json[key].get<std::string>();
  }
  // The whole object, including keys not read above, is kept for the page's "rawJson".
  offer.raw = std::move(json);
  return offer;
}

}  // namespace vantrel::framework

// The updater's decisions, free of the network and the file system: which URL
// to ask, whether an answer offers a newer version, and whether downloaded
// bytes carry a valid signature of the configured key.
//
// Signatures are detached Ed25519 signatures (64 bytes) of the artifact's
// bytes, written in standard Base64; the public key is the 32-byte Ed25519
// key, also in standard Base64.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"

namespace vantrel::framework {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers
  std::string build;                    // ignored by comparisons

  std::string text() const;
};

// "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]", no leading zeros in numbers.
Result<SemanticVersion> parse_semantic_version(std::string_view text);
// <0, 0 or >0 as `a` orders before, with or after `b` (build metadata ignored;
// a prerelease orders before its release).
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

// The endpoint template with {{target}}, {{arch}} and {{current_version}} filled.
std::string fill_endpoint(std::string_view endpoint_template, std::string_view target,
                          std::string_view arch, std::string_view current_version);

// True for an absolute "https://" URL with a host.
bool is_https_url(std::string_view url);

using Ed25519PublicKey = std::array<std::uint8_t, 32>;

// The configured key; an error (the updater refuses every update) when it is
// missing, a placeholder, or not a usable Ed25519 key.
Result<Ed25519PublicKey> decode_public_key(std::string_view base64_key);

// Ok only when `signature_base64` is a valid signature of `bytes` by `key`.
Status verify_signature(std::span<const std::uint8_t> bytes, std::string_view signature_base64,
                        const Ed25519PublicKey& key);

// What the update server offers.
struct UpdateOffer {
  SemanticVersion version;
  std::string url;
  std::string signature;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  Json raw;
};

// The update server's 200 answer: {version, url, signature, notes?, pub_date?}.
Result<UpdateOffer> parse_update_offer(std::string_view body);

// The texts of the updater's refusals.
inline constexpr std::string_view kNoKeyText =
    "The updater has no valid public key, so no update can be verified or installed";
inline constexpr std::string_view kBadSignatureText =
    "The downloaded update's signature is not valid; nothing was installed";
// "Updates are only fetched over https: {url}"
std::string not_https_text(std::string_view url);

}  // namespace vantrel::framework

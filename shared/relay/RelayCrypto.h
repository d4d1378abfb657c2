#pragma once
// The primitives under the relay path: HKDF-SHA256 with an empty salt,
// HMAC-SHA256, random bytes and lower-case hex.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::relay {

using Bytes = std::vector<std::uint8_t>;
using Key256 = std::array<std::uint8_t, 32>;

// An OpenSSL call failed; the text names the step.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 32 bytes of HKDF-SHA256 (RFC 5869): `secret` as input key material, no
// salt, `label` as info. Throws CryptoError only when OpenSSL itself fails.
Key256 hkdfSha256(std::span<const std::uint8_t> secret, std::string_view label);

Key256 hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

// Throws CryptoError when the system's random source fails.
void fillRandom(std::span<std::uint8_t> out);

std::string lowerHex(std::span<const std::uint8_t> bytes);
// White space and line breaks at both ends ignored; an odd length or a pair
// that is not hexadecimal gives none.
std::optional<Bytes> decodeHex(std::string_view text);

inline std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace corvane::relay

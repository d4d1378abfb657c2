#pragma once

// Codecs, digests and secret comparisons shared by the credential files,
// the PIN, the session tokens and the pairing proofs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane_syncd {

using Bytes = std::vector<std::uint8_t>;

// Standard base64 (RFC 4648 section 4) with '=' padding.
std::string base64_encode(const std::uint8_t* data, std::size_t size);
std::string base64_encode(const Bytes& bytes);
std::string base64_encode(std::string_view text);
// Strict decoder: canonical padding required, no characters outside the
// alphabet (white space included), leftover low bits of the last symbol zero.
std::optional<Bytes> base64_decode_strict(std::string_view text);

std::string hex_lower(const std::uint8_t* data, std::size_t size);
std::string hex_lower(const Bytes& bytes);
// Even length, digits 0-9 a-f A-F only.
std::optional<Bytes> hex_decode(std::string_view text);

Bytes sha256(std::string_view data);
Bytes sha256(const std::uint8_t* data, std::size_t size);
std::string sha256_hex(std::string_view data);
// HMAC-SHA-256; a key of any length (empty included) is accepted.
Bytes hmac_sha256(const Bytes& key, std::string_view message);

// Bytes from the operating-system-seeded generator; false when it fails.
bool secure_random_bytes(std::uint8_t* out, std::size_t size);
// One uniformly distributed value; aborts if the generator is unusable, since
// a predictable value would be worse than no PIN at all.
std::uint32_t secure_random_u32();

// Equality in a time that does not depend on where a and b differ.
bool constant_time_eq(std::string_view a, std::string_view b);
bool constant_time_eq(const Bytes& a, const Bytes& b);

// True only when expected_hex is the hex form of HMAC-SHA-256(key, message).
bool verify_hmac_hex(const Bytes& key, std::string_view message, std::string_view expected_hex);

bool is_valid_utf8(std::string_view text);

}  // namespace corvane_syncd

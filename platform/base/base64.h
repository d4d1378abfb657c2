#pragma once

// Standard base64 (RFC 4648 section 4) with '=' padding.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

std::string base64Encode(const std::uint8_t* data, std::size_t size);

// Only what the encoder above writes: a length that is a multiple of four,
// padding only at the very end, no other characters, zero pad bits.
std::optional<std::vector<std::uint8_t>> base64DecodeStrict(std::string_view text);

}  // namespace corvane::platform

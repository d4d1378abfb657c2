#pragma once
// The digest text every part of the notification engine uses: SHA-256 of the
// bytes as 64 lower-case hexadecimal characters, no prefix.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane_notifications {

std::string engine_digest(std::string_view bytes);
// The 32 raw digest bytes.
std::array<std::uint8_t, 32> engine_digest_bytes(std::string_view bytes);
// Exactly 64 characters, each 0-9 or a-f (upper case refused).
bool is_engine_digest(std::string_view text);

}  // namespace corvane_notifications

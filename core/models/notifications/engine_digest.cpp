#include "core/models/notifications/engine_digest.h"

#include <stdexcept>

#include <openssl/evp.h>

#include "core/models/json/canonical_json.h"

namespace corvane_notifications {

std::string engine_digest(std::string_view bytes) { return corvane_json::sha256_hex(bytes); }

std::array<std::uint8_t, 32> engine_digest_bytes(std::string_view bytes) {
    std::array<std::uint8_t, 32> out{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32) {
        // Only an unusable crypto library gets here; a digest must never be made up.
        throw std::runtime_error("SHA-256 is unavailable");
    }
    return out;
}

bool is_engine_digest(std::string_view text) { return corvane_json::is_content_identifier(text); }

}  // namespace corvane_notifications

/*
 * Wraps OpenSSL's HKDF, HMAC and random generator for the relay code and converts between bytes
 * and hex. The cryptographic functions turn any OpenSSL failure into a CryptoError, and owning
 * pointers free the OpenSSL objects on every path. decodeHex instead returns none for bad text,
 * since that is an input error. No state is kept between calls.
 */
#include "shared/relay/RelayCrypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

namespace corvane::relay {

namespace {

// A fixed ASCII set, so the result does not depend on the locale.
bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Returns 0 to 15, or -1 for anything else; decodeHex relies on the negative value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The label goes in as HKDF's info and no salt is given, so secret and label alone fix the key.
// Different labels yield unrelated keys from one secret.
Key256 hkdfSha256(std::span<const std::uint8_t> secret, std::string_view label) {
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), EVP_KDF_free);
    if (!kdf) throw CryptoError("HKDF is unavailable");
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
    if (!ctx) throw CryptoError("HKDF context could not be created");
    // A writable array because the parameter constructor takes a non-const pointer. The length 0
    // passed below lets OpenSSL measure the string.
    char digest[] = "SHA256";
    static const std::uint8_t none = 0;  // OpenSSL wants a pointer even for no bytes
    const void* keyData = secret.empty() ? static_cast<const void*>(&none) : secret.data();
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<void*>(keyData), secret.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(label.data()), label.size()),
        OSSL_PARAM_construct_end(),
    };
    Key256 out{};
    if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) throw CryptoError("HKDF derivation failed");
    return out;
}

Key256 hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
    std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), EVP_MAC_free);
    if (!mac) throw CryptoError("HMAC is unavailable");
    std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx(EVP_MAC_CTX_new(mac.get()), EVP_MAC_CTX_free);
    if (!ctx) throw CryptoError("HMAC context could not be created");
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    static const std::uint8_t none = 0;
    const std::uint8_t* keyData = key.empty() ? &none : key.data();
    Key256 out{};
    std::size_t length = 0;
    // The length check rejects a digest that does not fill the result exactly.
    if (EVP_MAC_init(ctx.get(), keyData, key.size(), params) != 1 ||
        EVP_MAC_update(ctx.get(), message.data(), message.size()) != 1 ||
        EVP_MAC_final(ctx.get(), out.data(), &length, out.size()) != 1 || length != out.size()) {
        throw CryptoError("HMAC computation failed");
    }
    return out;
}

void fillRandom(std::span<std::uint8_t> out) {
    if (out.empty()) return;
    if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) throw CryptoError("random bytes unavailable");
}

// Two digits per byte, high half first: 0xAF gives "af".
std::string lowerHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

// Trims only the ends: "4f " gives one byte, while "4 f0" fails at the space. An empty text gives
// zero bytes, not none.
std::optional<Bytes> decodeHex(std::string_view text) {
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    // Checked after trimming; an even length also guarantees that the second digit of each pair
    // exists.
    if (text.size() % 2 != 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For "4f" this is 4 * 16 + 15 = 79.
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return out;
}

}  // namespace corvane::relay

/*
 * Turns bytes into base64 and hex and back, and supplies the digests, keyed hashes, random numbers
 * and comparisons used on secrets, with OpenSSL doing the cryptographic work. The string and
 * vector overloads mostly forward to a pointer-and-length form, so a change belongs there.
 * Malformed text comes back as nullopt or false, while a digest or MAC that cannot be computed
 * ends the process, so callers have no missing hash to handle. verify_hmac_hex joins the pieces:
 * it decodes the hex, recomputes the MAC and compares the raw bytes.
 */
#include "core/syncd/syncd_crypto.h"

#include "core/models/json/json_text.h"
#include "platform/base/base64.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace corvane_syncd {

namespace {

// Returns -1 for a character that is no hex digit, because 0 is itself a valid digit value.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string base64_encode(const std::uint8_t* data, std::size_t size) {
    return corvane::platform::base64Encode(data, size);
}

std::string base64_encode(const Bytes& bytes) { return base64_encode(bytes.data(), bytes.size()); }

std::string base64_encode(std::string_view text) {
    return base64_encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::optional<Bytes> base64_decode_strict(std::string_view text) { return corvane::platform::base64DecodeStrict(text); }

std::string hex_lower(const std::uint8_t* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first, so the byte 0x3A becomes "3a".
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 15]);
    }
    return out;
}

std::string hex_lower(const Bytes& bytes) { return hex_lower(bytes.data(), bytes.size()); }

// Empty text is valid and gives an empty vector, so callers that need a given length must check it
// themselves. "3A" gives (3 << 4) | 10 = 58.
std::optional<Bytes> hex_decode(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hex_value(text[i]);
        const int lo = hex_value(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(std::uint8_t((hi << 4) | lo));
    }
    return out;
}

Bytes sha256(const std::uint8_t* data, std::size_t size) {
    Bytes out(32);
    unsigned int len = 0;
    if (EVP_Digest(data, size, out.data(), &len, EVP_sha256(), nullptr) != 1 || len != 32) {
        std::fputs("corvane-syncd: SHA-256 unavailable\n", stderr);
        std::abort();
    }
    return out;
}

Bytes sha256(std::string_view data) {
    return sha256(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

std::string sha256_hex(std::string_view data) { return hex_lower(sha256(data)); }

Bytes hmac_sha256(const Bytes& key, std::string_view message) {
    // One deleter type with two overloads serves both smart pointers below.
    struct MacDeleter {
        void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
        void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
    };
    // Fetched on the first call and kept for the life of the process. The context below is made
    // per call, so concurrent calls share just the algorithm object.
    static const std::unique_ptr<EVP_MAC, MacDeleter> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    std::unique_ptr<EVP_MAC_CTX, MacDeleter> ctx(mac ? EVP_MAC_CTX_new(mac.get()) : nullptr);
    // A writable array, since the parameter constructor takes a non-const char pointer; length 0
    // tells OpenSSL to measure the string itself.
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_end(),
    };
    // EVP_MAC_init treats a null key as "no key given", so an empty key needs a real pointer.
    static const std::uint8_t kEmpty = 0;
    const std::uint8_t* keyData = key.empty() ? &kEmpty : key.data();
    Bytes out(32);
    std::size_t len = 0;
    // The steps run in order and stop at the first failure; a failed fetch leaves ctx null and
    // ends here too.
    if (!ctx || EVP_MAC_init(ctx.get(), keyData, key.size(), params) != 1 ||
        EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        EVP_MAC_final(ctx.get(), out.data(), &len, out.size()) != 1 || len != 32) {
        std::fputs("corvane-syncd: HMAC-SHA-256 unavailable\n", stderr);
        std::abort();
    }
    return out;
}

bool secure_random_bytes(std::uint8_t* out, std::size_t size) {
    // RAND_bytes takes an int length, so size must fit in one.
    return RAND_bytes(out, static_cast<int>(size)) == 1;
}

std::uint32_t secure_random_u32() {
    std::array<std::uint8_t, 4> b{};
    if (!secure_random_bytes(b.data(), b.size())) {
        std::fputs("corvane-syncd: secure random generator unavailable\n", stderr);
        std::abort();
    }
    // The first byte is the most significant: 0, 0, 1, 2 gives 258.
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

bool constant_time_eq(std::string_view a, std::string_view b) {
    // Lengths are compared openly; just the contents are compared in constant time.
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool constant_time_eq(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return false;
    // An empty vector may hold a null data pointer, so it is settled before the memory comparison.
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool verify_hmac_hex(const Bytes& key, std::string_view message, std::string_view expected_hex) {
    // Decoding first makes the check independent of letter case: "AB" and "ab" are the same byte.
    const std::optional<Bytes> expected = hex_decode(expected_hex);
    if (!expected) return false;
    const Bytes actual = hmac_sha256(key, message);
    if (expected->size() != 32) return false;
    return constant_time_eq(*expected, actual);
}

bool is_valid_utf8(std::string_view text) { return corvane_json::is_valid_utf8(text); }

}  // namespace corvane_syncd

#pragma once
// The sealed snapshot that travels through the relay: version byte 0x02, a
// 32-bit big-endian length, then AES-256-GCM's nonce, ciphertext and tag. The
// plaintext frames the writer's host name and fingerprint (16-bit prefixes),
// the written-at time in milliseconds (signed 64-bit) and the snapshot JSON
// (32-bit prefix). The version byte is also the whole associated data.
//
// Stateless apart from the random nonce; callable from any thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shared/relay/RelayCrypto.h"

namespace corvane::relay {

struct CloudSnapshotEnvelope {
    static constexpr std::uint8_t currentVersion = 2;
    static constexpr std::size_t nonceSize = 12;
    static constexpr std::size_t tagSize = 16;

    using Clock = std::chrono::system_clock;

    struct DecodedSnapshot {
        std::uint8_t version = currentVersion;
        std::string writerHostname;
        std::string writerFingerprintHex;
        Clock::time_point writtenAt;
        Bytes plaintextJSON;
    };

    struct DecodeError {
        // In the order the decoder checks them.
        enum class Kind { unsupportedVersion, truncated, decryptFailed, invalidHeader };
        Kind kind = Kind::truncated;
        std::uint8_t foundVersion = 0;  // unsupportedVersion only
        bool operator==(const DecodeError&) const = default;
    };

    struct DecodeResult {
        std::optional<DecodedSnapshot> snapshot;
        std::optional<DecodeError> error;
        explicit operator bool() const { return snapshot.has_value(); }
    };

    static Key256 deriveKey(std::span<const std::uint8_t> sharedSecret);

    // A fresh nonce every call. Throws CryptoError when sealing fails or a
    // field exceeds its length prefix or the time its 64-bit millisecond
    // count.
    static Bytes encode(std::span<const std::uint8_t> plaintextJSON, std::string_view writerHostname,
                        std::string_view writerFingerprintHex, Clock::time_point writtenAt, const Key256& key);

    // Every malformed input gives exactly one error, never a partial result.
    static DecodeResult decode(std::span<const std::uint8_t> envelope, const Key256& key);

    static void appendUInt16Prefixed(std::span<const std::uint8_t> bytes, Bytes& to);
    static void appendUInt32Prefixed(std::span<const std::uint8_t> bytes, Bytes& to);
};

}  // namespace corvane::relay

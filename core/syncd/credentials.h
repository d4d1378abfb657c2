#pragma once

// The daemon's certificate, private key and shared secret in the certificate directory.

#include <filesystem>
#include <string>

#include "core/syncd/syncd_clock.h"
#include "core/syncd/syncd_crypto.h"
#include "core/syncd/syncd_error.h"
#include "core/syncd/syncd_records.h"

namespace corvane_syncd {

inline constexpr std::int64_t CERT_BACKDATE_SECS = 86'400;
inline constexpr std::int64_t CERT_VALIDITY_SECS = 7'300LL * 86'400;

// Creates cert.pem and key.pem (self-signed P-256, SANs "halvorin.local",
// "localhost", hostname + ".local") unless both exist. key.pem must end up
// owner-only, or Io.
SyncdResult<void> ensure_cert(const SyncdConfig& config, const SyncdClock& clock);
SyncdResult<void> ensure_cert(const SyncdConfig& config);

// Creates shared_secret.txt (base64 of 32 random bytes, 44 characters, no
// line end) unless it exists. The file must end up owner-only, or Io.
SyncdResult<void> ensure_shared_secret(const SyncdConfig& config);

// Lower-case hex SHA-256 of the DER of the first certificate section.
SyncdResult<std::string> fingerprint_sha256_from_pem(const std::filesystem::path& pem);

struct SharedSecret {
    std::string base64;  // the file's text, surrounding white space removed
    Bytes bytes;         // decoded; the HMAC key of proofs and tokens
};

// Reads and strictly decodes shared_secret.txt; Io for unreadable, non-base64
// or empty content.
SyncdResult<SharedSecret> read_shared_secret(const SyncdConfig& config);

}  // namespace corvane_syncd

#include "core/syncd/credentials.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "core/syncd/private_files.h"
#include "platform/base/system_error_text.h"

namespace corvane_syncd {

namespace {

struct OsslFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(GENERAL_NAMES* p) const { GENERAL_NAMES_free(p); }
    void operator()(BIGNUM* p) const { BN_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, OsslFree>;

// The generator's own label for certificates it is given no name for.
constexpr char kDefaultCommonName[] = "corvane-syncd self-signed";

std::string openssl_error(std::string_view what) {
    std::string out(what);
    const unsigned long code = ERR_get_error();
    if (code != 0) {
        char buf[256];
        ERR_error_string_n(code, buf, sizeof buf);
        out.append(": ").append(buf);
    }
    ERR_clear_error();
    return out;
}

// Only 7-bit ASCII is refused: a configured name such as "Office Mac" is a
// valid label for the certificate. Control characters never are.
bool is_ascii_dns_name(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

std::string bio_text(BIO* bio) {
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(len));
}

struct GeneratedCert {
    std::string certPem;
    std::string keyPem;
};

SyncdResult<GeneratedCert> generate_self_signed(const std::vector<std::string>& names,
                                                std::chrono::system_clock::time_point now) {
    for (const std::string& name : names) {
        if (!is_ascii_dns_name(name)) {
            return SyncdError::certificate("invalid DNS name '" + name +
                                           "': a DNS name must be 7-bit ASCII");
        }
    }

    Owned<EVP_PKEY> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) return SyncdError::certificate(openssl_error("P-256 key generation"));

    Owned<X509> cert(X509_new());
    if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1) {
        return SyncdError::certificate(openssl_error("certificate allocation"));
    }

    // A random positive 63-bit serial, as self-signed generators usually pick.
    std::array<std::uint8_t, 8> serialBytes{};
    if (!secure_random_bytes(serialBytes.data(), serialBytes.size())) {
        return SyncdError::certificate(openssl_error("serial number"));
    }
    serialBytes[0] &= 0x7F;
    serialBytes[0] |= 0x01;
    Owned<BIGNUM> serial(BN_bin2bn(serialBytes.data(), serialBytes.size(), nullptr));
    if (!serial || !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get()))) {
        return SyncdError::certificate(openssl_error("serial number"));
    }

    const std::int64_t nowSecs =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    if (!ASN1_TIME_set(X509_getm_notBefore(cert.get()), static_cast<time_t>(nowSecs - CERT_BACKDATE_SECS)) ||
        !ASN1_TIME_set(X509_getm_notAfter(cert.get()), static_cast<time_t>(nowSecs + CERT_VALIDITY_SECS))) {
        return SyncdError::certificate(openssl_error("validity"));
    }

    X509_NAME* subject = X509_get_subject_name(cert.get());
    if (X509_NAME_add_entry_by_NID(subject, NID_commonName, MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(kDefaultCommonName), -1, -1,
                                   0) != 1 ||
        X509_set_issuer_name(cert.get(), subject) != 1) {
        return SyncdError::certificate(openssl_error("subject name"));
    }

    Owned<GENERAL_NAMES> sans(sk_GENERAL_NAME_new_null());
    if (!sans) return SyncdError::certificate(openssl_error("subject alternative names"));
    for (const std::string& name : names) {
        GENERAL_NAME* gn = GENERAL_NAME_new();
        ASN1_IA5STRING* ia5 = ASN1_IA5STRING_new();
        if (!gn || !ia5 || ASN1_STRING_set(ia5, name.data(), static_cast<int>(name.size())) != 1) {
            GENERAL_NAME_free(gn);
            ASN1_IA5STRING_free(ia5);
            return SyncdError::certificate(openssl_error("subject alternative names"));
        }
        GENERAL_NAME_set0_value(gn, GEN_DNS, ia5);
        if (sk_GENERAL_NAME_push(sans.get(), gn) == 0) {
            GENERAL_NAME_free(gn);
            return SyncdError::certificate(openssl_error("subject alternative names"));
        }
    }
    if (X509_add1_ext_i2d(cert.get(), NID_subject_alt_name, sans.get(), 0, X509V3_ADD_DEFAULT) != 1) {
        return SyncdError::certificate(openssl_error("subject alternative names"));
    }

    if (X509_set_pubkey(cert.get(), key.get()) != 1) {
        return SyncdError::certificate(openssl_error("public key"));
    }
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) {
        return SyncdError::certificate(openssl_error("signing"));
    }

    Owned<BIO> certBio(BIO_new(BIO_s_mem()));
    Owned<BIO> keyBio(BIO_new(BIO_s_mem()));
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return SyncdError::certificate(openssl_error("PEM encoding"));
    }
    return GeneratedCert{bio_text(certBio.get()), bio_text(keyBio.get())};
}

std::string_view trim_credential_space(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

SyncdResult<void> ensure_cert(const SyncdConfig& config, const SyncdClock& clock) {
    if (path_exists(config.certPath) && path_exists(config.keyPath)) {
        // Existing files are used as they are; the folder and key still have to be private.
        if (auto dir = prepare_parent_dir(config.keyPath); !dir) return dir;
        return require_owner_only(config.keyPath);
    }
    if (auto dir = prepare_parent_dir(config.certPath); !dir) return dir;
    if (auto dir = prepare_parent_dir(config.keyPath); !dir) return dir;

    const std::vector<std::string> names{"halvorin.local", "localhost", config.hostname + ".local"};
    SyncdResult<GeneratedCert> generated = generate_self_signed(names, clock.now());
    if (!generated) return generated.error();

    // Old certificate out, key in, new certificate in: an interruption at any
    // point leaves no certificate, which the next start regenerates, never a
    // certificate beside a key it does not match.
    std::error_code removeError;
    std::filesystem::remove(config.certPath, removeError);
    if (removeError) return SyncdError::io("remove " + config.certPath.native() + ": " + corvane::platform::systemErrorText(removeError));
    if (auto written = write_daemon_file(config.keyPath, generated.value().keyPem, kOwnerOnlyFileMode);
        !written) {
        return written;
    }
    if (auto owner = require_owner_only(config.keyPath); !owner) return owner;
    return write_daemon_file(config.certPath, generated.value().certPem, kPublicFileMode);
}

SyncdResult<void> ensure_cert(const SyncdConfig& config) { return ensure_cert(config, *system_clock()); }

SyncdResult<void> ensure_shared_secret(const SyncdConfig& config) {
    if (path_exists(config.secretPath)) {
        if (auto dir = prepare_parent_dir(config.secretPath); !dir) return dir;
        return require_owner_only(config.secretPath);
    }
    std::array<std::uint8_t, 32> raw{};
    if (!secure_random_bytes(raw.data(), raw.size())) {
        return SyncdError::io(openssl_error("secure random generator"));
    }
    const std::string text = base64_encode(raw.data(), raw.size());
    OPENSSL_cleanse(raw.data(), raw.size());
    if (auto written = write_daemon_file(config.secretPath, text, kOwnerOnlyFileMode); !written) {
        return written;
    }
    return require_owner_only(config.secretPath);
}

SyncdResult<std::string> fingerprint_sha256_from_pem(const std::filesystem::path& pem) {
    SyncdResult<std::string> content = read_daemon_file(pem);
    if (!content) return content.error();
    const std::string& text = content.value();

    Owned<BIO> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) return SyncdError::io(openssl_error("PEM reader"));
    ERR_clear_error();
    for (;;) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long len = 0;
        if (PEM_read_bio(bio.get(), &name, &header, &data, &len) != 1) {
            const unsigned long err = ERR_peek_last_error();
            if (ERR_GET_LIB(err) == ERR_LIB_PEM && ERR_GET_REASON(err) == PEM_R_NO_START_LINE) {
                ERR_clear_error();
                return SyncdError::pemWithoutCertificate();
            }
            return SyncdError::io(openssl_error("malformed PEM in " + pem.native()));
        }
        const bool isCert = std::string_view(name) == "CERTIFICATE";
        std::string digest;
        if (isCert) digest = hex_lower(sha256(data, static_cast<std::size_t>(len)));
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
        if (isCert) return digest;
    }
}

SyncdResult<SharedSecret> read_shared_secret(const SyncdConfig& config) {
    SyncdResult<std::string> content = read_daemon_file(config.secretPath);
    if (!content) return content.error();
    SharedSecret secret;
    secret.base64 = std::string(trim_credential_space(content.value()));
    std::optional<Bytes> bytes = base64_decode_strict(secret.base64);
    if (!bytes) {
        return SyncdError::io("invalid data in " + config.secretPath.native() +
                              ": the shared secret is not padded standard base64");
    }
    // An empty key would let anyone sign pairing proofs and session tokens.
    if (bytes->empty()) {
        return SyncdError::io("invalid data in " + config.secretPath.native() + ": the shared secret is empty");
    }
    secret.bytes = std::move(*bytes);
    return secret;
}

}  // namespace corvane_syncd

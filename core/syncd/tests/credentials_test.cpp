#include "core/syncd/credentials.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <ctime>

#include "core/syncd/pair_pin.h"
#include "core/syncd/syncd_crypto.h"
#include "core/syncd/tests/syncd_test_support.h"

namespace corvane_syncd {
namespace {

using testing::file_mode;
using testing::ManualClock;
using testing::read_file;
using testing::run_command;
using testing::write_file;

class CredentialsTest : public testing::SyncdTest {};

constexpr std::int64_t kNow = 1'709'296'496;  // 2024-03-01T12:34:56Z

std::int64_t asn1_to_unix(const ASN1_TIME* t) {
    std::tm tm{};
    EXPECT_EQ(ASN1_TIME_to_tm(t, &tm), 1);
    return static_cast<std::int64_t>(timegm(&tm));
}

TEST_F(CredentialsTest, FirstStartCreatesPrivateFilesAndAStandardCertificate) {
    ManualClock clock(kNow);
    ASSERT_TRUE(ensure_cert(config_, clock));
    ASSERT_TRUE(ensure_shared_secret(config_));

    EXPECT_EQ(file_mode(certDir_), 0700u);
    EXPECT_EQ(file_mode(config_.keyPath), 0600u);
    EXPECT_EQ(file_mode(config_.secretPath), 0600u);

    const std::string secret = read_file(config_.secretPath);
    ASSERT_EQ(secret.size(), 44u);
    EXPECT_EQ(secret.back(), '=');
    EXPECT_NE(secret[42], '=');
    auto decoded = base64_decode_strict(secret);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), 32u);

    const std::string certPem = read_file(config_.certPath);
    EXPECT_TRUE(certPem.starts_with("-----BEGIN CERTIFICATE-----\n"));
    EXPECT_TRUE(certPem.ends_with("-----END CERTIFICATE-----\n"));
    const std::string keyPem = read_file(config_.keyPath);
    EXPECT_TRUE(keyPem.starts_with("-----BEGIN PRIVATE KEY-----\n"));
    EXPECT_TRUE(keyPem.ends_with("-----END PRIVATE KEY-----\n"));

    const std::string sans =
        run_command("openssl x509 -noout -ext subjectAltName -in '" + config_.certPath.string() + "'");
    EXPECT_NE(sans.find("DNS:halvorin.local, DNS:localhost, DNS:studio.local\n"), std::string::npos) << sans;

    const std::string expected =
        run_command("openssl x509 -outform DER -in '" + config_.certPath.string() + "' | sha256sum").substr(0, 64);
    auto fingerprint = fingerprint_sha256_from_pem(config_.certPath);
    ASSERT_TRUE(fingerprint);
    EXPECT_EQ(fingerprint.value(), expected);

    // Key type, signature, validity and key/certificate match, read back with OpenSSL.
    BIO* bio = BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(cert, nullptr);
    bio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(X509_check_private_key(cert, key), 1);
    char group[64] = {};
    size_t groupLen = 0;
    EXPECT_EQ(EVP_PKEY_get_group_name(key, group, sizeof group, &groupLen), 1);
    EXPECT_STREQ(group, "prime256v1");
    EXPECT_EQ(X509_get_signature_nid(cert), NID_ecdsa_with_SHA256);
    EXPECT_EQ(X509_get_version(cert), X509_VERSION_3);
    EXPECT_EQ(asn1_to_unix(X509_get0_notBefore(cert)), kNow - 86'400);
    EXPECT_EQ(asn1_to_unix(X509_get0_notAfter(cert)), kNow + 630'720'000);
    EVP_PKEY_free(key);
    X509_free(cert);

    // Only the final files: no temporary left behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(certDir_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cert.pem", "key.pem", "shared_secret.txt"}));
}

TEST_F(CredentialsTest, SecondStartLeavesEveryFileByteIdentical) {
    ManualClock clock(kNow);
    ASSERT_TRUE(ensure_cert(config_, clock));
    ASSERT_TRUE(ensure_shared_secret(config_));
    ASSERT_TRUE(load_or_create_pair_pin(config_, clock));
    const auto fingerprint = fingerprint_sha256_from_pem(config_.certPath).value();
    const std::vector<std::filesystem::path> files{config_.certPath, config_.keyPath, config_.secretPath,
                                                   config_.pinPath};
    std::vector<std::string> before;
    for (const auto& f : files) before.push_back(read_file(f));

    clock.set(kNow + 120);
    ASSERT_TRUE(ensure_cert(config_, clock));
    ASSERT_TRUE(ensure_shared_secret(config_));
    ASSERT_TRUE(load_or_create_pair_pin(config_, clock));
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(read_file(files[i]), before[i]) << files[i];
    EXPECT_EQ(fingerprint_sha256_from_pem(config_.certPath).value(), fingerprint);
}

TEST_F(CredentialsTest, MissingKeyOrCertificateReplacesBoth) {
    for (const bool dropKey : {true, false}) {
        SCOPED_TRACE(dropKey ? "key.pem missing" : "cert.pem missing");
        ASSERT_TRUE(ensure_cert(config_));
        const std::string oldCert = read_file(config_.certPath);
        const std::string oldKey = read_file(config_.keyPath);
        std::filesystem::remove(dropKey ? config_.keyPath : config_.certPath);
        ASSERT_TRUE(ensure_cert(config_));
        EXPECT_NE(read_file(config_.certPath), oldCert);
        EXPECT_NE(read_file(config_.keyPath), oldKey);
        EXPECT_EQ(file_mode(config_.keyPath), 0600u);
    }
}

TEST_F(CredentialsTest, ExistingFilesAreUsedAsTheyAreButMadeOwnerOnly) {
    write_file(config_.certPath, "not looked at");
    write_file(config_.keyPath, "not looked at either");
    write_file(config_.secretPath, "any content");
    std::filesystem::permissions(config_.keyPath, std::filesystem::perms(0644));
    std::filesystem::permissions(config_.secretPath, std::filesystem::perms(0644));
    std::filesystem::permissions(certDir_, std::filesystem::perms(0755));

    ASSERT_TRUE(ensure_cert(config_));
    ASSERT_TRUE(ensure_shared_secret(config_));
    EXPECT_EQ(read_file(config_.certPath), "not looked at");
    EXPECT_EQ(read_file(config_.secretPath), "any content");
    EXPECT_EQ(file_mode(config_.keyPath), 0600u);
    EXPECT_EQ(file_mode(config_.secretPath), 0600u);
    EXPECT_EQ(file_mode(certDir_), 0700u);

    auto fingerprint = fingerprint_sha256_from_pem(config_.certPath);
    ASSERT_FALSE(fingerprint);
    EXPECT_EQ(fingerprint.error().text(), "certificate PEM does not contain a certificate");
}

TEST_F(CredentialsTest, NonAsciiHostnameIsACertificateErrorAndWritesNothing) {
    config_.hostname = "pracownia-\xc5\x82";
    auto result = ensure_cert(config_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), SyncdErrorKind::Certificate);
    EXPECT_TRUE(result.error().text().starts_with("certificate generation failed: "));
    EXPECT_FALSE(std::filesystem::exists(config_.certPath));
    EXPECT_FALSE(std::filesystem::exists(config_.keyPath));
}

TEST_F(CredentialsTest, HostnameWithASpaceStillGetsACertificate) {
    config_.hostname = "Office Mac";
    ASSERT_TRUE(ensure_cert(config_));
    const std::string sans =
        run_command("openssl x509 -noout -ext subjectAltName -in '" + config_.certPath.string() + "'");
    EXPECT_NE(sans.find("DNS:Office Mac.local"), std::string::npos) << sans;
}

TEST_F(CredentialsTest, UnusableFolderIsAnIoError) {
    write_file(root_ / "blocker", "a file where the folder should be");
    const SyncdConfig blocked = SyncdConfig::forCertDir(root_ / "state.json", "studio", root_ / "blocker" / "d", 1);
    for (auto result : {ensure_cert(blocked), ensure_shared_secret(blocked)}) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), SyncdErrorKind::Io);
        EXPECT_TRUE(result.error().text().starts_with("I/O error: "));
    }
}

TEST_F(CredentialsTest, FingerprintPicksTheFirstCertificateSection) {
    SyncdConfig other = SyncdConfig::forCertDir(root_ / "s", "other", root_ / "other", 1);
    ASSERT_TRUE(ensure_cert(config_));
    ASSERT_TRUE(ensure_cert(other));
    const std::string certA = read_file(config_.certPath);
    const std::string certB = read_file(other.certPath);
    const std::string key = read_file(config_.keyPath);
    const std::string fpA = fingerprint_sha256_from_pem(config_.certPath).value();
    const std::string fpB = fingerprint_sha256_from_pem(other.certPath).value();
    ASSERT_NE(fpA, fpB);

    struct Case {
        const char* name;
        std::string content;
        std::optional<std::string> fingerprint;  // nullopt: an error of `kind`
        SyncdErrorKind kind = SyncdErrorKind::Io;
    };
    const std::vector<Case> cases{
        {"key then certificate", key + certA, fpA},
        {"two certificates", certB + certA, fpB},
        {"text around the section", "hello\n" + certA + "bye\n", fpA},
        {"key only", key, std::nullopt, SyncdErrorKind::PemWithoutCertificate},
        {"empty", "", std::nullopt, SyncdErrorKind::PemWithoutCertificate},
        {"plain text", "just words\n", std::nullopt, SyncdErrorKind::PemWithoutCertificate},
        {"begin without end", "-----BEGIN CERTIFICATE-----\nMIIB\n", std::nullopt, SyncdErrorKind::Io},
    };
    const auto path = root_ / "case.pem";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.content);
        auto result = fingerprint_sha256_from_pem(path);
        if (c.fingerprint) {
            ASSERT_TRUE(result) << result.error().text();
            EXPECT_EQ(result.value(), *c.fingerprint);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind(), c.kind);
        }
    }
    auto missing = fingerprint_sha256_from_pem(root_ / "absent.pem");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), SyncdErrorKind::Io);
}

TEST_F(CredentialsTest, SharedSecretIsTrimmedAndStrictlyDecoded) {
    struct Case {
        const char* name;
        std::string content;
        bool ok;
    };
    const std::string good = base64_encode(std::string(32, 'k'));
    const std::vector<Case> cases{
        {"as written", good, true},
        {"final line end", good + "\n", true},
        {"surrounding spaces", "  " + good + " \r\n", true},
        {"not base64", "this is not base64!!", false},
        {"missing padding", good.substr(0, 43), false},
        {"inner space", good.substr(0, 20) + " " + good.substr(20), false},
        {"empty", "", false},
        {"only white space", " \n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(config_.secretPath, c.content);
        auto secret = read_shared_secret(config_);
        ASSERT_EQ(secret.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(secret.value().base64, good);
            EXPECT_EQ(secret.value().bytes, Bytes(32, 'k'));
        } else {
            EXPECT_EQ(secret.error().kind(), SyncdErrorKind::Io);
            EXPECT_TRUE(secret.error().text().starts_with("I/O error: "));
        }
    }
}

}  // namespace
}  // namespace corvane_syncd

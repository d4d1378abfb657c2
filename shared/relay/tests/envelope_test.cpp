/*
 * Checks the sealed snapshot envelope from three sides: round trips through encode and decode, the
 * error given for malformed or altered input, and exchange of files with a separate Python script.
 * The later tests cover the auth key derived from the same secret and the request signature made
 * with it, which is compared with the openssl command line. The envelope tests derive their key
 * from a fixed 32-byte secret first and pass it to both directions. The helpers above the tests
 * supply secrets, times and shell output. The interop and signature tests need python3 or openssl
 * on the path.
 */
#include "shared/relay/CloudSnapshotEnvelope.h"
#include "shared/relay/CloudSnapshotRelayConfig.h"
#include "testing/test_root.h"
#include "testing/build_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace corvane::relay {
namespace {

using Envelope = CloudSnapshotEnvelope;
using DecodeKind = Envelope::DecodeError::Kind;
using namespace std::chrono_literals;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes secretA() { return Bytes(32, 0x11); }
Bytes secretB() { return Bytes(32, 0x22); }

// Offsets are given in microseconds and cast to the clock's own duration, so the expected times
// have the same type as writtenAt and compare exactly.
Envelope::Clock::time_point epochPlus(std::chrono::microseconds offset) {
    return Envelope::Clock::time_point(std::chrono::duration_cast<Envelope::Clock::duration>(offset));
}

// Returns what the shell command writes to standard output, up to its end. A failed popen gives an
// empty string without an expectation of its own; the callers' comparisons then fail. For a
// pipeline the exit status checked is that of the last command.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return out;
}

TEST(CloudSnapshotEnvelope, EmptyFieldsSealToFortyNineBytesAndOpenEmpty) {
    const Key256 key = Envelope::deriveKey(secretA());
    const Bytes sealed = Envelope::encode({}, "", "", epochPlus(0us), key);
    ASSERT_EQ(sealed.size(), 49u);
    EXPECT_EQ(sealed[0], 0x02);
    // The length is big-endian and counts what follows the five header bytes: 0x2C is 44, and 1 +
    // 4 + 44 = 49. Empty fields still leave a body of 44 bytes.
    EXPECT_EQ(Bytes(sealed.begin() + 1, sealed.begin() + 5), (Bytes{0x00, 0x00, 0x00, 0x2C}));

    const auto opened = Envelope::decode(sealed, key);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.snapshot->version, 2);
    EXPECT_EQ(opened.snapshot->writerHostname, "");
    EXPECT_EQ(opened.snapshot->writerFingerprintHex, "");
    EXPECT_TRUE(opened.snapshot->plaintextJSON.empty());
}

TEST(CloudSnapshotEnvelope, SealsFreshlyAndOpensToTheSameFields) {
    const Key256 key = Envelope::deriveKey(secretA());
    const Bytes json = bytes(R"({"providers":[]})");
    // 250 000 microseconds are 250 whole milliseconds, so this time survives the round trip
    // unchanged. A finer value would be cut and the equality below would fail.
    const auto at = epochPlus(1'767'225'600'250'000us);
    const Bytes first = Envelope::encode(json, "desk.local", "ab12", at, key);
    const Bytes second = Envelope::encode(json, "desk.local", "ab12", at, key);
    EXPECT_NE(first, second) << "every envelope has its own nonce";

    for (const Bytes& sealed : {first, second}) {
        const auto opened = Envelope::decode(sealed, key);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened.snapshot->writerHostname, "desk.local");
        EXPECT_EQ(opened.snapshot->writerFingerprintHex, "ab12");
        EXPECT_EQ(opened.snapshot->writtenAt, at);
        EXPECT_EQ(opened.snapshot->plaintextJSON, json);
    }

    // The header's length, not the size of the buffer, marks where the body ends. The three added
    // bytes therefore never reach decryption.
    Bytes extended = first;
    extended.insert(extended.end(), {1, 2, 3});
    const auto opened = Envelope::decode(extended, key);
    ASSERT_TRUE(opened) << "bytes after the body are ignored";
    EXPECT_EQ(opened.snapshot->plaintextJSON, json);
}

// The table also fixes the order of the checks. Version 3 announces 28 bytes with none following
// and is still reported as unsupportedVersion, so the version is judged before the missing body.
// Length 10 is refused as a header even though all ten bytes are there, while 28 bytes of noise
// get as far as decryption.
TEST(CloudSnapshotEnvelope, MalformedInputGivesExactlyOneError) {
    const Key256 key = Envelope::deriveKey(secretA());
    // Builds a version 2 header with the announced length in big-endian order, then `follow`
    // filler bytes. The two numbers are separate so that a case can announce more than it holds,
    // as 60 against 59 does.
    auto withLength = [](std::uint32_t length, std::size_t follow) {
        Bytes b{0x02, std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8),
                std::uint8_t(length)};
        b.insert(b.end(), follow, 0x5A);
        return b;
    };
    struct Case {
        const char* name;
        Bytes input;
        Envelope::DecodeError expected;
    };
    const Case cases[] = {
        {"empty", {}, {DecodeKind::truncated}},
        {"version byte alone", {0x02}, {DecodeKind::truncated}},
        {"three length bytes", {0x02, 0, 0, 0}, {DecodeKind::truncated}},
        {"version 1", {0x01, 0, 0, 0, 0}, {DecodeKind::unsupportedVersion, 1}},
        {"version 3", {0x03, 0, 0, 0, 28}, {DecodeKind::unsupportedVersion, 3}},
        {"length 10", withLength(10, 10), {DecodeKind::invalidHeader}},
        {"length 28 of noise", withLength(28, 28), {DecodeKind::decryptFailed}},
        {"announces more than follows", withLength(60, 59), {DecodeKind::truncated}},
    };
    for (const Case& c : cases) {
        const auto result = Envelope::decode(c.input, key);
        ASSERT_FALSE(result) << c.name;
        // Compares the whole error and not just its kind: for an unsupported version the number
        // found, 1 or 3, has to match as well.
        EXPECT_EQ(*result.error, c.expected) << c.name;
    }
}

TEST(CloudSnapshotEnvelope, AnotherKeyOrAChangedByteFailsToDecrypt) {
    const Key256 key = Envelope::deriveKey(secretA());
    const Bytes sealed = Envelope::encode(bytes("{}"), "h", "f", epochPlus(5s), key);
    EXPECT_EQ(Envelope::decode(sealed, Envelope::deriveKey(secretB())).error->kind, DecodeKind::decryptFailed);
    // Offset 5 is the first byte after the header; the others lie further in and at the very end.
    // Header bytes are left out because a change there can give another kind: flipping the low bit
    // of byte 0 makes 0x03, an unsupported version.
    for (std::size_t offset : {std::size_t(5), std::size_t(20), sealed.size() - 1}) {
        Bytes changed = sealed;
        changed[offset] ^= 0x01;
        EXPECT_EQ(Envelope::decode(changed, key).error->kind, DecodeKind::decryptFailed) << offset;
    }
}

// 1 000 900 µs is 1000.9 ms and becomes 1000 ms. The negative case tells truncation from rounding
// down: -1500 µs is -1.5 ms and has to become -1 ms, where rounding down would give -2 ms.
TEST(CloudSnapshotEnvelope, WrittenAtIsWholeMillisecondsTowardZero) {
    const Key256 key = Envelope::deriveKey(secretA());
    const auto after = Envelope::decode(Envelope::encode({}, "", "", epochPlus(1'000'900us), key), key);
    EXPECT_EQ(after.snapshot->writtenAt, epochPlus(1'000'000us));
    const Bytes before = Envelope::encode({}, "", "", epochPlus(-1'500us), key);
    EXPECT_EQ(Envelope::decode(before, key).snapshot->writtenAt, epochPlus(-1'000us));
}

class EnvelopeInteropTest : public testing::IsolatedStorageTest {
protected:
    std::string script() const { return ::corvane::testing::buildPath("envelope_interop_script"); }
    std::string secretHex() const { return lowerHex(secretA()); }
    // The stream is a temporary, destroyed at the end of its statement. The file is thus flushed
    // and closed before the path is handed to another process. Binary mode keeps the bytes as they
    // are.
    std::filesystem::path write(const std::string& name, const Bytes& content) {
        const auto path = testDirectory() / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                    static_cast<std::streamsize>(content.size()));
        return path;
    }
};

TEST_F(EnvelopeInteropTest, AnIndependentImplementationOpensOursAndWeOpenItsEnvelopes) {
    const Key256 key = Envelope::deriveKey(secretA());
    const std::string json = R"({"sync":{"publisherRelayAccountId":"abc"},"x":"Zażółć"})";
    // The script prints host name, fingerprint, time and JSON, one per line. The time is in
    // milliseconds: 1 767 225 600 250 000 µs is expected as 1767225600250. The non-ASCII letters
    // in the JSON show that UTF-8 text passes through byte for byte.
    const auto ours = write("ours.bin", Envelope::encode(bytes(json), "desk.local", "0a1b2c",
                                                        epochPlus(1'767'225'600'250'000us), key));
    EXPECT_EQ(run("python3 " + script() + " open " + secretHex() + " " + ours.string()),
              "desk.local\n0a1b2c\n1767225600250\n" + json + "\n");

    const auto input = write("input.json", bytes(json));
    const auto theirs = testDirectory() / "theirs.bin";
    // The script takes the time in milliseconds, so -1500 here is -1 500 000 µs below. A time
    // before the epoch checks that both sides treat the field as signed.
    run("python3 " + script() + " seal " + secretHex() + " other.local ffee -1500 " + input.string() + " " +
        theirs.string());
    std::ifstream in(theirs, std::ios::binary);
    const Bytes sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto opened = Envelope::decode(sealed, key);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.snapshot->writerHostname, "other.local");
    EXPECT_EQ(opened.snapshot->writerFingerprintHex, "ffee");
    EXPECT_EQ(opened.snapshot->writtenAt, epochPlus(-1'500'000us));
    EXPECT_EQ(opened.snapshot->plaintextJSON, bytes(json));
}

// Both keys start from one secret, so the labels in RelayKeyLabels.h have to keep them apart. The
// auth key is handled as text: 32 bytes written as 64 lower-case hex digits.
TEST(RelayKeys, TheTwoKeysOfOneSecretDifferAndAreStable) {
    const std::string auth = CloudSnapshotRelayConfig::deriveAuthKeyHex(secretA());
    EXPECT_EQ(auth.size(), 64u);
    EXPECT_EQ(auth.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(auth, CloudSnapshotRelayConfig::deriveAuthKeyHex(secretA()));
    EXPECT_NE(auth, CloudSnapshotRelayConfig::deriveAuthKeyHex(secretB()));
    EXPECT_NE(auth, lowerHex(Envelope::deriveKey(secretA())));
}

TEST(RelayKeys, SignatureIsTheHmacOverTimestampDotBody) {
    const std::string key = CloudSnapshotRelayConfig::deriveAuthKeyHex(secretA());
    const std::string timestamp = "2026-01-31T08:15:30Z";
    const std::string body = R"({"account_id":"abc"})";
    const auto signature = CloudSnapshotRelayConfig::relaySignature(body, timestamp, key);
    ASSERT_TRUE(signature);
    // printf with '%s' adds no line break, so openssl hashes exactly timestamp, dot and body. The
    // hexkey option decodes the key, which shows that the HMAC key is the 32 bytes and not their
    // hex text. With -r the digest comes first on the line, hence the first 64 characters.
    const std::string openssl = run("printf '%s' '" + timestamp + "." + body +
                                    "' | openssl dgst -sha256 -mac HMAC -macopt hexkey:" + key + " -r");
    EXPECT_EQ(openssl.substr(0, 64), *signature);
    // A line break after the key is tolerated. Dropping one digit leaves an odd 63, and "zz" keeps
    // the length at 64 but is not hexadecimal; both give no signature.
    EXPECT_EQ(CloudSnapshotRelayConfig::relaySignature(body, timestamp, key + "\n"), signature);
    EXPECT_EQ(CloudSnapshotRelayConfig::relaySignature(body, timestamp, key.substr(1)), std::nullopt);
    EXPECT_EQ(CloudSnapshotRelayConfig::relaySignature(body, timestamp, "zz" + key.substr(2)), std::nullopt);
}

}  // namespace
}  // namespace corvane::relay
